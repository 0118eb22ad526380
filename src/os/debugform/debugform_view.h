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
  int scroll = 0;     // first line shown; the view writes back the one it drew
  int selected = -1;  // selected line, -1 none
  int reveal = -1;    // a line to bring into view (the caret moved to it), -1 none
  int rows = 0;       // written back by the view: the rows of lines it showed
};

// A locals window: the form's number for it (0 to 9), its pane (its title is the window's), and
// whether it is to be brought forward (asked for again).
struct DebugFormLocalsView {
  int slot = 0;
  DebugFormPaneView pane;
  bool raise = false;
};

struct DebugFormFrame {
  std::string caption;
  std::vector<std::string> toolbar;   // button labels, left to right
  std::string state;                  // shown after the buttons ("Running", "Paused")
  bool stateAlert = false;            // the state is drawn to catch the eye
  std::vector<std::string> header;    // title lines over the panes
  std::vector<DebugFormPaneView> panes;
  std::vector<DebugFormLocalsView> locals;  // windows of their own
};

enum class DebugFormInputKind { Button, Select, Wheel, Delete, Copy, Close };

struct DebugFormInput {
  DebugFormInputKind kind = DebugFormInputKind::Button;
  int pane = -1;   // the pane under the pointer or holding the focus
  int locals = -1;  // or the locals window (its number) whose wheel, Delete or close button it is
  int index = -1;  // button index, or the selected line
  int delta = 0;   // wheel: lines, positive down
};

struct DebugFormBackend {
  const char* name;
  bool (*Open)(const char* title, int width, int height);
  void (*Close)();
  void (*Show)(bool show);
  // Draws the frame and writes back, per pane and locals window, the first line it showed and
  // its rows (the scroll kept within the lines, the line to reveal brought into view).
  void (*Draw)(DebugFormFrame& frame);
  // The next input waiting, false when none.
  bool (*NextInput)(DebugFormInput* input);
  void (*SetClipboard)(const char* text);
  // A question of the debug window is asked in the game window: as it opens (`asking` true) the
  // game window comes forward and takes the keyboard, so that what is typed goes into it; once
  // it is answered (false) the debug window, where it was asked, takes the keyboard back.
  void (*AskInGame)(bool asking);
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
// Where a button's label is drawn: its text is cut at this area's right edge.
DebugFormRect DebugForm_LabelArea(const DebugFormRect& button);

// The first line a pane of `rows` rows shows of its `lines`, from `scroll`: never past the line
// that puts the last line on the last row, nor before the first; with `reveal` a line (not -1),
// moved as little as it takes to show that line.
int DebugForm_PaneScroll(int scroll, int lines, int rows, int reveal);

// Where a window of `width` x `height` (its frame) opens beside the game window's frame `game`
// on the usable `screen`: right of it, else left of it, else below, else above, at full size
// when one of those has room; else at the largest size that fits the roomiest of those four
// strips, when that is at least `minWidth` x `minHeight`; else, when `gameAt` is given, the game
// window moves (as little as it must, within the screen) to make such a strip, and its new place
// is stored there (the old one when it stays); else against the screen's right edge (over the
// game window as the screen leaves no choice). The result lies within the screen whenever the
// screen is at least that large.
DebugFormRect DebugForm_Place(const DebugFormRect& screen, const DebugFormRect& game, int width, int height,
                              int minWidth, int minHeight, DebugFormRect* gameAt = nullptr);

// Where a window of `width` x `height` (its frame) opens on the screen clear of the `windows`
// already there: beside one of them (each in turn, on its right, left, below, above), at full
// size where that has room, else at the largest size of at least `minWidth` x `minHeight` there;
// else (the screen full) `count` steps of a cascade down from the first window's top left corner.
DebugFormRect DebugForm_PlaceApart(const DebugFormRect& screen, const std::vector<DebugFormRect>& windows, int width,
                                   int height, int minWidth, int minHeight, int count);

// A window's frame moved, and shrunk where it is larger than the screen, as little as it must to
// lie within the usable `screen` (the work area the window manager leaves free).
DebugFormRect DebugForm_Inside(const DebugFormRect& screen, const DebugFormRect& frame);

const DebugFormBackend* DebugForm_DummyBackend();
const DebugFormBackend* DebugForm_SDL2Backend();
// SDL2 when a real display is up (not the offscreen or dummy video drivers), else the dummy.
const DebugFormBackend* DebugForm_Backend();
void DebugForm_SetBackend(const DebugFormBackend* backend);  // tests; null: automatic
