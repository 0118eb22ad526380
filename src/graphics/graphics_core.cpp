// Graphics start-up, the frame, the drawing size, the view camera and the draw colour.
#include "graphics/shader.h"
#include "graphics/graphics_core.h"

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "graphics/background.h"
#include "graphics/bitmap32.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_transforms.h"
#include "graphics/font_table.h"
#include "graphics/gr_3d.h"
#include "graphics/render_state_block.h"
#include "graphics/sprite.h"
#include "graphics/text_draw.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "base/timing.h"
#include "base/vec_matrix.h"

namespace {

// Keeps the drawing size, viewport, view camera, draw rectangle and draw colour as file-wide state
// and hands changes on to the device layer. Start-up creates the device, then sets a viewport and
// camera over the whole back buffer; each later frame runs between GR_Frame_Begin and
// GR_Frame_End. The viewport and frame calls do nothing without a device. Draw colours come in as
// 0xBBGGRR, are held as ARGB words and are swapped back when read.
int32_t g_screenW = 0, g_screenH = 0;
int32_t g_vpX = 0, g_vpY = 0, g_vpW = 0, g_vpH = 0;
float g_viewX = 0, g_viewY = 0, g_viewW = 0, g_viewH = 0, g_viewAngle = 0;
uint32_t g_colour = 0xFFFFFFFFu;
// Equal to the top byte of g_colour at all times; a setter that changes one must change the other.
uint32_t g_alpha = 255;
int64_t g_presentTime = 0;
int32_t g_drawLeft = 0, g_drawTop = 0, g_drawRight = 0, g_drawBottom = 0;
bool g_drawRectSet = false;

}  // namespace

void GR_Limit_To_Display(int32_t* w, int32_t* h) {
  int32_t dw = Display_GetWidth(), dh = Display_GetHeight();
  // The sides are limited separately, so the aspect ratio can change; a display size of zero or
  // less sets no limit.
  if (dw > 0 && *w > dw) *w = dw;
  if (dh > 0 && *h > dh) *h = dh;
}

