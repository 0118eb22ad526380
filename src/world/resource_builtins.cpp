// The resource built-ins of objects and scripts, and the look-up of any resource by name:
// query and change an object's fields and parent, add objects, read a
// script's text, run a script by index, and turn a name into its index or its kind.
#include <cstring>

#include "base/console.h"
#include "audio/audio.h"
#include "audio/sound.h"
#include "graphics/background.h"
#include "graphics/font_table.h"
#include "graphics/sprite.h"
#include "script/builtin_args.h"
#include "script/error.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "world/event_lists.h"
#include "world/object.h"
#include "world/path.h"
#include "world/room_table.h"
#include "world/time_line.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

CObjectQX* ObjectArg(int argc, RValue* arg) { return Object_Data(Nearest(argc, arg, 0)); }

BUILTIN(object_exists) { SetReal(Result, Object_Exists(Trunc(argc, arg, 0)) ? 1 : 0); }
BUILTIN(object_get_name) { SetString(Result, Object_Name(Nearest(argc, arg, 0))); }

BUILTIN(object_delete) { DeleteResource(Result, Nearest(argc, arg, 0), Object_Exists, Object_Delete, "object"); }

// A numeric getter: -1 when the object does not exist.
#define OBJECT_GETTER(name, expr)                \
  BUILTIN(name) {                                \
    SetReal(Result, -1);                         \
    const CObjectQX* o = ObjectArg(argc, arg);   \
    if (o != nullptr) SetReal(Result, (expr));   \
  }

OBJECT_GETTER(object_get_sprite, o->m_SpriteIndex)
OBJECT_GETTER(object_get_solid, o->IsSolid() ? 1 : 0)
OBJECT_GETTER(object_get_visible, o->IsVisible() ? 1 : 0)
OBJECT_GETTER(object_get_depth, o->m_Depth)
OBJECT_GETTER(object_get_persistent, o->IsPersistent() ? 1 : 0)
OBJECT_GETTER(object_get_mask, o->m_MaskIndex)
OBJECT_GETTER(object_get_parent, o->m_ParentIndex)
OBJECT_GETTER(object_get_physics, o->m_UsesPhysics != 0 ? 1 : 0)

void SetFlag(CObjectQX* o, uint32_t flag, bool on) {
  if (on)
    o->m_Flags |= flag;
  else
    o->m_Flags &= ~flag;
}

// A change of an existing object; a missing object is left alone.
#define OBJECT_SETTER(name, statement)   \
  BUILTIN(name) {                        \
    SetReal(Result, 0);                  \
    CObjectQX* o = ObjectArg(argc, arg); \
    if (o != nullptr) statement;         \
  }

OBJECT_SETTER(object_set_sprite, o->m_SpriteIndex = Nearest(argc, arg, 1))
OBJECT_SETTER(object_set_solid, SetFlag(o, OBJECT_FLAG_SOLID, Bool(argc, arg, 1)))
OBJECT_SETTER(object_set_visible, SetFlag(o, OBJECT_FLAG_VISIBLE, Bool(argc, arg, 1)))
OBJECT_SETTER(object_set_depth, o->m_Depth = Trunc(argc, arg, 1))
OBJECT_SETTER(object_set_persistent, SetFlag(o, OBJECT_FLAG_PERSISTENT, Bool(argc, arg, 1)))
OBJECT_SETTER(object_set_mask, o->m_MaskIndex = Nearest(argc, arg, 1))

BUILTIN(object_is_ancestor) {
  SetReal(Result, -1);
  const CObjectQX* o = ObjectArg(argc, arg);
  if (o == nullptr) return;
  SetReal(Result, o->IsDecendentOf(Nearest(argc, arg, 1)) ? 1 : 0);
}

BUILTIN(object_set_parent) {
  SetReal(Result, 0);
  int index = Trunc(argc, arg, 0);
  int parent = Trunc(argc, arg, 1);
  if (!Object_Exists(index)) return;
  if (parent >= 0) {
    const CObjectQX* p = Object_Data(parent);
    if (p == nullptr) {
      Builtin_ReportRuntime("Setting a non-existing parent.", false);
      return;
    }
    // An object may not become its own ancestor: to itself or to one of its descendants.
    if (parent == index || p->IsDecendentOf(index)) {
      Builtin_ReportRuntime("Creating a cycle in the parent relation.", false);
      return;
    }
  }
  Object_SetParent(index, parent < 0 ? -1 : parent);
}

BUILTIN(object_add) { SetReal(Result, Object_Add()); }

