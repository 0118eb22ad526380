// Window points to application-surface points: mouse positions arrive in window pixels and room
// drawing wants them in the pixels of the surface the game draws into.
#include "graphics/window_mapping.h"

#include "graphics/d3d_device.h"
#include "os/window/game_window.h"
#include "base/number.h"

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
