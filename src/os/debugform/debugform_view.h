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

const DebugFormBackend* DebugForm_DummyBackend();
const DebugFormBackend* DebugForm_SDL2Backend();
// SDL2 when a real display is up (not the offscreen or dummy video drivers), else the dummy.
const DebugFormBackend* DebugForm_Backend();
void DebugForm_SetBackend(const DebugFormBackend* backend);  // tests; null: automatic