// (obj, type, number): removes the object's own event; the per-event lists are then rebuilt. An
// event that is running (it may clear itself) finishes, and is freed at the start of the next step.
BUILTIN(object_event_clear) {
  SetReal(Result, 0);
  CObjectQX* o = ObjectArg(argc, arg);
  if (o != nullptr && o->ClearEvent(Nearest(argc, arg, 1), Nearest(argc, arg, 2))) Object_BuildEventLists();
}

BUILTIN(object_event_add) {
  SetReal(Result, 0);
  g_pDebugConsole->Output("object_event_add :: deprecated function\n");
}

BUILTIN(script_exists) { SetReal(Result, Script_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }
BUILTIN(script_get_name) { SetString(Result, Script_Name(Nearest(argc, arg, 0))); }

BUILTIN(script_get_text) {
  const CScript* s = Script_Data(Nearest(argc, arg, 0));
  SetString(Result, s != nullptr && s->GetText() != nullptr ? s->GetText() : "");
}

// The name of one string argument, or null.
const char* NameArg(int argc, RValue* arg) { return argc == 1 ? TextArg(argc, arg, 0) : nullptr; }

BUILTIN(asset_get_index) {
  SetReal(Result, -1);
  const char* name = NameArg(argc, arg);
  if (name == nullptr) return;
  RValue value{};
  if (Code_Constant_Find(name, &value) && IsReal(value)) SetReal(Result, value.val);
  RValue_Free(&value);
}

// The kinds asset_get_type answers, in the order the names are looked up.
enum AssetKind { kObject = 0, kSprite = 1, kSound = 2, kRoom = 3, kBackground = 4, kPath = 5,
                 kScript = 6, kFont = 7, kTimeLine = 8 };

BUILTIN(asset_get_type) {
  SetReal(Result, -1);
  const char* name = NameArg(argc, arg);
  if (name == nullptr) return;
  struct Lookup {
    AssetKind kind;
    bool found;
  };
  // Every table is asked in order; the first that knows the name answers.
  const Lookup lookups[] = {
      {kObject, Object_Find(name) >= 0},
      {kSprite, Sprite_Find(name) >= 0},
      {kSound, Sound_Find(name) >= 0 || Audio_Find(name) >= 0},
      {kBackground, Background_Find(name) >= 0},
      {kPath, Path_Find(name) >= 0},
      {kFont, Font_Find(name) >= 0},
      {kTimeLine, TimeLine_Find(name) >= 0},
      {kScript, Script_Find(name) >= 0},
      {kRoom, Room_Find(name) >= 0},
  };
  for (const Lookup& l : lookups) {
    if (l.found) {
      SetReal(Result, l.kind);
      return;
    }
  }
}

const BuiltinSpec kObjectBuiltins[] = {
    {"object_exists", F_object_exists, 1},
    {"object_get_name", F_object_get_name, 1},
    {"object_name", F_object_get_name, 1},
    {"object_delete", F_object_delete, 1},
    {"object_get_sprite", F_object_get_sprite, 1},
    {"object_get_solid", F_object_get_solid, 1},
    {"object_get_visible", F_object_get_visible, 1},
    {"object_get_depth", F_object_get_depth, 1},
    {"object_get_persistent", F_object_get_persistent, 1},
    {"object_get_mask", F_object_get_mask, 1},
    {"object_get_parent", F_object_get_parent, 1},
    {"object_get_physics", F_object_get_physics, 1},
    {"object_set_sprite", F_object_set_sprite, 2},
    {"object_set_solid", F_object_set_solid, 2},
    {"object_set_visible", F_object_set_visible, 2},
    {"object_set_depth", F_object_set_depth, 2},
    {"object_set_persistent", F_object_set_persistent, 2},
    {"object_set_mask", F_object_set_mask, 2},
    {"object_is_ancestor", F_object_is_ancestor, 2},
    {"object_set_parent", F_object_set_parent, 2},
    {"object_add", F_object_add, 0},
    {"object_event_add", F_object_event_add, 4},
    {"script_exists", F_script_exists, 1},
    {"script_get_name", F_script_get_name, 1},
    {"script_name", F_script_get_name, 1},
    {"script_get_text", F_script_get_text, 1},
    {"script_execute", Script_ExecuteRoutine, -1},
    {"asset_get_index", F_asset_get_index, 1},
    {"asset_get_type", F_asset_get_type, 1},
    {"object_event_clear", F_object_event_clear, 3},
};

}  // namespace

void World_RegisterResources() { Function_AddAll(kObjectBuiltins); }
