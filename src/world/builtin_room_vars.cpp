// The built-in global variables of the run and the current room: room, score, lives, health,
// the active instances, the room's backgrounds and views. They read and write the state of the
// run, not of the instance through which they are accessed. Also the order of every global
// row: registration order fixes the row numbers.
#include "base/console.h"
#include "graphics/room_transition.h"
#include "os/window/main_window.h"
#include "script/error.h"
#include "script/extension_hooks.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"
#include "world/builtin_variables.h"
#include "world/instance.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_state.h"

using namespace builtin_vars;

namespace {

// Looked up again at each use and null while no room runs, so the rows below test it before they
// touch a field. The run's own values, such as score or lives, don't go through it.
CRoom* Room() { return g_RunState.room; }

// --- room, score, lives, health ------------------------------------------------------------

bool Get_room(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.roomIndex);
  return true;
}
bool Set_room(ScriptInstance*, int, RValue* v) {
  // Hands the rounded index to the room command and assigns nothing here. The getter keeps
  // returning g_RunState.roomIndex, so what a script reads right after the write depends on that
  // command.
  Command_RoomGoto(AsRounded(v));
  return true;
}
bool Get_room_first(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room_First());
  return true;
}
bool Get_room_last(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room_Last());
  return true;
}

bool Get_transition_kind(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.transitionKind);
  return true;
}
bool Set_transition_kind(ScriptInstance*, int, RValue* v) {
  g_RunState.transitionKind = AsRounded(v);
  g_pDebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
      "SV_TransitionKind() .\n");
  // Whatever was written, the row ends at 0: assigning 3 puts the message on the console and then
  // reads back 0.
  g_RunState.transitionKind = 0;
  return true;
}

bool Get_transition_steps(ScriptInstance*, int, RValue* out) {
  SetReal(out, GR_Transition_Get_Steps());
  return true;
}
bool Set_transition_steps(ScriptInstance*, int, RValue* v) {
  // The step count is held by the transition code rather than by the run state, so both accessors
  // go through its functions.
  GR_Transition_Set_Steps(AsRounded(v));
  return true;
}

bool Get_score(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.score);
  return true;
}
bool Set_score(ScriptInstance*, int, RValue* v) {
  g_RunState.score = AsRounded(v);
  return true;
}

// The type and the two numbers that the lives and health setters pass to PerformEventAll. Each
// number is used together with EVENT_OTHER.
constexpr int EVENT_OTHER = 7;
constexpr int EVENT_NO_MORE_LIVES = 6;
constexpr int EVENT_NO_MORE_HEALTH = 9;

bool Get_lives(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.lives);
  return true;
}
bool Set_lives(ScriptInstance*, int, RValue* v) {
  // The old value has to be taken before the store, since the event depends on the step from old
  // to new and not on the new value alone.
  int32_t old = g_RunState.lives;
  g_RunState.lives = AsRounded(v);
  // Fires only when lives drop from at least 1 to 0 or below: 1 to 0 fires, 0 to -1 and 3 to 2 do
  // not. The new value is already stored, so an event that reads lives sees it, and an event that
  // writes lives enters this setter again with that value as the old one.
  if (old >= 1 && g_RunState.lives <= 0) PerformEventAll(EVENT_OTHER, EVENT_NO_MORE_LIVES);
  return true;
}

bool Get_health(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.health);
  return true;
}
bool Set_health(ScriptInstance*, int, RValue* v) {
  double old = g_RunState.health;
  // Health isn't rounded as score and lives are, so the test below compares with 0 and not with 1:
  // going from 0.5 to 0 fires the event, going from 100 to 0.2 does not.
  g_RunState.health = ValueReal(v);
  if (old > 0 && g_RunState.health <= 0) PerformEventAll(EVENT_OTHER, EVENT_NO_MORE_HEALTH);
  return true;
}

bool Get_game_id(ScriptInstance*, int, RValue* out) {
  SetReal(out, g_RunState.gameId);
  return true;
}
bool Get_instance_count(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Active.count : 0);
  return true;
}
bool Get_instance_id(ScriptInstance*, int index, RValue* out) {
  // The answer for an index outside the list and for a missing room. The read still succeeds, so
  // with 3 active instances index 3 gives -4 and raises no failure.
  double id = -4;  // noone
  if (Room() != nullptr && index >= 0 && index < Room()->m_Active.count) {
    CInstance* inst = Room()->m_Active.first;
    // The active instances form a linked list, so reading index n takes n steps, and a script that
    // loops over all of them pays for the walk each time. The null test ends the walk if the list
    // is shorter than its count.
    for (int i = 0; i < index && inst != nullptr; ++i) inst = inst->i_next;
    if (inst != nullptr) id = inst->i_id;
  }
  SetReal(out, id);
  return true;
}

// --- current room ------------------------------------------------------------------------
// Room rows read 0 (and write nothing) while no room runs.

