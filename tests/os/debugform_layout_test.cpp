// The debug window's geometry: every toolbar label fits its button in the window's face, the
// buttons stay inside the window, and the window opens beside the game window, covering none of
// it when the screen has room; on SDL, the window drawn again when uncovered.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/debug_form.h"
#include "os/debugform/debugform_view.h"
#include "os/debugform/sdl2/debugform_font.h"
#include "os/window/window.h"

namespace {

std::vector<int> Widths(const std::vector<std::string>& labels) {
  std::vector<int> widths;
  for (const std::string& label : labels) widths.push_back(DebugFormFont_TextWidth(label));
  return widths;
}

// What a person sees of the toolbar in a window of that width: every button inside the window,
// none over another, in reading order, and each label whole (its measured width within the area
// its text is drawn in, that area within the button).
void ExpectToolbarFits(const std::vector<int>& widths, int windowWidth) {
  std::vector<DebugFormRect> buttons = DebugForm_LayoutToolbar(widths, windowWidth);
  ASSERT_EQ(buttons.size(), widths.size());
  for (size_t i = 0; i < buttons.size(); ++i) {
    SCOPED_TRACE("button " + std::to_string(i) + " at width " + std::to_string(windowWidth));
    const DebugFormRect& b = buttons[i];
    const DebugFormRect label = DebugForm_LabelArea(b);
    EXPECT_GE(label.w, widths[i]);
    EXPECT_GE(label.x, b.x);
    EXPECT_LE(label.x + label.w, b.x + b.w);
    EXPECT_GT(b.h, 0);
    EXPECT_GE(b.x, 0);
    EXPECT_GE(b.y, 0);
    EXPECT_LE(b.x + b.w, windowWidth);
    for (size_t j = 0; j < i; ++j) EXPECT_FALSE(b.Overlaps(buttons[j])) << j;
    if (i > 0) {
      const DebugFormRect& before = buttons[i - 1];
      EXPECT_TRUE(b.y == before.y ? b.x > before.x : b.y > before.y) << "out of reading order";
    }
  }
}

TEST(DebugFormToolbar, EveryLabelFitsItsButtonInTheWindowsFace) {
  if (!DebugFormFont_Open()) GTEST_SKIP() << "no monospaced face installed";
  // The face draws text: the longest label is wider than the buttons were once made.
  EXPECT_GT(DebugFormFont_TextWidth("Clear Watches"), 78 - 8);
  // Running, and paused (Run in Pause's place); the game's state after the buttons.
  for (const char* first : {kDebugFormButtons[0], kDebugFormRunLabel}) {
    SCOPED_TRACE(first);
    std::vector<std::string> labels(kDebugFormButtons, kDebugFormButtons + DEBUG_BUTTON_COUNT);
    labels[DEBUG_BUTTON_PAUSE] = first;
    std::vector<int> widths = Widths(labels);
    // At the form's full width the buttons are one row.
    std::vector<DebugFormRect> full = DebugForm_LayoutToolbar(widths, 720);
    EXPECT_EQ(full.back().y, full.front().y);
    widths.push_back(DebugFormFont_TextWidth(kDebugFormPausedLabel));
    for (int windowWidth : {720, 640, 424, 312, 280}) ExpectToolbarFits(widths, windowWidth);
  }
  DebugFormFont_Close();
}

TEST(DebugFormToolbar, RowsWrapAndShortLabelsShareOneWidth) {
  // The labels' widths at 7 pixels a character.
  const std::vector<int> widths = {35, 28, 49, 28, 63, 84, 84, 91};
  for (int windowWidth : {720, 424, 320, 280, 200}) ExpectToolbarFits(widths, windowWidth);
  std::vector<DebugFormRect> b = DebugForm_LayoutToolbar(widths, 320);
  // Pause, Step, Restart and Stop share one width and one row, so that they keep their places
  // whatever the longer labels do; the longer ones are no narrower.
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(b[i].w, b[0].w) << i;
    EXPECT_EQ(b[i].y, b[0].y) << i;
  }
  for (size_t i = 4; i < b.size(); ++i) EXPECT_GE(b[i].w, b[0].w) << i;
  EXPECT_GT(b.back().y, b.front().y);  // the row wraps
  // A window narrower than one button holds one a row, each label still whole.
  std::vector<DebugFormRect> narrow = DebugForm_LayoutToolbar({91, 91}, 40);
  ASSERT_EQ(narrow.size(), 2u);
  EXPECT_EQ(narrow[0].x, narrow[1].x);
  EXPECT_GE(narrow[1].y, narrow[0].y + narrow[0].h);
  for (const DebugFormRect& button : narrow) EXPECT_GE(DebugForm_LabelArea(button).w, 91);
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

// A game window that leaves no side of the screen a usable strip moves aside, as little as it
// must, so that the form stands beside it; a game that fills the screen leaves no choice.
TEST(DebugFormPlace, TheGameWindowMovesAsideWhenNoSideHasRoom) {
  struct Case {
    const char* what;
    DebugFormRect screen, game;
    bool apart;  // the form and the game window, the game window perhaps moved
  } cases[] = {
      {"a 960 x 540 game centred on 1280 x 800", {0, 0, 1280, 800}, {160, 130, 960, 540}, true},
      {"the same, a little off centre", {0, 0, 1280, 800}, {100, 130, 960, 540}, true},
      {"a wide game centred on a tall screen: up", {0, 0, 1000, 1000}, {40, 200, 920, 600}, true},
      {"a screen of a second monitor", {1280, 0, 1280, 800}, {1440, 130, 960, 540}, true},
      {"the game fills the screen", {0, 0, 1024, 768}, {0, 0, 1024, 768}, false},
      {"no strip of the least size anywhere", {0, 0, 1024, 768}, {0, 0, 900, 600}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DebugFormRect moved;
    DebugFormRect r = DebugForm_Place(c.screen, c.game, 720, 720, 280, 240, &moved);
    EXPECT_EQ(moved.w, c.game.w);
    EXPECT_EQ(moved.h, c.game.h);
    EXPECT_EQ(!r.Overlaps(moved), c.apart);
    if (!c.apart) {
      // Nothing would help: the game window stays where it is.
      EXPECT_EQ(moved.x, c.game.x);
      EXPECT_EQ(moved.y, c.game.y);
      continue;
    }
    EXPECT_GE(r.w, 280);
    EXPECT_GE(r.h, 240);
    for (const DebugFormRect& w : {r, moved}) {
      EXPECT_GE(w.x, c.screen.x);
      EXPECT_GE(w.y, c.screen.y);
      EXPECT_LE(w.x + w.w, c.screen.x + c.screen.w);
      EXPECT_LE(w.y + w.h, c.screen.y + c.screen.h);
    }
  }
  // The 960 x 540 game on 1280 x 800: to the screen's left edge, the form 312 wide at its right.
  DebugFormRect moved;
  DebugFormRect r = DebugForm_Place({0, 0, 1280, 800}, {160, 130, 960, 540}, 720, 720, 280, 240, &moved);
  EXPECT_EQ(moved.x, 0);
  EXPECT_EQ(moved.y, 130);
  EXPECT_EQ(r.x, 968);
  EXPECT_EQ(r.w, 312);
  // A game that leaves a side room where it stands does not move.
  DebugForm_Place({0, 0, 1280, 800}, {320, 160, 640, 480}, 720, 720, 280, 240, &moved);
  EXPECT_EQ(moved.x, 320);
  EXPECT_EQ(moved.y, 160);
}

// Each locals window opens clear of the game window, the debug window and the locals windows
// opened before it while the screen has room; then they cascade.
TEST(DebugFormPlace, LocalsWindowsOpenClearOfTheOthers) {
  const DebugFormRect screen{0, 0, 1024, 768};
  std::vector<DebugFormRect> windows = {{432, 324, 160, 120}, {600, 24, 424, 720}};
  for (int n = 0; n < 2; ++n) {
    SCOPED_TRACE(n);
    DebugFormRect r = DebugForm_PlaceApart(screen, windows, 320, 400, 240, 160, n);
    EXPECT_GE(r.w, 240);
    EXPECT_GE(r.h, 160);
    EXPECT_GE(r.x, 0);
    EXPECT_GE(r.y, 0);
    EXPECT_LE(r.x + r.w, 1024);
    EXPECT_LE(r.y + r.h, 768);
    for (const DebugFormRect& w : windows) EXPECT_FALSE(r.Overlaps(w));
    windows.push_back(r);
  }
  // A screen without room: a cascade from the first window's corner, a step a window.
  const std::vector<DebugFormRect> full = {{0, 0, 1024, 768}};
  DebugFormRect first = DebugForm_PlaceApart(screen, full, 320, 400, 240, 160, 0);
  DebugFormRect second = DebugForm_PlaceApart(screen, full, 320, 400, 240, 160, 1);
  EXPECT_GT(second.x, first.x);
  EXPECT_GT(second.y, first.y);
  EXPECT_LE(second.y + second.h, 768);
}

// A window's frame, once the window manager has framed it, moves and shrinks as little as it must
// to lie within the work area: the form 720 high with a 25-pixel frame on a 1280 x 800 screen
// whose panels leave 736 rows free.
TEST(DebugFormPlace, AFrameKeepsWithinTheWorkArea) {
  struct Case {
    const char* what;
    DebugFormRect screen, frame, want;
  } cases[] = {
      {"already inside: unchanged", {0, 24, 1280, 736}, {808, 40, 392, 700}, {808, 40, 392, 700}},
      {"taller than the work area: as tall, from its top", {0, 24, 1280, 736}, {808, 79, 392, 745}, {808, 24, 392, 736}},
      {"past the bottom: up", {0, 24, 1280, 736}, {808, 99, 392, 700}, {808, 60, 392, 700}},
      {"above the top and left of the left edge: down and right", {0, 24, 1280, 736}, {-5, 0, 392, 700}, {0, 24, 392, 700}},
      {"past the right edge: left", {0, 24, 1280, 736}, {1000, 30, 392, 700}, {888, 30, 392, 700}},
      {"wider and taller than a small screen: the screen", {100, 0, 320, 240}, {50, 50, 400, 745}, {100, 0, 320, 240}},
      {"a second monitor's work area", {1280, 0, 1024, 728}, {2200, 10, 392, 745}, {1912, 0, 392, 728}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const DebugFormRect r = DebugForm_Inside(c.screen, c.frame);
    EXPECT_EQ(r.x, c.want.x);
    EXPECT_EQ(r.y, c.want.y);
    EXPECT_EQ(r.w, c.want.w);
    EXPECT_EQ(r.h, c.want.h);
  }
}

}  // namespace

// A pane's first line shown: never past the line that puts the last line on the last row, never
// before the first; a line to reveal comes into view with the least move.
TEST(DebugFormPane, ScrollStaysWithinTheLinesAndRevealsTheCaret) {
  struct Case {
    int scroll, lines, rows, reveal, shown;
  };
  const Case cases[] = {
      {0, 630, 7, 629, 623},   // the newest of many lines: on the last row
      {0, 630, 7, -1, 0},      // nothing to reveal: where it was
      {400, 630, 7, -1, 400},
      {9999, 630, 7, -1, 623},  // the wheel past the end stops at the last row
      {-5, 630, 7, -1, 0},
      {623, 630, 7, 10, 10},   // a line above comes to the first row
      {600, 630, 7, 603, 600},  // a line in view moves nothing
      {0, 3, 7, 2, 0},         // fewer lines than rows: from the first
      {5, 3, 7, -1, 0},
      {0, 0, 7, -1, 0},
      {0, 10, 0, 9, 9},        // a pane too small for a row shows the caret's line first
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.scroll) + " of " + std::to_string(c.lines) + " in " + std::to_string(c.rows) +
                 " rows, reveal " + std::to_string(c.reveal));
    EXPECT_EQ(DebugForm_PaneScroll(c.scroll, c.lines, c.rows, c.reveal), c.shown);
  }
}

