// The game window and its window procedure. See game_window.h.
#include "os/window/game_window.h"

#include <cmath>
#include <cstring>
#include <string>

#include "base/console.h"
#include "graphics/d3d_device.h"

using namespace oswin;

// Read from the graphics side (the letterbox, the surface size); declared here to keep the
// window layer free of graphics headers.
void GR_D3D_Get_Letterbox_Offsets(float* x, float* y);
// CreateMainWindow fills all four once the window is made. The view conversions further down read
// the game size back as the coordinate range that the displayed area stands for.
extern int32_t g_GameWidth, g_GameHeight;
extern int32_t g_WindowWidth, g_WindowHeight;
bool GR_D3D_Reset();

namespace {

// A view ties a rectangle of the room to a rectangle of the game surface, its port. The angle is
// in degrees and turns the view about the centre of its room rectangle.
struct View {
  uint8_t active;
  float roomX, roomY, roomW, roomH;
  float portX, portY, portW, portH;
  float angle;
  int32_t extra;
};

// State shared by the window procedure, the window setters and the mouse mapping. A new size is
// not applied by its setter: it waits here as a request until GR_Window_Take_Resize_Request hands
// it out.
struct WindowState {
  bool exists = false;
  uint32_t options = 0;
  bool altEnter = false;
  bool running = false;
  // The client size as cut to the display at creation. Code that needs the current size asks the
  // back end instead.
  int32_t clientW = 0, clientH = 0;
  int32_t requestedW = 0, requestedH = 0;
  bool resizeRequest = false;
  bool positionSet = false;
  std::string caption;
  uint32_t colour = 0xFF000000u;
  int32_t cursor = 0;
  bool active = true, focus = true;
  // The scan code last taken for the right shift key. It starts at the usual 0x36, and MainWndProc
  // replaces it when a keyboard turns out to send another.
  uint32_t rightShiftScan = 0x36;
  int32_t mouseX = 0, mouseY = 0;
  View views[32] = {};
  // The number of active slots in views. The three functions that change an active flag must keep
  // it in step, because GR_Window_Views_Mouse uses it to choose between the views and the plain
  // room mapping.
  int32_t viewCount = 0;
  int32_t roomW = 0, roomH = 0;
  float scaleX = 1, scaleY = 1;
  int32_t deviceX[5] = {}, deviceY[5] = {};
  WindowInputSink sink{};
};
WindowState g_w;

const WindowBackend& B() { return Window_Backend(); }

constexpr uint32_t kLeftShiftScan = 0x2A;

void KeyEvent(bool down, uint32_t vk) {
  auto f = down ? g_w.sink.KeyDown : g_w.sink.KeyUp;
  if (f) f(vk);
}

// A result of -1 means that the constant has no shape, and callers then leave the shown cursor
// alone. That differs from the constant -1, which hides the cursor through CURSOR_NONE.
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

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3. A plain cast would cut toward zero
// instead.
int32_t RoundNearest(float v) { return static_cast<int32_t>(std::lround(v)); }

// The program's icon, drawn once: a ring on a dark rounded square, 32 x 32 ARGB.
void SetProgramIcon() {
  if (!B().SetIcon) return;
  constexpr int kSide = 32;
  // Static, so the pixels stay valid after the function returns.
  static uint32_t icon[kSide * kSide];
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      // The middle of a 32-pixel side lies between pixels 15 and 16, so distances are taken from
      // 15.5 to keep the drawing symmetrical.
      float dx = static_cast<float>(x) - 15.5f, dy = static_cast<float>(y) - 15.5f;
      // How far the pixel lies beyond an inner square reaching 11 from the centre, both axes
      // added. The corner pixel gives 4.5 + 4.5 = 9 and becomes transparent; the middle of an edge
      // gives 4.5 + 0, which is not above the limit, and stays filled.
      float corner = std::fmax(std::fabs(dx) - 11.0f, 0.0f) + std::fmax(std::fabs(dy) - 11.0f, 0.0f);
      float r = std::sqrt(dx * dx + dy * dy);
      uint32_t c = corner > 4.5f ? 0u : 0xFF203050u;
      if (r > 6.5f && r < 10.5f) c = 0xFFE0E8F0u;
      // A diagonal band over pixels 19 to 25 where x and y differ by at most 2. It is tested last
      // so that it paints over the ring and the background.
      if (x > 18 && y > 18 && x < 26 && y < 26 && x - y > -3 && x - y < 3) c = 0xFFE0E8F0u;  // the tail
      icon[y * kSide + x] = c;
    }
  B().SetIcon(icon, kSide, kSide);
}

}  // namespace

