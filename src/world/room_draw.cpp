// Drawing the current room: view by view, the room colour, the backgrounds, then instances,
// tiles and particle systems merged by depth from the highest to the lowest, then the
// foregrounds; after the views the GUI draw events and the cursor sprite. Views follow their
// instances first.
#include <algorithm>
#include <cmath>
#include <vector>

#include "base/number.h"
#include "graphics/background.h"
#include "graphics/batcher.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "graphics/room_transition.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/window_mapping.h"
#include "os/window/main_window.h"
#include "particles/particle_system.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_draw.h"
#include "world/run_state.h"

namespace {

constexpr int kEventDraw = 8;
constexpr int kSubDrawGUI = 64;

// The depths a view draws at (3-D mode, larger is farther): the backgrounds at
// kBackgroundDepth; instances, tiles and particle systems at their own depth but no farther than
// kFarthestDrawDepth, so that they stay in front of the backgrounds; the foregrounds at
// kForegroundDepth; and whatever the view draws afterwards at kAfterForegroundDepth.
constexpr float kFarthestDrawDepth = 11000.0f;
constexpr float kBackgroundDepth = 12000.0f;
constexpr float kForegroundDepth = -12000.0f;
constexpr float kAfterForegroundDepth = -13000.0f;

// The two rectangles have to change together: with only one set, sprites would still be culled
// against the area drawn before.
void SetDrawRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  GR_Set_Draw_Rectangle(left, top, right, bottom);
  Sprite_SetCullRectangle(left, top, right, bottom);
}

void DrawingArea(int32_t* w, int32_t* h) {
  GR_Get_Screen_Size(w, h);
  if (*w <= 0) *w = 1;
  if (*h <= 0) *h = 1;
}

// The active list can still hold instances that are marked or deactivated, since both are taken
// out of it later, so the flags are checked here.
bool Drawable(const CInstance* inst) { return !inst->i_marked && !inst->i_deactivated && inst->i_visible; }

void DrawInstance(CInstance* inst) {
  GR_3D_SetDepth(std::min(inst->i_depth, kFarthestDrawDepth));
  if (inst->i_object != nullptr && inst->i_object->HasEventRecursive(kEventDraw, 0)) {
    PerformInstanceEvent(inst, inst, kEventDraw, 0);
    return;
  }
  CSprite* sprite = Sprite_Data(inst->i_spriteindex);
  if (sprite == nullptr) return;
  // The plain case needs every field at its neutral value. The blend's top byte is masked off
  // first, so 0xFFFFFFFF counts as white just as 0xFFFFFF does.
  if (inst->i_imagescalex == 1 && inst->i_imagescaley == 1 && inst->i_imageangle == 0 &&
      (inst->i_imageblend & 0xFFFFFF) == 0xFFFFFF && inst->i_imagealpha == 1) {
    sprite->DrawSimple(Real_ToInt32(std::floor(inst->i_imageindex)), inst->i_x, inst->i_y);
  } else {
    sprite->Draw(Real_ToInt32(inst->i_imageindex), inst->i_x, inst->i_y, inst->i_imagescalex, inst->i_imagescaley,
                 inst->i_imageangle, inst->i_imageblend, inst->i_imagealpha);
  }
}

// A negative scale makes the tile extend backwards, hence the swaps: x 100, w 32 and xscale -1
// give 100 and 68, turned into 68 to 100. Touching an edge counts as visible.
bool TileVisibleIn(const RoomTile& t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  float x1 = t.x, x2 = t.x + static_cast<float>(t.w) * t.xscale;
  float y1 = t.y, y2 = t.y + static_cast<float>(t.h) * t.yscale;
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  return x1 <= static_cast<float>(right) && y1 <= static_cast<float>(bottom) && x2 >= static_cast<float>(left) &&
         y2 >= static_cast<float>(top);
}

