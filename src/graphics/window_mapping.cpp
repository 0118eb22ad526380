// Window points to surface and room points. See window_mapping.h.
#include "graphics/window_mapping.h"

#include <algorithm>
#include <cmath>

#include "base/number.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "os/window/main_window.h"
#include "os/window/window.h"

namespace {

constexpr int32_t kViewCount = 32;
constexpr int32_t kDeviceCount = 5;

struct View {
  uint8_t active;
  float roomX, roomY, roomW, roomH;
  float portX, portY, portW, portH;
  float angle;
  int32_t extra;
};

struct ViewTable {
  View views[kViewCount] = {};
  int32_t viewCount = 0;
  int32_t roomW = 0, roomH = 0;
  int32_t guiW = -1, guiH = -1;
  int32_t deviceX[kDeviceCount] = {}, deviceY[kDeviceCount] = {};
};
ViewTable g_v;

int32_t RoundNearest(float v) { return static_cast<int32_t>(std::lround(v)); }

// How the application surface lies in a window of client size cw x ch: the letterbox borders
// in window pixels (the device gives them in back-buffer pixels, and the back buffer is
// stretched over the client area, which a person's resize makes larger or smaller than it) and
// the size the surface's picture is drawn at between them.
struct WindowFrame {
  float bx, by;  // borders
  float dw, dh;  // drawn size (never 0)
  float sw, sh;  // the size of the surface's picture (never 0): the part the window shows
};

WindowFrame FrameOf(int32_t cw, int32_t ch) {
  WindowFrame f;
  GR_D3D_Get_Letterbox_Offsets(&f.bx, &f.by);
  if (g_D3D.backBufferWidth > 0 && g_D3D.backBufferWidth != cw)
    f.bx = f.bx * static_cast<float>(cw) / static_cast<float>(g_D3D.backBufferWidth);
  if (g_D3D.backBufferHeight > 0 && g_D3D.backBufferHeight != ch)
    f.by = f.by * static_cast<float>(ch) / static_cast<float>(g_D3D.backBufferHeight);
  f.dw = static_cast<float>(cw) - 2 * f.bx;
  f.dh = static_cast<float>(ch) - 2 * f.by;
  if (f.dw == 0) f.dw = 1;
  if (f.dh == 0) f.dh = 1;
  int32_t pw = 0, ph = 0;
  GR_D3D_Get_Picture_Size(&pw, &ph);
  f.sw = pw > 0 ? static_cast<float>(pw) : 1;
  f.sh = ph > 0 ? static_cast<float>(ph) : 1;
  return f;
}

WindowFrame CurrentFrame() {
  int32_t cw, ch;
  oswin::Window_Backend().GetClientSize(&cw, &ch);
  return FrameOf(cw, ch);
}

// The drawing area: the part of the surface that room drawing covers (never 0).
void Area(float* w, float* h) {
  int32_t aw, ah;
  GR_Get_Screen_Size(&aw, &ah);
  *w = aw > 0 ? static_cast<float>(aw) : 1;
  *h = ah > 0 ? static_cast<float>(ah) : 1;
}

}  // namespace

namespace {

// A window point (in the client size of the frame being drawn) in surface pixels, unrounded.
void SurfacePoint(int32_t x, int32_t y, float* sx, float* sy) {
  WindowFrame f = FrameOf(g_WindowWidth, g_WindowHeight);
  *sx = (f.sw / f.dw) * (static_cast<float>(x) - f.bx);
  *sy = (static_cast<float>(y) - f.by) * (f.sh / f.dh);
}

}  // namespace

void GR_Window_To_Surface(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  float sx, sy;
  SurfacePoint(x, y, &sx, &sy);
  *outX = Real_ToInt32(static_cast<double>(sx));
  *outY = Real_ToInt32(static_cast<double>(sy));
}

void GR_Window_To_GUI(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  float sx, sy, aw, ah;
  SurfacePoint(x, y, &sx, &sy);
  Area(&aw, &ah);
  int32_t gw, gh;
  GR_Window_Get_GUI_Size(&gw, &gh);
  *outX = Real_ToInt32(static_cast<double>(sx * (static_cast<float>(gw) / aw)));
  *outY = Real_ToInt32(static_cast<double>(sy * (static_cast<float>(gh) / ah)));
}

void GR_Window_InitViews() { GR_Window_Views_ClearAll(); }

void GR_Window_Set_GUI_Size(int32_t w, int32_t h) {
  g_v.guiW = w;
  g_v.guiH = h;
}

