// The surface table and the switch of drawing between the screen and surfaces. See surface.h.
#include "graphics/surface.h"

#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/bitmap32.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "graphics/texture_table.h"
#include "base/memory_manager.h"

namespace {

// π/180 rounded to single precision, as every degree conversion of the drawers.
constexpr float kDegreesToRadians = 0.01745329238474369f;
constexpr int32_t kSlots = 4;

std::vector<SurfaceEntry> g_surfaces;
int32_t g_targets[kSlots] = {-1, -1, -1, -1};
// Whether the device's targets were pushed for a surface (once for all slots), and the depth of
// the render-target stack with that entry on it.
bool g_pushed = false;
int32_t g_pushDepth = 0;

struct SavedView {
  int32_t vx = 0, vy = 0, vw = 0, vh = 0;
  float x = 0, y = 0, w = 0, h = 0, angle = 0;
} g_saved;

SurfaceEntry* Entry(int32_t id) {
  if (id < 0 || static_cast<size_t>(id) >= g_surfaces.size() || g_surfaces[static_cast<size_t>(id)].inUse != 1)
    return nullptr;
  return &g_surfaces[static_cast<size_t>(id)];
}

void SaveView() {
  GR_Get_Viewport(&g_saved.vx, &g_saved.vy, &g_saved.vw, &g_saved.vh);
  GR_Get_View_Projection(&g_saved.x, &g_saved.y, &g_saved.w, &g_saved.h, &g_saved.angle);
}

// The viewport first: the projection's half-pixel correction reads it.
void RestoreView() {
  GR_Set_Viewport(g_saved.vx, g_saved.vy, g_saved.vw, g_saved.vh);
  GR_Set_View_Projection(g_saved.x, g_saved.y, g_saved.w, g_saved.h, g_saved.angle);
}

void ClearTargets() {
  for (int32_t& t : g_targets) t = -1;
  g_pushed = false;
  g_SurfaceTargetFlag = false;
}

// The end of a frame or a device reset empties the render-target stack, taking the surfaces'
// entry with it: drawing is back on the screen, and the table must say so before it is used.
void Sync() {
  if (g_pushed && Surface_TargetDepth() < g_pushDepth) ClearTargets();
}

}  // namespace

int32_t GR_Surface_Create(int32_t width, int32_t height) {
  size_t index = 0;
  while (index < g_surfaces.size() && g_surfaces[index].inUse == 1) ++index;
  if (index == g_surfaces.size()) g_surfaces.push_back({-1, 0, 0, 0});
  int32_t texture = GR_Texture_CreateEmpty(width, height, true);
  if (texture < 0) return -1;
  g_surfaces[index] = {texture, width, height, 1};
  return static_cast<int32_t>(index);
}

bool GR_Surface_Exists(int32_t id) { return Entry(id) != nullptr; }

int32_t GR_Surface_Get_Width(int32_t id) {
  const SurfaceEntry* e = Entry(id);
  return e ? e->width : -1;
}

int32_t GR_Surface_Get_Height(int32_t id) {
  const SurfaceEntry* e = Entry(id);
  return e ? e->height : -1;
}

int32_t GR_Surface_Get_Texture(int32_t id) {
  const SurfaceEntry* e = Entry(id);
  return e ? e->texture : -1;
}

int32_t GR_Surface_Count() { return static_cast<int32_t>(g_surfaces.size()); }

int32_t GR_Surface_Current_Target(int32_t slot) {
  Sync();
  return slot >= 0 && slot < kSlots ? g_targets[slot] : -1;
}

bool GR_Surface_Set_Target(int32_t slot, int32_t id) {
  if (slot < 0 || slot >= kSlots || !g_D3D.pDevice) return false;
  GR_D3D_Flush_Batch();
  Sync();
  SurfaceEntry* e = Entry(id);
  if (!e) return false;
  if (g_targets[slot] == id) return true;
  GR_D3D_Texture* backend = GR_Texture_GetBackend(e->texture);
  if (!backend) return false;
  if (slot == 0 && g_targets[0] >= 0) GR_Surface_Reset_Target();
  // The view and the device's targets are saved only when drawing leaves the screen: a slot set
  // while another already draws into a surface must not save the surface's view over the
  // screen's, nor push a second entry that one reset would leave behind.
  bool push = !g_pushed;
  if (push) {
    SaveView();
    if (!GR_D3D_Get_Render_Targets()) return false;
    g_pushed = true;
    g_pushDepth = Surface_TargetDepth();
  }
  if (!Surface_SetTarget(slot, backend)) {
    // A refused target leaves nothing of this call behind.
    if (push) {
      Surface_PopTarget();
      g_pushed = false;
      RestoreView();
    }
    return false;
  }
  if (slot == 0) {
    GR_Set_Viewport(0, 0, e->width, e->height);
    GR_Set_View_Projection(0, 0, static_cast<float>(e->width), static_cast<float>(e->height), 0);
  }
  g_targets[slot] = id;
  g_SurfaceTargetFlag = true;
  return true;
}

