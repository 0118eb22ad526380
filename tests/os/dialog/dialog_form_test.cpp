// The in-window forms' contents and keys, apart from drawing.
#include "os/dialog/dialog_form.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/test_files.h"

namespace {

DialogFormEvent Key(uint32_t key) { return {DialogFormEvent::Key, key, 0}; }
DialogFormEvent Char(uint32_t c) { return {DialogFormEvent::Char, c, 0}; }
DialogFormEvent Click(int32_t target) { return {DialogFormEvent::Click, 0, target}; }

DialogFormState Feed(DialogForm* form, const std::vector<DialogFormEvent>& events) {
  DialogFormState state = DialogFormState::Open;
  for (const DialogFormEvent& e : events) {
    state = DialogForm_Handle(form, e);
    if (state != DialogFormState::Open) break;
  }
  return state;
}

TEST(DialogForm, TextFormTypesErasesWholeCharactersAndAnswers) {
  struct Case {
    const char* name;
    std::vector<DialogFormEvent> events;
    DialogFormState state;
    const char* text;
  };
  const Case cases[] = {
      {"typing replaces the selected default", {Char('4'), Char('2'), Key(kFormKeyEnter)}, DialogFormState::Ok, "42"},
      {"Right keeps the default", {Key(kFormKeyRight), Char('4'), Char('2'), Key(kFormKeyEnter)}, DialogFormState::Ok,
       "x42"},
      {"Left keeps it too", {Key(kFormKeyLeft), Char('4'), Key(kFormKeyEnter)}, DialogFormState::Ok, "x4"},
      {"a click on the field keeps it", {Click(kFormHitField), Char('4'), Key(kFormKeyEnter)}, DialogFormState::Ok,
       "x4"},
      {"backspace clears the selected default", {Key(kFormKeyBackspace), Char('a'), Key(kFormKeyEnter)},
       DialogFormState::Ok, "a"},
      {"Ctrl+A selects what was typed", {Key(kFormKeyRight), Char('a'), Key(kFormKeySelectAll), Char('b'),
       Key(kFormKeyEnter)}, DialogFormState::Ok, "b"},
      {"Ctrl+A and backspace empty the field", {Char('a'), Key(kFormKeySelectAll), Key(kFormKeyBackspace),
       Key(kFormKeyEnter)}, DialogFormState::Ok, ""},
      {"backspace takes a whole character", {Char(0xE9), Char(0x1F600), Key(kFormKeyBackspace), Key(kFormKeyEnter)},
       DialogFormState::Ok, "\xC3\xA9"},
      {"backspace on empty stays empty", {Key(kFormKeyBackspace), Key(kFormKeyBackspace), Key(kFormKeyEnter)},
       DialogFormState::Ok, ""},
      {"control and invalid code points dropped", {Char(8), Char(0x7F), Char(0xD800), Char(0x110000), Key(kFormKeyEnter)},
       DialogFormState::Ok, "x"},
      {"escape cancels", {Char('a'), Key(kFormKeyEscape)}, DialogFormState::Cancel, "a"},
      {"closing the window cancels", {{DialogFormEvent::Close, 0, 0}}, DialogFormState::Cancel, "x"},
      {"OK and Cancel buttons", {Click(kFormHitOk)}, DialogFormState::Ok, "x"},
      {"Cancel button", {Click(kFormHitCancel)}, DialogFormState::Cancel, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogForm form = DialogForm_Text("T", "Number?", "x");
    EXPECT_TRUE(form.fields[0].selected);
    EXPECT_EQ(Feed(&form, c.events), c.state);
    EXPECT_EQ(form.fields[0].text, c.text);
  }
  // An empty default, and Ctrl+A in an empty field, select nothing.
  DialogForm empty = DialogForm_Text("T", "", "");
  EXPECT_FALSE(empty.fields[0].selected);
  EXPECT_EQ(Feed(&empty, {Key(kFormKeySelectAll)}), DialogFormState::Open);
  EXPECT_FALSE(empty.fields[0].selected);
}

TEST(DialogForm, FieldStopsAtItsLimit) {
  DialogForm form = DialogForm_Text("T", "", "");
  for (size_t i = 0; i < kDialogFormFieldMax + 10; ++i) DialogForm_Handle(&form, Char(0x20AC));  // 3 bytes each
  EXPECT_LE(form.fields[0].text.size(), kDialogFormFieldMax);
  EXPECT_GT(form.fields[0].text.size(), kDialogFormFieldMax - 4);
}

TEST(DialogForm, LoginMovesFocusAndHidesThePassword) {
  DialogForm form = DialogForm_Login("Login", "bob", "");
  EXPECT_EQ(Feed(&form, {Key(kFormKeyRight), Char('!'), Key(kFormKeyTab), Char('p'), Char(0xE9), Key(kFormKeyUp), Char('?'),
                         Key(kFormKeyDown), Char('w'), Click(kFormHitField - 0), Char('.'), Key(kFormKeyEnter)}),
            DialogFormState::Ok);
  EXPECT_EQ(form.fields[0].text, "bob!?.");
  EXPECT_EQ(form.fields[1].text, "p\xC3\xA9w");
  EXPECT_EQ(DialogForm_Shown(form.fields[1]), "***");
  EXPECT_EQ(DialogForm_Shown(form.fields[0]), "bob!?.");
  // The user name given is selected and replaced by typing; the password field keeps its text.
  DialogForm prefilled = DialogForm_Login("Login", "bob", "pw");
  EXPECT_EQ(Feed(&prefilled, {Char('z'), Key(kFormKeyTab), Char('d'), Key(kFormKeyEnter)}), DialogFormState::Ok);
  EXPECT_EQ(prefilled.fields[0].text, "z");
  EXPECT_EQ(prefilled.fields[1].text, "pwd");
}

TEST(DialogForm, FilterPatterns) {
  struct Case {
    const char* name;
    const char* patterns;
    bool match;
  } cases[] = {{"a.txt", "*.txt", true},      {"a.txt", "*.ini;*.txt", true}, {"a.txt", "*.ini", false},
               {"a.txt", "", true},           {"a.txt", "*.*", true},         {"a.TXT", "*.txt", false},
               {"save1.dat", "save?.dat", true}, {"a.txt", "*.ini; *.txt", true}};
  for (const Case& c : cases) EXPECT_EQ(DialogForm_Matches(c.name, c.patterns), c.match) << c.name << " " << c.patterns;
}

TEST(DialogForm, FileFormListsMatchingFilesAndChoosesOne) {
  std::string dir = ::testing::TempDir() + "form_files";
  ASSERT_EQ(system(("mkdir -p " + dir).c_str()), 0);
  for (const char* name : {"b.txt", "a.txt", "c.ini", "d.txt"}) std::ofstream(dir + "/" + name) << "x";
  DialogFileRequest request;
  request.filter = "Text files|*.txt|All|*.*";
  request.directory = dir.c_str();
  request.fileName = "new.txt";
  DialogForm form = DialogForm_File(request);
  form.visibleRows = 2;
  EXPECT_EQ(form.items, (std::vector<std::string>{"a.txt", "b.txt", "d.txt"}));
  EXPECT_EQ(form.title, "Open file");
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/new.txt");
  EXPECT_TRUE(form.fields[0].selected);  // the name given, as a default
  // Down three times from nothing: the last file, scrolled into view; Up back one.
  Feed(&form, {Key(kFormKeyDown), Key(kFormKeyDown), Key(kFormKeyDown), Key(kFormKeyDown)});
  EXPECT_EQ(form.selected, 2);
  EXPECT_EQ(form.firstVisible, 1);
  EXPECT_EQ(form.fields[0].text, "d.txt");
  EXPECT_FALSE(form.fields[0].selected);  // a name chosen in the list is typed behind
  EXPECT_EQ(Feed(&form, {Key(kFormKeyPageUp), Click(1), Key(kFormKeyEnter)}), DialogFormState::Ok);
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/b.txt");
  // A typed absolute name is taken as it is; an emptied name gives no path.
  form.fields[0].text = "/elsewhere/x.txt";
  EXPECT_EQ(DialogForm_FilePath(form), "/elsewhere/x.txt");
  form.fields[0].text.clear();
  EXPECT_EQ(DialogForm_FilePath(form), "");
  // Clicks outside the list change nothing.
  Feed(&form, {Click(7), Click(kFormHitNothing)});
  EXPECT_EQ(form.selected, 1);
}

TEST(DialogForm, HighscoreFormShowsTenRowsAndNamesOne) {
  DialogHighscoreForm table;
  table.caption = "Top Ten Players";
  table.names[0] = "ann";
  table.scores[0] = 500;
  table.scores[1] = 300;
  table.naming = 1;
  DialogForm form = DialogForm_Highscore(table);
  ASSERT_EQ(form.items.size(), 10u);
  EXPECT_EQ(form.items[0], " 1. ann  500");
  EXPECT_EQ(form.items[1], " 2. <nobody>  300");
  EXPECT_EQ(form.items[9], "10. <nobody>  0");
  EXPECT_EQ(form.selected, 1);
  ASSERT_EQ(form.fields.size(), 1u);
  EXPECT_EQ(Feed(&form, {Char('b'), Char('o'), Key(kFormKeyEnter)}), DialogFormState::Ok);
  EXPECT_EQ(form.fields[0].text, "bo");
  table.naming = -1;
  DialogForm shown = DialogForm_Highscore(table);
  EXPECT_TRUE(shown.fields.empty());
  EXPECT_EQ(Feed(&shown, {Char('z'), Key(kFormKeyEnter)}), DialogFormState::Ok);  // typing goes nowhere
}

}  // namespace

namespace {

// A folder with the given files, made fresh.
std::string FilesIn(const char* name, std::initializer_list<const char*> files) {
  std::string dir = ::testing::TempDir() + name;
  EXPECT_EQ(system(("rm -rf " + dir + " && mkdir -p " + dir).c_str()), 0);
  for (const char* file : files) std::ofstream(dir + "/" + file) << "x";
  return dir;
}

// The text typed, then one more event.
std::vector<DialogFormEvent> Typed(const std::string& text, DialogFormEvent then) {
  std::vector<DialogFormEvent> events;
  for (char c : text) events.push_back(Char(static_cast<unsigned char>(c)));
  events.push_back(then);
  return events;
}

}  // namespace

TEST(DialogForm, FiltersAndDefaultExtensionComeFromTheFilterText) {
  std::vector<DialogFormFilter> f = DialogForm_ParseFilters("Text files|*.txt|Saves|*.sav;*.bak|Rest");
  ASSERT_EQ(f.size(), 3u);
  EXPECT_EQ(f[0].name, "Text files");
  EXPECT_EQ(f[0].patterns, "*.txt");
  EXPECT_EQ(f[1].patterns, "*.sav;*.bak");
  EXPECT_EQ(f[2].name, "Rest");
  EXPECT_EQ(f[2].patterns, "*");  // a name without pattern lets every file through
  EXPECT_TRUE(DialogForm_ParseFilters("no bars").empty());
  const struct {
    const char* filter;
    const char* extension;
  } cases[] = {{"Text files|*.txt", "txt"}, {"Saves|*.sav;*.bak|All|*.*", "sav"}, {"All|*.*", ""},
               {"Any|*", ""},               {"no bars.txt", ""},             {"Data|data.d?t", ""}};
  for (const auto& c : cases) EXPECT_EQ(DialogForm_DefaultExtension(c.filter), c.extension) << c.filter;
}

TEST(DialogForm, EveryFilterOfAFileDialogCanBeChosen) {
  std::string dir = FilesIn("form_filters", {"a.txt", "b.sav", "c.bin"});
  DialogFileRequest request;
  request.filter = "Text|*.txt|Saves|*.sav|All|*.*";
  request.directory = dir.c_str();
  DialogForm form = DialogForm_File(request);
  EXPECT_EQ(form.items, (std::vector<std::string>{"a.txt"}));
  Feed(&form, {Key(kFormKeyRight)});
  EXPECT_EQ(form.items, (std::vector<std::string>{"b.sav"}));
  Feed(&form, {Click(kFormHitFilter)});
  EXPECT_EQ(form.items, (std::vector<std::string>{"a.txt", "b.sav", "c.bin"}));
  Feed(&form, {Key(kFormKeyRight)});  // round to the first again
  EXPECT_EQ(form.filter, 0);
  Feed(&form, {Key(kFormKeyLeft)});
  EXPECT_EQ(form.filter, 2);
  EXPECT_NE(form.prompt.find("All (*.*)"), std::string::npos);
}

TEST(DialogForm, OpenDialogAnswersOnlyWithAnExistingFile) {
  std::string dir = FilesIn("form_open", {"here.txt"});
  mkdir((dir + "/sub").c_str(), 0755);
  DialogFileRequest request;
  request.filter = "Text|*.txt";
  request.directory = dir.c_str();
  DialogForm form = DialogForm_File(request);
  EXPECT_EQ(Feed(&form, Typed("gone.txt", Key(kFormKeyEnter))), DialogFormState::Open);
  EXPECT_NE(form.note.find("not found"), std::string::npos);
  form.fields[0].text = "sub";
  EXPECT_EQ(Feed(&form, {Click(kFormHitOk)}), DialogFormState::Open);  // a folder is no file
  form.fields[0].text.clear();
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter)}), DialogFormState::Open);  // nor is nothing
  EXPECT_EQ(Feed(&form, Typed("here", Key(kFormKeyEnter))), DialogFormState::Open);  // no extension added
  form.fields[0].text = "here.txt";
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter)}), DialogFormState::Ok);
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/here.txt");
}

