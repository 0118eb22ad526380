// Window points to surface and room points. See window_mapping.h.
#include "graphics/window_mapping.h"

#include <cmath>

#include "base/number.h"
#include "graphics/d3d_device.h"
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
  float scaleX = 1, scaleY = 1;
  int32_t deviceX[kDeviceCount] = {}, deviceY[kDeviceCount] = {};
};
ViewTable g_v;

int32_t RoundNearest(float v) { return static_cast<int32_t>(std::lround(v)); }

}  // namespace

void GR_Window_To_Surface(int32_t x, int32_t y, int32_t* outX, int32_t* outY) {
  float ox, oy;
  GR_D3D_Get_Letterbox_Offsets(&ox, &oy);
  float W = static_cast<float>(g_WindowWidth), H = static_cast<float>(g_WindowHeight);
  float w = static_cast<float>(g_GameWidth), h = static_cast<float>(g_GameHeight);
  float rx = w / (W - 2 * ox), ry = h / (H - 2 * oy);
  *outX = Real_ToInt32(static_cast<double>(rx * (static_cast<float>(x) - ox)));
  *outY = Real_ToInt32(static_cast<double>((static_cast<float>(y) - oy) * ry));
}

void GR_Window_InitViews() { GR_Window_Views_ClearAll(); }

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

void GR_Window_Set_Scale(float sx, float sy) {
  g_v.scaleX = sx != 0 ? sx : 1;
  g_v.scaleY = sy != 0 ? sy : 1;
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
  float bx, by;
  GR_D3D_Get_Letterbox_Offsets(&bx, &by);
  int32_t cw, ch;
  oswin::Window_Backend().GetClientSize(&cw, &ch);
  float sw = static_cast<float>(g_GameWidth), sh = static_cast<float>(g_GameHeight);
  float dw = static_cast<float>(cw) - 2 * bx, dh = static_cast<float>(ch) - 2 * by;
  if (dw == 0) dw = 1;
  if (dh == 0) dh = 1;
  float px = std::trunc(static_cast<float>(x) * (sw / dw) / g_v.scaleX) - std::trunc(v.portX);
  float py = std::trunc(static_cast<float>(y) * (sh / dh) / g_v.scaleY) - std::trunc(v.portY);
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

void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y) {
  *x = rx;
  *y = ry;
  if (n < 0 || n >= kViewCount) return;
  const View& v = g_v.views[n];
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
  oswin::Window_Backend().GetClientSize(&cw, &ch);
  float sw = g_GameWidth > 0 ? static_cast<float>(g_GameWidth) : 1, sh = g_GameHeight > 0 ? static_cast<float>(g_GameHeight) : 1;
  *x = RoundNearest(px * g_v.scaleX * (static_cast<float>(cw) - 2 * bx) / sw);
  *y = RoundNearest(py * g_v.scaleY * (static_cast<float>(ch) - 2 * by) / sh);
}

void GR_Window_Views_Mouse(int32_t x, int32_t y, int32_t* rx, int32_t* ry) {
  float bx, by;
  GR_D3D_Get_Letterbox_Offsets(&bx, &by);
  x -= static_cast<int32_t>(bx);
  y -= static_cast<int32_t>(by);
  if (g_v.viewCount > 0) {
    for (int32_t n = kViewCount - 1; n >= 0; --n) {
      const View& v = g_v.views[n];
      if (!v.active) continue;
      GR_Window_Mouse_To_View(n, x, y, rx, ry);
      if (*rx >= v.roomX && *rx < v.roomX + v.roomW && *ry >= v.roomY && *ry < v.roomY + v.roomH) return;
    }
    return;
  }
  int32_t cw, ch;
  oswin::Window_Backend().GetClientSize(&cw, &ch);
  float dw = static_cast<float>(cw) - 2 * bx, dh = static_cast<float>(ch) - 2 * by;
  float fx = g_v.roomW > 0 && dw != 0 ? static_cast<float>(g_v.roomW) / dw : 1;
  float fy = g_v.roomH > 0 && dh != 0 ? static_cast<float>(g_v.roomH) / dh : 1;
  *rx = static_cast<int32_t>(std::trunc((static_cast<float>(x) - bx) * fx));
  *ry = static_cast<int32_t>(std::trunc((static_cast<float>(y) - by) * fy));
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
