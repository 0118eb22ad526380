// The view of the in-game debug window: a second window beside the game that draws the panes of
// the debug form as lines of text under a toolbar, and hands back the user's input (toolbar
// clicks, line selection, the mouse wheel, Delete and Ctrl+C). One interface with an SDL2 back
// end and a dummy one (headless: nothing is shown and no input comes).
#pragma once

#include <string>
#include <vector>

struct DebugFormPaneView {
  std::string title;
  std::vector<std::string> lines;
  int scroll = 0;     // first line shown
  int selected = -1;  // selected line, -1 none
};

struct DebugFormFrame {
  std::string caption;
  std::vector<std::string> toolbar;   // button labels, left to right
  std::vector<std::string> header;    // title lines over the panes
  std::vector<DebugFormPaneView> panes;
};

enum class DebugFormInputKind { Button, Select, Wheel, Delete, Copy };

struct DebugFormInput {
  DebugFormInputKind kind = DebugFormInputKind::Button;
  int pane = -1;   // the pane under the pointer or holding the focus
  int index = -1;  // button index, or the selected line
  int delta = 0;   // wheel: lines, positive down
};

struct DebugFormBackend {
  const char* name;
  bool (*Open)(const char* title, int width, int height);
  void (*Close)();
  void (*Show)(bool show);
  void (*Draw)(const DebugFormFrame& frame);
  // The next input waiting, false when none.
  bool (*NextInput)(DebugFormInput* input);
  void (*SetClipboard)(const char* text);
};

// --- layout (pure: the SDL2 back end draws with it, tests check it) ------------------------------
struct DebugFormRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Overlaps(const DebugFormRect& o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

constexpr int kDebugFormButtonPad = 8;       // label to button edge, each side
constexpr int kDebugFormButtonMinW = 72;     // the short labels share one width
constexpr int kDebugFormButtonH = 22;
constexpr int kDebugFormMargin = 4;          // window edge and toolbar rows
constexpr int kDebugFormGap = 2;             // between buttons

// The toolbar's buttons, left to right from the window's top left corner: each as wide as its
// label (`labelWidths`, pixels) and the padding, at least the minimum; a button that would pass
// the window's right edge starts a new row (a row holds at least one).
std::vector<DebugFormRect> DebugForm_LayoutToolbar(const std::vector<int>& labelWidths, int windowWidth);

// Where a window of `width` x `height` (its frame) opens beside the game window's frame `game`
// on the usable `screen`: right of it, else left of it, else below, else above, at full size
// when one of those has room; else at the largest size that fits the roomiest of those four
// strips, when that is at least `minWidth` x `minHeight`; else against the screen's right edge
// (over the game window as the screen leaves no choice). The result lies within the screen
// whenever the screen is at least that large.
DebugFormRect DebugForm_Place(const DebugFormRect& screen, const DebugFormRect& game, int width, int height,
                              int minWidth, int minHeight);

const DebugFormBackend* DebugForm_DummyBackend();
const DebugFormBackend* DebugForm_SDL2Backend();
// SDL2 when a real display is up (not the offscreen or dummy video drivers), else the dummy.
const DebugFormBackend* DebugForm_Backend();
void DebugForm_SetBackend(const DebugFormBackend* backend);  // tests; null: automatic