TEST(DialogForm, SaveDialogNeedsItsFolderAddsTheExtensionAndAsksBeforeReplacing) {
  std::string dir = FilesIn("form_save", {"old.txt"});
  DialogFileRequest request;
  request.save = true;
  request.filter = "Text|*.txt";
  request.directory = dir.c_str();
  DialogForm form = DialogForm_File(request);
  EXPECT_EQ(form.okLabel, "Save");
  // A folder that does not exist.
  EXPECT_EQ(Feed(&form, Typed("nodir/x", Key(kFormKeyEnter))), DialogFormState::Open);
  EXPECT_NE(form.note.find("Folder not found"), std::string::npos);
  // "old" is old.txt, which exists: No goes back to choosing, Yes answers.
  form.fields[0].text = "old";
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/old.txt");
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter)}), DialogFormState::Open);
  EXPECT_TRUE(form.confirming);
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEscape)}), DialogFormState::Open);
  EXPECT_FALSE(form.confirming);
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter), Click(kFormHitCancel)}), DialogFormState::Open);  // No by button
  // Typing after the question takes it back.
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter), Char('x'), Key(kFormKeyBackspace)}), DialogFormState::Open);
  EXPECT_FALSE(form.confirming);
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter), Click(kFormHitOk)}), DialogFormState::Ok);
  // A new name answers at once; a name with an extension keeps it.
  form.fields[0].text = "new";
  EXPECT_EQ(Feed(&form, {Key(kFormKeyEnter)}), DialogFormState::Ok);
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/new.txt");
  form.fields[0].text = "new.dat";
  EXPECT_EQ(DialogForm_FilePath(form), dir + "/new.dat");
}