// A side not set follows the game size, the size the window's pixels map to (the drawing area,
// which the display limits, may be smaller: the GUI is then drawn over it squeezed, and shown
// stretched with the picture).
void GR_Window_Get_GUI_Size(int32_t* w, int32_t* h) {
  float aw, ah;
  Area(&aw, &ah);
  *w = g_v.guiW >= 0 ? g_v.guiW : g_GameWidth > 0 ? g_GameWidth : static_cast<int32_t>(aw);
  *h = g_v.guiH >= 0 ? g_v.guiH : g_GameHeight > 0 ? g_GameHeight : static_cast<int32_t>(ah);
}

// ---- Views ----------------------------------------------------------------------------------

void GR_Window_Views_Set(int32_t n, float portX, float portY, float portW, float portH, float roomX, float roomY,
                         float roomW, float roomH, float angle, int32_t extra) {
  if (n < 0 || n >= kViewCount) return;
  View& v = g_v.views[n];
  if (!v.active) ++g_v.viewCount;
  v = {1, roomX, roomY, roomW, roomH, portX, portY, portW, portH, angle, extra};
}

void GR_Window_Views_Clear(int32_t n) {
  if (n < 0 || n >= kViewCount || !g_v.views[n].active) return;
  g_v.views[n].active = 0;
  --g_v.viewCount;
}

void GR_Window_Views_ClearAll() {
  for (View& v : g_v.views) v.active = 0;
  g_v.viewCount = 0;
}

void GR_Window_Set_Room_Size(int32_t w, int32_t h) {
  g_v.roomW = w;
  g_v.roomH = h;
}

void GR_Window_Port_Scale(float* sx, float* sy) {
  float left = 999999, top = 999999, right = -999999, bottom = -999999;
  for (const View& v : g_v.views) {
    if (!v.active) continue;
    left = std::min(left, v.portX);
    top = std::min(top, v.portY);
    right = std::max(right, v.portX + v.portW);
    bottom = std::max(bottom, v.portY + v.portH);
  }
  float aw, ah;
  Area(&aw, &ah);
  *sx = right > left ? aw / (right - left) : 1.0f;
  *sy = bottom > top ? ah / (bottom - top) : 1.0f;
}

void GR_Window_Set_Device_Position(int32_t device, int32_t x, int32_t y) {
  if (device < 0 || device >= kDeviceCount) return;
  g_v.deviceX[device] = x;
  g_v.deviceY[device] = y;
}

bool GR_Window_Get_Device_Position(int32_t device, int32_t* x, int32_t* y) {
  *x = *y = 0;
  if (device < 0 || device >= kDeviceCount) return false;
  *x = g_v.deviceX[device];
  *y = g_v.deviceY[device];
  return true;
}

void GR_Window_Mouse_To_View(int32_t n, int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  if (n < 0 || n >= kViewCount) return;
  const View& v = g_v.views[n];
  if (!v.active || v.portW == 0 || v.portH == 0) return;
  // Window pixel -> surface pixel -> port pixel (the ports are stretched over the drawing
  // area by the port scale) -> room point.
  WindowFrame f = CurrentFrame();
  float scaleX, scaleY;
  GR_Window_Port_Scale(&scaleX, &scaleY);
  float wx = static_cast<float>(x) - f.bx, wy = static_cast<float>(y) - f.by;
  float px = std::trunc(wx * (f.sw / f.dw) / scaleX) - std::trunc(v.portX);
  float py = std::trunc(wy * (f.sh / f.dh) / scaleY) - std::trunc(v.portY);
  float dx = px * v.roomW / v.portW, dy = py * v.roomH / v.portH;
  if (std::fabs(v.angle) < 0.01f) {
    *rx = RoundNearest(v.roomX + dx);
    *ry = RoundNearest(v.roomY + dy);
    return;
  }
  float a = -v.angle * 3.1415927f / 180.0f;
  float ox = dx - v.roomW / 2, oy = dy - v.roomH / 2;
  *rx = RoundNearest(v.roomX + v.roomW / 2 + std::cos(a) * ox + std::sin(a) * oy);
  *ry = RoundNearest(v.roomY + v.roomH / 2 - std::sin(a) * ox + std::cos(a) * oy);
}

