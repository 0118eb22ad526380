// The draw_self, draw_sprite and draw_background built-ins: check that the resource exists,
// choose the frame, fill in the defaults of the short forms and draw.
#include <cmath>

#include "graphics/background.h"
#include "graphics/gfx_builtin_args.h"
#include "graphics/graphics_core.h"
#include "graphics/sprite.h"
#include "script/error.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"

using namespace gfx_args;

namespace {

// All three 8-bit channels are full, so the value reads the same whichever end holds red. Forms
// without a colour argument pass it to the drawers that expect one.
constexpr uint32_t kWhite = 0xFFFFFF;

// The sprite of trunc(arg0) and the frame floor(arg1), the caller's image index when negative;
// null (after the message) when there is no such sprite.
CSprite* SpriteAndFrame(CInstance* self, int argc, RValue* arg, int* frame) {
  // The lookup comes before the frame is worked out, so a bad index leaves *frame unwritten.
  // Callers may read their f only after seeing a non-null pointer, which is why each use sits
  // inside the if.
  CSprite* s = Sprite_Data(Trunc(argc, arg, 0));
  if (s == nullptr) {
    Error_Show_Runtime("Trying to draw non-existing sprite.", false);
    return nullptr;
  }
  float sub = Float(argc, arg, 1);
  // Floor decides what counts as negative: 2.9 gives frame 2, while -0.5 gives -1 and so falls
  // back to the caller's image index. A plain cast would turn -0.5 into frame 0.
  int f = Real_ToInt32(std::floor(static_cast<double>(sub)));
  // The replacement is floored the same way but not tested again: an image index of 3.7 gives 3,
  // and a negative one is passed on negative. Without a calling instance the frame is 0.
  if (f < 0) f = self != nullptr ? Real_ToInt32(std::floor(static_cast<double>(self->i_imageindex))) : 0;
  *frame = f;
  return s;
}

// Reports a missing background itself, so callers only have to skip drawing on null. The index
// goes through Nearest where the sprite built-ins use Trunc, so do not assume that a fractional
// index picks the same slot number in both families.
CBackground* BackgroundArg(int argc, RValue* arg) {
  CBackground* b = Background_Data(Nearest(argc, arg, 0));
  if (b == nullptr) Error_Show_Runtime("Trying to draw non-existing background.", false);
  return b;
}

// Gives the far corner of the area used by the tiled forms, measured from 0, 0: a room 640 wide
// and 480 high gives 640.0 and 480.0. With no current room both are 0, so the outputs are set on
// either path.
void RoomArea(float* right, float* bottom) {
  CRoom* room = g_RunState.room;
  *right = room != nullptr ? static_cast<float>(room->m_Width) : 0.0f;
  *bottom = room != nullptr ? static_cast<float>(room->m_Height) : 0.0f;
}

// Takes its values from the calling instance and none from the argument list, so it does not go
// through SpriteAndFrame. A missing instance ends the call silently, while an instance whose
// sprite index finds nothing gets the error message.
GFX_BUILTIN(draw_self) {
  // Set before any early return, so the script gets 0 even when nothing was drawn. The other
  // built-ins here start the same way.
  SetReal(Result, 0);
  if (self == nullptr) return;
  CSprite* s = Sprite_Data(self->i_spriteindex);
  if (s == nullptr) {
    Error_Show_Runtime("Trying to draw non-existing sprite.", false);
    return;
  }
  // The image index is floored but needs no fallback, being the very value SpriteAndFrame falls
  // back on. The mask keeps the low 24 bits of the blend, so 0xFF0000FF is passed as 0x0000FF;
  // alpha travels separately.
  s->Draw(Real_ToInt32(std::floor(static_cast<double>(self->i_imageindex))), self->i_x, self->i_y,
          self->i_imagescalex, self->i_imagescaley, self->i_imageangle, self->i_imageblend & 0xFFFFFF,
          self->i_imagealpha);
}

// Hands over frame and position only, leaving colour and alpha to DrawSimple. The stretched, part
// and tiled short forms pass white and the current draw alpha themselves.
GFX_BUILTIN(draw_sprite) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f)) s->DrawSimple(f, Float(argc, arg, 2), Float(argc, arg, 3));
}

// Arguments 2 to 8 fill the same places of Draw that draw_self fills from the instance: position,
// two scales, angle, blend and alpha.
GFX_BUILTIN(draw_sprite_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->Draw(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
            Float(argc, arg, 6), static_cast<uint32_t>(Nearest(argc, arg, 7)), Float(argc, arg, 8));
}

// The frame is read with Trunc and has no fallback: -1 reaches DrawPos as -1 instead of becoming
// the caller's image index, so SpriteAndFrame cannot be swapped in without changing behaviour.
GFX_BUILTIN(draw_sprite_pos) {
  SetReal(Result, 0);
  CSprite* s = Sprite_Data(Trunc(argc, arg, 0));
  if (s == nullptr) {
    Error_Show_Runtime("Trying to draw non-existing sprite.", false);
    return;
  }
  s->DrawPos(Trunc(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
             Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9), kWhite,
             Float(argc, arg, 10));
}

// Alpha is read from the draw state at the time of the call, so an earlier change of that state
// shows here but not in the _ext form, which takes its alpha from argument 7.
GFX_BUILTIN(draw_sprite_stretched) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawStretched(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5), kWhite,
                     GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_sprite_stretched_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawStretched(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                     static_cast<uint32_t>(Nearest(argc, arg, 6)), Float(argc, arg, 7));
}

// The two 1s stand where draw_sprite_part_ext passes its scales, arguments 8 and 9, so the part is
// drawn unscaled.
GFX_BUILTIN(draw_sprite_part) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawPart(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), 1, 1, kWhite, GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_sprite_part_ext) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawPart(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9),
                static_cast<uint32_t>(Nearest(argc, arg, 10)), Float(argc, arg, 11));
}

