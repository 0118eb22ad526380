// Device transforms, clears, read-back, surface copies, material and lights. See the header.
#include "graphics/shader.h"
#include "graphics/profiler.h"
#include "graphics/d3d_transforms.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/gr_3d.h"
#include "graphics/image_decode.h"
#include "graphics/render_state_block.h"
#include "base/console.h"
#include "base/memory_manager.h"
#include "base/vec_matrix.h"

// Keeps copies of the view, projection and world matrices with their two products, and passes each
// change to the device and to an installed hook. Around that state sit clears, pixel read-back,
// surface copies, lights and static-buffer drawing. Transforms, clears, copies and static draws
// flush the batcher first, so queued vertices are drawn under the state they were queued for.
// Read-back is layered: the game-image reader samples a whole-rectangle reader, which clips and
// pads around a plain reader, and that one copies through a temporary render target or from a
// texture's pixel copy.
bool g_HalfPixelCorrection = true;
float g_PrimitiveOffsetX = 1.0f, g_PrimitiveOffsetY = 1.0f;

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Slots 0 to 2 hold view, projection and world, slot 3 world x view, and slot 4 slot 3 x
// projection. All start as identity, so the products agree with their factors before the first
// set.
float g_matrices[5][16] = {
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
    {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
ShaderMatricesHook g_shaderHook = nullptr;

// Works on local copies, so out may be the same array as a or b.
void Multiply(const float* a, const float* b, float* out) {
  Matrix ma, mb, mo;
  std::memcpy(ma.m, a, 64);
  std::memcpy(mb.m, b, 64);
  Matrix_Multiply(&mo, &ma, &mb);
  std::memcpy(out, mo.m, 64);
}

// Swaps the lowest and third bytes and keeps alpha and green: 0xFF112233 becomes 0xFF332211.
uint32_t EngineToARGB(uint32_t c) {
  return (c & 0xFF00FF00u) | ((c & 0xFF) << 16) | ((c >> 16) & 0xFF);
}

// Copies a rectangle of a surface into a new block through a lockable render target.
uint32_t* ReadThroughTarget(gpu::Surface* source, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t filter) {
  if (!source || !g_D3D.pDevice) return nullptr;
  // The temporary target's sides are rounded up to multiples of 8, so w = 13 gives (13 + 7) & ~7 =
  // 16. Only its top left w x h part is filled and read.
  uint32_t tw = (static_cast<uint32_t>(w) + 7) & ~7u, th = (static_cast<uint32_t>(h) + 7) & ~7u;
  gpu::Surface* tmp = nullptr;
  if (!gpu::Succeeded(g_D3D.pDevice->CreateRenderTarget(tw, th, gpu::FMT_A8R8G8B8, 0, true, &tmp)) || !tmp) return nullptr;
  gpu::Rect sr{x, y, x + w, y + h};
  gpu::Rect dr{0, 0, w, h};
  uint32_t* out = nullptr;
  gpu::LockedRect lr;
  // Only the temporary surface is locked, so the source itself need not be lockable.
  if (gpu::Succeeded(g_D3D.pDevice->StretchRect(source, &sr, tmp, &dr, filter)) &&
      gpu::Succeeded(tmp->LockRect(&lr, nullptr, gpu::LOCK_READONLY))) {
    out = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
    // Copied row by row because the locked surface's pitch may be larger than w * 4 bytes, while
    // the new block has no gaps between rows.
    for (int32_t row = 0; row < h; ++row)
      std::memcpy(out + static_cast<size_t>(row) * w, static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(row) * lr.pitch,
                  static_cast<size_t>(w) * 4);
    tmp->UnlockRect();
  }
  // Reached after success and failure alike, so the temporary surface does not outlive the call; a
  // failed copy or lock leaves out null.
  tmp->Release();
  return out;
}

// Clears by drawing a quad over the whole of clip space instead of calling the device's Clear. The
// render states, targets, depth surface and transforms are saved first and put back after the last
// quad.
void ManualClear(uint32_t argb, float depth, uint32_t flags) {
  gpu::Surface* targets[4] = {};
  gpu::Surface* depthSurface = nullptr;
  uint32_t n = 0;
  // n becomes the highest bound slot plus one, not a count of targets: with slots 0 and 2 bound it
  // is 3, and the empty slot 1 is skipped when drawing.
  for (uint32_t i = 0; i < g_D3D.simultaneousRTs && i < 4; ++i) {
    if (gpu::Succeeded(g_D3D.pDevice->GetRenderTarget(i, &targets[i])) && targets[i]) n = i + 1;
  }
  g_D3D.pDevice->GetDepthStencilSurface(&depthSurface);
  float saved[3][16];
  for (int k = 0; k < 3; ++k) GR_D3D_Get_Transform(k, saved[k]);
  g_RenderStateBlock.Save();
  // The quad is drawn by the fixed-function pipeline.
  Shader_SetCurrent(nullptr);
  Shader_Apply();
  RenderStateBlock& b = g_RenderStateBlock;
  b.SetState(ES_ZENABLE, 1);
  b.SetState(ES_ZFUNC, 8);
  b.SetState(ES_ALPHABLEND, 0);
  b.SetState(ES_ALPHATEST, 0);
  b.SetState(ES_LIGHTING, 0);
  b.SetState(ES_CULLMODE, 0);
  // The flags choose what the quad writes, so a depth-only clear leaves the colours alone and a
  // colour-only clear leaves the depth alone.
  b.SetState(ES_COLORWRITE, (flags & 1) ? 15 : 0);
  b.SetState(ES_ZWRITE, (flags & 2) ? 1 : 0);
  // With the correction off, the identity projection stays unshifted. The saved projection already
  // contains its shift, so it must also be put back before the correction is switched on again, or
  // it would be shifted twice.
  g_HalfPixelCorrection = false;
  for (int k = 0; k < 3; ++k) GR_D3D_Set_Transform(k, kIdentity);
  for (uint32_t i = 0; i < n; ++i) {
    if (!targets[i]) continue;
    // With several targets, each is bound alone in slot 0 for its own quad. The depth surface is
    // attached only for slot 0's pass, so the later passes do not touch it.
    if (n > 1) {
      for (uint32_t j = 0; j < n; ++j) g_D3D.pDevice->SetRenderTarget(j, j == 0 ? targets[i] : nullptr);
      g_D3D.pDevice->SetDepthStencilSurface(i == 0 ? depthSurface : nullptr);
    }
    auto* v = static_cast<VertexPC*>(GR_D3D_Alloc_Verts(kPrimTriangleStrip, nullptr, kStridePC, 4));
    const float xy[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (int k = 0; k < 4; ++k) v[k] = {xy[k][0], xy[k][1], depth, argb};
    // Flushed inside the loop, because the quad has to be drawn while this target is still bound.
    GR_D3D_Flush_Batch();
  }
  if (n > 1) {
    for (uint32_t j = 0; j < n; ++j) g_D3D.pDevice->SetRenderTarget(j, targets[j]);
    g_D3D.pDevice->SetDepthStencilSurface(depthSurface);
  }
  // Gives back the references obtained from the getters at the top; without this the surfaces
  // would stay alive after their owners let go.
  for (auto* t : targets)
    if (t) t->Release();
  if (depthSurface) depthSurface->Release();
  g_RenderStateBlock.Restore();
  for (int k = 0; k < 3; ++k) GR_D3D_Set_Transform(k, saved[k]);
  g_HalfPixelCorrection = true;
}

}  // namespace

// Installing a hook does not call it: it first receives the matrices at the next
// GR_D3D_Set_Transform.
void GR_D3D_SetShaderMatricesHook(ShaderMatricesHook hook) { g_shaderHook = hook; }

// Any kind other than 0 or 1 means world, so the index stays in range. A projection comes back
// with its half-pixel shift included, and setting it again with the correction on adds a second
// shift.
void GR_D3D_Get_Transform(int kind, float m[16]) {
  int k = kind == 0 ? 0 : kind == 1 ? 1 : 2;
  std::memcpy(m, g_matrices[k], 64);
}

// Points into the cache, so the values change with the next GR_D3D_Set_Transform; a caller that
// needs them for longer has to copy them.
const float* GR_D3D_WorldView() { return g_matrices[3]; }
const float* GR_D3D_WorldViewProjection() { return g_matrices[4]; }

// Stores the matrix, rebuilds both products and then tells the device and the hook, which
// therefore sees a consistent set of five. Without a device nothing is stored, and a later get
// returns the old matrix.
void GR_D3D_Set_Transform(int kind, const float m[16]) {
  if (!g_D3D.pDevice) return;
  GR_D3D_Flush_Batch();
  int k = kind == 0 ? 0 : kind == 1 ? 1 : 2;
  float* dst = g_matrices[k];
  std::memcpy(dst, m, 64);
  // Clip space is 2 units across, so 1 / width is half a pixel where w is 1: at 800 x 600, dst[12]
  // falls by 0.00125 and dst[13] rises by about 0.00167. The viewport is read at this moment, so
  // it has to be set before the projection. A side of 0 counts as 1 to avoid dividing by zero.
  if (k == 1 && g_HalfPixelCorrection) {
    g_PrimitiveOffsetX = g_PrimitiveOffsetY = 1.0f;
    gpu::Viewport vp{};
    g_D3D.pDevice->GetViewport(&vp);
    float vw = vp.width ? static_cast<float>(vp.width) : 1.0f, vh = vp.height ? static_cast<float>(vp.height) : 1.0f;
    dst[12] -= 1.0f / vw;
    dst[13] += 1.0f / vh;
  }
  // Both products are rebuilt whichever matrix changed, and in this order, because the second is
  // made from the first.
  Multiply(g_matrices[2], g_matrices[0], g_matrices[3]);
  Multiply(g_matrices[3], g_matrices[1], g_matrices[4]);
  g_D3D.pDevice->SetTransform(k == 0 ? gpu::TS_VIEW : k == 1 ? gpu::TS_PROJECTION : gpu::TS_WORLD, dst);
  if (k == 1) GR_Fog_Update_Range();
  if (g_shaderHook) g_shaderHook(g_matrices[0], g_matrices[1], g_matrices[2], g_matrices[3], g_matrices[4]);
}

void GR_D3D_Clear(uint32_t colour, float depth, uint32_t stencil, uint32_t flags) {
  if (!g_D3D.pDevice || (flags & 7) == 0) return;
  // Geometry queued before the clear has to be drawn before it, or it would appear on top of the
  // cleared surface.
  GR_D3D_Flush_Batch();
  uint32_t argb = EngineToARGB(colour);
  if (g_D3D.manualClears) {
    ManualClear(argb, depth, flags);
    return;
  }
  uint32_t f = ((flags & 1) ? uint32_t{gpu::CLEAR_TARGET} : 0u) | ((flags & 2) ? uint32_t{gpu::CLEAR_ZBUFFER} : 0u) |
               ((flags & 4) ? uint32_t{gpu::CLEAR_STENCIL} : 0u);
  g_D3D.pDevice->Clear(f, argb, 1.0f, 0);
}

// A negative x or y is moved to 0 without shortening w or h, unlike in GR_D3D_Read_Surface: x =
// -10, w = 100 reads columns 0 to 99 of a 640-wide screen. The block has the size left after
// clipping, which is not reported to the caller.
uint32_t* GR_D3D_Read_Screen(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_D3D.pDevice || !g_D3D.pScreenTexture) return nullptr;
  GR_D3D_Flush_Batch();
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (w > sw - x) w = sw - x;
  if (h > sh - y) h = sh - y;
  int32_t tw = static_cast<int32_t>(Texture_Width(g_D3D.pScreenTexture)), th = static_cast<int32_t>(Texture_Height(g_D3D.pScreenTexture));
  if (w > tw - x) w = tw - x;
  if (h > th - y) h = th - y;
  if (w < 1 || h < 1) return nullptr;
  return ReadThroughTarget(g_D3D.pScreenTexture->surface, x, y, w, h, gpu::STRETCH_POINT);
}

uint32_t* GR_D3D_Read_Surface(GR_D3D_Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!t || w <= 0 || h <= 0) return nullptr;
  int32_t tw = static_cast<int32_t>(Texture_Width(t)), th = static_cast<int32_t>(Texture_Height(t));
  // The part left of the surface is cut off: x = -10, w = 100 becomes x = 0, w = 90. The block has
  // the clipped size; GR_D3D_Read_Surface_Whole gives one of the size asked for.
  if (x < 0) {
    w += x;
    x = 0;
  }
  if (y < 0) {
    h += y;
    y = 0;
  }
  if (w > tw - x) w = tw - x;
  if (h > th - y) h = th - y;
  if (w < 1 || h < 1) return nullptr;
  // Render targets hold their pixels on the device, never in the pixel copy.
  bool target = t->depth != nullptr;
  // This path needs neither a flush nor the device. Rows of the pixel copy are tw pixels apart, so
  // the pixel at (x, y) starts at byte (y * tw + x) * 4.
  if (!target && t->pixels) {
    auto* out = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
    for (int32_t row = 0; row < h; ++row)
      std::memcpy(out + static_cast<size_t>(row) * w, t->pixels + (static_cast<size_t>(y + row) * tw + x) * 4,
                  static_cast<size_t>(w) * 4);
    return out;
  }
  // Drawing still queued may be meant for this surface, so it goes out before the read.
  GR_D3D_Flush_Batch();
  return ReadThroughTarget(t->surface, x, y, w, h, gpu::STRETCH_POINT);
}

