// The tile built-ins: read and change the tiles of the current room by id, add and delete
// them, find them by position, and act on whole layers (all tiles of one depth).
#include "graphics/background.h"
#include "script/builtin_args.h"
#include "world/room.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// The current room's tile with that id, or null after the message.
RoomTile* TileWithId(int32_t id) {
  // With no room the lookup is skipped and index becomes -1, so a missing room and an unknown id
  // share one message. Any index that passes the check below also proves that room is not null.
  CRoom* room = g_RunState.room;
  int index = room != nullptr ? room->FindTile(id) : -1;
  if (index < 0) {
    Builtin_ReportRuntime("Tile does not exist.", false);
    return nullptr;
  }
  // The pointer leads into the room's own tile list, so a write through it changes the room's tile
  // directly. Callers use it at once and don't keep it across calls that add or delete tiles.
  return &room->m_Tiles[static_cast<size_t>(index)];
}

// Defines one getter. Result is set to 0 before the lookup, so a script that passes an unknown id
// reads 0 after the message. The expression may name t, which the macro declares, and is evaluated
// only when t is not null.
#define TILE_GETTER(name, expr)                        \
  BUILTIN(name) {                                      \
    SetReal(Result, 0);                                \
    RoomTile* t = TileWithId(Nearest32(argc, arg, 0)); \
    if (t != nullptr) SetReal(Result, (expr));         \
  }

// Left, top, width and height read the same fields that tile_set_region and tile_add fill, so a
// region reads back as it was stored.
TILE_GETTER(tile_get_x, t->x)
TILE_GETTER(tile_get_y, t->y)
TILE_GETTER(tile_get_left, t->xo)
TILE_GETTER(tile_get_top, t->yo)
TILE_GETTER(tile_get_width, t->w)
TILE_GETTER(tile_get_height, t->h)
TILE_GETTER(tile_get_depth, t->depth)
TILE_GETTER(tile_get_visible, t->visible ? 1 : 0)
TILE_GETTER(tile_get_xscale, t->xscale)
TILE_GETTER(tile_get_yscale, t->yscale)
TILE_GETTER(tile_get_blend, t->blend)
TILE_GETTER(tile_get_alpha, t->alpha)
TILE_GETTER(tile_get_background, t->index)

#define TILE_SETTER(name, body)                      \
  BUILTIN(name) {                                    \
    SetReal(Result, 0);                              \
    RoomTile* t = TileWithId(Nearest(argc, arg, 0)); \
    if (t != nullptr) {                              \
      body;                                          \
    }                                                \
  }

TILE_SETTER(tile_set_position, t->x = Float(argc, arg, 1); t->y = Float(argc, arg, 2))
TILE_SETTER(tile_set_visible, t->visible = Float(argc, arg, 1) >= 0.5f)
TILE_SETTER(tile_set_background, t->index = Nearest32(argc, arg, 1))
TILE_SETTER(tile_set_region, t->xo = Nearest32(argc, arg, 1); t->yo = Nearest32(argc, arg, 2);
            t->w = Nearest32(argc, arg, 3); t->h = Nearest32(argc, arg, 4))
TILE_SETTER(tile_set_depth, t->depth = Float(argc, arg, 1))
TILE_SETTER(tile_set_scale, t->xscale = Float(argc, arg, 1); t->yscale = Float(argc, arg, 2))
TILE_SETTER(tile_set_blend, t->blend = static_cast<uint32_t>(Nearest(argc, arg, 1)))
TILE_SETTER(tile_set_alpha, t->alpha = Float(argc, arg, 1))

BUILTIN(tile_add) {
  // Preset to -1 so that every early return below hands the script an id that stands for no tile.
  SetReal(Result, -1);
  int32_t background = Nearest(argc, arg, 0);
  // The background is checked before the room, so a bad one is reported even when there is no
  // room. A missing room then returns -1 without a message.
  if (!Background_Exists(background)) {
    Builtin_ReportRuntime("Background does not exist.", false);
    return;
  }
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  // The arguments fill the background, region, position and depth. Visibility, scale, blend and
  // alpha are not arguments here and stay as RoomTile's construction leaves them; the setters
  // above change them later.
  RoomTile t;
  t.index = background;
  t.xo = Nearest32(argc, arg, 1);
  t.yo = Nearest32(argc, arg, 2);
  t.w = Nearest32(argc, arg, 3);
  t.h = Nearest32(argc, arg, 4);
  t.x = Float(argc, arg, 5);
  t.y = Float(argc, arg, 6);
  t.depth = Float(argc, arg, 7);
  // AddTile gives the index of the stored tile, or a negative value when the tile could not be
  // added.
  int index = room->AddTile(t);
  if (index < 0) {
    Builtin_ReportRuntime(ROOM_NO_TILE_ID_MESSAGE, false);
    return;
  }
  // The id is read from the tile in the room's list, because nothing in this function puts one
  // into the local t. Scripts get this id rather than the index.
  SetReal(Result, room->m_Tiles[static_cast<size_t>(index)].id);
}

BUILTIN(tile_delete) {
  SetReal(Result, 0);
  CRoom* room = g_RunState.room;
  // DeleteTile takes an index, not an id, so the id is translated first. The same -1 covers a
  // missing room and an unknown id.
  int index = room != nullptr ? room->FindTile(Nearest(argc, arg, 0)) : -1;
  if (index < 0) {
    Builtin_ReportRuntime("Tile does not exist.", false);
    return;
  }
  room->DeleteTile(index);
}

