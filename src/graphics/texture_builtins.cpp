// The texture-access built-ins: texture handles and texture coordinates of sprite frames and
// backgrounds, texture queries, and the sampling options.
#include <cmath>

#include "graphics/background.h"
#include "graphics/d3d_texture.h"
#include "graphics/gfx_builtin_args.h"
#include "graphics/render_state_block.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "script/error.h"
#include "world/instance.h"

using namespace gfx_args;

namespace {

CSprite* SpriteFrame(CInstance* self, int argc, RValue* arg, int* frame) {
  CSprite* s = Sprite_Data(Nearest(argc, arg, 0));
  if (s == nullptr) {
    Error_Show_Runtime("Trying to get texture from non-existing sprite.", false);
    return nullptr;
  }
  int f = Nearest32(argc, arg, 1);
  if (f < 0) f = self != nullptr ? Real_ToInt32(std::floor(static_cast<double>(self->i_imageindex))) : 0;
  *frame = s->WrapFrame(f);
  return s;
}

CBackground* BackgroundArg(int argc, RValue* arg) {
  CBackground* b = Background_Data(Nearest(argc, arg, 0));
  if (b == nullptr) Error_Show_Runtime("Trying to get texture from non-existing background.", false);
  return b;
}

// [left, top, right, bottom] of an entry on its page, in the page texture's real size (which
// includes any padding the device needed); [0, 0, 1, 1] without an entry.
void SetUVs(RValue& result, const TexturePageEntry* e) {
  float uv[4] = {0, 0, 1, 1};
  const GR_D3D_Texture* t = e != nullptr ? GR_Texture_GetBackend(e->texture) : nullptr;
  if (t != nullptr) {
    float iw = 1.0f / static_cast<float>((t->size & 0x1FFF) + 1);
    float ih = 1.0f / static_cast<float>(((t->size >> 13) & 0x1FFF) + 1);
    uv[0] = static_cast<float>(e->sourceX) * iw;
    uv[1] = static_cast<float>(e->sourceY) * ih;
    uv[2] = static_cast<float>(e->sourceX + e->targetWidth) * iw;
    uv[3] = static_cast<float>(e->sourceY + e->targetHeight) * ih;
  }
  for (int i = 3; i >= 0; --i) {
    RValue v{};
    v.kind = VALUE_REAL;
    v.val = uv[i];
    RValue_SetArrayElement(&result, &v, i);
  }
}

GFX_BUILTIN(sprite_get_texture) {
  SetReal(Result, 0);
  int f;
  if (CSprite* s = SpriteFrame(self, argc, arg, &f)) SetReal(Result, s->GetTPE(f));
}

GFX_BUILTIN(background_get_texture) {
  SetReal(Result, 0);
  if (CBackground* b = BackgroundArg(argc, arg)) SetReal(Result, b->GetTexture());
}

GFX_BUILTIN(sprite_get_uvs) {
  SetReal(Result, 0);
  int f;
  CSprite* s = SpriteFrame(self, argc, arg, &f);
  if (s == nullptr) return;
  // Run-time sprites have local entries whose page is the frame's own texture.
  SetUVs(Result, s->GetEntry(f));
}

GFX_BUILTIN(background_get_uvs) {
  SetReal(Result, 0);
  CBackground* b = BackgroundArg(argc, arg);
  if (b == nullptr) return;
  if (b->Entry() != nullptr) {
    SetUVs(Result, b->Entry());
    return;
  }
  // A run-time background: its image fills the top-left of its texture.
  const GR_D3D_Texture* t = GR_Texture_GetBackend(b->m_texture);
  if (t == nullptr) {
    SetUVs(Result, nullptr);
    return;
  }
  TexturePageEntry whole{0, 0, static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()), 0, 0,
                         static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()),
                         static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()),
                         static_cast<int16_t>(b->m_texture & 0xFFFF)};
  SetUVs(Result, &whole);
}

GFX_BUILTIN(texture_exists) { SetReal(Result, GR_Texture_Exists(Nearest32(argc, arg, 0)) ? 1 : 0); }
GFX_BUILTIN(texture_get_width) { SetReal(Result, GR_Texture_GetWidth(Nearest32(argc, arg, 0))); }
GFX_BUILTIN(texture_get_height) { SetReal(Result, GR_Texture_GetHeight(Nearest32(argc, arg, 0))); }
GFX_BUILTIN(texture_set_interpolation) {
  SetReal(Result, 0);
  GR_Set_Texture_Interpolation(Float(argc, arg, 0) >= 0.5f);
}
GFX_BUILTIN(texture_set_interpolation_ext) {
  SetReal(Result, 0);
  GR_Set_Texture_Interpolation_Stage(Nearest32(argc, arg, 0), Bool(argc, arg, 1));
}
GFX_BUILTIN(texture_set_blending) {
  SetReal(Result, 0);
  GR_Set_Texture_Blending(Float(argc, arg, 0) >= 0.5f);
}
GFX_BUILTIN(texture_set_repeat) {
  SetReal(Result, 0);
  GR_Set_Texture_Repeat(Bool(argc, arg, 0));
}
GFX_BUILTIN(texture_set_repeat_ext) {
  SetReal(Result, 0);
  int32_t stage = Nearest32(argc, arg, 0);
  if (stage >= 0 && stage <= 7) GR_Set_Texture_Repeat_Stage(stage, Bool(argc, arg, 1));
}
GFX_BUILTIN(texture_preload) {
  SetReal(Result, 0);
  GR_Texture_Preload(Nearest32(argc, arg, 0));
}
GFX_BUILTIN(texture_set_priority) {
  SetReal(Result, 0);
  GR_Texture_SetPriority(Nearest32(argc, arg, 0), static_cast<uint32_t>(Nearest32(argc, arg, 1)));
}

}  // namespace

void GfxDraw_RegisterTextures() {
  Function_Add("sprite_get_texture", F_sprite_get_texture, 2);
  Function_Add("background_get_texture", F_background_get_texture, 1);
  Function_Add("sprite_get_uvs", F_sprite_get_uvs, 2);
  Function_Add("background_get_uvs", F_background_get_uvs, 1);
  Function_Add("texture_exists", F_texture_exists, 1);
  Function_Add("texture_get_width", F_texture_get_width, 1);
  Function_Add("texture_get_height", F_texture_get_height, 1);
  Function_Add("texture_set_interpolation", F_texture_set_interpolation, 1);
  Function_Add("texture_set_interpolation_ext", F_texture_set_interpolation_ext, 2);
  Function_Add("texture_set_blending", F_texture_set_blending, 1);
  Function_Add("texture_set_repeat", F_texture_set_repeat, 1);
  Function_Add("texture_set_repeat_ext", F_texture_set_repeat_ext, 2);
  Function_Add("texture_preload", F_texture_preload, 1);
  Function_Add("texture_set_priority", F_texture_set_priority, 2);
}
