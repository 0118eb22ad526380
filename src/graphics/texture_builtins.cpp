// The texture-access built-ins that need no instance: texture handles and coordinates of
// backgrounds, texture queries, and the sampling options. The sprite forms, which fall back on
// the calling instance's image, are the world's.
#include "graphics/background.h"
#include "graphics/d3d_texture.h"
#include "graphics/graphics_builtins.h"
#include "graphics/render_state_block.h"
#include "graphics/texture_table.h"

using namespace builtin_args;

namespace {

// Answers script calls about textures by reading their arguments, passing them to the texture
// table or the render state, and storing a real or an array in Result. The background functions
// look up the background first and share Texture_SetUVs, which turns a rectangle on a texture page
// into normalised coordinates. The texture functions work directly on an id or a sampling option,
// and reach scripts through the table at the end.
constexpr const char* kMissingBackgroundTexture = "Trying to get texture from non-existing background.";

}  // namespace

// Writes left, top, right and bottom as a four-element array. Without an entry, or when its
// texture has no backend object, the array is 0, 0, 1, 1, the whole texture.
void Texture_SetUVs(RValue& result, const TexturePageEntry* e) {
  float uv[4] = {0, 0, 1, 1};
  const GR_D3D_Texture* t = e != nullptr ? GR_Texture_GetBackend(e->texture) : nullptr;
  if (t != nullptr) {
    // The packed size holds width - 1 in its low 13 bits and height - 1 in the next 13. A stored
    // 1023 means 1024 texels, so sourceX 256 with targetWidth 128 gives 0.25 to 0.375.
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

BUILTIN(background_get_texture) {
  SetReal(Result, 0);
  if (CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundTexture)) SetReal(Result, b->GetTexture());
}

BUILTIN(background_get_uvs) {
  // This 0 stays the result when no background is found, so a script gets a number and not an
  // array in that case.
  SetReal(Result, 0);
  CBackground* b = Background_FromArgs(argc, arg, kMissingBackgroundTexture);
  if (b == nullptr) return;
  if (b->Entry() != nullptr) {
    Texture_SetUVs(Result, b->Entry());
    return;
  }
  // A run-time background: its image fills the top-left of its texture.
  const GR_D3D_Texture* t = GR_Texture_GetBackend(b->m_texture);
  if (t == nullptr) {
    Texture_SetUVs(Result, nullptr);
    return;
  }
  // A 640 x 480 image on a 1024 x 512 texture gives 0, 0, 0.625, 0.9375. The entry's fields are 16
  // bits wide, hence the casts.
  TexturePageEntry whole{0, 0, static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()), 0, 0,
                         static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()),
                         static_cast<int16_t>(b->GetWidth()), static_cast<int16_t>(b->GetHeight()),
                         static_cast<int16_t>(b->m_texture & 0xFFFF)};
  Texture_SetUVs(Result, &whole);
}

namespace {

BUILTIN(texture_exists) { SetReal(Result, GR_Texture_Exists(Nearest32(argc, arg, 0)) ? 1 : 0); }
BUILTIN(texture_get_width) { SetReal(Result, GR_Texture_GetWidth(Nearest32(argc, arg, 0))); }
BUILTIN(texture_get_height) { SetReal(Result, GR_Texture_GetHeight(Nearest32(argc, arg, 0))); }
BUILTIN(texture_set_interpolation) {
  SetReal(Result, 0);
  // The cut is at 0.5: 0.4 switches interpolation off, 0.5 switches it on.
  GR_Set_Texture_Interpolation(Float(argc, arg, 0) >= 0.5f);
}
BUILTIN(texture_set_interpolation_ext) {
  SetReal(Result, 0);
  GR_Set_Texture_Interpolation_Stage(Nearest32(argc, arg, 0), Bool(argc, arg, 1));
}
BUILTIN(texture_set_blending) {
  SetReal(Result, 0);
  GR_Set_Texture_Blending(Float(argc, arg, 0) >= 0.5f);
}
BUILTIN(texture_set_repeat) {
  SetReal(Result, 0);
  GR_Set_Texture_Repeat(Bool(argc, arg, 0));
}
BUILTIN(texture_set_repeat_ext) {
  SetReal(Result, 0);
  int32_t stage = Nearest32(argc, arg, 0);
  // Stages outside 0 to 7 are ignored, and the result is 0 either way.
  if (stage >= 0 && stage <= 7) GR_Set_Texture_Repeat_Stage(stage, Bool(argc, arg, 1));
}
BUILTIN(texture_preload) {
  SetReal(Result, 0);
  GR_Texture_Preload(Nearest32(argc, arg, 0));
}
BUILTIN(texture_set_priority) {
  SetReal(Result, 0);
  // The cast makes a negative priority a very large one: -1 becomes 4294967295.
  GR_Texture_SetPriority(Nearest32(argc, arg, 0), static_cast<uint32_t>(Nearest32(argc, arg, 1)));
}

}  // namespace

const BuiltinSpec kTextureBuiltins[] = {
    {"texture_exists", F_texture_exists, 1},
    {"texture_get_width", F_texture_get_width, 1},
    {"texture_get_height", F_texture_get_height, 1},
    {"texture_set_interpolation", F_texture_set_interpolation, 1},
    {"texture_set_interpolation_ext", F_texture_set_interpolation_ext, 2},
    {"texture_set_blending", F_texture_set_blending, 1},
    {"texture_set_repeat", F_texture_set_repeat, 1},
    {"texture_set_repeat_ext", F_texture_set_repeat_ext, 2},
    {"texture_preload", F_texture_preload, 1},
    {"texture_set_priority", F_texture_set_priority, 2},
};

void GfxDraw_RegisterTextures() { Function_AddAll(kTextureBuiltins); }