// The four values are written only on success, so after false they are as the caller left them.
// With areaW = 10, x = -5 and w = 20, left is 0 and right is min(15, 10) = 10, giving x = 0 and w
// = 10. A zero or negative size returns false.
bool GR_Clip_Rect(int32_t areaW, int32_t areaH, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  int64_t left = std::max<int64_t>(*x, 0), top = std::max<int64_t>(*y, 0);
  int64_t right = std::min<int64_t>(int64_t{*x} + *w, areaW), bottom = std::min<int64_t>(int64_t{*y} + *h, areaH);
  if (right <= left || bottom <= top) return false;
  *x = static_cast<int32_t>(left);
  *y = static_cast<int32_t>(top);
  *w = static_cast<int32_t>(right - left);
  *h = static_cast<int32_t>(bottom - top);
  return true;
}

namespace {

// The part of the rectangle (x, y, w, h) inside [0, sw) x [0, sh), read by `read`, placed into a
// zeroed block of w x h words.
template <typename Read>
uint32_t* ReadWhole(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h, Read read) {
  if (!Image_SizeAllowed(w, h)) return nullptr;
  int32_t left = x, top = y, cw = w, ch = h;
  if (!GR_Clip_Rect(sw, sh, &left, &top, &cw, &ch)) return nullptr;
  // The rectangle is already clipped to the source, and the copy below relies on read returning
  // exactly cw x ch words.
  uint32_t* part = read(left, top, cw, ch);
  if (!part) return nullptr;
  // A rectangle wholly inside the source needs no padding, so the block is handed on without a
  // second copy.
  if (cw == w && ch == h) return part;
  auto* whole = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
  // Where the part lies inside the whole: x = -3 gives left = 0 and dx = 3, so three zero columns
  // come before it.
  size_t dx = static_cast<size_t>(int64_t{left} - x), dy = static_cast<size_t>(int64_t{top} - y);
  for (int32_t row = 0; row < ch; ++row)
    std::memcpy(whole + (dy + static_cast<size_t>(row)) * static_cast<size_t>(w) + dx, part + static_cast<size_t>(row) * cw,
                static_cast<size_t>(cw) * 4);
  QX_FREE(part);
  return whole;
}

}  // namespace

