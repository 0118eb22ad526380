// The dialog forms laid out in the game window: the buttons that each form's labels and actions
// give, long prompts and notes wrapped inside the panel (a million characters in linear work),
// and every form fitted to any size of window, in the form font of the real OpenGL device.
#include "graphics/dialog_window.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cmath>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "dialog_window_fixture.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"

TEST(DialogWindowLayout, ButtonsFollowTheFormsLabelsAndActions) {
  DialogForm message = DialogForm_Message("T", "one\ntwo");
  DialogFormLayout m = DialogWindow_Layout(message, 640, 480, 12);
  EXPECT_EQ(m.promptRows, 2);
  EXPECT_EQ(m.cancel.x2 - m.cancel.x1, 0);  // no Cancel: OK takes the right-hand place
  EXPECT_EQ(m.ok.x2, m.panel.x2 - 8);
  EXPECT_EQ(DialogWindow_HitTest(message, m, (m.ok.x1 + m.ok.x2) / 2, (m.ok.y1 + m.ok.y2) / 2), kFormHitOk);
  DialogForm error = DialogForm_Error("T", "bad", false);
  DialogFormLayout e = DialogWindow_Layout(error, 640, 480, 12);
  EXPECT_EQ(e.ok.x2 - e.ok.x1, 0);  // Ignore not allowed: not there
  for (int i = 0; i < 2; ++i) {
    const DialogFormRect& r = e.actions[i];
    EXPECT_LT(r.x2, e.cancel.x1);
    EXPECT_EQ(DialogWindow_HitTest(error, e, (r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2), kFormHitAction - i);
  }
  DialogFileRequest request;
  request.filter = "Text|*.txt|All|*.*";
  DialogForm file = DialogForm_File(request);
  file.note = "File not found: x";
  DialogFormLayout f = DialogWindow_Layout(file, 640, 480, 12);
  EXPECT_GT(f.noteY, f.fields[0].y2);
  EXPECT_LT(f.noteY, f.hintY);
  EXPECT_EQ(DialogWindow_HitTest(file, f, f.prompt.x1 + 2, f.prompt.y1 + 2), kFormHitFilter);
}

TEST_F(DialogWindowGL, ALongPromptIsWrappedAndCutToTheScreen) {
  std::string text(400, 'w');
  for (int i = 0; i < 60; ++i) text += "\nline";
  DialogForm form = DialogForm_Error("T", text.c_str(), true);
  float lineHeight = DialogWindow_LineHeight();
  DialogWindow_FitPrompt(&form, kSize, kSize, lineHeight);
  ASSERT_GT(form.promptLines.size(), 62u);  // the long line was broken up
  float width = DialogWindow_Layout(form, kSize, kSize, lineHeight).panel.x2 -
                DialogWindow_Layout(form, kSize, kSize, lineHeight).panel.x1;
  GR_Text_UseFormFont(true);
  for (const std::string& line : form.promptLines) EXPECT_LE(GR_Text_Width(line.c_str(), -1, -1), width) << line;
  GR_Text_UseFormFont(false);
  DialogFormLayout l = DialogWindow_Layout(form, kSize, kSize, lineHeight);
  EXPECT_LE(l.panel.y2, kSize);  // the buttons stay on the screen
  EXPECT_LT(form.promptRows, 60);
}

// A long note (the save form's replace question about a long path) is wrapped inside the panel.
TEST_F(DialogWindowGL, ALongNoteIsWrappedInsideThePanel) {
  DialogForm form = DialogForm_Text("T", "", "");
  form.note = "/home/someone/games/" + std::string(60, 'n') + ".txt already exists. Replace it? Enter: Yes   Esc: No";
  float lineHeight = DialogWindow_LineHeight();
  DialogWindow_FitNote(&form, kSize, kSize, lineHeight);
  ASSERT_GT(form.noteLines.size(), 1u);
  DialogFormLayout l = DialogWindow_Layout(form, kSize, kSize, lineHeight);
  GR_Text_UseFormFont(true);
  for (const std::string& line : form.noteLines)
    EXPECT_LE(static_cast<float>(GR_Text_Width(line.c_str(), -1, -1)), l.panel.x2 - l.panel.x1 - 16) << line;
  GR_Text_UseFormFont(false);
  EXPECT_GE(l.hintY, l.noteY + static_cast<float>(form.noteLines.size()) * (lineHeight + 6));
}

// A message of one line of a million characters (a chat line from a peer): the form opens having
// measured only the lines it shows, and scrolling to its end measures each character about once,
// where wrapping used to measure the whole rest of the line for every piece it cut (minutes).
TEST_F(DialogWindowGL, AMillionCharacterLineOpensAtOnceAndWrapsInLinearWork) {
  const size_t n = 1000000;
  std::string text;
  while (text.size() < n) text += "peer_" + std::to_string(text.size() % 997) + " says ";
  text.resize(n);
  DialogForm form = DialogForm_Message("T", text.c_str());
  float lineHeight = DialogWindow_LineHeight();
  uint64_t before = DialogWindow_MeasuredCharacters();
  DialogFormScreen screen = DialogWindow_Fit(&form, kSize, kSize, lineHeight);
  uint64_t opened = DialogWindow_MeasuredCharacters() - before;
  EXPECT_LT(opened, 64u * 1024);
  ASSERT_GT(form.promptRows, 1);
  DialogFormLayout l = DialogWindow_LayoutOn(form, screen, lineHeight);
  EXPECT_EQ(l.promptRows, form.promptRows);
  EXPECT_NE(form.hint.find("Up/Down"), std::string::npos);
  for (int i = 0; i < 1000000 && !form.promptDone; ++i)
    DialogForm_Handle(&form, {DialogFormEvent::Key, kFormKeyPageDown, 0});
  ASSERT_TRUE(form.promptDone);
  EXPECT_LE(DialogWindow_MeasuredCharacters() - before, 2 * n);
  float width = l.panel.x2 - l.panel.x1 - 16;
  GR_Text_UseFormFont(true);
  size_t kept = 0;
  for (const std::string& line : form.promptLines) {
    EXPECT_LE(GR_Text_Width(line.c_str(), -1, -1), width) << line;
    kept += line.size() + 1;
  }
  GR_Text_UseFormFont(false);
  EXPECT_GE(kept, n);  // every character is on a line (the blanks cut at are left out)
}

namespace {

// The file forms list the current directory ("in ." in their prompt). For the life of the
// object that is a folder of the test's own, where the text files' filter finds one name: the
// layout under test does not hang on what the directory the test was started in holds (any
// number of names, of any length), nor on the length of the temporary directory's path.
class OwnCurrentDirectory {
 public:
  OwnCurrentDirectory() {
    std::string pattern = ::testing::TempDir() + "qx_forms_XXXXXX";
    char* cwd = getcwd(nullptr, 0);
    if (cwd != nullptr) previous_ = cwd;
    free(cwd);
    if (previous_.empty() || mkdtemp(pattern.data()) == nullptr || chdir(pattern.c_str()) != 0) {
      ADD_FAILURE() << "no folder of the test's own under " << ::testing::TempDir();
      return;
    }
    path_ = pattern;
    for (const char* name : {"notes.txt", "scores.dat"}) std::ofstream(name) << "x";
  }
  ~OwnCurrentDirectory() {
    if (path_.empty()) return;
    if (chdir(previous_.c_str()) != 0) ADD_FAILURE() << "cannot go back to " << previous_;
    Directory_DeleteTree(path_.c_str());
  }
  OwnCurrentDirectory(const OwnCurrentDirectory&) = delete;
  OwnCurrentDirectory& operator=(const OwnCurrentDirectory&) = delete;

 private:
  std::string previous_, path_;
};

// Every form the player draws in the game window, with texts long enough to fill it.
std::vector<std::pair<const char*, DialogForm>> EveryForm() {
  std::string report;
  for (int i = 0; i < 40; ++i) report += "obj_ctrl_" + std::to_string(100 + i) + " ";
  DialogFileRequest open;
  open.filter = "Text files|*.txt|All files|*.*";
  DialogFileRequest save = open;
  save.save = true;
  DialogHighscoreForm table{};
  table.caption = "Scores";
  table.naming = 3;
  std::vector<std::pair<const char*, DialogForm>> forms = {
      {"message", DialogForm_Message("A message", report.c_str())},
      {"question", DialogForm_Question("A question", report.c_str())},
      {"error with Ignore", DialogForm_Error("Code Error...", report.c_str(), true)},
      {"error", DialogForm_Error("Code Error...", report.c_str(), false)},
      {"text", DialogForm_Text("Name", "Your name?", "x")},
      {"login", DialogForm_Login("Login", "user", "")},
      {"open", DialogForm_File(open)},
      {"save", DialogForm_File(save)},
      {"highscore", DialogForm_Highscore(table)},
  };
  return forms;
}

bool Inside(const DialogFormRect& r, const DialogFormRect& outer) {
  return r.x1 >= outer.x1 && r.y1 >= outer.y1 && r.x2 <= outer.x2 && r.y2 <= outer.y2;
}

bool Overlap(const DialogFormRect& a, const DialogFormRect& b) {
  return a.x1 < b.x2 && b.x1 < a.x2 && a.y1 < b.y2 && b.y1 < a.y2;
}

}  // namespace

// At any size a game's window may have (a room of 1 x 1 pixels up), every button of every form
// lies inside the form, the form inside the window, and each label inside its button: a form too
// big for the window is drawn on a larger screen of the window's shape, shrunk into it. In a small
// window such as 320 x 200 the forms of a text are not shrunk, and the text area keeps as many
// lines as fit.
TEST_F(DialogWindowGL, EveryButtonLiesInsideTheFormAndTheWindowAtAnySize) {
  const OwnCurrentDirectory folder;
  float lineHeight = DialogWindow_LineHeight();
  const int sizes[][2] = {{1, 1},     {8, 8},     {16, 12},   {50, 50},   {100, 75},  {160, 120},
                          {176, 100}, {200, 150}, {256, 224}, {320, 200}, {320, 240}, {400, 100},
                          {100, 400}, {640, 480}, {1024, 768}, {2000, 90}};
  for (const auto& size : sizes) {
    for (auto& [name, original] : EveryForm()) {
      DialogForm form = original;
      std::string what = std::string(name) + " at " + std::to_string(size[0]) + "x" + std::to_string(size[1]);
      DialogFormScreen screen = DialogWindow_Fit(&form, size[0], size[1], lineHeight);
      DialogFormLayout l = DialogWindow_LayoutOn(form, screen, lineHeight);
      EXPECT_GE(screen.scale, 1.0f) << what;
      // The screen keeps the window's shape (to a pixel), so the form is not stretched.
      EXPECT_NEAR(static_cast<float>(screen.width) / screen.scale, static_cast<float>(size[0]), 1.0f) << what;
      EXPECT_NEAR(static_cast<float>(screen.height) / screen.scale, static_cast<float>(size[1]), 1.0f) << what;
      DialogFormRect whole = {0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
      EXPECT_TRUE(Inside(l.panel, whole)) << what;
      std::vector<std::pair<DialogFormRect, std::string>> buttons;
      if (!form.okLabel.empty()) buttons.push_back({l.ok, form.okLabel});
      if (!form.cancelLabel.empty()) buttons.push_back({l.cancel, form.cancelLabel});
      for (size_t i = 0; i < form.actions.size(); ++i) buttons.push_back({l.actions[i], form.actions[i].label});
      GR_Text_UseFormFont(true);
      for (size_t i = 0; i < buttons.size(); ++i) {
        const auto& [rect, label] = buttons[i];
        EXPECT_TRUE(Inside(rect, {l.panel.x1 + 2, l.panel.y1 + 2, l.panel.x2 - 2, l.panel.y2 - 2}))
            << what << " " << label;
        EXPECT_GE(rect.x2 - rect.x1, GR_Text_Width(label.c_str(), -1, -1) + 8) << what << " " << label;
        EXPECT_EQ(rect.x1, std::floor(rect.x1)) << what << " " << label;  // sharp edges
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(Overlap(rect, buttons[j].first)) << what << " " << label;
        // A click on its middle presses it.
        float x = (rect.x1 + rect.x2) / 2, y = (rect.y1 + rect.y2) / 2;
        int32_t hit = DialogWindow_HitTest(form, l, x, y);
        EXPECT_TRUE(hit == kFormHitOk || hit == kFormHitCancel || hit <= kFormHitAction) << what << " " << label;
      }
      GR_Text_UseFormFont(false);
      if (!form.promptLines.empty()) {
        EXPECT_GE(l.promptRows, 1) << what;
      }
      // (The highscore form's table of ten rows is taller: it is shrunk into such a window.)
      if (size[0] >= 320 && size[1] >= 200 && form.kind != DialogFormKind::Highscore) {
        EXPECT_EQ(screen.scale, 1.0f) << what;
      }
      // The text area takes every line that fits: one more would push the form off the screen.
      if (form.kind == DialogFormKind::Error && !form.promptDone) {
        EXPECT_GT(l.panel.y2 - l.panel.y1 + lineHeight + 6, static_cast<float>(screen.height)) << what;
      }
    }
  }
}

// The error form of a 600-character report in a 320 x 200 window: its four buttons stand in one
// row inside the form, and five lines of the text show (all that fit).
TEST_F(DialogWindowGL, TheErrorFormFitsASmallWindow) {
  std::string report;
  for (int i = 0; i < 40; ++i) report += "obj_ctrl_" + std::to_string(100 + i) + " ";
  DialogForm form = DialogForm_Error("Code Error...", report.c_str(), true);
  float lineHeight = DialogWindow_LineHeight();
  DialogFormScreen screen = DialogWindow_Fit(&form, 320, 200, lineHeight);
  DialogFormLayout l = DialogWindow_LayoutOn(form, screen, lineHeight);
  EXPECT_EQ(screen.width, 320);
  EXPECT_EQ(l.promptRows, 5);
  EXPECT_EQ(l.actions[1].y1, l.cancel.y1);  // Clear, Copy, Ignore and Abort in one row
  EXPECT_GE(l.actions[1].x1, l.panel.x1 + 8);
  EXPECT_LE(l.cancel.x2, l.panel.x2 - 8);
  EXPECT_LE(l.panel.y2, 200);
}