// Arguments 11 to 14 are four separate colours and 15 is one alpha for the whole draw. Keep the
// order in step with DrawGeneral: floats and integers convert silently, so a swapped pair could
// still compile.
GFX_BUILTIN(draw_sprite_general) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawGeneral(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                   Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8), Float(argc, arg, 9),
                   Float(argc, arg, 10), static_cast<uint32_t>(Nearest(argc, arg, 11)),
                   static_cast<uint32_t>(Nearest(argc, arg, 12)), static_cast<uint32_t>(Nearest(argc, arg, 13)),
                   static_cast<uint32_t>(Nearest(argc, arg, 14)), Float(argc, arg, 15));
}

// The tiling area is the whole room from 0, 0, not the current view. The two 1s are the scales
// that the _ext form reads from arguments 4 and 5.
GFX_BUILTIN(draw_sprite_tiled) {
  SetReal(Result, 0);
  int f;
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawTiled(f, Float(argc, arg, 2), Float(argc, arg, 3), 1, 1, true, true, 0, 0, right, bottom, kWhite,
                 GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_sprite_tiled_ext) {
  SetReal(Result, 0);
  int f;
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CSprite* s = SpriteAndFrame(self, argc, arg, &f))
    s->DrawTiled(f, Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5), true, true, 0,
                 0, right, bottom, static_cast<uint32_t>(Nearest(argc, arg, 6)), Float(argc, arg, 7));
}

// Backgrounds have no frame argument, so each value sits one place earlier than in the sprite
// twin: x is argument 1 here and argument 2 in draw_sprite.
GFX_BUILTIN(draw_background) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg)) b->Draw(Float(argc, arg, 1), Float(argc, arg, 2));
}

GFX_BUILTIN(draw_background_ext) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawExt(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
               static_cast<uint32_t>(Nearest(argc, arg, 6)), Float(argc, arg, 7));
}

GFX_BUILTIN(draw_background_stretched) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawStretched(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), kWhite,
                     GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_background_stretched_ext) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawStretched(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                     static_cast<uint32_t>(Nearest(argc, arg, 5)), Float(argc, arg, 6));
}

GFX_BUILTIN(draw_background_part) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawPart(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), 1, 1, kWhite, GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_background_part_ext) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawPart(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), Float(argc, arg, 5),
                Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8),
                static_cast<uint32_t>(Nearest(argc, arg, 9)), Float(argc, arg, 10));
}

// The colours are arguments 10 to 13 and alpha is 14, each one below its place in
// draw_sprite_general.
GFX_BUILTIN(draw_background_general) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawGeneral(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                   Float(argc, arg, 5), Float(argc, arg, 6), Float(argc, arg, 7), Float(argc, arg, 8),
                   Float(argc, arg, 9), static_cast<uint32_t>(Nearest(argc, arg, 10)),
                   static_cast<uint32_t>(Nearest(argc, arg, 11)), static_cast<uint32_t>(Nearest(argc, arg, 12)),
                   static_cast<uint32_t>(Nearest(argc, arg, 13)), Float(argc, arg, 14));
}

// With no current room DrawTiled is still called, with a right and bottom of 0.
GFX_BUILTIN(draw_background_tiled) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawTiled(Float(argc, arg, 1), Float(argc, arg, 2), 1, 1, true, true, 0, 0, right, bottom, kWhite,
                 GR_Draw_GetAlpha());
}

GFX_BUILTIN(draw_background_tiled_ext) {
  SetReal(Result, 0);
  float right, bottom;
  RoomArea(&right, &bottom);
  if (CBackground* b = BackgroundArg(argc, arg))
    b->DrawTiled(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4), true, true, 0, 0,
                 right, bottom, static_cast<uint32_t>(Nearest(argc, arg, 5)), Float(argc, arg, 6));
}

}  // namespace

// The built-ins above are handed out here by pointer. The number beside each is one more than the
// highest argument index its function reads: draw_sprite_general reads 0 to 15 and is entered with
// 16. Change both together.
void GfxDraw_RegisterSprites() {
  Function_Add("draw_self", F_draw_self, 0);
  Function_Add("draw_sprite", F_draw_sprite, 4);
  Function_Add("draw_sprite_ext", F_draw_sprite_ext, 9);
  Function_Add("draw_sprite_pos", F_draw_sprite_pos, 11);
  Function_Add("draw_sprite_stretched", F_draw_sprite_stretched, 6);
  Function_Add("draw_sprite_stretched_ext", F_draw_sprite_stretched_ext, 8);
  Function_Add("draw_sprite_part", F_draw_sprite_part, 8);
  Function_Add("draw_sprite_part_ext", F_draw_sprite_part_ext, 12);
  Function_Add("draw_sprite_general", F_draw_sprite_general, 16);
  Function_Add("draw_sprite_tiled", F_draw_sprite_tiled, 4);
  Function_Add("draw_sprite_tiled_ext", F_draw_sprite_tiled_ext, 8);
  Function_Add("draw_background", F_draw_background, 3);
  Function_Add("draw_background_ext", F_draw_background_ext, 8);
  Function_Add("draw_background_stretched", F_draw_background_stretched, 5);
  Function_Add("draw_background_stretched_ext", F_draw_background_stretched_ext, 7);
  Function_Add("draw_background_part", F_draw_background_part, 7);
  Function_Add("draw_background_part_ext", F_draw_background_part_ext, 11);
  Function_Add("draw_background_general", F_draw_background_general, 15);
  Function_Add("draw_background_tiled", F_draw_background_tiled, 3);
  Function_Add("draw_background_tiled_ext", F_draw_background_tiled_ext, 7);
}
