/*
 * Checks which backend answers a dialog call, what text and title reach it, and how files are
 * listed, split into pages, wrapped and joined to a folder. A test either leaves the choice of
 * backend to the library, which picks "dummy" when there is no visible video, or forces the
 * recording backend and then reads g_recorded. The forced backend, the ShowMessage hooks and the
 * debug output file outlive a single call, so a test that sets one puts it back before it ends.
 * Otherwise later tests would talk to the recorder instead of "dummy".
 */
#include "os/dialog/dialog.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "base/console.h"
#include "support/test_files.h"

namespace {

// Captures what the debug console writes during one test.
class DebugLog {
 public:
  DebugLog() : path_(testfiles::TempPath("dialog_debug.log")) { Console_SetDebugOutputFile(path_); }
  ~DebugLog() { Console_SetDebugOutputFile(""); }
  std::string Text() const { return testfiles::ReadFile(path_); }

 private:
  std::string path_;
};

// The last call a recording function received. Tests that read it clear it first or look only at
// fields the call overwrites.
struct Recorded {
  std::string text, title;
  bool ignoreAllowed = false;
  int calls = 0;
} g_recorded;

DialogAnswer RecordMessageBox(const char* text, const char* title) {
  // The right side is built before the assignment, so the old call count is read and carried on
  // while the other fields are replaced.
  g_recorded = {text, title, false, g_recorded.calls + 1};
  return DialogAnswer::Ok;
}

DialogAnswer RecordErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  g_recorded = {text, title, ignoreAllowed, g_recorded.calls + 1};
  // The answer depends on the flag, so a test sees from the result alone whether ignoreAllowed
  // arrived unchanged.
  return ignoreAllowed ? DialogAnswer::Ignore : DialogAnswer::Abort;
}

bool RecordOpenFile(const char* title, const char* directory, std::string* path) {
  // The directory is kept in the text field, which is where the open-file test looks for it.
  g_recorded = {directory, title, false, g_recorded.calls + 1};
  *path = std::string(directory) + "/chosen.win";
  return true;
}

// The tests that force this backend ask only for a message box, an error form or a file to open,
// so the remaining entries can stay null.
const DialogBackend kRecording = {"recording", RecordMessageBox, RecordErrorForm, RecordOpenFile,
                                  nullptr, nullptr, nullptr, nullptr, nullptr};

int g_frameFinished = 0;
const char* Caption() { return "My Game"; }
void FinishFrame() { ++g_frameFinished; }

}  // namespace

TEST(Dialog, HeadlessAnswersAtOnceAndLogs) {
  DebugLog log;
  // Precondition: a test that left SDL video running would change which backend is picked, so stop
  // here rather than fail further down.
  ASSERT_EQ(SDL_WasInit(SDL_INIT_VIDEO), 0u);
  EXPECT_STREQ(Dialog_CurrentBackend()->name, "dummy");
  EXPECT_EQ(Dialog_MessageBox("hello", "Title"), DialogAnswer::Ok);
  // Abort comes back although Ignore is allowed: with nobody to ask, the error is not passed over.
  EXPECT_EQ(Dialog_ErrorForm("bad thing", "Error", true), DialogAnswer::Abort);
  EXPECT_EQ(Dialog_MessageBox(nullptr, nullptr), DialogAnswer::Ok);
  std::string text = log.Text();
  EXPECT_NE(text.find("hello"), std::string::npos);
  EXPECT_NE(text.find("bad thing"), std::string::npos);
}

TEST(Dialog, OffscreenVideoCountsAsHeadless) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << SDL_GetError();
  EXPECT_STREQ(Dialog_CurrentBackend()->name, "dummy");
  EXPECT_EQ(Dialog_ErrorForm("x", "y", true), DialogAnswer::Abort);
  // Balances the successful init above; the skip returns before reaching it. Leaving video running
  // would break the headless test's precondition if it ran afterwards.
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST(Dialog, ForcedBackendReceivesTextsAndAnswers) {
  Dialog_SetBackend(&kRecording);
  g_recorded = {};
  EXPECT_EQ(Dialog_ErrorForm("oops", nullptr, true), DialogAnswer::Ignore);
  EXPECT_EQ(g_recorded.text, "oops");
  EXPECT_EQ(g_recorded.title, "");
  EXPECT_TRUE(g_recorded.ignoreAllowed);
  EXPECT_EQ(Dialog_ErrorForm("oops", "t", false), DialogAnswer::Abort);
  Dialog_SetBackend(nullptr);
  EXPECT_STREQ(Dialog_CurrentBackend()->name, "dummy");
}

