// The in-window forms' contents and keys, apart from drawing.
#include "os/dialog/dialog_form.h"

#include <gtest/gtest.h>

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
      {"typed after the default", {Char('4'), Char('2'), Key(kFormKeyEnter)}, DialogFormState::Ok, "x42"},
      {"backspace takes a whole character", {Char(0xE9), Char(0x1F600), Key(kFormKeyBackspace), Key(kFormKeyEnter)},
       DialogFormState::Ok, "x\xC3\xA9"},
      {"backspace on empty stays empty", {Key(kFormKeyBackspace), Key(kFormKeyBackspace), Key(kFormKeyEnter)},
       DialogFormState::Ok, ""},
      {"control and invalid code points dropped", {Char(8), Char(0x7F), Char(0xD800), Char(0x110000), Key(kFormKeyEnter)},
       DialogFormState::Ok, "x"},
      {"escape cancels", {Char('a'), Key(kFormKeyEscape)}, DialogFormState::Cancel, "xa"},
      {"closing the window cancels", {{DialogFormEvent::Close, 0, 0}}, DialogFormState::Cancel, "x"},
      {"OK and Cancel buttons", {Click(kFormHitOk)}, DialogFormState::Ok, "x"},
      {"Cancel button", {Click(kFormHitCancel)}, DialogFormState::Cancel, "x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    DialogForm form = DialogForm_Text("T", "Number?", "x");
    EXPECT_EQ(Feed(&form, c.events), c.state);
    EXPECT_EQ(form.fields[0].text, c.text);
  }
}

TEST(DialogForm, FieldStopsAtItsLimit) {
  DialogForm form = DialogForm_Text("T", "", "");
  for (size_t i = 0; i < kDialogFormFieldMax + 10; ++i) DialogForm_Handle(&form, Char(0x20AC));  // 3 bytes each
  EXPECT_LE(form.fields[0].text.size(), kDialogFormFieldMax);
  EXPECT_GT(form.fields[0].text.size(), kDialogFormFieldMax - 4);
}

TEST(DialogForm, LoginMovesFocusAndHidesThePassword) {
  DialogForm form = DialogForm_Login("Login", "bob", "");
  EXPECT_EQ(Feed(&form, {Char('!'), Key(kFormKeyTab), Char('p'), Char(0xE9), Key(kFormKeyUp), Char('?'),
                         Key(kFormKeyDown), Char('w'), Click(kFormHitField - 0), Char('.'), Key(kFormKeyEnter)}),
            DialogFormState::Ok);
  EXPECT_EQ(form.fields[0].text, "bob!?.");
  EXPECT_EQ(form.fields[1].text, "p\xC3\xA9w");
  EXPECT_EQ(DialogForm_Shown(form.fields[1]), "***");
  EXPECT_EQ(DialogForm_Shown(form.fields[0]), "bob!?.");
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
  // Down three times from nothing: the last file, scrolled into view; Up back one.
  Feed(&form, {Key(kFormKeyDown), Key(kFormKeyDown), Key(kFormKeyDown), Key(kFormKeyDown)});
  EXPECT_EQ(form.selected, 2);
  EXPECT_EQ(form.firstVisible, 1);
  EXPECT_EQ(form.fields[0].text, "d.txt");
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