TEST(DialogForm, MessageQuestionAndErrorFormsAnswerByTheirButtons) {
  struct Case {
    const char* name;
    DialogForm form;
    std::vector<DialogFormEvent> events;
    DialogFormState state;
  } cases[] = {
      {"message: Enter", DialogForm_Message("T", "hi"), {Key(kFormKeyEnter)}, DialogFormState::Ok},
      {"message: Escape is OK too", DialogForm_Message("T", "hi"), {Key(kFormKeyEscape)}, DialogFormState::Ok},
      {"question: Enter is Yes", DialogForm_Question("T", "sure?"), {Key(kFormKeyEnter)}, DialogFormState::Ok},
      {"question: Escape is No", DialogForm_Question("T", "sure?"), {Key(kFormKeyEscape)}, DialogFormState::Cancel},
      {"question: the No button", DialogForm_Question("T", "sure?"), {Click(kFormHitCancel)}, DialogFormState::Cancel},
      {"error: Ignore", DialogForm_Error("T", "bad", true), {Click(kFormHitOk)}, DialogFormState::Ok},
      {"error: Abort", DialogForm_Error("T", "bad", true), {Key(kFormKeyEscape)}, DialogFormState::Cancel},
      {"error without Ignore: Enter aborts", DialogForm_Error("T", "bad", false), {Key(kFormKeyEnter)},
       DialogFormState::Cancel},
      {"error: Copy and Clear keep it open", DialogForm_Error("T", "bad", true),
       {Click(kFormHitAction - 0), Click(kFormHitAction - 1), Char('x')}, DialogFormState::Open},
      {"close cancels", DialogForm_Question("T", "sure?"), {{DialogFormEvent::Close, 0, 0}}, DialogFormState::Cancel},
  };
  for (Case& c : cases) EXPECT_EQ(Feed(&c.form, c.events), c.state) << c.name;
  EXPECT_EQ(DialogForm_Question("T", "q").okLabel, "Yes");
  EXPECT_TRUE(DialogForm_Message("T", "m").cancelLabel.empty());
  EXPECT_TRUE(DialogForm_Error("T", "e", false).okLabel.empty());
}