void DrawTile(const RoomTile& t, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  GR_3D_SetDepth(std::min(t.depth, kFarthestDrawDepth));
  CBackground* b = Background_Data(t.index);
  if (b == nullptr || !TileVisibleIn(t, left, top, right, bottom)) return;
  b->DrawPart(static_cast<float>(t.xo), static_cast<float>(t.yo), static_cast<float>(t.w), static_cast<float>(t.h),
              t.x, t.y, t.xscale, t.yscale, t.blend & 0xFFFFFF, t.alpha);
}

// Called once per pass; a slot whose foreground flag differs from the pass is left to the other
// call. Slots go in index order, so a higher slot is painted over a lower one.
void DrawBackgrounds(CRoom* room, bool foregrounds, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  for (int i = 0; i < ROOM_BACKGROUND_COUNT; ++i) {
    const RoomBackground* slot = room->m_Backgrounds[i];
    if (slot == nullptr || !slot->visible || (slot->foreground != 0) != foregrounds) continue;
    CBackground* b = Background_Data(slot->index);
    if (b == nullptr) continue;
    b->DrawTiled(slot->x, slot->y, slot->xscale, slot->yscale, slot->htiled, slot->vtiled, static_cast<float>(left),
                 static_cast<float>(top), static_cast<float>(right - left), static_cast<float>(bottom - top),
                 slot->blend & 0xFFFFFF, slot->alpha);
  }
}

// The instance a view follows, or null.
CInstance* FollowedInstance(int32_t object) {
  if (object >= 100000) {
    CInstance* inst = Instance_Find(object);
    return inst != nullptr && !inst->i_marked && !inst->i_deactivated ? inst : nullptr;
  }
  CObjectQX* obj = Object_Data(object);
  if (obj == nullptr) return nullptr;
  // The count taken beforehand bounds the walk, so it ends even if the links ran in a circle. The
  // first live instance in the list wins.
  int32_t guard = obj->m_InstancesRecursive.Count();
  for (InstanceListNode* n = obj->m_InstancesRecursive.First(); n != nullptr && guard-- > 0; n = n->next)
    if (n->item != nullptr && !n->item->i_marked && !n->item->i_deactivated) return n->item;
  return nullptr;
}

// Moves the view only as far as needed to keep pos at least border away from both edges. With view
// 0, size 640 and border 100, pos 600 gives 600 + 100 - 640 = 60, while pos 300 leaves 0. Once two
// borders fill the size, the view is centred instead: border 320 and pos 600 give 280.
int32_t FollowAxis(int32_t view, int32_t size, int32_t border, int32_t pos) {
  // Every field may be near 2^31 (scripts set them): work in 64 bits, saturate the answer.
  int64_t p = pos, b = border, s = size;
  if (2 * b < s) {
    if (p - b < view) return Int32_Saturate(p - b);
    if (p + b > view + s) return Int32_Saturate(p + b - s);
    return view;
  }
  return Int32_Saturate(p - s / 2);
}

// A negative speed means no limit, and 0 holds the view still. From 100 towards 160 at speed 8 the
// answer is 108. The early return also keeps the lower bound of the clamp from passing the upper
// one, which std::clamp requires.
int32_t LimitStep(int32_t previous, int32_t target, int32_t speed) {
  if (speed < 0) return target;
  return Int32_Saturate(std::clamp<int64_t>(target, static_cast<int64_t>(previous) - speed,
                                           static_cast<int64_t>(previous) + speed));
}

}  // namespace

// A rotated 640 by 480 view at 0, 0 gives -240, -320, 880, 800; an angle within 0.001 of zero
// counts as unrotated.
void Room_ViewDrawRectangle(const RoomView& v, int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = v.xview;
  *top = v.yview;
  *right = Int32_AddSaturate(v.xview, v.wview);
  *bottom = Int32_AddSaturate(v.yview, v.hview);
  // A rotated view shows more of the room: widen by half the other side each way.
  if (std::fabs(v.angle) >= 0.001f) {
    *left = Int32_AddSaturate(v.xview, -static_cast<int64_t>(v.hview / 2));
    *top = Int32_AddSaturate(v.yview, -static_cast<int64_t>(v.wview / 2));
    *right = Int32_Saturate(static_cast<int64_t>(v.xview) + v.wview + v.hview / 2);
    *bottom = Int32_Saturate(static_cast<int64_t>(v.yview) + v.hview + v.wview / 2);
  }
}