uint32_t* GR_D3D_Read_Surface_Whole(GR_D3D_Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!t) return nullptr;
  return ReadWhole(static_cast<int32_t>(Texture_Width(t)), static_cast<int32_t>(Texture_Height(t)), x, y, w, h,
                   [t](int32_t cx, int32_t cy, int32_t cw, int32_t ch) { return GR_D3D_Read_Surface(t, cx, cy, cw, ch); });
}

uint32_t* GR_D3D_Read_Screen_Whole(int32_t sw, int32_t sh, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_D3D.pScreenTexture) return nullptr;
  int32_t tw = static_cast<int32_t>(Texture_Width(g_D3D.pScreenTexture));
  int32_t th = static_cast<int32_t>(Texture_Height(g_D3D.pScreenTexture));
  // Clipping to the smaller of the given screen and its texture leaves GR_D3D_Read_Screen nothing
  // more to cut, so its block has the size that ReadWhole counts on.
  return ReadWhole(std::min(sw, tw), std::min(sh, th), x, y, w, h, [sw, sh](int32_t cx, int32_t cy, int32_t cw, int32_t ch) {
    return GR_D3D_Read_Screen(sw, sh, cx, cy, cw, ch);
  });
}

uint32_t* GR_D3D_Read_Game_Image(int32_t x, int32_t y, int32_t w, int32_t h) {
  int32_t gw = g_GameWidth, gh = g_GameHeight, pw = 0, ph = 0;
  GR_D3D_Get_Picture_Size(&pw, &ph);
  if (pw == gw && ph == gh) return GR_D3D_Read_Screen_Whole(gw, gh, x, y, w, h);
  if (gw <= 0 || gh <= 0 || pw <= 0 || ph <= 0 || !Image_SizeAllowed(w, h)) return nullptr;
  // The whole picture is read once and then sampled, which takes one device read whatever
  // rectangle is asked for.
  uint32_t* picture = GR_D3D_Read_Screen_Whole(pw, ph, 0, 0, pw, ph);
  if (!picture) return nullptr;
  // Each pixel of the game size takes the picture's pixel under it, as the frame shows it.
  auto* out = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, true));
  for (int32_t row = 0; row < h; ++row) {
    int64_t gy = int64_t{y} + row;
    if (gy < 0 || gy >= gh) continue;
    // The division rounds down: with ph = 540 and gh = 1080, row 101 takes picture row 50. Since
    // gy is below gh, the result is below ph and inside the picture block.
    int64_t py = gy * ph / gh;
    for (int32_t col = 0; col < w; ++col) {
      int64_t gx = int64_t{x} + col;
      if (gx < 0 || gx >= gw) continue;
      out[static_cast<size_t>(row) * static_cast<size_t>(w) + static_cast<size_t>(col)] =
          picture[static_cast<size_t>(py) * static_cast<size_t>(pw) + static_cast<size_t>(gx * pw / gw)];
    }
  }
  QX_FREE(picture);
  return out;
}