// Clear forgets the text and shows " " in the text's area, which keeps its rows: the form keeps
// its size and its buttons their places.
TEST(DialogForm, ErrorFormCopyIsReportedAndClearForgetsTheText) {
  DialogForm form = DialogForm_Error("T", "line one\r\nline two\nthree\nfour", true);
  form.promptRows = 3;  // as many as fit: the fourth line scrolls
  EXPECT_EQ(form.promptLines, (std::vector<std::string>{"line one", "line two", "three", "four"}));
  EXPECT_EQ(DialogForm_PromptRowsShown(form), 3);
  Feed(&form, {Click(kFormHitAction - 0)});
  EXPECT_EQ(form.actionPressed, 0);  // Copy: the runner puts the text on the clipboard
  EXPECT_EQ(form.prompt, "line one\r\nline two\nthree\nfour");
  Feed(&form, {Char('x')});
  EXPECT_EQ(form.actionPressed, -1);  // only the event that pressed it reports it
  Feed(&form, {Key(kFormKeyDown), Key(kFormKeyDown)});  // scrolled as far as it goes
  EXPECT_EQ(form.promptFirst, 1);
  Feed(&form, {Click(kFormHitAction - 1)});
  EXPECT_EQ(form.prompt, " ");
  EXPECT_EQ(form.promptLines, (std::vector<std::string>{" "}));
  EXPECT_EQ(DialogForm_PromptRowsShown(form), 3);  // the rows shown before
  form.promptRows = 2;  // a smaller window: no more than fit
  EXPECT_EQ(DialogForm_PromptRowsShown(form), 2);
  form.promptRows = 3;
  Feed(&form, {Click(kFormHitAction - 1)});  // again: the area stays as it is
  EXPECT_EQ(DialogForm_PromptRowsShown(form), 3);
  Feed(&form, {Click(kFormHitAction - 5)});  // no such button
  EXPECT_EQ(form.actionPressed, -1);
}

