// The built-in families of the game world (those that read or change the calling instance, the
// room or its views), and the one way from the script engine's view of an instance back to the
// world's instance for every built-in above the script layer.
#pragma once

#include "script/script_instance.h"
#include "world/instance.h"

// draw_getpixel and draw_getpixel_ext: a pixel of the current view's room position.
void World_RegisterViewPixels();
// draw_self, the draw_sprite family and the draw_background family (the tiled forms cover the
// room); the background forms that need no room are graphics' own functions.
void World_RegisterSpriteDrawing();
// sprite_get_texture, background_get_texture, sprite_get_uvs, background_get_uvs.
void World_RegisterSpriteTextures();
// The surface built-ins (graphics' own functions and the tiled forms, which cover the room).
void World_RegisterSurfaces();
// The display, window and screen built-ins, draw_enable_drawevent among them.
void World_RegisterDisplay();
// The current room's width and height (0 and 0 without a room): the area the tiled forms cover.
void World_RoomArea(float* right, float* bottom);
// The tile_* built-ins over the current room's tiles.
void World_RegisterTiles();
// The timeline_* built-ins: existence, name, deletion and the moments of the time lines.
void World_RegisterTimeLines();
// instance_create and the other instance built-ins: finding, counting, places, positions, the
// collision queries and the box distances.
void World_RegisterInstances();
// move_*, motion_*, path_start and path_end, and the mp_* motion planning built-ins.
void World_RegisterMotion();
// instance_activate_* and instance_deactivate_*.
void World_RegisterActivation();
// The path_* resource built-ins.
void World_RegisterPaths();
// The object_* and script_* resource built-ins and the asset look-up by name.
void World_RegisterResources();
// The room_* resource built-ins.
void World_RegisterRooms();
// The sprite_* resource built-ins.
void World_RegisterSpriteResources();
// draw_path.
void World_RegisterPathDrawing();
