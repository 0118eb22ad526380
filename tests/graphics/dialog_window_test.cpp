// The dialog forms drawn in the game window: layout and hit tests, the window's messages turned
// into form events, and the modal loop over the real OpenGL device in a headless window.
#include "graphics/dialog_window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <iterator>
#include <string>
#include <vector>

#include "dialog_window_fixture.h"
#include "graphics/font.h"
#include "graphics/text_draw.h"
#include "os/window/message_pump.h"

namespace {

using oswin::WindowMessage;

std::deque<WindowMessage> g_script;

// The screen texture's pixels as the last kResetDevice left them.
std::vector<uint32_t> g_resetPicture;

// The scripted messages; kNextFrame ends a frame's messages, so that the form draws a frame
// before the messages after it come; kResetDevice resets the device there (a new screen
// texture, as a change of the window's size or mode makes one) and reads the new picture.
constexpr WindowMessage kNextFrame = {0, 0, 0};
constexpr WindowMessage kResetDevice = {0xFFFFFFFFu, 0, 0};
bool Scripted(WindowMessage* out) {
  for (;;) {
    if (g_script.empty()) return false;
    *out = g_script.front();
    g_script.pop_front();
    if (out->message != kResetDevice.message) return out->message != kNextFrame.message;
    EXPECT_TRUE(GR_D3D_Reset());
    const auto w = static_cast<int32_t>(Texture_Width(g_D3D.pScreenTexture));
    const auto h = static_cast<int32_t>(Texture_Height(g_D3D.pScreenTexture));
    uint32_t* pixels = GR_D3D_Read_Screen(w, h, 0, 0, w, h);
    g_resetPicture.assign(pixels, pixels + (pixels != nullptr ? w * h : 0));
    QX_FREE(pixels);
  }
}

WindowMessage Char(uint32_t unit) { return {oswin::WM_CHAR, unit, 0}; }
WindowMessage KeyDown(uint32_t vk) { return {oswin::WM_KEYDOWN, vk, 0}; }
WindowMessage KeyUp(uint32_t vk) { return {oswin::WM_KEYUP, vk, 0}; }
constexpr int64_t kExtended = int64_t{1} << 24;

TEST(DialogWindowLayout, PartsSitInsideThePanelAndHitTestFindsThem) {
  DialogForm form = DialogForm_Login("Login", "bob", "pw");
  DialogFormLayout l = DialogWindow_Layout(form, 640, 480, 12);
  EXPECT_GE(l.panel.x1, 0);
  EXPECT_LE(l.panel.x2, 640);
  EXPECT_LE(l.panel.y2, 480);
  for (const DialogFormRect& r : {l.fields[0], l.fields[1], l.ok, l.cancel}) {
    EXPECT_TRUE(l.panel.Contains(r.x1, r.y1));
    EXPECT_LE(r.y2, l.panel.y2);
  }
  struct Case {
    DialogFormRect rect;
    int32_t target;
  } cases[] = {{l.ok, kFormHitOk}, {l.cancel, kFormHitCancel}, {l.fields[0], kFormHitField}, {l.fields[1], kFormHitField - 1}};
  for (const Case& c : cases)
    EXPECT_EQ(DialogWindow_HitTest(form, l, (c.rect.x1 + c.rect.x2) / 2, (c.rect.y1 + c.rect.y2) / 2), c.target);
  EXPECT_EQ(DialogWindow_HitTest(form, l, 1, 1), kFormHitNothing);
  // A list: a click on its second visible row picks the item below the scroll position.
  DialogForm files;
  files.kind = DialogFormKind::File;
  files.items = {"a", "b", "c", "d"};
  files.fields.push_back({"File name", "", false});
  files.visibleRows = 3;
  files.firstVisible = 1;
  DialogFormLayout fl = DialogWindow_Layout(files, 320, 240, 10);
  EXPECT_EQ(fl.listRows, 3);
  EXPECT_EQ(DialogWindow_HitTest(files, fl, fl.list.x1 + 4, fl.list.y1 + 16 + 2), 2);
  // A tiny screen still gives a panel of usable width.
  EXPECT_GE(DialogWindow_Layout(form, 50, 50, 12).panel.x2 - DialogWindow_Layout(form, 50, 50, 12).panel.x1, 160);
}

TEST(DialogWindowTranslate, MessagesBecomeFormEvents) {
  DialogForm form = DialogForm_Text("T", "", "");
  DialogFormLayout l = DialogWindow_Layout(form, 320, 240, 10);
  DialogFormTyping high;
  DialogFormEvent e;
  ASSERT_TRUE(DialogWindow_Translate(KeyDown(oswin::VK_RETURN), form, l, &high, &e));
  EXPECT_EQ(e.kind, DialogFormEvent::Key);
  EXPECT_EQ(e.code, kFormKeyEnter);
  e = {};
  ASSERT_TRUE(DialogWindow_Translate({oswin::WM_CLOSE, 0, 0}, form, l, &high, &e));
  EXPECT_EQ(e.kind, DialogFormEvent::Close);
  // A surrogate pair makes one character; its first half alone makes none.
  e = {};
  ASSERT_TRUE(DialogWindow_Translate(Char(0xD83D), form, l, &high, &e));
  EXPECT_EQ(e.code, 0u);
  ASSERT_TRUE(DialogWindow_Translate(Char(0xDE00), form, l, &high, &e));
  EXPECT_EQ(e.kind, DialogFormEvent::Char);
  EXPECT_EQ(e.code, 0x1F600u);
  // Keys typed into the form do not reach the game; other messages do.
  EXPECT_TRUE(DialogWindow_Translate({oswin::WM_KEYUP, oswin::VK_RETURN, 0}, form, l, &high, &e));
  EXPECT_FALSE(DialogWindow_Translate({oswin::WM_SIZE, 0, 0}, form, l, &high, &e));
}

// A while either Control key is held selects all; A alone does nothing (its character types).
TEST(DialogWindowTranslate, ControlASelectsAll) {
  DialogForm form = DialogForm_Text("T", "", "");
  DialogFormLayout l = DialogWindow_Layout(form, 320, 240, 10);
  DialogFormTyping typing;
  struct Step {
    WindowMessage message;
    uint32_t key;  // the form key it gives (0: none)
  };
  const Step steps[] = {
      {KeyDown('A'), 0},
      {KeyDown(oswin::VK_CONTROL), 0},
      {KeyDown('A'), kFormKeySelectAll},
      {{oswin::WM_KEYDOWN, oswin::VK_CONTROL, kExtended}, 0},  // the right one too
      {KeyUp(oswin::VK_CONTROL), 0},
      {KeyDown('A'), kFormKeySelectAll},  // the right one is still held
      {{oswin::WM_KEYUP, oswin::VK_CONTROL, kExtended}, 0},
      {KeyDown('A'), 0},
      {{oswin::WM_CHAR, oswin::VK_CONTROL, 0}, 0},  // a character of that code is no Control key
      {KeyDown('A'), 0},
  };
  for (size_t i = 0; i < std::size(steps); ++i) {
    DialogFormEvent e;
    ASSERT_TRUE(DialogWindow_Translate(steps[i].message, form, l, &typing, &e)) << i;
    EXPECT_EQ(e.kind == DialogFormEvent::Key ? e.code : 0u, steps[i].key) << i;
  }
}

TEST_F(DialogWindowGL, TypedTextIsAnsweredAndTheGameFrameReopens) {
  DialogForm form = DialogForm_Text("Name", "Your name?", "A");
  // The default is selected: the first character typed replaces it.
  g_script = {Char('n'), Char('n'), Char(0xD83D), Char(0xDE00), KeyDown(oswin::VK_BACK), KeyDown(oswin::VK_BACK),
              KeyDown(oswin::VK_RETURN), Char('z')};
  EXPECT_EQ(DialogWindow_Run(&form, Scripted, 0), DialogFormState::Ok);
  EXPECT_EQ(form.fields[0].text, "n");
  EXPECT_EQ(g_script.size(), 1u);  // nothing is read past the answer
  EXPECT_EQ(g_D3D.frameDepth, 1);  // the game's frame is open again
  g_script.clear();
}

TEST_F(DialogWindowGL, TheFormIsDrawnOverTheGameImage) {
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);  // the game's image: red
  DialogForm form = DialogForm_Text("T", "", "");
  g_script.clear();
  EXPECT_EQ(DialogWindow_Run(&form, Scripted, 2), DialogFormState::Open);
  std::vector<uint32_t> s = Screen();
  DialogFormLayout l = DialogWindow_Layout(form, kSize, kSize, DialogWindow_LineHeight());
  EXPECT_EQ(At(s, 2, 2), 0xFFFF0000u);  // outside the panel the game's image stays
  EXPECT_EQ(At(s, static_cast<int>(l.panel.x2) - 4, static_cast<int>(l.panel.y1) + 4), 0xFFECECECu);  // panel
  EXPECT_EQ(At(s, static_cast<int>(l.fields[0].x2) - 4, static_cast<int>(l.fields[0].y1) + 4), 0xFFFFFFFFu);  // field
  EXPECT_EQ(g_D3D.frameDepth, 1);
}