TEST(DialogForm, ALongPromptScrollsWithinItsLines) {
  std::string text;
  for (int i = 0; i < 10; ++i) text += "line " + std::to_string(i) + "\n";
  DialogForm form = DialogForm_Message("T", text.c_str());
  EXPECT_EQ(form.promptLines.size(), 11u);  // the text ends with a line break
  form.promptRows = 4;
  Feed(&form, {Key(kFormKeyDown), Key(kFormKeyDown)});
  EXPECT_EQ(form.promptFirst, 2);
  Feed(&form, {Key(kFormKeyPageDown), Key(kFormKeyPageDown), Key(kFormKeyDown)});
  EXPECT_EQ(form.promptFirst, 7);  // the last four lines shown
  Feed(&form, {Key(kFormKeyPageUp), Key(kFormKeyUp), Key(kFormKeyPageUp), Key(kFormKeyUp)});
  EXPECT_EQ(form.promptFirst, 0);
}

namespace {

// Every character one pixel wide, the blank too; counts the characters measured.
uint64_t g_advances = 0;
int32_t OnePixel(uint32_t) {
  ++g_advances;
  return 1;
}
int32_t NoWidth(uint32_t) { return 0; }

DialogFormMeasure Measure(float width, int32_t (*advance)(uint32_t) = OnePixel) {
  DialogFormMeasure m;
  m.advance = advance;
  m.width = width;
  return m;
}

std::vector<std::string> AllLines(const std::string& text, const DialogFormMeasure& m) {
  std::vector<std::string> lines;
  for (size_t at = 0; at != std::string::npos;) lines.push_back(DialogForm_NextLine(text, &at, m));
  return lines;
}

}  // namespace