TEST(ShowMessage, UsesTheWindowCaptionAndFinishesTheFrame) {
  Dialog_SetBackend(&kRecording);
  // The lambda captures nothing, so it converts to a plain function pointer; it drops the
  // DialogAnswer.
  ShowMessage_SetMessageBox([](const char* text, const char* title) { Dialog_MessageBox(text, title); });
  g_recorded = {};
  EXPECT_EQ(ShowMessage("before any caption"), 1);
  EXPECT_EQ(g_recorded.title, "");
  EXPECT_EQ(g_recorded.text, "before any caption");

  ShowMessage_SetHooks(Caption, FinishFrame);
  g_frameFinished = 0;
  EXPECT_EQ(ShowMessage("h\xc3\xa9llo"), 1);
  EXPECT_EQ(g_recorded.title, "My Game");
  EXPECT_EQ(g_recorded.text, "h\xc3\xa9llo");
  EXPECT_EQ(g_frameFinished, 1);
  ShowMessage_SetHooks(nullptr, nullptr);
  ShowMessage_SetMessageBox(nullptr);
  Dialog_SetBackend(nullptr);
}

TEST(Dialog, HeadlessOpenFileCancelsAndLeavesThePath) {
  DebugLog log;
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  // A preset value, so that a cancelled dialog writing to the path would show.
  std::string path = "unchanged";
  EXPECT_FALSE(Dialog_OpenFile("Open", "/tmp", &path));
  EXPECT_EQ(path, "unchanged");
  EXPECT_NE(log.Text().find("OpenFile [Open]"), std::string::npos);
}

TEST(Dialog, OpenFileGoesThroughTheForcedBackend) {
  Dialog_SetBackend(&kRecording);
  std::string path;
  EXPECT_TRUE(Dialog_OpenFile("Open", "/games", &path));
  Dialog_SetBackend(nullptr);
  EXPECT_EQ(path, "/games/chosen.win");
  EXPECT_EQ(g_recorded.text, "/games");
}

TEST(Dialog, FilesOfferedGameDataFirstThenOthersAndNoDirectories) {
  std::string dir = ::testing::TempDir() + "dialog_files/";
  // The directory is called sub.win so that a listing going by the ending alone would wrongly
  // offer it.
  std::string cmd = "rm -rf '" + dir + "' && mkdir -p '" + dir + "sub.win'";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  for (const char* name : {"b.txt", "z.win", "a.win", "a.txt", ".hidden.win"})
    std::ofstream(dir + name) << "x";
  std::vector<std::string> all = Dialog_ListFiles(dir.c_str(), 10);
  EXPECT_EQ(all, (std::vector<std::string>{"a.win", "z.win", "a.txt", "b.txt"}));
  // The limit applies after ordering: three of the four names remain, and the last text file is
  // the one dropped.
  EXPECT_EQ(Dialog_ListFiles(dir.c_str(), 3), (std::vector<std::string>{"a.win", "z.win", "a.txt"}));
  EXPECT_TRUE(Dialog_ListFiles((dir + "missing").c_str(), 10).empty());
}