namespace {

// The surface pixel (unrounded) at which room point (rx, ry) is drawn through view n; without
// any active view, through the room stretched over the drawing area. False when neither
// applies (view n is not shown while others are, or there is no room).
bool RoomToSurface(int32_t n, int32_t rx, int32_t ry, float* sx, float* sy) {
  if (n < 0 || n >= kViewCount) return false;
  const View& v = g_v.views[n];
  if (g_v.viewCount == 0) {
    if (g_v.roomW <= 0 || g_v.roomH <= 0) return false;
    float aw, ah;
    Area(&aw, &ah);
    *sx = static_cast<float>(rx) * (aw / static_cast<float>(g_v.roomW));
    *sy = static_cast<float>(ry) * (ah / static_cast<float>(g_v.roomH));
    return true;
  }
  if (!v.active || v.roomW == 0 || v.roomH == 0) return false;
  float dx = static_cast<float>(rx) - v.roomX, dy = static_cast<float>(ry) - v.roomY;
  if (std::fabs(v.angle) >= 0.01f) {
    float a = v.angle * 3.1415927f / 180.0f;
    float ox = dx - v.roomW / 2, oy = dy - v.roomH / 2;
    dx = v.roomW / 2 + std::cos(a) * ox + std::sin(a) * oy;
    dy = v.roomH / 2 - std::sin(a) * ox + std::cos(a) * oy;
  }
  float scaleX, scaleY;
  GR_Window_Port_Scale(&scaleX, &scaleY);
  *sx = (dx * v.portW / v.roomW + v.portX) * scaleX;
  *sy = (dy * v.portH / v.roomH + v.portY) * scaleY;
  return true;
}

}  // namespace

void GR_Window_View_To_Surface(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y) {
  float sx, sy;
  if (!RoomToSurface(n, rx, ry, &sx, &sy)) {
    *x = rx;
    *y = ry;
    return;
  }
  *x = RoundNearest(sx);
  *y = RoundNearest(sy);
}

void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y) {
  float sx, sy;
  if (!RoomToSurface(n, rx, ry, &sx, &sy)) {
    *x = rx;
    *y = ry;
    return;
  }
  WindowFrame f = CurrentFrame();
  *x = RoundNearest(sx * f.dw / f.sw + f.bx);
  *y = RoundNearest(sy * f.dh / f.sh + f.by);
}

void GR_Window_Views_Mouse(int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  if (g_v.viewCount > 0) {
    for (int32_t n = kViewCount - 1; n >= 0; --n) {
      const View& v = g_v.views[n];
      if (!v.active) continue;
      GR_Window_Mouse_To_View(n, x, y, rx, ry);
      if (*rx >= v.roomX && *rx < v.roomX + v.roomW && *ry >= v.roomY && *ry < v.roomY + v.roomH) return;
    }
    return;
  }
  // No view: the room is stretched over the drawing area, which lies in the surface's top-left
  // corner, and the surface over the window between the letterbox borders. Without a room the
  // point is the window's, less the borders.
  WindowFrame f = CurrentFrame();
  float wx = static_cast<float>(x) - f.bx, wy = static_cast<float>(y) - f.by;
  if (g_v.roomW <= 0 || g_v.roomH <= 0) {
    *rx = static_cast<int32_t>(std::trunc(wx));
    *ry = static_cast<int32_t>(std::trunc(wy));
    return;
  }
  float aw, ah;
  Area(&aw, &ah);
  float fx = static_cast<float>(g_v.roomW) / f.dw, fy = static_cast<float>(g_v.roomH) / f.dh;
  *rx = static_cast<int32_t>(std::trunc(wx * fx * (f.sw / aw)));
  *ry = static_cast<int32_t>(std::trunc(wy * fy * (f.sh / ah)));
}

int32_t GR_Window_View_Mouse_Get_X(int32_t n) {
  int32_t x = GR_Window_Mouse_Get_X(), y = GR_Window_Mouse_Get_Y(), rx = x, ry = y;
  GR_Window_Mouse_To_View(n, x, y, &rx, &ry);
  return rx;
}
int32_t GR_Window_View_Mouse_Get_Y(int32_t n) {
  int32_t x = GR_Window_Mouse_Get_X(), y = GR_Window_Mouse_Get_Y(), rx = x, ry = y;
  GR_Window_Mouse_To_View(n, x, y, &rx, &ry);
  return ry;
}
int32_t GR_Window_Views_Mouse_Get_X(int32_t device) {
  if (device < 0 || device >= kDeviceCount) return 0;
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(g_v.deviceX[device], g_v.deviceY[device], &rx, &ry);
  return rx;
}
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device) {
  if (device < 0 || device >= kDeviceCount) return 0;
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(g_v.deviceX[device], g_v.deviceY[device], &rx, &ry);
  return ry;
}