TEST(DialogForm, LinesBreakAtBlanksWithinTheWidthAndAtLineBreaks) {
  using Lines = std::vector<std::string>;
  // At the last blank that keeps the line within the width; the blank itself is left out.
  EXPECT_EQ(AllLines("aaa bbb ccc ddd", Measure(7)), (Lines{"aaa bbb", "ccc ddd"}));
  EXPECT_EQ(AllLines("aaa bbb ccc", Measure(8)), (Lines{"aaa bbb", "ccc"}));
  // A word longer than the line is cut where it stops fitting; a character wider than the line
  // still takes a line of its own.
  EXPECT_EQ(AllLines("abcdefghij kl", Measure(4)), (Lines{"abcd", "efgh", "ij", "kl"}));
  EXPECT_EQ(AllLines("ab", Measure(0.5f)), (Lines{"a", "b"}));
  // Line breaks of each kind; a text ending in one has an empty last line.
  EXPECT_EQ(AllLines("one\r\ntwo\nthree\rfour\n", Measure(100)), (Lines{"one", "two", "three", "four", ""}));
  // Without a measure, lines end at the breaks only.
  EXPECT_EQ(AllLines("a long line\nb", DialogFormMeasure{}), (Lines{"a long line", "b"}));
  // Characters are kept whole (a two-byte "é" counts one pixel), and one that decodes to a line
  // break (an overlong form) ends the line, as it would the line drawn.
  EXPECT_EQ(AllLines("\xC3\xA9\xC3\xA9\xC3\xA9", Measure(2)), (Lines{"\xC3\xA9\xC3\xA9", "\xC3\xA9"}));
  EXPECT_EQ(AllLines("ab\xC0\x8A" "cd", Measure(100)), (Lines{"ab", "cd"}));
  // Characters without width (ones the font lacks) still end a line after its most characters.
  Lines wide = AllLines(std::string(kDialogFormLineCharacters * 2 + 5, 'z'), Measure(100, NoWidth));
  EXPECT_EQ(wide.size(), 3u);
  EXPECT_EQ(wide[0].size(), kDialogFormLineCharacters);
}