bool GR_Surface_Set_Target_Simple(int32_t id) { return GR_Surface_Set_Target(0, id); }

bool GR_Surface_Reset_Target() {
  if (!g_D3D.pDevice) return false;
  GR_D3D_Flush_Batch();
  Sync();
  // Only the entry pushed for the surfaces is popped: the frame's own entry below it stays.
  if (!g_pushed) return false;
  int32_t depth = Surface_TargetDepth();
  bool ok = Surface_PopTarget();
  if (Surface_TargetDepth() == depth) return false;  // nothing was popped: the targets stay
  RestoreView();
  ClearTargets();
  return ok;
}

void GR_Surface_Free(int32_t id) {
  SurfaceEntry* e = Entry(id);
  if (!e) return;
  GR_D3D_Flush_Batch();
  Sync();
  for (int32_t t : g_targets) {
    if (t == id) {
      GR_Surface_Reset_Target();
      break;
    }
  }
  GR_Texture_Free(e->texture);
  e->texture = -1;
  e->inUse = 0;
}

void GR_Surface_FreeAll() {
  Sync();
  if (g_pushed) GR_Surface_Reset_Target();
  // Without a device nothing was popped: the state goes back to the screen all the same.
  ClearTargets();
  for (size_t i = 0; i < g_surfaces.size(); ++i) GR_Surface_Free(static_cast<int32_t>(i));
}

void GR_Surface_InstallHooks() {
  GR_Texture_SetSurfaceFlushHook(GR_Surface_FreeAll);
  Graphics_SetSurfaceFreeAllHook(GR_Surface_FreeAll);
}

uint32_t* GR_Surface_Read(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  if (!g_D3D.pDevice) return nullptr;
  GR_D3D_Flush_Batch();
  const SurfaceEntry* e = Entry(id);
  GR_D3D_Texture* backend = e ? GR_Texture_GetBackend(e->texture) : nullptr;
  if (!backend) return nullptr;
  return GR_D3D_Read_Surface_Whole(backend, x, y, width, height);
}

CBitmap32* GR_Surface_To_Bitmap(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height) {
  return GR_Bitmap32_TakePixels(GR_Surface_Read(id, x, y, width, height), width, height);
}

void GR_Surface_Copy(int32_t destination, int32_t dx, int32_t dy, int32_t source, int32_t sx, int32_t sy, int32_t w,
                     int32_t h) {
  const SurfaceEntry* d = Entry(destination);
  const SurfaceEntry* s = Entry(source);
  if (!d || !s) return;
  GR_D3D_Copy_Surface_Rect(GR_Texture_GetBackend(s->texture), sx, sy, GR_Texture_GetBackend(d->texture), dx, dy, w, h);
}

void GR_Surface_Draw(int32_t id, float x, float y) {
  if (const SurfaceEntry* e = Entry(id)) GR_Texture_Draw(e->texture, x, y);
}

void GR_Surface_Draw_Ext(int32_t id, float x, float y, float xscale, float yscale, float rotation, uint32_t colour,
                         float alpha) {
  if (const SurfaceEntry* e = Entry(id))
    GR_Texture_Draw_Ext(e->texture, 0, 0, x, y, xscale, yscale, rotation * kDegreesToRadians, colour, alpha);
}

void GR_Surface_Draw_Stretched_Ext(int32_t id, float x, float y, float width, float height, uint32_t colour,
                                   float alpha) {
  const SurfaceEntry* e = Entry(id);
  if (!e || !(width > 0) || !(height > 0) || e->width <= 0 || e->height <= 0) return;
  GR_Texture_Draw_Ext(e->texture, 0, 0, x, y, width / static_cast<float>(e->width),
                      height / static_cast<float>(e->height), 0, colour, alpha);
}

void GR_Surface_Draw_Part_Ext(int32_t id, float left, float top, float width, float height, float x, float y,
                              float xscale, float yscale, uint32_t colour, float alpha) {
  if (const SurfaceEntry* e = Entry(id))
    GR_Texture_Draw_Part(e->texture, left, top, width, height, x, y, xscale, yscale, 0, colour, alpha);
}

void GR_Surface_Draw_General(int32_t id, float left, float top, float width, float height, float x, float y,
                             float xscale, float yscale, float rotation, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, float alpha) {
  if (const SurfaceEntry* e = Entry(id))
    GR_Texture_Draw_General(e->texture, left, top, width, height, x, y, xscale, yscale, rotation * kDegreesToRadians,
                            c1, c2, c3, c4, alpha);
}

void GR_Surface_Draw_Tiled_Ext(int32_t id, float x, float y, float xscale, float yscale, bool horizontal,
                               bool vertical, float viewX, float viewY, float viewWidth, float viewHeight,
                               uint32_t colour, float alpha) {
  if (const SurfaceEntry* e = Entry(id))
    GR_Texture_Draw_Tiled(e->texture, 0, 0, x, y, xscale, yscale, horizontal, vertical, viewX, viewY, viewWidth,
                          viewHeight, colour, alpha);
}