int Differing(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  int n = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
  return n;
}

// Every form is drawn over the game's own picture: a form that follows another (two messages in
// one step) shows as it does alone, with nothing of the first left around it, and once a form is
// answered the game has its picture back to draw on. Each frame of a form starts from that
// picture: a modeless form open under a modal one is not drawn over it, and a form that grows
// smaller leaves nothing of its larger self.
TEST_F(DialogWindowGL, AFormThatFollowsAnotherShowsAsItDoesAlone) {
  auto game = [] { GR_Draw_Clear_Alpha(0x208040, 1.0f); };
  game();
  const std::vector<uint32_t> picture = Screen();
  DialogForm message = DialogForm_Message("T", "short");
  g_script.clear();
  ASSERT_EQ(DialogWindow_Run(&message, Scripted, 2), DialogFormState::Open);
  const std::vector<uint32_t> alone = Screen();
  ASSERT_GT(Differing(alone, picture), 0);
  game();
  std::string lines = "line 1";
  for (int i = 2; i <= 9; ++i) lines += "\nline " + std::to_string(i);
  DialogForm nine = DialogForm_Message("T", lines.c_str());
  g_script = {kNextFrame, KeyDown(oswin::VK_RETURN)};  // answered after a frame of it
  ASSERT_EQ(DialogWindow_Run(&nine, Scripted, 0), DialogFormState::Ok);
  EXPECT_EQ(Differing(Screen(), picture), 0) << "the answered form left its pixels in the game's picture";
  DialogForm again = DialogForm_Message("T", "short");
  g_script.clear();
  ASSERT_EQ(DialogWindow_Run(&again, Scripted, 2), DialogFormState::Open);
  EXPECT_EQ(Differing(Screen(), alone), 0) << "pixels of the form before stay around the form";
  const std::vector<uint32_t> aloneShown = Shown();
  // A modeless form waits under a modal one: the frames of the modal form show it alone.
  game();
  int tag = 0;
  ASSERT_TRUE(DialogWindow_OpenModeless(DialogForm_Text("Modeless", "", "under"), nullptr, &tag));
  DialogForm over = DialogForm_Message("T", "short");
  g_script.clear();
  ASSERT_EQ(DialogWindow_Run(&over, Scripted, 2), DialogFormState::Open);
  EXPECT_EQ(Differing(Shown(), aloneShown), 0) << "the modeless form was drawn over the modal one";
  DialogWindow_CloseModeless(&tag);
  // A form that grows smaller between its frames (a file form's note taken back) shows the
  // game's picture where the larger form was.
  game();
  DialogFileRequest request;
  const std::string folder = ::testing::TempDir();
  request.directory = folder.c_str();
  DialogForm file = DialogForm_File(request);
  g_script = {KeyDown(oswin::VK_RETURN), kNextFrame, KeyDown(oswin::VK_BACK)};  // a note, then none
  ASSERT_EQ(DialogWindow_Run(&file, Scripted, 2), DialogFormState::Open);
  ASSERT_TRUE(file.note.empty());
  const float lineHeight = DialogWindow_LineHeight();
  DialogForm noted = file;
  noted.note = "Type or choose a file name.";
  const DialogFormRect large =
      DialogWindow_LayoutOn(noted, DialogWindow_Fit(&noted, kSize, kSize, lineHeight), lineHeight).panel;
  const DialogFormRect small =
      DialogWindow_LayoutOn(file, DialogWindow_Fit(&file, kSize, kSize, lineHeight), lineHeight).panel;
  ASSERT_LT(large.y1, small.y1);
  const std::vector<uint32_t> s = Screen();
  int left = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The smaller panel with its frame, drawn on its edge.
      const bool panel = DialogFormRect{small.x1 - 1, small.y1 - 1, small.x2 + 1, small.y2 + 1}.Contains(
          static_cast<float>(x), static_cast<float>(y));
      left += !panel && At(s, x, y) != At(picture, x, y) ? 1 : 0;
    }
  EXPECT_EQ(left, 0) << "pixels of the larger form stay around the smaller one";
}

