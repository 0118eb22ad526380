// The debug window's geometry: every toolbar label fits its button in the window's face, the
// buttons stay inside the window, and the window opens beside the game window, covering none of
// it when the screen has room.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/debug_form.h"
#include "os/debugform/debugform_view.h"
#include "os/debugform/sdl2/debugform_font.h"

namespace {

std::vector<int> Widths(const std::vector<std::string>& labels) {
  std::vector<int> widths;
  for (const std::string& label : labels) widths.push_back(DebugFormFont_TextWidth(label));
  return widths;
}

// Each label's width fits between its button's paddings; no two buttons overlap; all lie inside
// the window's width.
void ExpectToolbarFits(const std::vector<int>& widths, int windowWidth) {
  std::vector<DebugFormRect> buttons = DebugForm_LayoutToolbar(widths, windowWidth);
  ASSERT_EQ(buttons.size(), widths.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE("button " + std::to_string(i) + " at width " + std::to_string(windowWidth));
    EXPECT_GE(buttons[i].w - 2 * kDebugFormButtonPad, widths[i]);
    EXPECT_GE(buttons[i].x, 0);
    EXPECT_LE(buttons[i].x + buttons[i].w, windowWidth);
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(buttons[i].Overlaps(buttons[j])) << j;
  }
}

TEST(DebugFormToolbar, EveryLabelFitsItsButtonInTheWindowsFace) {
  if (!DebugFormFont_Open()) GTEST_SKIP() << "no monospaced face installed";
  std::vector<std::string> labels(kDebugFormButtons, kDebugFormButtons + DEBUG_BUTTON_COUNT);
  std::vector<int> widths = Widths(labels);
  // The face draws text: the longest label is wider than the buttons were once made.
  EXPECT_GT(DebugFormFont_TextWidth("Clear Watches"), 78 - 8);
  for (int windowWidth : {640, 424, 312, 280}) ExpectToolbarFits(widths, windowWidth);
  // At the form's full width the toolbar is one row.
  std::vector<DebugFormRect> full = DebugForm_LayoutToolbar(widths, 720);
  EXPECT_EQ(full.back().y, full.front().y);
  DebugFormFont_Close();
}

TEST(DebugFormToolbar, RowsWrapAndShortLabelsShareOneWidth) {
  // Pause, Step, Restart and Stop take the least width, so they keep their places.
  std::vector<DebugFormRect> b = DebugForm_LayoutToolbar({35, 28, 49, 28, 63, 84, 84, 91}, 320);
  ASSERT_EQ(b.size(), 8u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(b[i].w, kDebugFormButtonMinW);
    EXPECT_EQ(b[i].x, kDebugFormMargin + i * (kDebugFormButtonMinW + kDebugFormGap));
    EXPECT_EQ(b[i].y, kDebugFormMargin);
  }
  EXPECT_GT(b[4].y, b[0].y);  // a second row
  EXPECT_EQ(b[4].x, kDebugFormMargin);
  // A window narrower than one button still holds one a row.
  std::vector<DebugFormRect> narrow = DebugForm_LayoutToolbar({91, 91}, 40);
  EXPECT_EQ(narrow[0].x, narrow[1].x);
  EXPECT_GT(narrow[1].y, narrow[0].y);
}

TEST(DebugFormPlace, BesideTheGameWindowCoveringNoneOfItWhenTheScreenHasRoom) {
  struct Case {
    const char* what;
    DebugFormRect screen, game;
    bool apart;        // the screen has room
    int width, height;  // the window's size then (0: the full 720 x 720)
  } cases[] = {
      {"room on the right", {0, 0, 1920, 1080}, {100, 100, 640, 480}, true, 0, 0},
      {"room on the left only", {0, 0, 1600, 900}, {900, 100, 640, 480}, true, 0, 0},
      {"a centred game on 1280 x 800: the strip on its right", {0, 0, 1280, 800}, {320, 160, 640, 480}, true, 312, 720},
      {"a small game centred on 1024 x 768", {0, 0, 1024, 768}, {432, 324, 160, 120}, true, 424, 720},
      {"a wide game: below it", {0, 0, 1280, 1024}, {0, 0, 1280, 200}, true, 0, 0},
      {"a screen of a second monitor", {1920, 0, 1920, 1080}, {2000, 50, 800, 600}, true, 0, 0},
      {"the game fills the screen", {0, 0, 1024, 768}, {0, 0, 1024, 768}, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugFormRect r = DebugForm_Place(c.screen, c.game, 720, 720, 280, 240);
    EXPECT_EQ(!r.Overlaps(c.game), c.apart);
    EXPECT_EQ(r.w, c.width != 0 ? c.width : 720);
    EXPECT_EQ(r.h, c.height != 0 ? c.height : 720);
    // Within the screen, which is at least as large as the window in every case.
    EXPECT_GE(r.x, c.screen.x);
    EXPECT_GE(r.y, c.screen.y);
    EXPECT_LE(r.x + r.w, c.screen.x + c.screen.w);
    EXPECT_LE(r.y + r.h, c.screen.y + c.screen.h);
  }
}

}  // namespace
