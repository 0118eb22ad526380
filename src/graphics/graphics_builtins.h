// The built-ins of graphics that need nothing of the game world, and the pieces of them that
// the world's drawing families share. Integer arguments are rounded to the nearest integer,
// halves to even, unless a built-in says they are truncated (builtin_args' readers).
#pragma once

#include "script/builtin_args.h"

class CBackground;
struct TexturePageEntry;

// A colour argument: nearest(argument i) as the 0x00BBGGRR word.
inline uint32_t ColourArg(int argc, const RValue* arg, int i) {
  return static_cast<uint32_t>(builtin_args::Nearest(argc, arg, i));
}

class CBitmap32;
// The rectangle (x, y, w, h) of arguments first..first+3 copied from the screen, or, with
// fromSurface, from the surface of argument 0: a new bitmap (caller deletes) or null when none
// can be made. The screen's copy is read as it stands; the sprite and background built-ins made
// from it drop its alpha.
CBitmap32* Builtin_CopyRectToBitmap(int argc, const RValue* arg, int first, bool fromSurface);

// Registrars (one per table; app's list of built-in families calls them in order).
// The draw state, colours and the 2-D primitives.
void GfxDraw_RegisterState();
// texture_exists .. texture_set_priority.
void GfxDraw_RegisterTextures();
// draw_set_font .. draw_text_ext_transformed_colour, font_get_texture, font_get_uvs.
void Text_Register();
// The font resource built-ins: font_exists .. font_set_cache_size.
void Font_RegisterResources();
// The background_* resource built-ins.
void Background_RegisterResources();
// The 3-D group: state, transforms, matrices, primitives, shapes, lights and models.
void Gfx3D_RegisterBuiltins();
// Script vertex formats and vertex buffers: vertex_format_begin .. vertex_freeze.
void Vertex_RegisterBuiltins();
// Shaders: shader_* and the texture stage and texel built-ins.
void Gfx_RegisterShaders();

// Background drawing without the room: registered by the world's sprite drawing family, whose
// tiled forms need the room's size.
BUILTIN(draw_background);
BUILTIN(draw_background_ext);
BUILTIN(draw_background_stretched);
BUILTIN(draw_background_stretched_ext);
BUILTIN(draw_background_part);
BUILTIN(draw_background_part_ext);
BUILTIN(draw_background_general);
// Texture access of backgrounds: registered by the world's sprite texture family.
BUILTIN(background_get_texture);
BUILTIN(background_get_uvs);

// The surface built-ins: registered by the world's surface family, whose tiled forms need the
// room's size. Each that uses a surface reports kMissingSurface (not fatal) when it is missing.
inline constexpr const char* kMissingSurface = "Trying to use non-existing surface.";
BUILTIN(surface_create);
BUILTIN(surface_exists);
BUILTIN(surface_free);
BUILTIN(surface_get_width);
BUILTIN(surface_get_height);
BUILTIN(surface_get_texture);
BUILTIN(surface_set_target);
BUILTIN(surface_set_target_ext);
BUILTIN(surface_reset_target);
BUILTIN(draw_surface);
BUILTIN(draw_surface_ext);
BUILTIN(draw_surface_stretched);
BUILTIN(draw_surface_stretched_ext);
BUILTIN(draw_surface_part);
BUILTIN(draw_surface_part_ext);
BUILTIN(draw_surface_general);
BUILTIN(surface_save);
BUILTIN(surface_save_part);
BUILTIN(surface_getpixel_ext);
BUILTIN(surface_getpixel);
BUILTIN(surface_copy);
BUILTIN(surface_copy_part);
BUILTIN(shader_enable_corner_id);
// The surface nearest(argument 0) when it exists; else -1 after the report above.
int32_t Surface_FromArgs(int argc, const RValue* arg);


// The background nearest(argument 0); null after a not fatal report of `message` when there is
// none.
CBackground* Background_FromArgs(int argc, const RValue* arg, const char* message);
inline constexpr const char* kMissingBackgroundToDraw = "Trying to draw non-existing background.";

// Makes the result a new array of the four texture coordinates [left, top, right, bottom] of an
// entry on its page, in the page texture's real size; [0, 0, 1, 1] without an entry.
void Texture_SetUVs(RValue& result, const TexturePageEntry* entry);
