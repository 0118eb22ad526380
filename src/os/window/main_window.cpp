// The game's window as the window layer keeps it. See main_window.h.
#include "os/window/main_window.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/console.h"

using namespace oswin;

namespace {

// What the window operations share between calls. Size changes are held as a request for the frame
// code to take, while caption, position and cursor go to the back end at once.
struct WindowState {
  bool exists = false;
  uint32_t options = 0;
  bool altEnter = false;
  bool running = false;
  int32_t requestedW = 0, requestedH = 0;
  bool resizeRequest = false;
  bool positionSet = false;
  std::string caption;
  uint32_t colour = 0xFF000000u;
  int32_t cursor = 0;
  bool active = true, focus = true;
  bool fullScreen = false;  // without hooks
  // Both entries start as null, which makes the window switch full screen by itself through the
  // back end.
  FullScreenHooks fullScreenHooks{};
  int32_t mouseX = 0, mouseY = 0;
};
WindowState g_w;

const WindowBackend& B() { return Window_Backend(); }

// Serves for a position and for a size; in a size, x is the width and y the height.
struct Pair {
  int32_t x, y;
};
// The pair starts at zero, so a back end that writes nothing yields 0, 0 and not stray values.
Pair Position() {
  Pair p{};
  B().GetPosition(&p.x, &p.y);
  return p;
}
Pair ClientSize() {
  Pair p{};
  B().GetClientSize(&p.x, &p.y);
  return p;
}

// Returns -1 for a constant without a shape, which tells GameWindow_RefreshCursor to leave the
// cursor alone. Hiding it is a shape of its own, CURSOR_NONE.
int32_t CursorShapeOf(int32_t constant) {
  switch (constant) {
    case 0: case -2: return CURSOR_ARROW;
    case -1: case -5: return CURSOR_NONE;
    case -3: return CURSOR_CROSS;
    case -4: return CURSOR_IBEAM;
    case -6: return CURSOR_SIZENESW;
    case -7: return CURSOR_SIZENS;
    case -8: return CURSOR_SIZENWSE;
    case -9: return CURSOR_SIZEWE;
    case -10: return CURSOR_UPARROW;
    case -11: return CURSOR_WAIT;
    case -12: case -21: return CURSOR_HAND;
    case -13: case -14: case -15: case -16: case -17: case -18: return CURSOR_NO;
    case -19: return CURSOR_APPSTARTING;
    case -20: return CURSOR_HELP;
    case -22: return CURSOR_SIZEALL;
    default: return -1;
  }
}

// The program's icon, drawn once: a ring on a dark rounded square, 32 x 32 ARGB.
void SetProgramIcon() {
  if (!B().SetIcon) return;
  constexpr int kSide = 32;
  static uint32_t icon[kSide * kSide];
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
      // Adds up how far the pixel lies outside a central square on each axis. Pixels at the
      // corners exceed 4.5 and turn transparent, while the middle of an edge reaches exactly 4.5
      // and stays.
      float corner = std::fmax(std::fabs(dx) - 11.0f, 0.0f) + std::fmax(std::fabs(dy) - 11.0f, 0.0f);
      float r = std::sqrt(dx * dx + dy * dy);
      uint32_t c = corner > 4.5f ? 0u : 0xFF203050u;
      if (r > 6.5f && r < 10.5f) c = 0xFFE0E8F0u;
      // Comes after the ring test so that the diagonal stroke covers whatever was chosen before.
      if (x > 18 && y > 18 && x < 26 && y < 26 && x - y > -3 && x - y < 3) c = 0xFFE0E8F0u;  // the tail
      icon[y * kSide + x] = c;
    }
  B().SetIcon(icon, kSide, kSide);
}

}  // namespace

