// The sprite resource built-ins: query, add, replace, copy, merge and delete sprites, make them
// from the screen or a surface, save them as PNG, and change their origin, bounding box, precise
// flag and collision masks. A change of the box or origin marks the box of
// every instance of the current room that shows the sprite as stale, so it is computed again.
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/console.h"
#include "graphics/bitmap32.h"
#include "graphics/graphics_builtins.h"
#include "graphics/image_decode.h"
#include "graphics/sprite.h"
#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

CSprite* SpriteArg(int argc, RValue* arg, int i = 0) { return Sprite_Data(Nearest(argc, arg, i)); }


BUILTIN(sprite_exists) { SetReal(Result, Sprite_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }
BUILTIN(sprite_get_name) { SetString(Result, Sprite_Name(Nearest(argc, arg, 0))); }

BUILTIN(sprite_delete) { DeleteResource(Result, Nearest(argc, arg, 0), Sprite_Exists, Sprite_Delete, "sprite"); }

BUILTIN(sprite_duplicate) {
  DuplicateResource(Result, Nearest(argc, arg, 0), Sprite_Exists, Sprite_Duplicate, "sprite");
}

BUILTIN(sprite_assign) {
  AssignResource(Result, Sprite_Assign(Nearest(argc, arg, 0), Nearest(argc, arg, 1)), "a sprite");
}

// A numeric getter: -1 when the sprite does not exist.
#define SPRITE_GETTER(name, expr)                \
  BUILTIN(name) {                                \
    SetReal(Result, -1);                         \
    const CSprite* s = SpriteArg(argc, arg);     \
    if (s != nullptr) SetReal(Result, (expr));   \
  }

SPRITE_GETTER(sprite_get_number, s->m_frameCount)
SPRITE_GETTER(sprite_get_width, s->m_width)
SPRITE_GETTER(sprite_get_height, s->m_height)
SPRITE_GETTER(sprite_get_transparent, s->m_transparent)
SPRITE_GETTER(sprite_get_smooth, s->m_smooth)
SPRITE_GETTER(sprite_get_preload, s->m_preload)
SPRITE_GETTER(sprite_get_xoffset, s->m_xorigin)
SPRITE_GETTER(sprite_get_yoffset, s->m_yorigin)
SPRITE_GETTER(sprite_get_bbox_mode, s->m_bboxMode)
SPRITE_GETTER(sprite_get_bbox_left, s->m_bboxLeft)
SPRITE_GETTER(sprite_get_bbox_right, s->m_bboxRight)
SPRITE_GETTER(sprite_get_bbox_top, s->m_bboxTop)
SPRITE_GETTER(sprite_get_bbox_bottom, s->m_bboxBottom)
SPRITE_GETTER(sprite_get_precise, s->m_precise)

// A change of the sprite's geometry, followed by the stale boxes of its instances.
#define SPRITE_CHANGE(name, statement)   \
  BUILTIN(name) {                        \
    SetReal(Result, 0);                  \
    CSprite* s = SpriteArg(argc, arg);   \
    if (s == nullptr) return;            \
    statement;                           \
    Command_MarkSpriteBoxesStale(Nearest(argc, arg, 0)); \
  }

SPRITE_CHANGE(sprite_set_offset, (s->m_xorigin = Nearest(argc, arg, 1), s->m_yorigin = Nearest(argc, arg, 2)))
SPRITE_CHANGE(sprite_set_bbox_mode, s->SetBBoxMode(Nearest(argc, arg, 1)))
SPRITE_CHANGE(sprite_set_bbox, s->SetBBox(Nearest(argc, arg, 1), Nearest(argc, arg, 2), Nearest(argc, arg, 3),
                                          Nearest(argc, arg, 4)))
SPRITE_CHANGE(sprite_set_precise, s->SetPrecise(Bool(argc, arg, 1)))

BUILTIN(sprite_set_alpha_from_sprite) {
  SetReal(Result, 0);
  CSprite* s = SpriteArg(argc, arg, 0);
  const CSprite* from = SpriteArg(argc, arg, 1);
  if (s != nullptr && from != nullptr) s->SetAlphaFromSprite(*from);
}

// The flags of sprite_add and sprite_replace from `first` on: four in the long form (precise,
// transparent, smooth, preload), two in the short one (transparent, smooth); the flags only the
// long form carries are then false.
struct SpriteFlags {
  bool precise = false, transparent = false, smooth = false, preload = false;
};
SpriteFlags FlagsAt(int argc, RValue* arg, int first, bool longForm) {
  SpriteFlags f;
  if (longForm) {
    f.precise = Bool(argc, arg, first);
    f.transparent = Bool(argc, arg, first + 1);
    f.smooth = Bool(argc, arg, first + 2);
    f.preload = Bool(argc, arg, first + 3);
  } else {
    f.transparent = Bool(argc, arg, first);
    f.smooth = Bool(argc, arg, first + 1);
  }
  return f;
}

BUILTIN(sprite_add) {
  SetReal(Result, -1);
  bool longForm = argc >= 8;
  SpriteFlags f = FlagsAt(argc, arg, 2, longForm);
  int at = longForm ? 6 : 4;
  SetReal(Result, Sprite_Add(TextOrEmpty(argc, arg, 0), Nearest(argc, arg, 1), f.precise, f.transparent,
                             f.smooth, f.preload, Nearest(argc, arg, at), Nearest(argc, arg, at + 1)));
}

BUILTIN(sprite_replace) {
  SetReal(Result, 0);
  if (argc != 7 && argc != 9) {
    Builtin_ReportRuntime("sprite_replace: illegal argument count", false);
    return;
  }
  for (int i = 0; i < argc; ++i) {
    if (i == 1 ? !IsString(arg[i]) : !IsReal(arg[i])) {
      Builtin_ReportRuntime("sprite_replace: illegal argument type", false);
      return;
    }
  }
  int index = Nearest(argc, arg, 0);
  if (!Sprite_Exists(index)) {
    Builtin_ReportRuntime("Trying to replace non-existing sprite.", false);
    return;
  }
  bool longForm = argc == 9;
  SpriteFlags f = FlagsAt(argc, arg, 3, longForm);
  int at = longForm ? 7 : 5;
  bool ok = Sprite_Replace(index, Text(arg[1]), Nearest(argc, arg, 2), f.precise, f.transparent, f.smooth,
                           f.preload, Nearest(argc, arg, at), Nearest(argc, arg, at + 1));
  SetReal(Result, ok ? 1 : 0);
  Command_MarkSpriteBoxesStale(index);
}

BUILTIN(sprite_merge) {
  SetReal(Result, 0);
  CSprite* to = SpriteArg(argc, arg, 0);
  const CSprite* from = SpriteArg(argc, arg, 1);
  if (to == nullptr) {
    Builtin_ReportRuntime("Trying to merge to non-existing sprite.", false);
    return;
  }
  if (from == nullptr) {
    Builtin_ReportRuntime("Trying to merge from non-existing sprite.", false);
    return;
  }
  to->Merge(*from);
}

// A view of a bitmap's pixels for the sprite's builders.
BitmapView ViewOf(const CBitmap32& b) {
  return BitmapView{b.width, b.height, 7, reinterpret_cast<const uint8_t*>(b.pixels), b.width * 4};
}

// ([surface,] x, y, w, h, flags, xorig, yorig): a new one-frame sprite from the copied
// rectangle; the screen's copy is opaque, a surface's keeps its alpha. When no bitmap can be
// made the new slot is deleted again and the result is -1.
void CreateFromRect(RValue& Result, int argc, RValue* arg, bool fromSurface) {
  SetReal(Result, -1);
  int first = fromSurface ? 1 : 0;
  bool longForm = argc >= (fromSurface ? 11 : 10);
  int index = Sprite_AddEmpty();
  CSprite* s = Sprite_Data(index);
  CBitmap32* bitmap = s != nullptr ? Builtin_CopyRectToBitmap(argc, arg, first, fromSurface) : nullptr;
  if (bitmap != nullptr) {
    SpriteFlags f = FlagsAt(argc, arg, first + 4, longForm);
    int at = first + (longForm ? 8 : 6);
    s->InitFromBitmap(ViewOf(*bitmap), f.precise, f.transparent, f.smooth, f.preload, Nearest(argc, arg, at),
                      Nearest(argc, arg, at + 1), fromSurface);
    delete bitmap;
  }
  if (s == nullptr || s->m_frameCount < 1) {
    Sprite_Delete(index);
    return;
  }
  SetReal(Result, index);
}

BUILTIN(sprite_create_from_screen) { CreateFromRect(Result, argc, arg, false); }
BUILTIN(sprite_create_from_surface) { CreateFromRect(Result, argc, arg, true); }

// (ind, [surface,] x, y, w, h [, transparent, smooth]): appends the copied rectangle as a frame,
// resized to the sprite's size.
void AddFromRect(RValue& Result, int argc, RValue* arg, bool fromSurface) {
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  CSprite* s = Sprite_Data(index);
  if (s == nullptr) {
    Builtin_ReportRuntime("Trying to add to non-existing sprite.", false);
    return;
  }
  // The surface comes first among the copy's arguments: shift past the sprite index.
  RValue* copyArgs = arg + 1;
  int first = fromSurface ? 1 : 0;
  CBitmap32* bitmap = Builtin_CopyRectToBitmap(argc - 1, copyArgs, first, fromSurface);
  if (bitmap == nullptr) return;
  bool withFlags = argc >= (fromSurface ? 8 : 7);
  int flags = first + 5;
  s->AddFrameFromBitmap(ViewOf(*bitmap), withFlags && Bool(argc, arg, flags), withFlags && Bool(argc, arg, flags + 1),
                        fromSurface);
  delete bitmap;
  Command_MarkSpriteBoxesStale(index);
}

BUILTIN(sprite_add_from_screen) { AddFromRect(Result, argc, arg, false); }
BUILTIN(sprite_add_from_surface) { AddFromRect(Result, argc, arg, true); }

// The sprite of argument 0 for saving, or null after reporting that it is missing.
const CSprite* SpriteToSave(int argc, RValue* arg, int fileArg, const char** file) {
  const CSprite* s = SpriteArg(argc, arg);
  if (s == nullptr) {
    Builtin_ReportRuntime("Trying to save non-existing sprite bitmap.", false);
    return nullptr;
  }
  *file = TextArg(argc, arg, fileArg);
  if (*file == nullptr || **file == '\0') {
    Builtin_ReportRuntime("Trying to save sprite bitmap to empty image file name.", false);
    return nullptr;
  }
  return s;
}

// (ind, subimg, fname): one frame as a PNG file in the save area, alpha kept.
BUILTIN(sprite_save) {
  SetReal(Result, 0);
  const char* file = nullptr;
  const CSprite* s = SpriteToSave(argc, arg, 2, &file);
  if (s == nullptr) return;
  CBitmap32* frame = s->FrameToBitmap(Nearest(argc, arg, 1));
  if (frame == nullptr || !frame->valid) {
    g_pDebugConsole->Output("sprite_save() failed - no bitmap data available\n");
  } else {
    GR_SaveBitmapPNG(file, *frame, true);
  }
  delete frame;
}

// (ind, fname): every frame side by side in one PNG file (width x frames by height).
BUILTIN(sprite_save_strip) {
  SetReal(Result, 0);
  const char* file = nullptr;
  const CSprite* s = SpriteToSave(argc, arg, 1, &file);
  if (s == nullptr || s->m_frameCount < 1) return;
  int64_t stripWidth = static_cast<int64_t>(s->m_width) * s->m_frameCount;
  std::vector<const CBitmap32*> frames;
  for (int f = 0; f < s->m_frameCount; ++f) {
    const CBitmap32* b = static_cast<size_t>(f) < s->m_bitmaps.size() ? s->m_bitmaps[static_cast<size_t>(f)] : nullptr;
    if (b == nullptr || !b->valid || b->width != s->m_width || b->height != s->m_height) {
      g_pDebugConsole->Output("sprite_save_strip() failed - Missing bitmap data\n");
      return;
    }
    frames.push_back(b);
  }
  if (stripWidth > INT32_MAX) return;
  CBitmap32 strip(static_cast<int32_t>(stripWidth), s->m_height, 0);
  if (!strip.valid) return;
  for (size_t f = 0; f < frames.size(); ++f)
    for (int32_t y = 0; y < s->m_height; ++y)
      std::memcpy(strip.pixels + static_cast<size_t>(y) * strip.width + f * static_cast<size_t>(s->m_width),
                  frames[f]->pixels + static_cast<size_t>(y) * s->m_width, static_cast<size_t>(s->m_width) * 4);
  GR_SaveBitmapPNG(file, strip, true);
}

// (ind, sepmasks, bboxmode, left, top, right, bottom, kind, tolerance): the sprite becomes precise
// and gets masks of the kind; its instances' boxes are computed again.
BUILTIN(sprite_collision_mask) {
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  CSprite* s = Sprite_Data(index);
  if (s == nullptr) {
    Builtin_ReportRuntime("Trying to save non-existing sprite bitmap.", false);
    return;
  }
  s->m_precise = 1;
  s->SetCollisionMask(Real(argc, arg, 1) > 0.5, Nearest(argc, arg, 2), Nearest(argc, arg, 3), Nearest(argc, arg, 4),
                      Nearest(argc, arg, 5), Nearest(argc, arg, 6), Nearest(argc, arg, 7), Nearest(argc, arg, 8));
  Command_MarkSpriteBoxesStale(index);
}

// Accepted for older games; there is nothing behind them.
BUILTIN(sprite_unsupported) {
  SetReal(Result, -1);
  g_pDebugConsole->Output("unsupported function\n");
}
BUILTIN(sprite_ignored) { SetReal(Result, 0); }

const BuiltinSpec kSpriteBuiltins[] = {
    {"sprite_exists", F_sprite_exists, 1},
    {"sprite_get_name", F_sprite_get_name, 1},
    {"sprite_name", F_sprite_get_name, 1},
    {"sprite_delete", F_sprite_delete, 1},
    {"sprite_duplicate", F_sprite_duplicate, 1},
    {"sprite_assign", F_sprite_assign, 2},
    {"sprite_get_number", F_sprite_get_number, 1},
    {"sprite_get_width", F_sprite_get_width, 1},
    {"sprite_get_height", F_sprite_get_height, 1},
    {"sprite_get_transparent", F_sprite_get_transparent, 1},
    {"sprite_get_smooth", F_sprite_get_smooth, 1},
    {"sprite_get_preload", F_sprite_get_preload, 1},
    {"sprite_get_xoffset", F_sprite_get_xoffset, 1},
    {"sprite_get_yoffset", F_sprite_get_yoffset, 1},
    {"sprite_get_bbox_mode", F_sprite_get_bbox_mode, 1},
    {"sprite_get_bbox_left", F_sprite_get_bbox_left, 1},
    {"sprite_get_bbox_right", F_sprite_get_bbox_right, 1},
    {"sprite_get_bbox_top", F_sprite_get_bbox_top, 1},
    {"sprite_get_bbox_bottom", F_sprite_get_bbox_bottom, 1},
    {"sprite_get_precise", F_sprite_get_precise, 1},
    {"sprite_set_offset", F_sprite_set_offset, 3},
    {"sprite_set_bbox_mode", F_sprite_set_bbox_mode, 2},
    {"sprite_set_bbox", F_sprite_set_bbox, 5},
    {"sprite_set_precise", F_sprite_set_precise, 2},
    {"sprite_set_alpha_from_sprite", F_sprite_set_alpha_from_sprite, 2},
    {"sprite_add", F_sprite_add, 6},
    {"sprite_replace", F_sprite_replace, 7},
    {"sprite_merge", F_sprite_merge, 2},
    {"sprite_add_sprite", F_sprite_unsupported, 1},
    {"sprite_replace_sprite", F_sprite_unsupported, 2},
    {"sprite_set_cache_size", F_sprite_ignored, 2},
    {"sprite_set_cache_size_ext", F_sprite_ignored, 3},
    {"sprite_get_tpe", F_sprite_ignored, 2},
    {"sprite_create_from_screen", F_sprite_create_from_screen, 8},
    {"sprite_create_from_surface", F_sprite_create_from_surface, 9},
    {"sprite_add_from_screen", F_sprite_add_from_screen, 7},
    {"sprite_add_from_surface", F_sprite_add_from_surface, 8},
    {"sprite_save", F_sprite_save, 3},
    {"sprite_save_strip", F_sprite_save_strip, 2},
    {"sprite_collision_mask", F_sprite_collision_mask, 9},
};

}  // namespace

void World_RegisterSpriteResources() { Function_AddAll(kSpriteBuiltins); }