// Clear on the error form forgets its text: the form keeps its size and its one row of buttons,
// and between its title and its hint shows only its paper, drawn afresh over the game's picture.
// A device reset while the form is up keeps the picture of the new screen texture in its place.
TEST_F(DialogWindowGL, ClearEmptiesTheErrorFormAndKeepsItsSize) {
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);  // the game's image: red
  std::string report;
  for (int i = 0; i < 30; ++i) report += "line " + std::to_string(i) + " of the report\n";
  DialogForm form = DialogForm_Error("Code Error...", report.c_str(), false);
  const float lineHeight = DialogWindow_LineHeight();
  DialogForm before = form;
  const DialogFormLayout full = DialogWindow_LayoutOn(before, DialogWindow_Fit(&before, kSize, kSize, lineHeight),
                                                      lineHeight);
  ASSERT_GT(full.promptRows, 1);
  auto at = [](const DialogFormRect& r) {
    int64_t x = static_cast<int64_t>((r.x1 + r.x2) / 2), y = static_cast<int64_t>((r.y1 + r.y2) / 2);
    return WindowMessage{oswin::WM_LBUTTONDOWN, 0, x | (y << 16)};
  };
  g_script = {kNextFrame, at(full.actions[1])};  // Clear (the leftmost button) after a frame of the text
  ASSERT_EQ(DialogWindow_Run(&form, Scripted, 3), DialogFormState::Open);
  ASSERT_EQ(form.prompt, " ");
  const DialogFormLayout cleared = DialogWindow_LayoutOn(form, DialogWindow_Fit(&form, kSize, kSize, lineHeight),
                                                         lineHeight);
  auto same = [](const DialogFormRect& a, const DialogFormRect& b) {
    return a.x1 == b.x1 && a.y1 == b.y1 && a.x2 == b.x2 && a.y2 == b.y2;
  };
  EXPECT_TRUE(same(cleared.panel, full.panel));
  EXPECT_TRUE(same(cleared.cancel, full.cancel));
  EXPECT_TRUE(same(cleared.actions[0], full.actions[0]));
  EXPECT_TRUE(same(cleared.actions[1], full.actions[1]));
  const std::vector<uint32_t> s = Screen();
  int outside = 0, inside = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      // The panel with its frame, drawn on its edge.
      const bool panel = DialogFormRect{full.panel.x1 - 1, full.panel.y1 - 1, full.panel.x2 + 1, full.panel.y2 + 1}
                             .Contains(static_cast<float>(x), static_cast<float>(y));
      outside += !panel && At(s, x, y) != 0xFFFF0000u ? 1 : 0;
      const bool text = panel && x > full.panel.x1 + 1 && x < full.panel.x2 - 2 &&
                        y >= full.titleY + lineHeight + 6 && y < full.hintY;
      inside += text && At(s, x, y) != 0xFFECECECu ? 1 : 0;
    }
  EXPECT_EQ(outside, 0) << "pixels of the form beside the form";
  EXPECT_EQ(inside, 0) << "pixels of text or buttons between the title and the hint";
  // The device reset between two frames of the text (a new screen texture), then Clear, then the
  // answer: the frames after the reset start from a picture of the new screen texture, and the
  // game has that picture back, with nothing of the form, none of its text, on it.
  DialogForm reset = DialogForm_Error("Code Error...", report.c_str(), false);
  g_resetPicture.clear();
  g_script = {kNextFrame, kResetDevice, kNextFrame, at(full.actions[1]), kNextFrame, KeyDown(oswin::VK_ESCAPE)};
  ASSERT_EQ(DialogWindow_Run(&reset, Scripted, 0), DialogFormState::Cancel);
  ASSERT_EQ(reset.prompt, " ");
  ASSERT_EQ(g_resetPicture.size(), s.size());
  EXPECT_EQ(Differing(Screen(), g_resetPicture), 0) << "the form stays in the game's picture after the reset";
}

