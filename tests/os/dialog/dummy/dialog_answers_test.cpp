/*
 * Checks how scripted dialog answers are parsed, handed out one at a time and used by the headless
 * dialogs. The parser is tested alone on a table of lines; the other tests go through AnswersFile,
 * which writes a script, names it in an environment variable and resets the reader. The script is
 * loaded at the first DialogAnswers_Next, not at the reset, so a test can still delete the file or
 * start capturing the console after building an AnswersFile.
 */
#include "os/dialog/dummy/dialog_answers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "os/dialog/dialog.h"
#include "support/capture_console.h"
#include "support/test_files.h"

namespace {

struct ParseCase {
  const char* line;
  bool known;
  DialogReply reply;
  const char* text;
  const char* user;
  const char* password;
};

const ParseCase kParseCases[] = {
    {"ok", true, DialogReply::Ok, "", "", ""},
    {"ok Hello world ", true, DialogReply::Ok, "Hello world ", "", ""},
    {"OK\t12.5", true, DialogReply::Ok, "12.5", "", ""},
    {"cancel", true, DialogReply::Cancel, "", "", ""},
    {"yes", true, DialogReply::Yes, "", "", ""},
    {"No", true, DialogReply::No, "", "", ""},
    {"login bob secret words", true, DialogReply::Login, "", "bob", "secret words"},
    {"login bob", true, DialogReply::Login, "", "bob", ""},
    {"login", true, DialogReply::Login, "", "", ""},
    {"okay", false, DialogReply::Default, "", "", ""},
    {"abort now", false, DialogReply::Default, "", "", ""},
};

TEST(DialogAnswers, ParsesEachKindOfLine) {
  for (const ParseCase& c : kParseCases) {
    SCOPED_TRACE(c.line);
    DialogScriptedAnswer a;
    // Text left from an earlier answer must be replaced even by lines that carry none, and by
    // unknown lines, which expect an empty string here.
    a.text = "stale";
    EXPECT_EQ(DialogAnswers_Parse(c.line, &a), c.known);
    EXPECT_EQ(a.reply, c.reply);
    EXPECT_EQ(a.text, c.text);
    EXPECT_EQ(a.user, c.user);
    EXPECT_EQ(a.password, c.password);
  }
}

// Points the answers variable at a file holding `text` for one test, and forgets it afterwards.
class AnswersFile {
 public:
  explicit AnswersFile(const std::string& text) : path_(testfiles::TempPath("answers.txt")) {
    // The temporary stream closes at the end of this statement, so the text is on disk before a
    // reader can open it. Binary mode keeps the \r\n endings as the test wrote them.
    std::ofstream(path_, std::ios::binary) << text;
    setenv(kDialogAnswersVariable, path_.c_str(), 1);
    DialogAnswers_Reset();
  }
  ~AnswersFile() {
    unsetenv(kDialogAnswersVariable);
    DialogAnswers_Reset();
  }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

TEST(DialogAnswers, TakesLinesInOrderSkippingBlanksThenDefaults) {
  // Four lines count as answers: yes, login, bogus and ok. The comment, the empty line and the
  // line of spaces use up no turn, while the unknown line does and yields Default.
  AnswersFile file("# answers\r\n\r\nyes\r\n   \n  login ann pw\nbogus\nok last");
  DebugConsoleCapture log;
  EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Yes);
  DialogScriptedAnswer login = DialogAnswers_Next();
  EXPECT_EQ(login.reply, DialogReply::Login);
  EXPECT_EQ(login.user, "ann");
  EXPECT_EQ(login.password, "pw");
  EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Default);  // the unknown line
  DialogScriptedAnswer last = DialogAnswers_Next();
  EXPECT_EQ(last.reply, DialogReply::Ok);
  EXPECT_EQ(last.text, "last");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Default);
  EXPECT_NE(log.console.text.find("Dialog answers: 4 from " + file.Path()), std::string::npos);
  EXPECT_NE(log.console.text.find("unknown answer 'bogus'"), std::string::npos);
}

TEST(DialogAnswers, MissingOversizedOrUnsetFileGivesDefaults) {
  {
    AnswersFile file("yes\n");
    // Removed after the reset but before the first Next, so the load itself meets the missing
    // file.
    std::remove(file.Path().c_str());
    DebugConsoleCapture log;
    EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Default);
    EXPECT_NE(log.console.text.find("cannot open"), std::string::npos);
  }
  {
    // Just over 2 MiB. The valid first line must not be used either: the file is refused as a
    // whole.
    AnswersFile file("yes\n" + std::string(2 << 20, '#'));
    DebugConsoleCapture log;
    EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Default);
    EXPECT_NE(log.console.text.find("ignored"), std::string::npos);
  }
  EXPECT_EQ(DialogAnswers_Next().reply, DialogReply::Default);
}

// The headless back end's three dialogs, each taking one answer in the order they open.
TEST(DialogAnswers, HeadlessDialogsFollowTheScript) {
  AnswersFile file("ok\nok\nno\nok\nok /games/picked.win\ncancel\n");
  DebugConsoleCapture log;
  const DialogBackend* dummy = Dialog_DummyBackend();
  EXPECT_EQ(dummy->ErrorForm("e1", "t", true), DialogAnswer::Ignore);
  // The same "ok" that gave Ignore above falls back to Abort when the form offers no Ignore.
  EXPECT_EQ(dummy->ErrorForm("e2", "t", false), DialogAnswer::Abort);  // no Ignore button
  EXPECT_EQ(dummy->ErrorForm("e3", "t", true), DialogAnswer::Abort);
  EXPECT_EQ(dummy->MessageBox("m", "t"), DialogAnswer::Ok);
  std::string path = "unchanged";
  EXPECT_TRUE(dummy->OpenFile("Open", "/games", &path));
  EXPECT_EQ(path, "/games/picked.win");
  path = "unchanged";
  // A cancelled dialog must leave the caller's path alone.
  EXPECT_FALSE(dummy->OpenFile("Open", "/games", &path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_EQ(dummy->ErrorForm("out of answers", "t", true), DialogAnswer::Abort);
  EXPECT_NE(log.console.text.find("ErrorForm [t]: e2\nDialog answer 2: ok\n"), std::string::npos);
}

}  // namespace