void Room_UpdateViews(CRoom* room) {
  if (!room->m_EnableViews) {
    Room_MapViews(room);
    return;
  }
  for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
    RoomView* v = room->m_Views[i];
    if (v == nullptr || !v->visible || v->object == -1) continue;
    CInstance* inst = FollowedInstance(v->object);
    if (inst == nullptr) continue;
    if (inst->i_bboxdirty) inst->Compute_BoundingBox();
    int32_t ix = Real_ToInt32(std::nearbyint(inst->i_x)), iy = Real_ToInt32(std::nearbyint(inst->i_y));
    int32_t nx = FollowAxis(v->xview, v->wview, v->hborder, ix);
    int32_t ny = FollowAxis(v->yview, v->hview, v->vborder, iy);
    if (nx < 0) nx = 0;
    // The far edge is checked after the near one and so has the last word: a view 640 wide in a
    // room 300 wide gets 300 - 640 = -340.
    if (static_cast<int64_t>(nx) + v->wview > room->m_Width) nx = Int32_AddSaturate(room->m_Width, -static_cast<int64_t>(v->wview));
    if (ny < 0) ny = 0;
    if (static_cast<int64_t>(ny) + v->hview > room->m_Height)
      ny = Int32_AddSaturate(room->m_Height, -static_cast<int64_t>(v->hview));
    // The speed limit applies after the clamping to the room, so a view at -50 with target 0 and
    // speed 5 goes to -45 rather than jumping inside.
    v->xview = LimitStep(v->xview, nx, v->hspeed);
    v->yview = LimitStep(v->yview, ny, v->vspeed);
  }
  Room_MapViews(room);
}

void Room_MapViews(CRoom* room) {
  if (room == nullptr) {
    GR_Window_Set_Room_Size(0, 0);
    GR_Window_Views_ClearAll();
    return;
  }
  GR_Window_Set_Room_Size(room->m_Width, room->m_Height);
  for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
    // Clearing comes before the test, so a view hidden since the last call leaves no old mapping
    // behind.
    GR_Window_Views_Clear(i);
    const RoomView* v = room->m_Views[i];
    if (!room->m_EnableViews || v == nullptr || !v->visible) continue;
    GR_Window_Views_Set(i, static_cast<float>(v->xport), static_cast<float>(v->yport), static_cast<float>(v->wport),
                        static_cast<float>(v->hport), static_cast<float>(v->xview), static_cast<float>(v->yview),
                        static_cast<float>(v->wview), static_cast<float>(v->hview), v->angle, v->surface);
  }
}

void Room_DrawByDepth(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  static const ParticleDepthSource kRoomParticles{ParticleSystem_MaxDrawDepth, ParticleSystem_NextDrawDepth,
                                                  ParticleSystem_DrawAtDepth};
  Room_DrawByDepthWith(room, left, top, right, bottom, kRoomParticles);
}