// A text form opens with its default selected: the text white on the selection's blue band, the
// band behind it (between and around its strokes), inside the field.
TEST_F(DialogWindowGL, TheSelectedDefaultStandsWhiteOnTheSelectionsBand) {
  DialogForm form = DialogForm_Text("T", "", "Default");
  g_script.clear();
  ASSERT_EQ(DialogWindow_Run(&form, Scripted, 2), DialogFormState::Open);
  const std::vector<uint32_t> s = Screen();
  const DialogFormLayout l = DialogWindow_Layout(form, kSize, kSize, DialogWindow_LineHeight());
  const DialogFormRect& f = l.fields[0];
  const uint32_t band = 0xFF4070C8u, text = 0xFFFFFFFFu;
  int blue = 0, onBand = 0, height = 0;
  for (int y = static_cast<int>(f.y1) + 1; y < static_cast<int>(f.y2); ++y) {
    std::vector<int> xs;
    for (int x = static_cast<int>(f.x1) + 1; x < static_cast<int>(f.x2); ++x)
      if (At(s, x, y) == band) xs.push_back(x);
    blue += static_cast<int>(xs.size());
    height += xs.size() >= 8 ? 1 : 0;
    // A pixel of the text has the band close on both sides; the field's paper past the band's end
    // has not.
    for (int x = static_cast<int>(f.x1) + 1; x < static_cast<int>(f.x2); ++x) {
      if (At(s, x, y) != text) continue;
      bool left = false, right = false;
      for (int b : xs) {
        left = left || (b < x && x - b <= 6);
        right = right || (b > x && b - x <= 6);
      }
      onBand += left && right ? 1 : 0;
    }
  }
  EXPECT_GE(height, 6) << "rows of the band";
  EXPECT_GT(blue, 100);
  EXPECT_GT(onBand, 20) << "pixels of the text on the band";
}