// Swaps red and blue and ignores the top byte of c: red 0x0000FF with alpha 128 gives 0x80FF0000.
uint32_t GR_Colour_To_ARGB(uint32_t c, uint32_t a) {
  return (a & 0xFF) << 24 | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

uint32_t GR_Alpha_Byte_Rounded(float f) {
  // Written as a negated test so that NaN also becomes 0; 0.5 gives 127.5, which rounds to 128.
  if (!(f > 0.0f)) f = 0.0f;
  if (f > 1.0f) f = 1.0f;
  return static_cast<uint32_t>(std::lround(f * 255.0f));
}

bool GR_D3D_Init(void* window, int32_t width, int32_t height, uint32_t flags) {
  // Surfaces of an earlier start go with their device, before the texture table is emptied.
  GR_Surface_FreeAll();
  GR_Limit_To_Display(&width, &height);
  g_screenW = width;
  g_screenH = height;
  int32_t depth = Display_GetColourDepth();
  if (depth != 16 && depth != 32) {
    ShowMessageBox(
        "This program requires 16-bit (High Color) or 32-bit (Full Color) mode. Please change this in your "
        "display properties and run again.");
    return false;
  }
  bool ok = GR_D3D_Create_Device(window, g_screenW, g_screenH, flags);
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GR_D3D_Set_Transform(2, kIdentity);
  GR_Texture_ClearTable();
  GR_Settings_Apply();
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // Uses the back buffer's size as device creation left it, not the size that was asked for.
  GR_Set_Viewport(0, 0, g_D3D.backBufferWidth, g_D3D.backBufferHeight);
  GR_Set_View_Projection(0, 0, static_cast<float>(g_D3D.backBufferWidth), static_cast<float>(g_D3D.backBufferHeight), 0);
  GR_D3D_Init_Debug();
  return ok;
}

bool GR_D3D_Init(int32_t width, int32_t height, uint32_t flags) { return GR_D3D_Init(nullptr, width, height, flags); }

void GR_Shutdown() { GR_D3D_Shutdown(); }

void Graphics_FreeAll() {
  Font_FreeAll();
  GR_Text_FreeDefaultFont();
  Sprite_Shutdown();
  Sprite_ResetCullRectangle();  // a game run after this one starts with nothing culled
  Background_FreeAll();
  GR_D3D_Free_Debug();
  // Script vertex buffers hold device buffers and formats hold declarations: both go before the
  // device, and no open batch may still name a format.
  GR_D3D_Batch_Forget();
  VertexBuilder_FreeAll();
  VertexFormat_FreeAll();
  Shader_FreeAll();
  GR_Texture_Shutdown();
  // The device goes last, after the resources made from it have been released.
  GR_Shutdown();
}

void GR_Get_Screen_Size(int32_t* w, int32_t* h) {
  *w = g_screenW;
  *h = g_screenH;
}

void GR_Set_Screen_Size(int32_t w, int32_t h) {
  GR_Limit_To_Display(&w, &h);
  // Compared after limiting, so asking again for the current size leaves the viewport and camera
  // as they are.
  if (w == g_screenW && h == g_screenH) return;
  g_screenW = w;
  g_screenH = h;
  if (g_D3D.pDevice) {
    GR_D3D_Flush_Batch();
    GR_Set_Viewport(0, 0, w, h);
  }
  GR_Set_View_Projection(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

void GR_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_D3D.pDevice) return;
  // Vertices still in the batch belong to the old viewport and must be drawn before it changes.
  GR_D3D_Flush_Batch();
  g_vpX = x;
  g_vpY = y;
  g_vpW = w;
  g_vpH = h;
  GR_D3D_Set_Viewport(x, y, w, h);
}

void GR_Get_Viewport(int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  *x = g_vpX;
  *y = g_vpY;
  *w = g_vpW;
  *h = g_vpH;
}

// Aims the camera along z at the centre of the rectangle, so the angle turns the view about that
// centre, and remembers the parameters for GR_Get_View_Projection.
void GR_Set_View_Projection(float x, float y, float w, float h, float angle) {
  g_viewX = x;
  g_viewY = y;
  g_viewW = w;
  g_viewH = h;
  g_viewAngle = angle;
  float cx = w * 0.5f + x, cy = h * 0.5f + y;
  // Degrees to radians, negated: an angle of 90 makes the up vector (-1, 0, 0), while 0 leaves it
  // at (0, 1, 0).
  float a = -angle * 0.01745329238474369f;
  Vec3 up{std::sin(a), std::cos(a), 0};
  Vec3 target{cx, cy, 0};
  Matrix view, proj;
  if (GR_3D_Mode() && GR_3D_GetPerspective()) {
    // Standing w away with a near plane 1 wide at distance 1 makes the plane z = 0 show exactly w
    // by h units: for 640 by 480 the near plane is 1 by 0.75, and 640 times that at z = 0.
    Vec3 eye{cx, cy, -w};
    Matrix_BuildLookAt(&view, &eye, &target, &up);
    GR_3D_SetProjectionState(1.0f, 32000.0f, false);
    // Negative height as in the orthographic form below, so that y grows downwards here too.
    Matrix_BuildPerspective(&proj, 1.0f, -h / w, 1.0f, 32000.0f);
  } else {
    // With the near and far distances below, depths from -15999 to 16000 are in view.
    Vec3 eye{cx, cy, -16000.0f};
    Matrix_BuildLookAt(&view, &eye, &target, &up);
    GR_3D_SetProjectionState(1.0f, 32000.0f, true);
    Matrix_BuildOrtho(&proj, w, -h, 1.0f, 32000.0f);
  }
  GR_D3D_Set_Transform(0, view.m);
  GR_D3D_Set_Transform(1, proj.m);
}

void GR_Get_View_Projection(float* x, float* y, float* w, float* h, float* angle) {
  *x = g_viewX;
  *y = g_viewY;
  *w = g_viewW;
  *h = g_viewH;
  *angle = g_viewAngle;
}

bool GR_Frame_Begin() {
  if (!g_D3D.pDevice) return false;
  GR_D3D_Begin_Frame();
  return true;
}

bool GR_Frame_End(bool present) {
  if (!g_D3D.pDevice) return false;
  GR_D3D_End_Frame();
  // The clock starts after the frame has ended, so only the present itself is timed; without one
  // the result is close to zero.
  int64_t t0 = Timing_Time();
  if (present) GR_D3D_Present();
  g_presentTime = Timing_Time() - t0;
  return true;
}

// The depth must be exactly 1, so a deeper nesting of frames also gives false.
bool GR_Frame_Open() { return g_D3D.pDevice != nullptr && g_D3D.frameDepth == 1; }

int64_t GR_Last_Present_Time() { return g_presentTime; }

void GR_Set_Draw_Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  g_drawLeft = left;
  g_drawTop = top;
  g_drawRight = right;
  g_drawBottom = bottom;
  // Nothing resets this flag, so from the first call on the rectangle replaces the screen size in
  // GR_Screen_To_Pixels.
  g_drawRectSet = true;
}