void GR_D3D_Copy_Surface_Rect(GR_D3D_Texture* s, int32_t sx, int32_t sy, GR_D3D_Texture* d, int32_t dx, int32_t dy,
                              int32_t w, int32_t h) {
  if (!g_D3D.pDevice || !s || !d || !s->surface || !d->surface) return;
  GR_D3D_Flush_Batch();
  int32_t sw = static_cast<int32_t>(Texture_Width(s)), shh = static_cast<int32_t>(Texture_Height(s));
  int32_t dw = static_cast<int32_t>(Texture_Width(d)), dh = static_cast<int32_t>(Texture_Height(d));
  // Cutting the start of one rectangle moves the start of the other by the same amount, so pixels
  // stay paired: sx = -4, dx = 10, w = 20 becomes sx = 0, dx = 14, w = 16. The far edges are
  // limited afterwards, from the adjusted starts.
  if (sx < 0) { w += sx; dx -= sx; sx = 0; }
  if (sy < 0) { h += sy; dy -= sy; sy = 0; }
  if (dx < 0) { w += dx; sx -= dx; dx = 0; }
  if (dy < 0) { h += dy; sy -= dy; dy = 0; }
  if (w > sw - sx) w = sw - sx;
  if (h > shh - sy) h = shh - sy;
  if (w > dw - dx) w = dw - dx;
  if (h > dh - dy) h = dh - dy;
  if (w < 1 || h < 1) return;
  gpu::Rect a{sx, sy, sx + w, sy + h}, b{dx, dy, dx + w, dy + h};
  g_D3D.pDevice->StretchRect(s->surface, &a, d->surface, &b, gpu::STRETCH_POINT);
  d->flags |= kTexDirty;
}

