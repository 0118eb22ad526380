// The drawing built-ins that read the calling instance, the room or its views: draw_self, the
// draw_sprite family (the frame falls back on the caller's image index), the tiled background
// and surface forms (they cover the room) with the surface family's table, the sprite texture
// getters and draw_getpixel. Each checks that the resource exists, chooses the frame, fills in
// the defaults of the short forms and draws.
#include <cmath>

#include "graphics/background.h"
#include "graphics/graphics_builtins.h"
#include "graphics/graphics_core.h"
#include "graphics/sprite.h"
#include "graphics/surface.h"
#include "graphics/texture_table.h"
#include "graphics/window_mapping.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;

// The floor of the caller's image index (frame 0 without a caller).
int CallerFrame(ScriptInstance* self) {
  CInstance* inst = Instance_From(self);
  return inst != nullptr ? Real_ToInt32(std::floor(static_cast<double>(inst->i_imageindex))) : 0;
}

// The sprite of trunc(arg0) and the frame floor(arg1), the caller's image index when negative;
// null (after the message) when there is no such sprite.
CSprite* SpriteAndFrame(ScriptInstance* self, int argc, RValue* arg, int* frame) {
  CSprite* s = Sprite_Data(Trunc(argc, arg, 0));
  if (s == nullptr) {
    Builtin_ReportRuntime(kMissingSprite, false);
    return nullptr;
  }
  float sub = Float(argc, arg, 1);
  int f = Real_ToInt32(std::floor(static_cast<double>(sub)));
  *frame = f < 0 ? CallerFrame(self) : f;
  return s;
}

void RoomArea(float* right, float* bottom) { World_RoomArea(right, bottom); }

BUILTIN(draw_self) {
  SetReal(Result, 0);
  CInstance* inst = Instance_From(self);
  if (inst == nullptr) return;
  CSprite* s = Sprite_Data(inst->i_spriteindex);
  if (s == nullptr) {
    Builtin_ReportRuntime(kMissingSprite, false);
    return;
  }
  s->Draw(CallerFrame(self), inst->i_x, inst->i_y, inst->i_imagescalex, inst->i_imagescaley, inst->i_imageangle,
          inst->i_imageblend & 0xFFFFFF, inst->i_imagealpha);
}

BUILTIN(draw_sprite) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f)) s->DrawSimple(f, Float(argc, arg, 2), Float(argc, arg, 3));
}

BUILTIN(draw_sprite_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->Draw(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
            Float(argc, arg, 6), ColourArg(argc, arg, 7), Float(argc, arg, 8));
}

BUILTIN(draw_sprite_pos) {
  SetReal(Result, 0);
  CSprite* s = Sprite_Data(Trunc(argc, arg, 0));
  if (s == nullptr) {
    Builtin_ReportRuntime(kMissingSprite, false);
    return;
  }
  s->DrawPos(Trunc(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
             Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9), kWhite,
             Float(argc, arg, 10));
}

BUILTIN(draw_sprite_stretched) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawStretched(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5), kWhite,
                     GR_Draw_GetAlpha());
}

BUILTIN(draw_sprite_stretched_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawStretched(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                     ColourArg(argc, arg, 6), Float(argc, arg, 7));
}

BUILTIN(draw_sprite_part) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawPart(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), 1, 1, kWhite, GR_Draw_GetAlpha());
}

BUILTIN(draw_sprite_part_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawPart(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9),
                ColourArg(argc, arg, 10), Float(argc, arg, 11));
}

BUILTIN(draw_sprite_general) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawGeneral(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                   Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9),
                   Float(argc, arg, 10), ColourArg(argc, arg, 11), ColourArg(argc, arg, 12),
                   ColourArg(argc, arg, 13), ColourArg(argc, arg, 14), Float(argc, arg, 15));
}