// The debug window and a locals window on SDL are drawn again when uncovered (the window system
// keeps nothing of what they showed), also while no frame comes to draw them (the game waits in a
// form): the last frame, at once, as the uncovering is taken from the queue.
TEST(DebugFormWindow, AnUncoveredWindowIsDrawnAgainAsItWas) {
  if (!oswin::Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
  const DebugFormBackend* view = DebugForm_SDL2Backend();
  ASSERT_TRUE(view->Open("Debug", 320, 240));
  view->Show(true);
  DebugFormFrame frame;
  frame.toolbar = {"Pause", "Step"};
  frame.state = "Running";
  frame.header = {"Room Speed: 30"};
  DebugFormPaneView pane;
  pane.title = "Messages";
  pane.lines = {"ready", "asking"};
  frame.panes = {pane, pane};
  pane.title = "Instance Var: obj_ctrl (100001)";
  frame.locals = {{0, pane, false}};
  view->Draw(frame);
  for (const char* title : {"Debug", "Instance Var: obj_ctrl (100001)"}) {
    SCOPED_TRACE(title);
    SDL_Window* window = nullptr;
    for (Uint32 id = 1; id < 64 && window == nullptr; ++id) {
      SDL_Window* w = SDL_GetWindowFromID(id);
      if (w != nullptr && std::string(SDL_GetWindowTitle(w)) == title) window = w;
    }
    ASSERT_NE(window, nullptr);
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    ASSERT_NE(surface, nullptr);
    const auto* bytes = static_cast<const Uint8*>(surface->pixels);
    const std::vector<Uint8> drawn(bytes, bytes + static_cast<size_t>(surface->pitch) * surface->h);
    // The bytes of the window that differ from its picture as drawn.
    auto differing = [&] {
      size_t n = 0;
      for (size_t i = 0; i < drawn.size(); ++i) n += bytes[i] != drawn[i] ? 1 : 0;
      return n;
    };
    // What another window left there: nothing of the picture.
    SDL_FillRect(surface, nullptr, 0);
    ASSERT_GT(differing(), 0u);
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = SDL_WINDOWEVENT_EXPOSED;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
    EXPECT_EQ(differing(), 0u);
  }
  view->Close();
}