void GameWindow_SetOptions(uint32_t flags, bool allowAltEnter) {
  g_w.options = flags;
  g_w.altEnter = allowAltEnter;
}
void GameWindow_ApplyOptionWords(bool showCursor, bool allowAltEnter) {
  g_w.altEnter = allowAltEnter;
  GR_Window_Set_Cursor(showCursor ? 0 : -1);
}
uint32_t GameWindow_Options() { return g_w.options; }
bool GameWindow_AltEnterAllowed() { return g_w.altEnter; }
uint32_t GameWindow_Style() {
  return (g_w.options & 0x01) ? uint32_t{STYLE_BORDERLESS} : (g_w.options & 0x40) ? uint32_t{STYLE_RESIZABLE} : 0u;
}
void GameWindow_SetRunning(bool running) { g_w.running = running; }
bool GameWindow_Exists() { return g_w.exists; }
const char* GameWindow_ProgramCaption() { return "Quorvex:Studio"; }
bool GameWindow_Active() { return g_w.active; }
bool GameWindow_HasFocus() { return g_w.focus; }
void GameWindow_SetActive(bool active) { g_w.active = active; }
void GameWindow_SetFocus(bool focus) { g_w.focus = focus; }

bool GameWindow_Create(int32_t width, int32_t height, int32_t* clientWidth, int32_t* clientHeight) {
  // Without a video back end there is no window: the start-up runs headless.
  if (std::strcmp(B().name, "dummy") == 0) return false;
  DisplayMode dm{};
  // Without a display mode the request counts as the display size, so it is neither cut nor moved
  // from 0, 0.
  if (!B().GetDisplayMode(&dm)) dm = {width, height, 32, 60};
  int32_t w = width < dm.width ? width : dm.width;
  int32_t h = height < dm.height ? height : dm.height;
  g_w.requestedW = w;
  g_w.requestedH = h;
  uint32_t style = GameWindow_Style();
  g_pDebugConsole->Output("AdjustWindowRectEx\n");
  g_pDebugConsole->Output("RegisterClassEx\n");
  g_pDebugConsole->Output("CreateWindowEx\n");
  // Splits the free space evenly: 640 x 480 on a 1280 x 720 display is placed at 320, 120. On
  // failure the output sizes are not written.
  if (!B().CreateWindow((dm.width - w) / 2, (dm.height - h) / 2, w, h, style)) return false;
  g_w.exists = true;
  SetProgramIcon();
  *clientWidth = w;
  *clientHeight = h;
  // The running flag may still be off at this point, so the caption has to be forced.
  GR_Window_Set_Caption(GameWindow_ProgramCaption(), true);
  bool show = (g_w.options & 0x20) != 0;
  g_w.cursor = show ? 0 : -1;
  B().SetCursor(show ? CURSOR_ARROW : CURSOR_NONE);
  return true;
}

// The options, cursor constant, running flag, input sink and full-screen state are kept.
void GameWindow_ResetGameState() {
  g_w.caption.clear();
  // The title goes straight to the back end, so this is skipped while there is no window.
  if (g_w.exists) B().SetTitle("");
  g_w.colour = 0xFF000000u;
  // Dropping the flag is enough: the old requested size cannot be taken until a setter has written
  // a new one.
  g_w.resizeRequest = false;
  g_w.positionSet = false;
}

void GR_Window_Set_Caption(const char* text, bool force) {
  if (!force && !g_w.running) return;
  g_w.caption = text ? text : "";
  B().SetTitle(g_w.caption.c_str());
}
// Points into the stored string; copy the text if it must outlast the next caption change or
// reset.
const char* GR_Window_Get_Caption() { return g_w.caption.c_str(); }

void GR_Window_Center() {
  DisplayMode dm{};
  if (!B().GetDisplayMode(&dm)) return;
  Pair size = ClientSize();
  B().SetPosition((dm.width - size.x) / 2, (dm.height - size.y) / 2);
}