struct Answer {
  DialogFormState state = DialogFormState::Open;
  std::string text;
  void* user = nullptr;
};
Answer g_answer;

void Answered(DialogFormState state, const DialogForm& form, void* user) {
  g_answer = {state, form.fields.empty() ? "" : form.fields[0].text, user};
  // The slot is free again when the answer arrives: the answer may open the next form.
  EXPECT_FALSE(DialogWindow_ModelessOpen());
}

TEST_F(DialogWindowGL, AModelessFormTakesKeysIsDrawnEachFrameAndAnswers) {
  int tag = 0;
  g_answer = {};
  ASSERT_TRUE(DialogWindow_OpenModeless(DialogForm_Text("T", "", "a"), Answered, &tag));
  EXPECT_FALSE(DialogWindow_OpenModeless(DialogForm_Text("U", "", ""), Answered, nullptr));  // one at a time
  EXPECT_TRUE(DialogWindow_ModelessTakes(KeyDown(oswin::VK_RIGHT)));  // keys are the form's; the default is kept
  EXPECT_TRUE(DialogWindow_ModelessTakes(Char('b')));
  EXPECT_FALSE(DialogWindow_ModelessTakes({oswin::WM_CLOSE, 0, 0}));   // closing stays the game's
  EXPECT_FALSE(DialogWindow_ModelessTakes({oswin::WM_MOUSEMOVE, 0, 0}));
  // Drawn into the frame being ended.
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
  DialogWindow_DrawModeless();
  std::vector<uint32_t> s = Screen();
  EXPECT_EQ(At(s, 2, 2), 0xFFFF0000u);
  DialogFormLayout l = DialogWindow_Layout(DialogForm_Text("T", "", ""), kSize, kSize,
                                           DialogWindow_LineHeight());
  EXPECT_EQ(At(s, static_cast<int>(l.panel.x2) - 4, static_cast<int>(l.panel.y1) + 4), 0xFFECECECu);
  // The frame's end shows it, and leaves the game's picture, which the game draws on next,
  // without a pixel of it.
  GR_Draw_Clear_Alpha(0x0000FF, 1.0f);
  const std::vector<uint32_t> game = Screen();
  ASSERT_TRUE(GR_D3D_End_Frame());
  EXPECT_EQ(At(Shown(), static_cast<int>(l.panel.x2) - 4, static_cast<int>(l.panel.y1) + 4), 0xFFECECECu);
  EXPECT_EQ(Differing(Screen(), game), 0) << "the modeless form stays in the game's picture";
  ASSERT_TRUE(GR_D3D_Begin_Frame());
  // Each frame keeps its own picture: after a frame ending with another picture, the screen
  // texture holds that one, not the one of the frame before.
  GR_Draw_Clear_Alpha(0x00FF00, 1.0f);
  const std::vector<uint32_t> next = Screen();
  ASSERT_TRUE(GR_D3D_End_Frame());
  EXPECT_EQ(At(Shown(), 2, 2), 0xFF00FF00u);
  EXPECT_EQ(Differing(Screen(), next), 0) << "the screen texture holds the picture of an earlier frame";
  ASSERT_TRUE(GR_D3D_Begin_Frame());
  EXPECT_TRUE(DialogWindow_ModelessTakes(KeyDown(oswin::VK_RETURN)));
  EXPECT_EQ(g_answer.state, DialogFormState::Ok);
  EXPECT_EQ(g_answer.text, "ab");
  EXPECT_EQ(g_answer.user, &tag);
  EXPECT_FALSE(DialogWindow_ModelessTakes(Char('c')));  // closed: the game gets its keys back
  // Closing by its owner gives no answer; another owner's close leaves it open.
  g_answer = {};
  ASSERT_TRUE(DialogWindow_OpenModeless(DialogForm_Text("T", "", ""), Answered, &tag));
  DialogWindow_CloseModeless(nullptr);
  EXPECT_TRUE(DialogWindow_ModelessOpen());
  DialogWindow_CloseModeless(&tag);
  EXPECT_FALSE(DialogWindow_ModelessOpen());
  EXPECT_EQ(g_answer.state, DialogFormState::Open);
}