// Has to run before CreateMainWindow, which reads the border, resize and cursor bits while it
// makes the window.
void GameWindow_SetOptions(uint32_t flags, bool allowAltEnter) {
  g_w.options = flags;
  g_w.altEnter = allowAltEnter;
}
// The stored option flags stay as they were, so after this call GameWindow_Options may still
// report the earlier cursor bit.
void GameWindow_ApplyOptionWords(bool showCursor, bool allowAltEnter) {
  g_w.altEnter = allowAltEnter;
  GR_Window_Set_Cursor(showCursor ? 0 : -1);
}
uint32_t GameWindow_Options() { return g_w.options; }
uint32_t GameWindow_Style() {
  return (g_w.options & 0x01) ? uint32_t{STYLE_BORDERLESS} : (g_w.options & 0x40) ? uint32_t{STYLE_RESIZABLE} : 0u;
}
void GameWindow_SetInputSink(const WindowInputSink& sink) { g_w.sink = sink; }
void GameWindow_SetRunning(bool running) { g_w.running = running; }
bool GameWindow_Exists() { return g_w.exists; }
bool GameWindow_Active() { return g_w.active; }
bool GameWindow_HasFocus() { return g_w.focus; }

bool CreateMainWindow(int32_t width, int32_t height) {
  // Without a video back end there is no window: the start-up runs headless.
  if (std::strcmp(B().name, "dummy") == 0) return false;
  DisplayMode dm{};
  // If the display cannot be queried, the requested size stands in for it: nothing is cut below
  // and the window is placed at 0, 0.
  if (!B().GetDisplayMode(&dm)) dm = {width, height, 32, 60};
  // A request for 1920 x 1080 on a 1366 x 768 display becomes 1366 x 768; a smaller request is
  // kept.
  g_w.clientW = width < dm.width ? width : dm.width;
  g_w.clientH = height < dm.height ? height : dm.height;
  g_w.requestedW = g_w.clientW;
  g_w.requestedH = g_w.clientH;
  uint32_t style = GameWindow_Style();
  g_pDebugConsole->Output("AdjustWindowRectEx\n");
  g_pDebugConsole->Output("RegisterClassEx\n");
  g_pDebugConsole->Output("CreateWindowEx\n");
  // Half of the space left over on each side centres the window: 800 x 600 on 1920 x 1080 is
  // placed at 560, 240.
  if (!B().CreateWindow((dm.width - g_w.clientW) / 2, (dm.height - g_w.clientH) / 2, g_w.clientW, g_w.clientH, style))
    return false;
  g_w.exists = true;
  SetProgramIcon();
  g_GameWidth = g_WindowWidth = g_w.clientW;
  g_GameHeight = g_WindowHeight = g_w.clientH;
  // Forced, because an unforced caption is dropped until the game is marked as running.
  GR_Window_Set_Caption("Quorvex:Studio", true);
  bool show = (g_w.options & 0x20) != 0;
  g_w.cursor = show ? 0 : -1;
  B().SetCursor(show ? CURSOR_ARROW : CURSOR_NONE);
  return true;
}