void GR_Window_Set_Position(int32_t x, int32_t y) {
  B().SetPosition(x, y);
  g_w.positionSet = true;
}
int32_t GR_Window_Get_X() { return Position().x; }
int32_t GR_Window_Get_Y() { return Position().y; }
int32_t GR_Window_Get_Width() { return ClientSize().x; }
int32_t GR_Window_Get_Height() { return ClientSize().y; }

void GR_Window_Set_Size(int32_t w, int32_t h) {
  g_w.requestedW = w;
  g_w.requestedH = h;
  Pair client = ClientSize();
  // Compared with the size the window has now, not with the last request. A matching size leaves
  // an earlier request raised, which then hands out the new numbers.
  if (w != client.x || h != client.y) g_w.resizeRequest = true;
}

void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
  B().SetPosition(x, y);
  g_w.positionSet = true;
  GR_Window_Set_Size(w, h);
  // Set_Size skips the request when the size is unchanged; a rectangle raises it in any case.
  g_w.resizeRequest = true;
}

bool GR_Window_Take_Resize_Request(int32_t* w, int32_t* h) {
  // Taking a request clears it, so a second call returns false and leaves the outputs as they
  // were.
  if (!g_w.resizeRequest) return false;
  g_w.resizeRequest = false;
  *w = g_w.requestedW;
  *h = g_w.requestedH;
  return true;
}

bool GR_Window_Position_Was_Set(bool clear) {
  bool v = g_w.positionSet;
  if (clear) g_w.positionSet = false;
  return v;
}

// Alpha is forced to opaque for storage and removed by the getter, so -1 reads back as 0xFFFFFF.
void GR_Window_Set_Colour(int32_t colour) { g_w.colour = static_cast<uint32_t>(colour) | 0xFF000000u; }
uint32_t GR_Window_Get_Colour() { return g_w.colour & 0xFFFFFFu; }

void GR_Window_Set_Cursor(int32_t constant) {
  // The constant is stored even if it has no shape, so the getter returns exactly what was set.
  g_w.cursor = constant;
  GameWindow_RefreshCursor();
}
int32_t GR_Window_Get_Cursor() { return g_w.cursor; }
void GameWindow_RefreshCursor() {
  int32_t shape = CursorShapeOf(g_w.cursor);
  if (shape >= 0) B().SetCursor(shape);
}

void GameWindow_SetFullScreenHooks(const FullScreenHooks& hooks) { g_w.fullScreenHooks = hooks; }

void GR_Window_Set_FullScreen(bool on) {
  // With a hook the request is passed on even if the mode is unchanged, and the local flag is not
  // updated; the owner of the hook keeps the state.
  if (g_w.fullScreenHooks.set != nullptr) {
    g_w.fullScreenHooks.set(on);
    return;
  }
  if (on == g_w.fullScreen) return;
  g_w.fullScreen = on;
  B().SetFullscreen(on);
}
bool GR_Window_Get_FullScreen() {
  // The getter tests its own hook, so both hooks should be installed together. With just one of
  // them, setting and reading would refer to different states.
  return g_w.fullScreenHooks.get != nullptr ? g_w.fullScreenHooks.get() : g_w.fullScreen;
}

namespace {
WindowInputSink g_sink{};
}

void GameWindow_SetInputSink(const WindowInputSink& sink) { g_sink = sink; }
// Returns the live sink by reference, so a holder sees the entries of a sink installed later.
const WindowInputSink& GameWindow_InputSink() { return g_sink; }

int32_t GR_Window_Mouse_Get_X() { return g_w.mouseX; }
int32_t GR_Window_Mouse_Get_Y() { return g_w.mouseY; }
void GameWindow_SetMousePosition(int32_t x, int32_t y) {
  g_w.mouseX = x;
  g_w.mouseY = y;
}
void GR_Window_Mouse_Set(int32_t x, int32_t y) {
  // The stored mouse position does not change here; it waits for the next
  // GameWindow_SetMousePosition.
  if (g_w.active) B().WarpMouse(x, y);
}