// Each turn draws the head with the highest depth among the three sources. At equal depth the
// order is instance, particles, tile: with all three at 5, p > 5 fails and so does the tile's
// strict test, so the instance goes first, and then p >= 5 lets the particles precede the tile.
// Instances are read from the end of the active list, where the highest depth must be.
void Room_DrawByDepthWith(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          const ParticleDepthSource& particles) {
  CInstance* inst = room->m_Active.last;
  while (inst != nullptr && !Drawable(inst)) inst = inst->i_prev;
  // Draw events may add or delete tiles: the array is re-read at every turn, never held.
  const std::vector<RoomTile>& tiles = room->m_Tiles;
  size_t tile = 0;
  while (tile < tiles.size() && !tiles[tile].visible) ++tile;
  float p = particles.maxDrawDepth();
  for (;;) {
    bool haveTile = tile < tiles.size();
    // A particle depth of -1e8 or below stands for no systems left, which leaves a margin around
    // the -1e9 sentinel.
    if (inst == nullptr && !haveTile && p <= -1e8f) break;
    if (p > -1e8f && (inst == nullptr || p > inst->i_depth) && (!haveTile || p >= tiles[tile].depth)) {
      GR_3D_SetDepth(std::min(p, kFarthestDrawDepth));
      particles.drawAtDepth(p);
      // nextDrawDepth has to return a lower depth than it was given, or the loop would draw the
      // same depth forever.
      p = particles.nextDrawDepth(p);
    } else if (haveTile && (inst == nullptr || inst->i_depth < tiles[tile].depth)) {
      DrawTile(tiles[tile], left, top, right, bottom);
      ++tile;
      while (tile < tiles.size() && !tiles[tile].visible) ++tile;
    } else {
      CInstance* current = inst;
      // The next instance is chosen before this one draws, so the walk no longer depends on this
      // one's links once its draw event runs. The chosen one has then passed Drawable and is not
      // tested again.
      inst = inst->i_prev;
      while (inst != nullptr && !Drawable(inst)) inst = inst->i_prev;
      DrawInstance(current);
    }
  }
  GR_D3D_Flush_Batch();
}

void Room_DrawView(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetDrawRectangle(left, top, right, bottom);
  // Views may overlap on the screen: depths left by the one before would hide parts of this one.
  if (GR_3D_Mode()) GR_3D_ClearDepthBuffer();
  if (room->m_ShowColour) GR_Draw_Clear(room->m_Colour | 0xFF000000u);
  GR_3D_SetDepth(kBackgroundDepth);
  DrawBackgrounds(room, false, left, top, right, bottom);
  Room_DrawByDepth(room, left, top, right, bottom);
  GR_3D_SetDepth(kForegroundDepth);
  DrawBackgrounds(room, true, left, top, right, bottom);
  GR_3D_SetDepth(kAfterForegroundDepth);
}

// Unlike DrawInstance there is no fallback to the sprite: an instance without the GUI event draws
// nothing.
void Room_DrawGUI(CRoom* room, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  SetDrawRectangle(left, top, right, bottom);
  for (CInstance* inst = room->m_Active.last; inst != nullptr;) {
    CInstance* prev = inst->i_prev;
    if (Drawable(inst) && inst->i_object != nullptr && inst->i_object->HasEventRecursive(kEventDraw, kSubDrawGUI))
      PerformInstanceEvent(inst, inst, kEventDraw, kSubDrawGUI);
    inst = prev;
  }
}