int GR_D3D_Get_Fog_Mode() {
  if (!g_D3D.pDevice) return 0;
  gpu::Caps caps;
  g_D3D.pDevice->GetCaps(&caps);
  // Table fog is tested first, so a device offering both kinds reports 1.
  if (caps.rasterCaps & gpu::kRasterCapsFogTable) return 1;
  if (caps.rasterCaps & gpu::kRasterCapsFogVertex) return 2;
  return 0;
}

void GR_D3D_Set_Ambient(uint32_t colour) {
  if (!g_D3D.pDevice) return;
  gpu::Material m{};
  // A white material leaves the light and ambient colours unscaled in fixed-function lighting.
  m.diffuse = m.ambient = {1, 1, 1, 1};
  g_D3D.pDevice->SetMaterial(m);
  GR_D3D_Set_Render_State(gpu::RS_AMBIENT, EngineToARGB(colour) | 0xFF000000u);
}

namespace {
// Red is in the lowest byte: 0x0000FF gives (1, 0, 0). The top byte is ignored and alpha is 1.
gpu::ColorValue LightColour(uint32_t c) {
  return {static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
          static_cast<float>((c >> 16) & 0xFF) / 255.0f, 1.0f};
}
}  // namespace

// Only describes the light; GR_D3D_Light_Enable switches it on and wraps the index in the same
// way.
void GR_D3D_Set_Direction_Light(int index, float dx, float dy, float dz, uint32_t colour) {
  if (!g_D3D.pDevice) return;
  gpu::Light l{};
  l.type = gpu::LIGHT_DIRECTIONAL;
  l.diffuse = LightColour(colour);
  l.direction[0] = dx;
  l.direction[1] = dy;
  l.direction[2] = dz;
  // Maps any index to 0 to 7, negative ones too: -1 gives (-1 + 8) % 8 = 7, and 8 gives 0. Indices
  // eight apart therefore share a light.
  g_D3D.pDevice->SetLight(static_cast<uint32_t>(((index % 8) + 8) % 8), l);
}