#define ROOM_INT_ROW(NAME, FIELD, CONVERT)                   \
  bool Get_##NAME(ScriptInstance*, int, RValue* out) {       \
    SetReal(out, Room() != nullptr ? Room()->FIELD : 0);     \
    return true;                                             \
  }                                                          \
  bool Set_##NAME(ScriptInstance*, int, RValue* v) {         \
    if (Room() != nullptr) Room()->FIELD = CONVERT(v);       \
    return true;                                             \
  }

bool Get_room_width(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Width : 0);
  return true;
}
bool Get_room_height(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Height : 0);
  return true;
}
bool Get_room_caption(ScriptInstance*, int, RValue* out) {
  SetString(out, Room() != nullptr ? Room()->m_pCaption : nullptr);
  return true;
}
bool Set_room_caption(ScriptInstance*, int, RValue* v) {
  if (Room() != nullptr) {
    // A value that isn't a string is not turned into text: writing 12 passes null. The title is
    // then taken from m_pCaption and not from v, so it follows what the room now holds, with an
    // empty text in place of null.
    Room()->SetCaption(RValue_GetKind(v) == VALUE_STRING ? v->str : nullptr);
    // The running room's caption is the window title.
    GR_Window_Set_Caption(Room()->m_pCaption != nullptr ? Room()->m_pCaption : "", true);
  }
  return true;
}
bool Get_room_speed(ScriptInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Speed : 0);
  return true;
}
bool Set_room_speed(ScriptInstance*, int, RValue* v) {
  int32_t speed = AsRounded(v);
  // Tested after rounding, so 0.4 is refused just as 0 is. Returning false reports a failed write,
  // whereas a valid speed written while no room runs is dropped and still returns true.
  if (speed <= 0) {
    Error_Show_Runtime("Trying to set the room speed to a value <= 0.", false);
    return false;
  }
  // The physics rows phy_speed_x and phy_speed_y convert with this value. Going from 30 to 60
  // leaves a body's velocity alone but halves the pixels per step that those rows read.
  if (Room() != nullptr) Room()->m_Speed = speed;
  return true;
}
// Defines the Get_ and Set_ pair that RW finds by name in the registration. The conversion applies
// to writes only; a read returns the field as stored.
ROOM_INT_ROW(room_persistent, m_Persistent, AsFlagHalf)

uint32_t AsUnsigned(const RValue* v) { return static_cast<uint32_t>(AsRounded(v)); }
// AsUnsigned rounds to a signed number first and then reinterprets its bits: -1 is stored as
// 4294967295 and reads back as that, while background_blend, read as signed, gives -1 again.
ROOM_INT_ROW(background_color, m_Colour, AsUnsigned)
ROOM_INT_ROW(background_showcolor, m_ShowColour, AsFlagHalf)
ROOM_INT_ROW(view_enabled, m_EnableViews, AsFlagHalf)

// Background and view rows: no index, or an index outside 0..7, addresses record 0, for reading
// and writing alike, as games made for the player expect.
int SlotIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }
// Null when no room runs or when the array holds no record at that place. The rows treat both
// alike: they read 0 and drop the write.
RoomBackground* Background(int index) {
  return Room() != nullptr ? Room()->m_Backgrounds[SlotIndex(index, ROOM_BACKGROUND_COUNT)] : nullptr;
}
// The same clamping for views: view_xview with index 8 or -1 reads and changes view 0, not
// nothing.
RoomView* View(int index) {
  return Room() != nullptr ? Room()->m_Views[SlotIndex(index, ROOM_VIEW_COUNT)] : nullptr;
}

// A row over one field of a background or view record, read as READ_TYPE.
#define SLOT_ROW_READ_AS(NAME, SLOT, FIELD, READ_TYPE, CONVERT)                               \
  bool Get_##NAME(ScriptInstance*, int index, RValue* out) {                                  \
    auto* s = SLOT(index);                                                                    \
    SetReal(out, s != nullptr ? static_cast<double>(static_cast<READ_TYPE>(s->FIELD)) : 0.0); \
    return true;                                                                              \
  }                                                                                           \
  bool Set_##NAME(ScriptInstance*, int index, RValue* v) {                                    \
    auto* s = SLOT(index);                                                                    \
    if (s != nullptr) s->FIELD = CONVERT(v);                                                  \
    return true;                                                                              \
  }
// Reading through double loses nothing, since it holds every 32-bit integer and every float
// exactly. A fraction written through AsFloat still comes back in single precision: 0.1 reads as
// about 0.1000000015.
#define SLOT_ROW(NAME, SLOT, FIELD, CONVERT) SLOT_ROW_READ_AS(NAME, SLOT, FIELD, double, CONVERT)

SLOT_ROW(background_visible, Background, visible, AsFlagHalf)
SLOT_ROW(background_foreground, Background, foreground, AsFlagHalf)
SLOT_ROW(background_index, Background, index, AsRounded)
SLOT_ROW(background_x, Background, x, AsFloat)
SLOT_ROW(background_y, Background, y, AsFloat)