BUILTIN(draw_sprite_tiled) {
  SetReal(Result, 0);
  int f;
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawTiled(f, Float(argc, arg, 2), Float(argc, arg, 3), 1, 1, true, true, 0, 0, right, bottom, kWhite,
                 GR_Draw_GetAlpha());
}

BUILTIN(draw_sprite_tiled_ext) {
  SetReal(Result, 0);
  int f;
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawTiled(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5), true, true, 0,
                 0, right, bottom, ColourArg(argc, arg, 6), Float(argc, arg, 7));
}

BUILTIN(draw_background_tiled) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawTiled(Float(argc, arg, 1), Float(argc, arg, 2), 1, 1, true, true, 0, 0, right, bottom, kWhite,
                 GR_Draw_GetAlpha());
}

BUILTIN(draw_background_tiled_ext) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundToDraw))
    b->DrawTiled(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), true, true, 0, 0,
                 right, bottom, ColourArg(argc, arg, 5), Float(argc, arg, 6));
}

BUILTIN(draw_surface_tiled) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Tiled_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), 1, 1, true, true, 0, 0, right, bottom,
                              kWhite, GR_Draw_GetAlpha());
}

BUILTIN(draw_surface_tiled_ext) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  int32_t id = Surface_FromArgs(argc, arg);
  if (id >= 0)
    GR_Surface_Draw_Tiled_Ext(id, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                              true, true, 0, 0, right, bottom, ColourArg(argc, arg, 5), Float(argc, arg, 6));
}

// ---- texture access of sprites ----
constexpr const char* kMissingSpriteTexture = "Trying to get texture from non-existing sprite.";

// The sprite nearest(arg0) and the frame nearest32(arg1), the caller's image index when
// negative, wrapped by the frame count; null (after the message) when there is no such sprite.
CSprite* SpriteFrame(ScriptInstance* self, int argc, RValue* arg, int* frame) {
  CSprite* s = Sprite_Data(Nearest(argc, arg, 0));
  if (s == nullptr) {
    Builtin_ReportRuntime(kMissingSpriteTexture, false);
    return nullptr;
  }
  int f = Nearest32(argc, arg, 1);
  *frame = s->WrapFrame(f < 0 ? CallerFrame(self) : f);
  return s;
}

BUILTIN(sprite_get_texture) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteFrame(self, argc, arg, &f)) SetReal(Result, s->GetTPE(f));
}

BUILTIN(sprite_get_uvs) {
  SetReal(Result, 0);
  int f;
  CSprite* s = SpriteFrame(self, argc, arg, &f);
  if (s == nullptr) return;
  // Run-time sprites have local entries whose page is the frame's own texture.
  Texture_SetUVs(Result, s->GetEntry(f));
}

// ---- the screen pixel under a room position of the current view ----
// The room point goes through the view being drawn (or the room stretched over the drawing
// area) to the pixel of the game's image where it is drawn, whatever part of the room the view
// shows and however the window is sized.
uint32_t PixelAt(int argc, RValue* arg) {
  int32_t x = 0, y = 0;
  GR_Window_View_To_Surface(g_RunState.viewCurrent, Nearest(argc, arg, 0), Nearest(argc, arg, 1), &x, &y);
  return GR_Screen_GetPixel(x, y);
}
BUILTIN(draw_getpixel_ext) { SetReal(Result, PixelAt(argc, arg)); }
BUILTIN(draw_getpixel) { SetReal(Result, PixelAt(argc, arg) & 0xFFFFFF); }

const BuiltinSpec kViewPixelBuiltins[] = {
    {"draw_getpixel", F_draw_getpixel, 2},
    {"draw_getpixel_ext", F_draw_getpixel_ext, 2},
};