void GR_D3D_Set_Point_Light(int index, float x, float y, float z, float range, uint32_t colour) {
  if (!g_D3D.pDevice) return;
  gpu::Light l{};
  l.type = gpu::LIGHT_POINT;
  l.diffuse = LightColour(colour);
  l.position[0] = x;
  l.position[1] = y;
  l.position[2] = z;
  l.range = range;
  l.attenuation0 = 1.0f;
  // Brightness falls as 1 / (1 + distance / range), which is one half at the full range. A range
  // of 0 or less keeps this term at 0 and avoids the division.
  if (range > 0) l.attenuation1 = 1.0f / range;
  g_D3D.pDevice->SetLight(static_cast<uint32_t>(((index % 8) + 8) % 8), l);
}

void GR_D3D_Light_Enable(int index, bool on) {
  if (g_D3D.pDevice) g_D3D.pDevice->LightEnable(static_cast<uint32_t>(((index % 8) + 8) % 8), on);
}

gpu::VertexBuffer* GR_D3D_Create_Static_Vertex_Buffer(const VertexPNCT* vertices, int32_t count) {
  // A vertex takes 36 bytes, and the upper limit on count keeps the byte size within 31 bits.
  if (!g_D3D.pDevice || !vertices || count <= 0 || count > 0x7FFFFFFF / 36) return nullptr;
  uint32_t bytes = static_cast<uint32_t>(count) * 36;
  gpu::VertexBuffer* vb = nullptr;
  if (!gpu::Succeeded(g_D3D.pDevice->CreateVertexBuffer(bytes, gpu::USAGE_WRITEONLY, kFvfPNCT, g_D3D.resourcePool, &vb)) || !vb)
    return nullptr;
  void* p = nullptr;
  if (gpu::Succeeded(vb->Lock(0, bytes, &p, 0)) && p) {
    std::memcpy(p, vertices, bytes);
    vb->Unlock();
  }
  return vb;
}