int64_t MainWndProc(const WindowMessage& m) {
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP: {
      bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
      uint32_t vk = static_cast<uint32_t>(m.wParam);
      // Bit 24 of lParam marks an extended key, which is how the right Alt and Ctrl keys differ
      // from the left ones. Bits 16 to 23 hold the scan code.
      bool extended = (m.lParam >> 24) & 1;
      uint32_t scan = static_cast<uint32_t>((m.lParam >> 16) & 0xFF);
      // The general key is reported first and the sided one after it, so a right Ctrl press
      // delivers VK_CONTROL and then VK_RCONTROL. Listeners for either code get their event.
      KeyEvent(down, vk);
      if (vk == VK_MENU) KeyEvent(down, extended ? VK_RMENU : VK_LMENU);
      if (vk == VK_CONTROL) KeyEvent(down, extended ? VK_RCONTROL : VK_LCONTROL);
      if (vk == VK_SHIFT) {
        bool right;
        if (down) {
          // The left key's own scan code always means the left key: asking whether the right
          // shift is down alone would report the left key as the right one while both are held
          // (and then remember the left key's code as the right one's).
          right = scan == g_w.rightShiftScan || (scan != kLeftShiftScan && B().RightShiftDown());
          // Remembered for the release. If the right key sends 0x70 while the back end reports
          // right shift down, 0x70 is stored here and the later key-up with 0x70 is matched to
          // VK_RSHIFT.
          if (right) g_w.rightShiftScan = scan;
        } else {
          // A release goes by the scan code alone, since the key being let go can no longer be
          // relied on to read as down.
          right = scan == g_w.rightShiftScan;
        }
        KeyEvent(down, right ? VK_RSHIFT : VK_LSHIFT);
      }
      return 0;
    }
    case WM_CHAR:
      if (g_w.sink.Char) g_w.sink.Char(static_cast<uint32_t>(m.wParam));
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits of wParam are used by the system itself and must be masked off before
      // the comparison. For SC_KEYMENU, lParam holds the character pressed with Alt, and 13 is
      // Enter.
      if ((m.wParam & 0xFFF0) == SC_KEYMENU && m.lParam == 13 && g_w.altEnter)
        GR_Window_Set_FullScreen(!GR_Window_Get_FullScreen());
      return 0;
    case WM_MOUSEMOVE:
      g_w.mouseX = static_cast<int32_t>(m.lParam & 0xFFFF);
      g_w.mouseY = static_cast<int32_t>((m.lParam >> 16) & 0xFFFF);
      // Device 0 mirrors the mouse, so the per-device queries and the plain mouse queries start
      // from the same point after a move.
      g_w.deviceX[0] = g_w.mouseX;
      g_w.deviceY[0] = g_w.mouseY;
      if (g_w.sink.MouseMove) g_w.sink.MouseMove(g_w.mouseX, g_w.mouseY);
      return 0;
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: {
      int32_t button = (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) ? 1
                       : (m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP) ? 2 : 3;
      bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
      if (g_w.sink.MouseButton) g_w.sink.MouseButton(button, down);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      // The high word is a signed distance: 0xFF88 reads as -120, a turn downward. Without the
      // 16-bit signed cast it would look like a large upward turn.
      int16_t delta = static_cast<int16_t>((m.wParam >> 16) & 0xFFFF);
      // A distance of zero has no direction, so nothing is delivered.
      if (delta == 0) return 1;
      if (g_w.sink.Wheel) g_w.sink.Wheel(delta > 0, static_cast<uint32_t>(m.wParam & 0xFFFF));
      return 0;
    }
    case WM_SIZING: return 0;
    case WM_CLOSE:
      // The window stays until shutdown so that the frame being drawn can finish; the game
      // ends through the quit message as when the window is destroyed.
      return MainWndProc({WM_DESTROY, 0, 0});
    case WM_DESTROY:
      B().PostQuit();
      return 0;
    case WM_ACTIVATE:
      // Reports the pause without changing the active flag, which follows WM_ACTIVATEAPP below.
      if ((m.wParam & 0xFFFF) == WA_INACTIVE && m.lParam == 0) {
        g_pDebugConsole->Output("OS has raised a pause event\n");
        if (g_w.sink.PauseEvent) g_w.sink.PauseEvent();
      }
      return 0;
    case WM_SETFOCUS: g_w.focus = true; return 0;
    case WM_KILLFOCUS: g_w.focus = false; return 0;
    case WM_ACTIVATEAPP: g_w.active = m.wParam != 0; return 0;
    case WM_SETCURSOR:
      // The low word of lParam is the hit-test result. Outside the client area 0 is returned, so
      // the borders can keep their own cursors.
      if ((m.lParam & 0xFFFF) == HTCLIENT) {
        int32_t shape = CursorShapeOf(g_w.cursor);
        if (shape >= 0) B().SetCursor(shape);
        return 1;
      }
      return 0;
    default: return 0;
  }
}