// Boxes of at most 8 buttons: every page holds its files and Cancel, and "More..." while a page
// follows; the last page has none and takes up to seven files.
TEST(Dialog, FilePagesFitTheButtonLimitAndOfferEveryFileOnce) {
  struct Case {
    size_t files;
    std::vector<size_t> sizes;  // the files of each page
  };
  // With 14 files, two pages hold 6 plus "More..." and Cancel, leaving 2. With 13, the 7 left
  // after the first page fit beside Cancel, so no third page is needed.
  const Case cases[] = {{0, {0}}, {7, {7}}, {8, {6, 2}}, {13, {6, 7}}, {14, {6, 6, 2}}, {20, {6, 6, 6, 2}}};
  for (const Case& c : cases) {
    std::vector<std::string> files;
    char name[32];
    for (size_t i = 0; i < c.files; ++i) {
      // Counting from 100 gives every name three digits, so the names are distinct and already in
      // alphabetical order.
      std::snprintf(name, sizeof name, "f%zu.win", 100 + i);
      files.push_back(name);
    }
    std::vector<DialogFilePage> pages = Dialog_FilePages(files, 8);
    // Must be an ASSERT: the loop below indexes c.sizes by page number.
    ASSERT_EQ(pages.size(), c.sizes.size()) << c.files;
    std::vector<std::string> seen;
    for (size_t i = 0; i < pages.size(); ++i) {
      const DialogFilePage& p = pages[i];
      EXPECT_EQ(p.names.size(), c.sizes[i]) << c.files << " page " << i;
      EXPECT_EQ(p.more, i + 1 < pages.size()) << c.files << " page " << i;
      EXPECT_LE(p.names.size() + (p.more ? 1 : 0) + 1, 8u) << c.files;  // + Cancel
      seen.insert(seen.end(), p.names.begin(), p.names.end());
    }
    // Comparing the joined pages with the input catches lost, repeated and reordered files at
    // once.
    EXPECT_EQ(seen, files) << c.files;
  }
}

// Twenty files in the directory: all are listed for paging, game data files first.
TEST(Dialog, TwentyFilesAreAllListed) {
  std::string dir = ::testing::TempDir() + "dialog_twenty/";
  ASSERT_EQ(std::system(("rm -rf '" + dir + "' && mkdir -p '" + dir + "'").c_str()), 0);
  char name[32];
  for (int i = 0; i < 19; ++i) {
    std::snprintf(name, sizeof name, "note%d.txt", 10 + i);
    std::ofstream(dir + name) << "x";
  }
  std::ofstream(dir + "game.win") << "x";
  std::vector<std::string> all = Dialog_ListFiles(dir.c_str(), 4096);
  ASSERT_EQ(all.size(), 20u);
  EXPECT_EQ(all[0], "game.win");
  // Pages of 6, 6, 6 and 2.
  EXPECT_EQ(Dialog_FilePages(all, 8).size(), 4u);
}

// SDL's boxes grow with their text and cannot scroll: the text is wrapped and cut.
TEST(Dialog, BoxTextIsWrappedAtBlanksAndCut) {
  // Columns count characters, not bytes. The notice about cut lines takes one of maxLines: five
  // lines with room for three leave two and "(3 more lines)", which is itself not held to the
  // column width.
  struct Case {
    std::string text;
    size_t columns, maxLines;
    std::string expected;
  } cases[] = {
      {"short", 10, 5, "short"},
      {"one two three four", 9, 5, "one two\nthree\nfour"},  // at blanks
      {"abcdefghijkl", 5, 5, "abcde\nfghij\nkl"},             // no blank: cut
      {"a\r\nb\rc\nd", 5, 5, "a\nb\nc\nd"},                   // every line break
      {"\xC3\xA9\xC3\xA9\xC3\xA9", 2, 5, "\xC3\xA9\xC3\xA9\n\xC3\xA9"},  // whole characters
      {"1\n2\n3\n4\n5", 5, 3, "1\n2\n(3 more lines)"},
      {"", 5, 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Dialog_WrapForBox(c.text, c.columns, c.maxLines), c.expected) << c.text;
  // A 600-character line of code fits 100 columns.
  std::string wrapped = Dialog_WrapForBox("x = " + std::string(600, 'y') + ";", 100, 36);
  size_t start = 0;
  // The step moves start first and then searches from it. After the last line start becomes npos,
  // which ends the loop.
  for (size_t end = wrapped.find('\n'); start != std::string::npos;
       start = end == std::string::npos ? end : end + 1, end = wrapped.find('\n', start))
    EXPECT_LE(wrapped.substr(start, end == std::string::npos ? std::string::npos : end - start).size(), 100u);
}

// A slash is added only where one is missing, none is put before a name without a folder, and an
// absolute name ignores the folder.
TEST(Dialog, AChosenNameIsJoinedToItsFolder) {
  EXPECT_EQ(Dialog_JoinPath("", "a.txt"), "a.txt");
  EXPECT_EQ(Dialog_JoinPath("sub", "a.txt"), "sub/a.txt");
  EXPECT_EQ(Dialog_JoinPath("sub/", "a.txt"), "sub/a.txt");
  EXPECT_EQ(Dialog_JoinPath("sub", "/abs/a.txt"), "/abs/a.txt");
}