void Room_Draw(CRoom* room) {
  if (room == nullptr) return;
  Room_UpdateViews(room);
  // The merge takes the tiles in array order, so the sort has to come before the first view; it
  // serves them all.
  room->SortTiles();
  int32_t areaW, areaH;
  DrawingArea(&areaW, &areaH);
  float portScaleX, portScaleY;
  GR_Window_Port_Scale(&portScaleX, &portScaleY);
  if (room->m_EnableViews) {
    // The ports need not cover the whole area, so what lies between them is cleared to the window
    // colour.
    if (room->m_ClearDisplayBuffer) GR_Draw_Clear((GR_Window_Get_Colour() & 0xFFFFFF) | 0xFF000000u);
    for (int i = 0; i < ROOM_VIEW_COUNT; ++i) {
      const RoomView* v = room->m_Views[i];
      if (v == nullptr || !v->visible) continue;
      g_RunState.viewCurrent = i;
      float scaleX = portScaleX, scaleY = portScaleY;
      bool intoSurface = false;
      if (v->surface != -1) {
        // Drawing still in the batch belongs to the old target and must go out before the target
        // changes.
        GR_D3D_Flush_Batch();
        if (GR_Surface_Exists(v->surface)) {
          // A view with a surface draws into it, its port in the surface's own pixels. A
          // surface target the game left set goes first, so that the view's reset returns to
          // the screen.
          GR_Surface_Reset_Target();
          intoSurface = GR_Surface_Set_Target(0, v->surface);
          scaleX = scaleY = 1.0f;
        }
      }
      // Ports are scaled to the real drawing area: xport 320 at scale 1.5 starts at pixel 480.
      GR_Set_Viewport(Real_RoundToInt32(v->xport * scaleX), Real_RoundToInt32(v->yport * scaleY),
                      Real_RoundToInt32(v->wport * scaleX), Real_RoundToInt32(v->hport * scaleY));
      GR_Set_View_Projection(static_cast<float>(v->xview), static_cast<float>(v->yview), static_cast<float>(v->wview),
                             static_cast<float>(v->hview), v->angle);
      int32_t l, t, r, b;
      Room_ViewDrawRectangle(*v, &l, &t, &r, &b);
      Room_DrawView(room, l, t, r, b);
      if (intoSurface) GR_Surface_Reset_Target();
    }
    GR_D3D_Flush_Batch();
    GR_Set_Viewport(0, 0, areaW, areaH);
    GR_Set_View_Projection(0, 0, static_cast<float>(areaW), static_cast<float>(areaH), 0);
    SetDrawRectangle(0, 0, areaW, areaH);
  } else {
    g_RunState.viewCurrent = 0;
    GR_D3D_Flush_Batch();
    GR_Set_Viewport(0, 0, areaW, areaH);
    GR_Set_View_Projection(0, 0, static_cast<float>(room->m_Width), static_cast<float>(room->m_Height), 0);
    Room_DrawView(room, 0, 0, room->m_Width, room->m_Height);
  }
  // Switching the mode also sets the perspective preference: both are put back afterwards.
  bool was3D = GR_3D_Mode(), wasPerspective = GR_3D_GetPerspective();
  GR_3D_Start(false);
  int32_t guiW, guiH;
  GR_Window_Get_GUI_Size(&guiW, &guiH);
  GR_Set_Viewport(0, 0, areaW, areaH);
  GR_Set_View_Projection(0, 0, static_cast<float>(guiW), static_cast<float>(guiH), 0);
  Room_DrawGUI(room, 0, 0, guiW, guiH);
  if (CSprite* cursor = Sprite_Data(g_RunState.cursorSprite)) {
    int32_t x = 0, y = 0;
    // The GUI projection is in force here, so the window position of the mouse has to be converted
    // to GUI units first.
    GR_Window_To_GUI(GR_Window_Mouse_Get_X(), GR_Window_Mouse_Get_Y(), &x, &y);
    cursor->Draw(g_RunState.stepCount, static_cast<float>(x), static_cast<float>(y), 1, 1, 0, 0xFFFFFF, 1);
  }
  // The mode goes back first, because setting it would overwrite the perspective preference.
  GR_3D_Start(was3D);
  GR_3D_SetPerspective(wasPerspective);
  g_RunState.viewCurrent = 0;
}

void Transition_Start(int32_t kind) {
  TransitionState& t = GR_Transition_State();
  t.kind = kind;
  if (!TransFunctionExists(kind)) return;
  int32_t w = 0, h = 0;
  GR_Get_Screen_Size(&w, &h);
  if (t.oldSurface >= 0) GR_Surface_Free(t.oldSurface);
  t.oldSurface = GR_Surface_Create(w, h);
  if (t.oldSurface < 0) {
    t.kind = -1;
    return;
  }
  // The old room's last picture, drawn as if no room change were pending.
  GR_Surface_Set_Target_Simple(t.oldSurface);
  int32_t pending = g_RunState.roomChange;
  g_RunState.roomChange = ROOM_CHANGE_NONE;
  Room_Draw(g_RunState.room);
  g_RunState.roomChange = pending;
  // The next frame draws the new room into the second surface.
  if (t.newSurface >= 0) GR_Surface_Free(t.newSurface);
  t.newSurface = GR_Surface_Create(w, h);
  if (t.newSurface < 0 || !GR_Surface_Set_Target_Simple(t.newSurface)) {
    t.kind = -1;
    // The old surface may still be the target here, so the target is reset before that surface is
    // freed.
    GR_Surface_Reset_Target();
    GR_Surface_Free(t.oldSurface);
    GR_Surface_Free(t.newSurface);
    t.oldSurface = t.newSurface = -1;
  }
}