// None of the keys typed into a form reaches the game: a key that went down into the form is the
// form's until released, also when the release comes after the form has closed (the Enter that
// answered it); a key the game saw go down is released to the game.
TEST_F(DialogWindowGL, KeysTypedIntoAFormAreReleasedToItAlone) {
  using oswin::VK_RETURN;
  using oswin::VK_SPACE;
  const WindowMessage repeatQ = {oswin::WM_KEYDOWN, 'Q', oswin::KEY_PREVIOUS_DOWN};
  g_answer = {};
  int tag = 0;
  ASSERT_TRUE(DialogWindow_OpenModeless(DialogForm_Text("T", "", ""), Answered, &tag));
  struct Step {
    WindowMessage message;
    bool formTakes;
  };
  const Step typed[] = {
      {KeyDown(VK_SPACE), true}, {Char(' '), true}, {KeyUp(VK_SPACE), true},
      // Q was held since before the form opened: its auto-repeat types, its release is the game's.
      {repeatQ, true}, {KeyUp('Q'), false},
      {{oswin::WM_SYSKEYDOWN, oswin::VK_MENU, 0}, true},
      // Enter answers; its auto-repeat and its release, and Alt's, come after the form has closed.
      {KeyDown(VK_RETURN), true}, {{oswin::WM_KEYDOWN, VK_RETURN, oswin::KEY_PREVIOUS_DOWN}, true},
      {KeyUp(VK_RETURN), true}, {{oswin::WM_SYSKEYUP, oswin::VK_MENU, 0}, true},
      // Then the keys are the game's again.
      {KeyDown(VK_RETURN), false}, {KeyUp(VK_RETURN), false}, {KeyUp(VK_RETURN), false},
  };
  for (size_t i = 0; i < std::size(typed); ++i)
    EXPECT_EQ(DialogWindow_ModelessTakes(typed[i].message), typed[i].formTakes) << i;
  EXPECT_EQ(g_answer.state, DialogFormState::Ok);
  EXPECT_EQ(g_answer.text, " ");
  // A key pressed into a form taken down without an answer is the game's once it goes down to
  // the game.
  ASSERT_TRUE(DialogWindow_OpenModeless(DialogForm_Text("T", "", ""), Answered, &tag));
  EXPECT_TRUE(DialogWindow_ModelessTakes(KeyDown(VK_SPACE)));
  DialogWindow_CloseModeless(&tag);
  EXPECT_FALSE(DialogWindow_ModelessTakes(KeyDown(VK_SPACE)));
  EXPECT_FALSE(DialogWindow_ModelessTakes(KeyUp(VK_SPACE)));
  // The Enter that answers a modal form is released to it too.
  DialogForm form = DialogForm_Text("T", "", "");
  g_script = {KeyDown(VK_RETURN)};
  EXPECT_EQ(DialogWindow_Run(&form, Scripted, 0), DialogFormState::Ok);
  EXPECT_TRUE(DialogWindow_ModelessTakes(KeyUp(VK_RETURN)));
  EXPECT_FALSE(DialogWindow_ModelessTakes(KeyUp(VK_RETURN)));
}

}  // namespace

