// The room resource built-ins: query, add, copy and change room definitions (size, caption,
// colour, background layers, views, creation code) and the instances and tiles they place.
// Every change leaves a room that does not exist alone.
#include <cmath>

#include "graphics/background.h"
#include "script/builtin_args.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

CRoom* RoomArg(int argc, RValue* arg) { return Room_Data(Nearest(argc, arg, 0)); }
// The text of argument 1, "" when it is not a string.
const char* StringArg(int argc, RValue* arg) {
  const char* text = TextArg(argc, arg, 1);
  return text != nullptr ? text : "";
}

BUILTIN(room_exists) { SetReal(Result, Room_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }
BUILTIN(room_get_name) { SetString(Result, Room_Name(Nearest(argc, arg, 0))); }

BUILTIN(room_duplicate) {
  DuplicateResource(Result, Nearest(argc, arg, 0), Room_Exists, Room_Duplicate, "room");
  // A room that exists fails to duplicate only when no ids are left for its placed instances.
  if (Result.val == -1) Builtin_ReportRuntime(ROOM_NO_INSTANCE_ID_MESSAGE, false);
}

BUILTIN(room_assign) {
  AssignResource(Result, Room_Assign(Nearest(argc, arg, 0), Nearest(argc, arg, 1)), "a room");
}

BUILTIN(room_add) { SetReal(Result, Room_Add()); }

// A change of an existing room definition; a missing room is left alone.
#define ROOM_CHANGE(name, statement)  \
  BUILTIN(name) {                     \
    SetReal(Result, 0);               \
    CRoom* r = RoomArg(argc, arg);    \
    if (r != nullptr) statement;      \
  }

ROOM_CHANGE(room_set_width, r->m_Width = Nearest(argc, arg, 1))
ROOM_CHANGE(room_set_height, r->m_Height = Nearest(argc, arg, 1))
ROOM_CHANGE(room_set_caption, r->SetCaption(StringArg(argc, arg)))
ROOM_CHANGE(room_set_persistent, r->m_Persistent = Bool(argc, arg, 1) ? 1 : 0)
ROOM_CHANGE(room_set_code, r->SetCode(StringArg(argc, arg)))
ROOM_CHANGE(room_set_view_enabled, r->m_EnableViews = Bool(argc, arg, 1) ? 1 : 0)

BUILTIN(room_set_background_color) {
  SetReal(Result, 0);
  CRoom* r = RoomArg(argc, arg);
  if (r == nullptr) return;
  r->m_Colour = static_cast<uint32_t>(Nearest(argc, arg, 1));
  r->m_ShowColour = Bool(argc, arg, 2) ? 1 : 0;
}

// The layer or view index of argument 1 when it names one of the `count` slots, else -1.
int SlotArg(int argc, RValue* arg, int count) {
  int index = Nearest(argc, arg, 1);
  return index >= 0 && index < count ? index : -1;
}

BUILTIN(room_set_background) {
  SetReal(Result, 0);
  CRoom* r = RoomArg(argc, arg);
  int slot = SlotArg(argc, arg, ROOM_BACKGROUND_COUNT);
  if (r == nullptr || slot < 0) return;
  RoomBackground* b = r->m_Backgrounds[slot];
  b->visible = Bool(argc, arg, 2) ? 1 : 0;
  b->foreground = Bool(argc, arg, 3) ? 1 : 0;
  b->index = Nearest(argc, arg, 4);
  b->x = Float(argc, arg, 5);
  b->y = Float(argc, arg, 6);
  b->htiled = Bool(argc, arg, 7) ? 1 : 0;
  b->vtiled = Bool(argc, arg, 8) ? 1 : 0;
  b->hspeed = Float(argc, arg, 9);
  b->vspeed = Float(argc, arg, 10);
  b->alpha = Float(argc, arg, 11);
  b->xscale = 1;
  b->yscale = 1;
}

// Views are eight slots: an index outside them changes nothing (nothing is written past them).
BUILTIN(room_set_view) {
  SetReal(Result, 0);
  CRoom* r = RoomArg(argc, arg);
  int slot = SlotArg(argc, arg, ROOM_VIEW_COUNT);
  if (r == nullptr || slot < 0) return;
  RoomView* v = r->m_Views[slot];
  v->visible = Bool(argc, arg, 2) ? 1 : 0;
  v->xview = Nearest(argc, arg, 3);
  v->yview = Nearest(argc, arg, 4);
  v->wview = Nearest(argc, arg, 5);
  v->hview = Nearest(argc, arg, 6);
  v->xport = Nearest(argc, arg, 7);
  v->yport = Nearest(argc, arg, 8);
  v->wport = Nearest(argc, arg, 9);
  v->hport = Nearest(argc, arg, 10);
  v->hborder = Nearest(argc, arg, 11);
  v->vborder = Nearest(argc, arg, 12);
  v->hspeed = Nearest(argc, arg, 13);
  v->vspeed = Nearest(argc, arg, 14);
  v->object = Nearest(argc, arg, 15);
}

BUILTIN(room_instance_add) {
  SetReal(Result, -1);
  CRoom* r = Room_Data(Trunc(argc, arg, 0));
  if (r == nullptr) return;
  int32_t id = r->AddInstanceRecord(Float(argc, arg, 1), Float(argc, arg, 2), Trunc(argc, arg, 3));
  if (id == ROOM_NO_ID) Builtin_ReportRuntime(ROOM_NO_INSTANCE_ID_MESSAGE, false);
  SetReal(Result, id);
}

ROOM_CHANGE(room_instance_clear, r->ClearInstanceRecords())

// room_tile_add and room_tile_add_ext: the scales and the alpha (the colour's top byte) only in
// the longer form.
void AddTile(RValue& Result, int argc, RValue* arg, bool extended) {
  SetReal(Result, -1);
  CRoom* r = RoomArg(argc, arg);
  if (r == nullptr) return;
  int background = Nearest(argc, arg, 1);
  if (!Background_Exists(background)) {
    Builtin_ReportRuntime("Background does not exist.", false);
    return;
  }
  float xscale = extended ? Float(argc, arg, 9) : 1.0f;
  float yscale = extended ? Float(argc, arg, 10) : 1.0f;
  double alpha = extended ? Real(argc, arg, 11) : 1.0;
  alpha = alpha < 0 ? 0 : (alpha > 1 ? 1 : alpha);
  uint32_t colour = 0xFFFFFFu | (static_cast<uint32_t>(std::lround(alpha * 255.0)) << 24);
  int32_t id = r->AddTileRecord(background, Nearest(argc, arg, 2), Nearest(argc, arg, 3), Nearest(argc, arg, 4),
                                Nearest(argc, arg, 5), Nearest(argc, arg, 6), Nearest(argc, arg, 7),
                                Nearest(argc, arg, 8), xscale, yscale, colour);
  if (id == ROOM_NO_ID) Builtin_ReportRuntime(ROOM_NO_TILE_ID_MESSAGE, false);
  SetReal(Result, id);
}

BUILTIN(room_tile_add) { AddTile(Result, argc, arg, false); }
BUILTIN(room_tile_add_ext) { AddTile(Result, argc, arg, true); }

BUILTIN(room_tile_clear) {
  SetReal(Result, 0);
  CRoom* r = RoomArg(argc, arg);
  if (r == nullptr || r->m_pRecord == nullptr) return;
  r->m_pRecord->tiles.clear();
  r->m_TileCount = 0;
}

const BuiltinSpec kRoomBuiltins[] = {
    {"room_exists", F_room_exists, 1},
    {"room_get_name", F_room_get_name, 1},
    {"room_name", F_room_get_name, 1},
    {"room_duplicate", F_room_duplicate, 1},
    {"room_assign", F_room_assign, 2},
    {"room_set_width", F_room_set_width, 2},
    {"room_set_height", F_room_set_height, 2},
    {"room_set_caption", F_room_set_caption, 2},
    {"room_set_persistent", F_room_set_persistent, 2},
    {"room_set_code", F_room_set_code, 2},
    {"room_set_background_color", F_room_set_background_color, 3},
    {"room_set_background", F_room_set_background, 12},
    {"room_set_view", F_room_set_view, 16},
    {"room_set_view_enabled", F_room_set_view_enabled, 2},
    {"room_add", F_room_add, 0},
    {"room_instance_add", F_room_instance_add, 4},
    {"room_instance_clear", F_room_instance_clear, 1},
    {"room_tile_add", F_room_tile_add, 9},
    {"room_tile_add_ext", F_room_tile_add_ext, 12},
    {"room_tile_clear", F_room_tile_clear, 1},
};

}  // namespace

void World_RegisterRooms() { Function_AddAll(kRoomBuiltins); }