uint32_t* GR_Screen_To_Pixels(int32_t x, int32_t y, int32_t* w, int32_t* h) {
  int32_t width = g_drawRectSet ? g_drawRight - g_drawLeft : g_screenW;
  int32_t height = g_drawRectSet ? g_drawBottom - g_drawTop : g_screenH;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  // Cuts the size to what is left beyond the corner: width 640, x 600 and w 100 leave 40. A corner
  // outside the area leaves less than 1 and so gives null.
  if (*w > width - x) *w = width - x;
  if (*h > height - y) *h = height - y;
  if (*w < 1 || *h < 1) return nullptr;
  return GR_D3D_Read_Screen(width, height, x, y, *w, *h);
}

CBitmap32* GR_Screen_To_Bitmap(int32_t x, int32_t y, int32_t w, int32_t h) {
  // w and h come back clipped, and the bitmap must be made with those sizes because the block
  // holds no more pixels.
  uint32_t* pixels = GR_Screen_To_Pixels(x, y, &w, &h);
  return GR_Bitmap32_TakePixels(pixels, w, h);
}

// The huge sizes are cut to the real area by the clipping.
CBitmap32* GR_Screen_To_Bitmap_Full() { return GR_Screen_To_Bitmap(0, 0, INT32_MAX, INT32_MAX); }

uint32_t GR_Screen_GetPixel(int32_t x, int32_t y) {
  // A pixel anywhere in the drawing area: not only inside the room area the current view shows
  // (the draw rectangle), which is in room units, not pixels.
  if (x < 0 || y < 0 || x >= g_screenW || y >= g_screenH) return 0;
  uint32_t* p = GR_D3D_Read_Screen(g_screenW, g_screenH, x, y, 1, 1);
  if (!p) return 0;
  uint32_t v = p[0];
  QX_FREE(p);
  // Swaps red and blue and keeps alpha on top: 0xFF102030 becomes 0xFF302010.
  return (v & 0xFF00FF00u) | ((v & 0xFF) << 16) | ((v >> 16) & 0xFF);
}

void GR_D3D_Error(uint32_t code, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Text beyond 1023 characters is cut off, still with its terminator.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  g_pDebugConsole->Output("D3DError  :  %08x  :  %s\n", code, text);
}

void GR_Draw_SetColour(uint32_t colour) { g_colour = GR_Colour_To_ARGB(colour, g_alpha); }

void GR_Draw_SetAlpha(float alpha) {
  g_alpha = GR_Alpha_Byte_Rounded(alpha);
  // Replaces only the top byte, so the colour survives a change of alpha.
  g_colour = (g_colour & 0x00FFFFFFu) | g_alpha << 24;
}

void GR_Draw_SetColour_RGB(uint32_t r, uint32_t g, uint32_t b) {
  g_colour = g_alpha << 24 | (r & 0xFF) << 16 | (g & 0xFF) << 8 | (b & 0xFF);
}

void GR_Draw_SetColour_RGBA(uint32_t r, uint32_t g, uint32_t b, float alpha) {
  // Must come before the colour is set, which reads g_alpha to build the word.
  g_alpha = GR_Alpha_Byte_Rounded(alpha);
  GR_Draw_SetColour_RGB(r, g, b);
}

// The result is in engine order but carries alpha in its top byte: 0x80FF0000 is returned as
// 0x800000FF.
uint32_t GR_Draw_GetColour() {
  return (g_colour & 0xFF00FF00u) | ((g_colour & 0xFF) << 16) | ((g_colour >> 16) & 0xFF);
}
float GR_Draw_GetAlpha() { return static_cast<float>(g_alpha) / 255.0f; }
uint32_t GR_Draw_GetAlphaByte() { return g_alpha; }
uint32_t GR_Draw_GetARGB() { return g_colour; }

void GR_Draw_Clear(uint32_t colour) { GR_D3D_Clear(colour, 1.0f, 0, 7); }

void GR_Draw_Clear_Alpha(uint32_t colour, float alpha) {
  // The alpha argument replaces whatever the top byte of colour held.
  GR_D3D_Clear((colour & 0xFFFFFFu) | GR_Alpha_Byte_Rounded(alpha) << 24, 1.0f, 0, 7);
}

// Each part is cut to its low 8 bits, so 256 counts as 0 rather than 255.
uint32_t GR_Make_Colour_RGB(uint32_t r, uint32_t g, uint32_t b) { return (b & 0xFF) << 16 | (g & 0xFF) << 8 | (r & 0xFF); }