void GR_D3D_Draw_Static_Lists(gpu::VertexBuffer* const buffers[3], const int32_t counts[3], GR_D3D_Texture* texture,
                              float x, float y, float z) {
  if (!g_D3D.pDevice) return;
  GR_D3D_Flush_Batch();
  float world[16], moved[16];
  GR_D3D_Get_Transform(2, world);
  const float translation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
  // The translation is applied before the world matrix, so the world's rotation and scale act on
  // the offset as well.
  Multiply(translation, world, moved);
  GR_D3D_Set_Transform(2, moved);
  bool repeat = GR_Get_Texture_Repeat();
  GR_Set_Texture_Repeat_Stage(0, true);
  GR_D3D_Flush_Batch();  // the repeat setting reaches the device before the draws
  GR_D3D_Set_Texture(0, texture);
  static const uint32_t kTypes[3] = {gpu::PT_TRIANGLELIST, gpu::PT_LINELIST, gpu::PT_POINTLIST};
  static const int32_t kPer[3] = {3, 2, 1};
  for (int i = 0; i < 3; ++i) {
    // Whole primitives only: 7 vertices in the triangle list draw 7 / 3 = 2 triangles. A missing
    // buffer or a list too short for one primitive is skipped.
    if (!buffers[i] || counts[i] / kPer[i] < 1) continue;
    g_D3D.pDevice->SetStreamSource(0, buffers[i], 0, 36);
    g_D3D.pDevice->SetFVF(kFvfPNCT);
    g_D3D.pDevice->DrawPrimitive(kTypes[i], 0, static_cast<uint32_t>(counts[i] / kPer[i]));
  }
  // The loop set the stream and vertex format directly on the device, so the batcher must not go
  // on as if its own were still in place.
  GR_D3D_Batch_Forget();
  GR_Set_Texture_Repeat_Stage(0, repeat);
  GR_D3D_Set_Transform(2, world);
}

namespace {
GR_D3D_Texture* g_debugFont = nullptr;
}

void GR_D3D_Init_Debug() {
  g_D3D.frameDepth = 0;
  Profiler_Init();
  // Frees the font of an earlier call, so initialising again does not leak it.
  if (g_debugFont) Texture_Free(g_debugFont);
  g_debugFont = nullptr;
  if (!g_D3D.pDevice) return;
  FILE* f = std::fopen("font.png", "rb");
  if (!f) return;
  std::vector<uint8_t> data;
  uint8_t chunk[65536];
  size_t n;
  // A font image is small; anything past 16 MB is not one.
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0 && data.size() < (16u << 20)) data.insert(data.end(), chunk, chunk + n);
  std::fclose(f);
  // Reading stops only once the limit is reached or passed, so the size is tested again to turn
  // away a file that was cut short.
  if (data.empty() || data.size() >= (16u << 20)) return;
  TextureSizeInfo info{};
  g_debugFont = Texture_CreateFromFileInMemory(data.data(), static_cast<uint32_t>(data.size()), &info, TF_A8R8G8B8, 0);
}

GR_D3D_Texture* GR_D3D_Debug_Font() { return g_debugFont; }

void GR_D3D_Free_Debug() {
  Profiler_PrintFPS();
  Profiler_FreeTexture();
}

// Targets are popped and the font is freed while the device still exists; releasing the device
// comes last.
void GR_D3D_Shutdown() {
  Surface_PopAllTargets();
  if (g_debugFont) Texture_Free(g_debugFont);
  g_debugFont = nullptr;
  GR_D3D_Release_Device();
}

// For row vectors this rotates about y, then x, then z, then scales and finally translates. The
// scales multiply whole columns, so they act after the rotation and leave the translation alone.
// With rz a quarter turn and Sx = 2, the point (0, 1, 0) goes to (-2, 0, 0) before translation.
// Lower-case sx, sy and sz are sines; the capitals are the scales.
void Matrix_Build(float m[16], float tx, float ty, float tz, float rx, float ry, float rz, float Sx, float Sy, float Sz) {
  float cx = std::cos(rx), sx = std::sin(rx), cy = std::cos(ry), sy = std::sin(ry), cz = std::cos(rz), sz = std::sin(rz);
  const float r[16] = {(cy * cz - sx * sy * sz) * Sx, (cy * sz + sx * sy * cz) * Sy, -sy * cx * Sz, 0,
                       -sz * cx * Sx, cz * cx * Sy, sx * Sz, 0,
                       (sy * cz + sx * sz * cy) * Sx, (sy * sz - sx * cz * cy) * Sy, cy * cx * Sz, 0,
                       tx, ty, tz, 1};
  std::memcpy(m, r, 64);
}