// Asks without reporting: a missing room or an unknown id just gives 0, so scripts can test an id
// before using built-ins that do report.
BUILTIN(tile_exists) {
  CRoom* room = g_RunState.room;
  SetReal(Result, room != nullptr && room->FindTile(Nearest(argc, arg, 0)) >= 0 ? 1 : 0);
}

// Turns an index from one of the room's searches into the id that scripts work with. A missing
// room, a negative index or one past the end of the list gives -1. Both tile_find and
// tile_layer_find end here.
double IdAt(CRoom* room, int index) {
  return room != nullptr && index >= 0 && static_cast<size_t>(index) < room->m_Tiles.size()
             ? room->m_Tiles[static_cast<size_t>(index)].id
             : -1;
}

// The position is rounded to whole numbers before it is passed on as float, unlike in
// tile_layer_find, which passes its coordinates unrounded.
BUILTIN(tile_find) {
  CRoom* room = g_RunState.room;
  int index = room != nullptr ? room->FindTileAt(static_cast<float>(Nearest(argc, arg, 0)),
                                                 static_cast<float>(Nearest(argc, arg, 1)), Bool(argc, arg, 2))
                              : -1;
  SetReal(Result, IdAt(room, index));
}

// Result is 0 whether or not a tile was deleted, and a missing room is passed over silently.
BUILTIN(tile_delete_at) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room)
    room->DeleteTilesAt(static_cast<float>(Nearest(argc, arg, 0)), static_cast<float>(Nearest(argc, arg, 1)),
                        Bool(argc, arg, 2));
}

// The layer built-ins name a layer by its depth, passed as an unrounded float. They report
// nothing: without a room they do nothing.
BUILTIN(tile_layer_hide) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room) room->HideTileLayer(Float(argc, arg, 0));
}

BUILTIN(tile_layer_show) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room) room->ShowTileLayer(Float(argc, arg, 0));
}

BUILTIN(tile_layer_delete) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room) room->DeleteTileLayer(Float(argc, arg, 0));
}

// The first argument picks the layer; the other two are the amounts handed on for the shift.
BUILTIN(tile_layer_shift) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room) room->ShiftTileLayer(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2));
}

// The depth comes first here, then the position, whereas tile_find takes the position first. The
// result is a tile id, or -1 when nothing is found.
BUILTIN(tile_layer_find) {
  CRoom* room = g_RunState.room;
  int index = room != nullptr ? room->FindTileLayer(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2)) : -1;
  SetReal(Result, IdAt(room, index));
}

BUILTIN(tile_layer_delete_at) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room)
    room->DeleteTileLayerAt(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(tile_layer_depth) {
  SetReal(Result, 0);
  if (CRoom* room = g_RunState.room) room->SetTileLayerDepth(Float(argc, arg, 0), Float(argc, arg, 1));
}

// Each row ties a script name to its function and its argument count. The count must cover the
// highest argument index the function reads: tile_add reads 0 to 7 and so has 8, tile_set_region
// reads 0 to 4 and has 5.
const BuiltinSpec kTileBuiltins[] = {
    {"tile_get_x", F_tile_get_x, 1},
    {"tile_get_y", F_tile_get_y, 1},
    {"tile_get_left", F_tile_get_left, 1},
    {"tile_get_top", F_tile_get_top, 1},
    {"tile_get_width", F_tile_get_width, 1},
    {"tile_get_height", F_tile_get_height, 1},
    {"tile_get_depth", F_tile_get_depth, 1},
    {"tile_get_visible", F_tile_get_visible, 1},
    {"tile_get_xscale", F_tile_get_xscale, 1},
    {"tile_get_yscale", F_tile_get_yscale, 1},
    {"tile_get_blend", F_tile_get_blend, 1},
    {"tile_get_alpha", F_tile_get_alpha, 1},
    {"tile_get_background", F_tile_get_background, 1},
    {"tile_set_position", F_tile_set_position, 3},
    {"tile_set_visible", F_tile_set_visible, 2},
    {"tile_set_background", F_tile_set_background, 2},
    {"tile_set_region", F_tile_set_region, 5},
    {"tile_set_depth", F_tile_set_depth, 2},
    {"tile_set_scale", F_tile_set_scale, 3},
    {"tile_set_blend", F_tile_set_blend, 2},
    {"tile_set_alpha", F_tile_set_alpha, 2},
    {"tile_add", F_tile_add, 8},
    {"tile_delete", F_tile_delete, 1},
    {"tile_exists", F_tile_exists, 1},
    {"tile_find", F_tile_find, 3},
    {"tile_delete_at", F_tile_delete_at, 3},
    {"tile_layer_hide", F_tile_layer_hide, 1},
    {"tile_layer_show", F_tile_layer_show, 1},
    {"tile_layer_delete", F_tile_layer_delete, 1},
    {"tile_layer_shift", F_tile_layer_shift, 3},
    {"tile_layer_find", F_tile_layer_find, 3},
    {"tile_layer_delete_at", F_tile_layer_delete_at, 3},
    {"tile_layer_depth", F_tile_layer_depth, 2},
};

}  // namespace

// The functions and their table are local to this file, so this call is how they reach the script
// system.
void World_RegisterTiles() { Function_AddAll(kTileBuiltins); }