// The background forms without a room are graphics' own functions.
const BuiltinSpec kSpriteDrawingBuiltins[] = {
    {"draw_self", F_draw_self, 0},
    {"draw_sprite", F_draw_sprite, 4},
    {"draw_sprite_ext", F_draw_sprite_ext, 9},
    {"draw_sprite_pos", F_draw_sprite_pos, 11},
    {"draw_sprite_stretched", F_draw_sprite_stretched, 6},
    {"draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8},
    {"draw_sprite_part", F_draw_sprite_part, 8},
    {"draw_sprite_part_ext", F_draw_sprite_part_ext, 12},
    {"draw_sprite_general", F_draw_sprite_general, 16},
    {"draw_sprite_tiled", F_draw_sprite_tiled, 4},
    {"draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8},
    {"draw_background", F_draw_background, 3},
    {"draw_background_ext", F_draw_background_ext, 8},
    {"draw_background_stretched", F_draw_background_stretched, 5},
    {"draw_background_stretched_ext", F_draw_background_stretched_ext, 7},
    {"draw_background_part", F_draw_background_part, 7},
    {"draw_background_part_ext", F_draw_background_part_ext, 11},
    {"draw_background_general", F_draw_background_general, 15},
    {"draw_background_tiled", F_draw_background_tiled, 3},
    {"draw_background_tiled_ext", F_draw_background_tiled_ext, 7},
};

const BuiltinSpec kSpriteTextureBuiltins[] = {
    {"sprite_get_texture", F_sprite_get_texture, 2},
    {"background_get_texture", F_background_get_texture, 1},
    {"sprite_get_uvs", F_sprite_get_uvs, 2},
    {"background_get_uvs", F_background_get_uvs, 1},
};

// The surface built-ins; all but the tiled forms are graphics' own functions.
const BuiltinSpec kSurfaceBuiltins[] = {
    {"surface_create", F_surface_create, 2},
    {"surface_exists", F_surface_exists, 1},
    {"surface_free", F_surface_free, 1},
    {"surface_get_width", F_surface_get_width, 1},
    {"surface_get_height", F_surface_get_height, 1},
    {"surface_get_texture", F_surface_get_texture, 1},
    {"surface_set_target", F_surface_set_target, 1},
    {"surface_set_target_ext", F_surface_set_target_ext, 2},
    {"surface_reset_target", F_surface_reset_target, 0},
    {"draw_surface", F_draw_surface, 3},
    {"draw_surface_ext", F_draw_surface_ext, 8},
    {"draw_surface_stretched", F_draw_surface_stretched, 5},
    {"draw_surface_stretched_ext", F_draw_surface_stretched_ext, 7},
    {"draw_surface_part", F_draw_surface_part, 7},
    {"draw_surface_part_ext", F_draw_surface_part_ext, 11},
    {"draw_surface_general", F_draw_surface_general, 15},
    {"draw_surface_tiled", F_draw_surface_tiled, 3},
    {"draw_surface_tiled_ext", F_draw_surface_tiled_ext, 7},
    {"surface_save", F_surface_save, 2},
    {"surface_save_part", F_surface_save_part, 6},
    {"surface_getpixel_ext", F_surface_getpixel_ext, 3},
    {"surface_getpixel", F_surface_getpixel, 3},
    {"surface_copy", F_surface_copy, 4},
    {"surface_copy_part", F_surface_copy_part, 8},
    {"shader_enable_corner_id", F_shader_enable_corner_id, 1},
};

}  // namespace

void World_RoomArea(float* right, float* bottom) {
  CRoom* room = g_RunState.room;
  *right = room != nullptr ? static_cast<float>(room->m_Width) : 0.0f;
  *bottom = room != nullptr ? static_cast<float>(room->m_Height) : 0.0f;
}

void World_RegisterSurfaces() { Function_AddAll(kSurfaceBuiltins); }
void World_RegisterViewPixels() { Function_AddAll(kViewPixelBuiltins); }
void World_RegisterSpriteDrawing() { Function_AddAll(kSpriteDrawingBuiltins); }
void World_RegisterSpriteTextures() { Function_AddAll(kSpriteTextureBuiltins); }