TEST_F(DialogWindowGL, TheCloseButtonLeavesTheFormUnansweredAndIsPassedOn) {
  DialogForm form = DialogForm_Text("Name", "", "");
  g_script = {Char('a'), {oswin::WM_CLOSE, 0, 0}, Char('b')};
  EXPECT_FALSE(Window_StopRequested());
  EXPECT_EQ(DialogWindow_Run(&form, Scripted, 0), DialogFormState::Stopped);
  EXPECT_EQ(form.fields[0].text, "a");
  EXPECT_EQ(g_script.size(), 1u);
  EXPECT_TRUE(Window_StopRequested());  // running code sees it too, and ends
  // A form opened while the game is being stopped does not wait for an answer.
  g_script.clear();
  DialogForm next = DialogForm_Text("Again", "", "");
  EXPECT_EQ(DialogWindow_Run(&next, Scripted, 0), DialogFormState::Stopped);
  Window_ResetStopRequests();
  // The quit passed on for the game's pump.
  oswin::WindowMessage m;
  bool quit = false;
  while (const oswin::WindowBackend* b = oswin::Window_PumpBackend()) {
    if (!b->PollMessage(&m)) break;
    quit = quit || m.message == oswin::WM_QUIT;
  }
  EXPECT_TRUE(quit);
}

TEST_F(DialogWindowGL, CopyPutsTheErrorTextOnTheClipboard) {
  const oswin::WindowBackend& backend = oswin::Window_Backend();
  ASSERT_NE(backend.SetClipboardText, nullptr);
  backend.SetClipboardText("before");
  DialogForm form = DialogForm_Error("T", "the error", true);
  float lineHeight = DialogWindow_LineHeight();
  DialogFormLayout l = DialogWindow_Layout(form, kSize, kSize, lineHeight);
  auto at = [](const DialogFormRect& r) {
    int64_t x = static_cast<int64_t>((r.x1 + r.x2) / 2), y = static_cast<int64_t>((r.y1 + r.y2) / 2);
    return oswin::WindowMessage{oswin::WM_LBUTTONDOWN, 0, x | (y << 16)};
  };
  g_script = {at(l.actions[0]), KeyDown(oswin::VK_RETURN)};
  EXPECT_EQ(DialogWindow_Run(&form, Scripted, 0), DialogFormState::Ok);
  std::string clip;
  ASSERT_TRUE(backend.GetClipboardText(&clip));
  EXPECT_EQ(clip, "the error");
}

// The forms draw their texts with a face of the system: a character the default font lacks
// ("ë") shows, so "Zoë" does not look like "Zo"; draw_text with no font keeps the default font.
TEST_F(DialogWindowGL, TheFormsShowEveryTypedCharacter) {
  if (GR_Text_FormFont() == GR_Text_DefaultFont()) GTEST_SKIP() << "no system face (fontconfig)";
  EXPECT_NE(GR_Text_FormFont()->FindGlyph(0xEB), nullptr);
  EXPECT_EQ(GR_Text_DefaultFont()->FindGlyph(0xEB), nullptr);
  // The screen after one frame of the form over a black image.
  auto image = [&](DialogForm form) {
    GR_Draw_Clear_Alpha(0, 1.0f);
    g_script.clear();
    DialogWindow_Run(&form, Scripted, 1);
    return Screen();
  };
  std::vector<uint32_t> zo = image(DialogForm_Text("T", "", "Zo"));
  std::vector<uint32_t> zoe = image(DialogForm_Text("T", "", "Zo\xC3\xAB"));
  DialogFormLayout l = DialogWindow_Layout(DialogForm_Text("T", "", ""), kSize, kSize, DialogWindow_LineHeight());
  int differing = 0;
  for (int y = static_cast<int>(l.fields[0].y1); y < static_cast<int>(l.fields[0].y2); ++y)
    for (int x = static_cast<int>(l.fields[0].x1); x < static_cast<int>(l.fields[0].x2); ++x)
      differing += At(zo, x, y) != At(zoe, x, y) ? 1 : 0;
  EXPECT_GT(differing, 10);
  GR_Text_Set_Font(-1);
  EXPECT_EQ(GR_Text_Font(), GR_Text_DefaultFont());
}