bool GameWindow_ProcessMessages() {
  WindowMessage m;
  bool quit = false;
  // The queue is drained even after a close was seen, so messages behind WM_CLOSE still reach the
  // window procedure before the caller learns of the quit.
  while (B().PollMessage(&m)) {
    MainWndProc(m);
    if (m.message == WM_CLOSE) quit = true;
  }
  return !quit;
}

void GR_Window_Set_Caption(const char* text, bool force) {
  // Unless forced, a caption set while the game is not running is dropped, not kept for later.
  if (!force && !g_w.running) return;
  g_w.caption = text ? text : "";
  B().SetTitle(g_w.caption.c_str());
}
// The pointer refers to the stored string and must not be held across the next caption change.
const char* GR_Window_Get_Caption() { return g_w.caption.c_str(); }

// Leaves the position-was-set flag alone, unlike the two setters that take coordinates.
void GR_Window_Center() {
  DisplayMode dm{};
  if (!B().GetDisplayMode(&dm)) return;
  int32_t w, h;
  B().GetClientSize(&w, &h);
  B().SetPosition((dm.width - w) / 2, (dm.height - h) / 2);
}

void GR_Window_Set_Position(int32_t x, int32_t y) {
  B().SetPosition(x, y);
  g_w.positionSet = true;
}
int32_t GR_Window_Get_X() {
  int32_t x, y;
  B().GetPosition(&x, &y);
  return x;
}
int32_t GR_Window_Get_Y() {
  int32_t x, y;
  B().GetPosition(&x, &y);
  return y;
}
int32_t GR_Window_Get_Width() {
  int32_t w, h;
  B().GetClientSize(&w, &h);
  return w;
}
int32_t GR_Window_Get_Height() {
  int32_t w, h;
  B().GetClientSize(&w, &h);
  return h;
}

void GR_Window_Set_Size(int32_t w, int32_t h) {
  g_w.requestedW = w;
  g_w.requestedH = h;
  int32_t cw, ch;
  B().GetClientSize(&cw, &ch);
  // An earlier request is not withdrawn when the size matches. With a client of 800 x 600, asking
  // for 1024 x 768 and then 800 x 600 leaves the request raised, now carrying 800 x 600.
  if (w != cw || h != ch) g_w.resizeRequest = true;
}

void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t w, int32_t h) {
  B().SetPosition(x, y);
  g_w.positionSet = true;
  GR_Window_Set_Size(w, h);
  // Raised even when the size already matches, so setting a rectangle always leaves a request for
  // the frame code.
  g_w.resizeRequest = true;
}