// One line of a million characters (a message from a peer): each character is measured about
// once, not once for every piece cut from the rest of the line, and a form finds only the lines
// it shows.
TEST(DialogForm, WrappingAMillionCharactersMeasuresEachAboutOnce) {
  const size_t n = 1000000;
  std::string words;
  while (words.size() < n) words += "word_" + std::to_string(words.size() % 9973) + " ";
  words.resize(n);
  for (const std::string& text : {words, std::string(n, 'w')}) {
    g_advances = 0;
    std::vector<std::string> lines = AllLines(text, Measure(300));
    EXPECT_LE(g_advances, 2 * n);
    size_t characters = 0;
    for (const std::string& line : lines) {
      EXPECT_LE(line.size(), 300u);
      characters += line.size();
    }
    EXPECT_GE(characters + lines.size(), n);  // nothing lost but the blanks cut at
    EXPECT_GT(lines.size(), n / 301);
  }
  // A form opens on such a text having measured only the lines asked for.
  DialogForm form = DialogForm_Message("T", words.c_str());
  EXPECT_TRUE(form.promptLines.empty());  // longer than kDialogFormPromptAtOnce: none yet
  g_advances = 0;
  DialogForm_MeasurePrompt(&form, Measure(300));
  EXPECT_EQ(DialogForm_FindPromptLines(&form, 10), 10u);
  EXPECT_FALSE(form.promptDone);
  EXPECT_LE(g_advances, 20u * 301);
  // Scrolling finds more as it goes, and stops at the last line.
  form.promptRows = 10;
  for (int i = 0; i < 10000 && !form.promptDone; ++i) DialogForm_Handle(&form, Key(kFormKeyPageDown));
  EXPECT_TRUE(form.promptDone);
  EXPECT_LE(g_advances, 2 * n);
  EXPECT_EQ(static_cast<size_t>(form.promptFirst), form.promptLines.size() - 10);
}

// The finding ends at once when the game is being stopped (a stop signal during a long layout).
bool g_stopNow = false;
bool StopNow() { return g_stopNow; }

TEST(DialogForm, AStopRequestEndsTheFinding) {
  std::string text(100000, 'a');
  DialogFormMeasure m = Measure(100, NoWidth);
  m.stop = StopNow;
  g_stopNow = true;
  size_t at = 0;
  std::string line = DialogForm_NextLine(text, &at, m);
  EXPECT_EQ(at, std::string::npos);
  EXPECT_LE(line.size(), 256u);
  g_stopNow = false;
}

// The modal message, question and error forms read their text where the caller holds it: a long
// text is not copied before the form shows. Clear replaces it with the form's own " ", and a form
// kept past its caller (the modeless one) takes a copy.
TEST(DialogForm, ALentPromptIsReadWhereItIs) {
  std::string text = "line one\nline two";
  DialogForm form = DialogForm_Error("T", "", true);
  DialogForm_LendPrompt(&form, text.c_str());
  EXPECT_TRUE(form.prompt.empty());
  EXPECT_EQ(DialogForm_Prompt(form).data(), text.c_str());
  EXPECT_EQ(form.promptLines, (std::vector<std::string>{"line one", "line two"}));
  DialogForm kept = form;
  DialogForm_KeepPrompt(&kept);
  text.assign("gone");
  EXPECT_EQ(DialogForm_Prompt(kept), "line one\nline two");
  EXPECT_EQ(*(DialogForm_Prompt(kept).data() + DialogForm_Prompt(kept).size()), '\0');
  Feed(&form, {Click(kFormHitAction - 1)});  // Clear
  EXPECT_EQ(form.promptLent, nullptr);
  EXPECT_EQ(DialogForm_Prompt(form), " ");
}