bool BackgroundSize(int index, bool height, RValue* out) {
  RoomBackground* b = Background(index);
  int32_t w = 0, h = 0;
  // Asks for the size of the background resource the record shows, so the record's scale plays no
  // part: a 64 pixel wide background with xscale 2 reads 64. Without a record w and h keep their
  // 0.
  if (b != nullptr) World_GetBackgroundSize(b->index, &w, &h);
  SetReal(out, height ? h : w);
  return true;
}
bool Get_background_width(ScriptInstance*, int index, RValue* out) {
  return BackgroundSize(index, false, out);
}
bool Get_background_height(ScriptInstance*, int index, RValue* out) {
  return BackgroundSize(index, true, out);
}

SLOT_ROW(background_htiled, Background, htiled, AsFlagHalf)
SLOT_ROW(background_vtiled, Background, vtiled, AsFlagHalf)
SLOT_ROW(background_xscale, Background, xscale, AsFloat)
SLOT_ROW(background_yscale, Background, yscale, AsFloat)
SLOT_ROW(background_hspeed, Background, hspeed, AsFloat)
SLOT_ROW(background_vspeed, Background, vspeed, AsFloat)
// The blend colour reads as a signed integer (unlike the unsigned background_color).
SLOT_ROW_READ_AS(background_blend, Background, blend, int32_t, AsUnsigned)
SLOT_ROW(background_alpha, Background, alpha, AsFloat)

bool Get_view_current(ScriptInstance*, int, RValue* out) {
  // Comes from the run state and ignores the index, so it needs neither a room nor a view record.
  SetReal(out, g_RunState.viewCurrent);
  return true;
}

// View rectangles, borders and speeds are rounded to whole numbers, unlike the background
// positions: 10.4 written to view_xview stores 10, while background_x keeps the fraction. The
// angle is the one view row converted with AsFloat.
SLOT_ROW(view_visible, View, visible, AsFlagHalf)
SLOT_ROW(view_xview, View, xview, AsRounded)
SLOT_ROW(view_yview, View, yview, AsRounded)
SLOT_ROW(view_wview, View, wview, AsRounded)
SLOT_ROW(view_hview, View, hview, AsRounded)
SLOT_ROW(view_xport, View, xport, AsRounded)
SLOT_ROW(view_yport, View, yport, AsRounded)
SLOT_ROW(view_wport, View, wport, AsRounded)
SLOT_ROW(view_hport, View, hport, AsRounded)
SLOT_ROW(view_angle, View, angle, AsFloat)
SLOT_ROW(view_hborder, View, hborder, AsRounded)
SLOT_ROW(view_vborder, View, vborder, AsRounded)
SLOT_ROW(view_hspeed, View, hspeed, AsRounded)
SLOT_ROW(view_vspeed, View, vspeed, AsRounded)
SLOT_ROW(view_object, View, object, AsRounded)
SLOT_ROW(view_surface_id, View, surface, AsRounded)

}  // namespace

// The global rows in row order: the world's rows here, the script engine's own rows (arguments,
// directories, clock, errors) and the platform rows in their groups between them.
void Variable_BuiltIn_AddGlobalVars() {
// One token gives both the script's name and the accessor names, so renaming an accessor renames
// the variable that scripts see. RO passes null for the setter.
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
  // A row inserted anywhere in this function, or in a group it calls, moves the number of every
  // row after it.
  Variable_BuiltIn_AddArgumentVars();  // argument_relative .. argument_count, debug_mode
  RW(room);
  RO(room_first);
  RO(room_last);
  RW(transition_kind);
  RW(transition_steps);
  RW(score);
  RW(lives);
  RW(health);
  RO(game_id);
  Variable_BuiltIn_AddDirectoryVars();  // game_guid .. program_directory
  RO(instance_count);
  RO(instance_id);
  RO(room_width);
  RO(room_height);
  RW(room_caption);
  RW(room_speed);
  RW(room_persistent);
  RW(background_color);
  RW(background_showcolor);
  RW(background_visible);
  RW(background_foreground);
  RW(background_index);
  RW(background_x);
  RW(background_y);
  RO(background_width);
  RO(background_height);
  RW(background_htiled);
  RW(background_vtiled);
  RW(background_xscale);
  RW(background_yscale);
  RW(background_hspeed);
  RW(background_vspeed);
  RW(background_blend);
  RW(background_alpha);
  // Defined among the room rows above but registered here. The order of the definitions has no
  // effect; the order of these calls does.
  RW(view_enabled);
  RO(view_current);
  RW(view_visible);
  RW(view_xview);
  RW(view_yview);
  RW(view_wview);
  RW(view_hview);
  RW(view_xport);
  RW(view_yport);
  RW(view_wport);
  RW(view_hport);
  RW(view_angle);
  RW(view_hborder);
  RW(view_vborder);
  RW(view_hspeed);
  RW(view_vspeed);
  RW(view_object);
  RW(view_surface_id);
#undef RW
#undef RO
  Variable_BuiltIn_AddInputVars();  // mouse_x .. fps_real
  Variable_BuiltIn_AddClockVars();  // current_time .. current_second
  Variable_BuiltIn_AddEventVars();  // event_type .. event_action
  Variable_BuiltIn_AddErrorVars();  // secure_mode, error_occurred, error_last
  // Called without a null test, so the hook has to be installed before this function runs.
  g_ScriptExtensionHooks.registerVariables();  // os_type .. browser_height
}