bool GR_Window_Take_Resize_Request(int32_t* w, int32_t* h) {
  // Each request is handed out once; without one the outputs are not written.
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

// The stored colour is kept opaque and the getter strips the alpha again: 0x123456 is held as
// 0xFF123456 and read back as 0x123456.
void GR_Window_Set_Colour(int32_t colour) { g_w.colour = static_cast<uint32_t>(colour) | 0xFF000000u; }
uint32_t GR_Window_Get_Colour() { return g_w.colour & 0xFFFFFFu; }

void GR_Window_Set_Cursor(int32_t constant) {
  g_w.cursor = constant;
  int32_t shape = CursorShapeOf(constant);
  if (shape >= 0) B().SetCursor(shape);
}
int32_t GR_Window_Get_Cursor() { return g_w.cursor; }

void GR_Window_Set_FullScreen(bool on) {
  if (on == g_D3D.fullScreen) return;
  // Set before the reset so that the device is reset with the new mode already recorded. The check
  // above spares a reset when nothing changes.
  g_D3D.fullScreen = on;
  GR_D3D_Reset();
}
bool GR_Window_Get_FullScreen() { return g_D3D.fullScreen; }

int32_t GR_Window_Mouse_Get_X() { return g_w.mouseX; }
int32_t GR_Window_Mouse_Get_Y() { return g_w.mouseY; }
void GR_Window_Mouse_Set(int32_t x, int32_t y) {
  // Does nothing while another application is active, so the game cannot pull the pointer away
  // from it.
  if (g_w.active) B().WarpMouse(x, y);
}

// ---- Views ----------------------------------------------------------------------------------

void GR_Window_Views_Set(int32_t n, float portX, float portY, float portW, float portH, float roomX, float roomY,
                         float roomW, float roomH, float angle, int32_t extra) {
  if (n < 0 || n >= 32) return;
  View& v = g_w.views[n];
  // Counted just when the slot was free; setting an active view again replaces it and must not
  // raise the count.
  if (!v.active) ++g_w.viewCount;
  // The fields take the room rectangle first, while the parameters list the port first, so the
  // order here matters.
  v = {1, roomX, roomY, roomW, roomH, portX, portY, portW, portH, angle, extra};
}

void GR_Window_Views_Clear(int32_t n) {
  // The active test keeps a second clear of the same slot from lowering the count again.
  if (n < 0 || n >= 32 || !g_w.views[n].active) return;
  g_w.views[n].active = 0;
  --g_w.viewCount;
}

void GR_Window_Views_ClearAll() {
  for (View& v : g_w.views) v.active = 0;
  g_w.viewCount = 0;
}

void GR_Window_Set_Room_Size(int32_t w, int32_t h) {
  g_w.roomW = w;
  g_w.roomH = h;
}

void GR_Window_Set_Scale(float sx, float sy) {
  // GR_Window_Mouse_To_View divides by the scale, so zero is replaced by 1.
  g_w.scaleX = sx != 0 ? sx : 1;
  g_w.scaleY = sy != 0 ? sy : 1;
}

void GR_Window_Set_Device_Position(int32_t device, int32_t x, int32_t y) {
  if (device < 0 || device >= 5) return;
  g_w.deviceX[device] = x;
  g_w.deviceY[device] = y;
}

// Expects x and y measured from the displayed area's corner. It scales them to game coordinates,
// makes them relative to the port, stretches them to the room rectangle and then undoes the view's
// rotation.
void GR_Window_Mouse_To_View(int32_t n, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  if (n < 0 || n >= 32) return;
  const View& v = g_w.views[n];
  // The outputs stay untouched here, so callers must give them a value beforehand.
  if (!v.active || v.portW == 0 || v.portH == 0) return;
  float bx, by;
  GR_D3D_Get_Letterbox_Offsets(&bx, &by);
  int32_t cw, ch;
  B().GetClientSize(&cw, &ch);
  float sw = static_cast<float>(g_GameWidth), sh = static_cast<float>(g_GameHeight);
  float dw = static_cast<float>(cw) - 2 * bx, dh = static_cast<float>(ch) - 2 * by;
  if (dw == 0) dw = 1;
  if (dh == 0) dh = 1;
  // With a 640-wide game in a 1280-wide area at scale 1, x = 300 becomes 150. A port at 0 and 640
  // wide showing 320 room pixels from room x 100 then gives 75, and so room x 175.
  float px = std::trunc(static_cast<float>(x) * (sw / dw) / g_w.scaleX) - std::trunc(v.portX);
  float py = std::trunc(static_cast<float>(y) * (sh / dh) / g_w.scaleY) - std::trunc(v.portY);
  float dx = px * v.roomW / v.portW, dy = py * v.roomH / v.portH;
  if (std::fabs(v.angle) < 0.01f) {
    *rx = RoundNearest(v.roomX + dx);
    *ry = RoundNearest(v.roomY + dy);
    return;
  }
  // The negated angle makes this the inverse of the turn in GR_Window_View_To_Mouse. At 90 degrees
  // a point 50 right of the centre moves to 50 below it.
  float a = -v.angle * 3.1415927f / 180.0f;
  float ox = dx - v.roomW / 2, oy = dy - v.roomH / 2;
  *rx = RoundNearest(v.roomX + v.roomW / 2 + std::cos(a) * ox + std::sin(a) * oy);
  *ry = RoundNearest(v.roomY + v.roomH / 2 - std::sin(a) * ox + std::cos(a) * oy);
}

// Runs the steps of GR_Window_Mouse_To_View backwards: rotation, room to port, then game to client
// size. Room x 175 from the example there gives 75, then 150, then 300.
void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y) {
  *x = rx;
  *y = ry;
  if (n < 0 || n >= 32) return;
  const View& v = g_w.views[n];
  // The room size is a divisor below; a view without one returns the room coordinates unchanged.
  if (v.roomW == 0 || v.roomH == 0) return;
  float dx = static_cast<float>(rx) - v.roomX, dy = static_cast<float>(ry) - v.roomY;
  if (std::fabs(v.angle) >= 0.01f) {
    float a = v.angle * 3.1415927f / 180.0f;
    float ox = dx - v.roomW / 2, oy = dy - v.roomH / 2;
    dx = v.roomW / 2 + std::cos(a) * ox + std::sin(a) * oy;
    dy = v.roomH / 2 - std::sin(a) * ox + std::cos(a) * oy;
  }
  float px = dx * v.portW / v.roomW + v.portX, py = dy * v.portH / v.roomH + v.portY;
  float bx, by;
  GR_D3D_Get_Letterbox_Offsets(&bx, &by);
  int32_t cw, ch;
  B().GetClientSize(&cw, &ch);
  float sw = g_GameWidth > 0 ? static_cast<float>(g_GameWidth) : 1, sh = g_GameHeight > 0 ? static_cast<float>(g_GameHeight) : 1;
  *x = RoundNearest(px * g_w.scaleX * (static_cast<float>(cw) - 2 * bx) / sw);
  *y = RoundNearest(py * g_w.scaleY * (static_cast<float>(ch) - 2 * by) / sh);
}

