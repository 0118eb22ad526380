// The sprite resource built-ins: query, add, replace, copy, merge and delete sprites and change
// their origin, bounding box and precise flag. A change of the box or origin marks the box of
// every instance of the current room that shows the sprite as stale, so it is computed again.
#include "base/console.h"
#include "graphics/sprite.h"
#include "script/builtin_args.h"
#include "world/instance.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

CSprite* SpriteArg(int argc, RValue* arg, int i = 0) { return Sprite_Data(Nearest(argc, arg, i)); }

// Marks the bounding boxes of the current room's instances (active and inactive) drawn with
// sprite `index` as stale.
void MarkBoxesStale(int index) {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  for (InstanceActiveList* list : {&room->m_Active, &room->m_Inactive})
    for (CInstance* i = list->first; i != nullptr; i = i->GetNext())
      if (i->i_spriteindex == index) i->i_bboxdirty = 1;
}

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
    MarkBoxesStale(Nearest(argc, arg, 0)); \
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
  const char* file = TextArg(argc, arg, 0);
  SetReal(Result, Sprite_Add(file != nullptr ? file : "", Nearest(argc, arg, 1), f.precise, f.transparent,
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
  MarkBoxesStale(index);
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
};

}  // namespace

void World_RegisterSpriteResources() { Function_AddAll(kSpriteBuiltins); }