void GR_Window_Views_Mouse(int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  float bx, by;
  GR_D3D_Get_Letterbox_Offsets(&bx, &by);
  x -= static_cast<int32_t>(bx);
  y -= static_cast<int32_t>(by);
  if (g_w.viewCount > 0) {
    // Higher slots are tried first, so where views overlap the highest-numbered one wins. If none
    // contains the point, the outputs keep the last conversion made.
    for (int32_t n = 31; n >= 0; --n) {
      const View& v = g_w.views[n];
      if (!v.active) continue;
      GR_Window_Mouse_To_View(n, x, y, rx, ry);
      // The right and bottom edges are excluded, so a point on the border of two adjoining views
      // belongs to one of them. The view's angle plays no part in this test.
      if (*rx >= v.roomX && *rx < v.roomX + v.roomW && *ry >= v.roomY && *ry < v.roomY + v.roomH) return;
    }
    return;
  }
  int32_t cw, ch;
  B().GetClientSize(&cw, &ch);
  float dw = static_cast<float>(cw) - 2 * bx, dh = static_cast<float>(ch) - 2 * by;
  // Room pixels per window pixel: a 1280-wide room in a 640-wide area gives 2. Without a room, or
  // with an empty area, the factor is 1.
  float fx = g_w.roomW > 0 && dw != 0 ? static_cast<float>(g_w.roomW) / dw : 1;
  float fy = g_w.roomH > 0 && dh != 0 ? static_cast<float>(g_w.roomH) / dh : 1;
  *rx = static_cast<int32_t>(std::trunc((static_cast<float>(x) - bx) * fx));
  *ry = static_cast<int32_t>(std::trunc((static_cast<float>(y) - by) * fy));
}

int32_t GR_Window_View_Mouse_Get_X(int32_t n) {
  // Preset to the window position, which is therefore the answer when the view is out of range,
  // inactive or has an empty port.
  int32_t rx = g_w.mouseX, ry = g_w.mouseY;
  GR_Window_Mouse_To_View(n, g_w.mouseX, g_w.mouseY, &rx, &ry);
  return rx;
}
int32_t GR_Window_View_Mouse_Get_Y(int32_t n) {
  int32_t rx = g_w.mouseX, ry = g_w.mouseY;
  GR_Window_Mouse_To_View(n, g_w.mouseX, g_w.mouseY, &rx, &ry);
  return ry;
}
int32_t GR_Window_Views_Mouse_Get_X(int32_t device) {
  if (device < 0 || device >= 5) return 0;
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(g_w.deviceX[device], g_w.deviceY[device], &rx, &ry);
  return rx;
}
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device) {
  if (device < 0 || device >= 5) return 0;
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(g_w.deviceX[device], g_w.deviceY[device], &rx, &ry);
  return ry;
}
