// The built-in global variables of the run and the current room: arguments, room, score, lives,
// health, the room's backgrounds and views. They read and write the state of the run, not of
// the instance through which they are accessed. Registration order fixes the row numbers.
#include "base/console.h"
#include "base/files.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/code.h"
#include "script/error.h"
#include "script/variables/builtin_conversions.h"
#include "script/variables/builtin_globals.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_state.h"

using namespace builtin_vars;

namespace {

CRoom* Room() { return g_RunState.room; }

// --- arguments ---------------------------------------------------------------------------

// The action library's relative flag, which the event code sets around each action.
bool Get_argument_relative(CInstance*, int, RValue* out) {
  SetReal(out, Code_GetActionRelative() ? 1.0 : 0.0);
  return true;
}

bool Get_argument(CInstance*, int index, RValue* out) {
  if (index < 0 || index >= g_ArgumentCount || index >= SCRIPT_ARGUMENT_COUNT) {
    Error_Show_Runtime("illegal access of argument, argument is not provided to script", true);
    if (index >= 0 && index < SCRIPT_ARGUMENT_COUNT)
      RValue_Copy(out, &g_Arguments[index]);
    else
      SetReal(out, 0.0);
    return true;
  }
  RValue_Copy(out, &g_Arguments[index]);
  return true;
}

bool Set_argument(CInstance*, int index, RValue* v) {
  int slot = index >= 0 && index < SCRIPT_ARGUMENT_COUNT ? index : 0;
  Arguments_Touch(slot);
  RValue_SetArrayElement(&g_Arguments[slot], v, -1);
  return true;
}

template <int K>
bool Get_argumentK(CInstance*, int index, RValue* out) {
  return RValue_GetArrayElement(out, &g_Arguments[K], index);
}
// An element index outside the array limits writes nothing and fails, as a variable would.
template <int K>
bool Set_argumentK(CInstance*, int index, RValue* v) {
  Arguments_Touch(K);
  g_ArrayAccessError.flag = 0;
  RValue_SetArrayElement(&g_Arguments[K], v, index);
  return g_ArrayAccessError.flag == 0;
}

bool Get_argument_count(CInstance*, int, RValue* out) {
  SetReal(out, g_ArgumentCount);
  return true;
}

// Bit 0 of the general header's first word clear: the game was built for debugging.
bool Get_debug_mode(CInstance*, int, RValue* out) {
  SetReal(out, (g_GeneralHeader.debugOff & 1) == 0 ? 1.0 : 0.0);
  return true;
}

// --- room, score, lives, health ------------------------------------------------------------

bool Get_room(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.roomIndex);
  return true;
}
bool Set_room(CInstance*, int, RValue* v) {
  Command_RoomGoto(AsRounded(v));
  return true;
}
bool Get_room_first(CInstance*, int, RValue* out) {
  SetReal(out, Room_First());
  return true;
}
bool Get_room_last(CInstance*, int, RValue* out) {
  SetReal(out, Room_Last());
  return true;
}

bool Get_transition_kind(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.transitionKind);
  return true;
}
bool Set_transition_kind(CInstance*, int, RValue* v) {
  g_RunState.transitionKind = AsRounded(v);
  g_pDebugConsole->Output(
      "BUG: Room transitions don't function well - setting to 0 - look at Variable_BuiltIn "
      "SV_TransitionKind() .\n");
  g_RunState.transitionKind = 0;
  return true;
}

bool Get_transition_steps(CInstance*, int, RValue* out) {
  SetReal(out, g_BuiltinGlobals.transitionSteps);
  return true;
}
bool Set_transition_steps(CInstance*, int, RValue* v) {
  int32_t steps = AsRounded(v);
  g_BuiltinGlobals.transitionSteps = steps < 1 ? 1 : steps;
  return true;
}

bool Get_score(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.score);
  return true;
}
bool Set_score(CInstance*, int, RValue* v) {
  g_RunState.score = AsRounded(v);
  return true;
}

constexpr int EVENT_OTHER = 7;
constexpr int EVENT_NO_MORE_LIVES = 6;
constexpr int EVENT_NO_MORE_HEALTH = 9;

bool Get_lives(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.lives);
  return true;
}
bool Set_lives(CInstance*, int, RValue* v) {
  int32_t old = g_RunState.lives;
  g_RunState.lives = AsRounded(v);
  if (old >= 1 && g_RunState.lives <= 0) PerformEventAll(EVENT_OTHER, EVENT_NO_MORE_LIVES);
  return true;
}

bool Get_health(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.health);
  return true;
}
bool Set_health(CInstance*, int, RValue* v) {
  double old = g_RunState.health;
  g_RunState.health = ValueReal(v);
  if (old > 0 && g_RunState.health <= 0) PerformEventAll(EVENT_OTHER, EVENT_NO_MORE_HEALTH);
  return true;
}

bool Get_game_id(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.gameId);
  return true;
}
bool Get_game_guid(CInstance*, int, RValue* out) {
  SetString(out, nullptr);
  return true;
}
// The game's directory, set by the loader when it opens the game data file.
bool Get_working_directory(CInstance*, int, RValue* out) {
  SetString(out, GetProgramDirectory());
  return true;
}
bool Get_temp_directory(CInstance*, int, RValue* out) {
  char* dir = File_GetTempDirectory();
  SetString(out, dir);
  if (dir != nullptr) QX_FREE(dir);
  return true;
}
bool Get_program_directory(CInstance*, int, RValue* out) {
  SetString(out, Variable_ProgramDirectory(GetExePath()).c_str());
  return true;
}

bool Get_instance_count(CInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Active.count : 0);
  return true;
}
bool Get_instance_id(CInstance*, int index, RValue* out) {
  double id = -4;  // noone
  if (Room() != nullptr && index >= 0 && index < Room()->m_Active.count) {
    CInstance* inst = Room()->m_Active.first;
    for (int i = 0; i < index && inst != nullptr; ++i) inst = inst->i_next;
    if (inst != nullptr) id = inst->i_id;
  }
  SetReal(out, id);
  return true;
}

// --- current room ------------------------------------------------------------------------
// Room rows read 0 (and write nothing) while no room runs.

#define ROOM_INT_ROW(NAME, FIELD, CONVERT)                   \
  bool Get_##NAME(CInstance*, int, RValue* out) {            \
    SetReal(out, Room() != nullptr ? Room()->FIELD : 0);     \
    return true;                                             \
  }                                                          \
  bool Set_##NAME(CInstance*, int, RValue* v) {              \
    if (Room() != nullptr) Room()->FIELD = CONVERT(v);       \
    return true;                                             \
  }

bool Get_room_width(CInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Width : 0);
  return true;
}
bool Get_room_height(CInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Height : 0);
  return true;
}
bool Get_room_caption(CInstance*, int, RValue* out) {
  SetString(out, Room() != nullptr ? Room()->m_pCaption : nullptr);
  return true;
}
bool Set_room_caption(CInstance*, int, RValue* v) {
  if (Room() != nullptr) {
    Room()->SetCaption(RValue_GetKind(v) == VALUE_STRING ? v->str : nullptr);
  }
  return true;
}
bool Get_room_speed(CInstance*, int, RValue* out) {
  SetReal(out, Room() != nullptr ? Room()->m_Speed : 0);
  return true;
}
bool Set_room_speed(CInstance*, int, RValue* v) {
  int32_t speed = AsRounded(v);
  if (speed <= 0) {
    Error_Show_Runtime("Trying to set the room speed to a value <= 0.", false);
    return false;
  }
  if (Room() != nullptr) Room()->m_Speed = speed;
  return true;
}
ROOM_INT_ROW(room_persistent, m_Persistent, AsFlagHalf)

uint32_t AsUnsigned(const RValue* v) { return static_cast<uint32_t>(AsRounded(v)); }
ROOM_INT_ROW(background_color, m_Colour, AsUnsigned)
ROOM_INT_ROW(background_showcolor, m_ShowColour, AsFlagHalf)
ROOM_INT_ROW(view_enabled, m_EnableViews, AsFlagHalf)

// Background and view rows: no index addresses record 0, and so does a read with an index
// outside 0..7, as games made for the player expect. A write with an index outside 0..7 is
// ignored: it would otherwise overwrite record 0, which the game never asked to change.
int SlotIndex(int index, int count) { return index >= 0 && index < count ? index : 0; }
static_assert(ROOM_BACKGROUND_COUNT == ROOM_VIEW_COUNT, "one slot range for both row kinds");
bool WritesSlot(int index) { return index == -1 || (index >= 0 && index < ROOM_VIEW_COUNT); }
RoomBackground* Background(int index) {
  return Room() != nullptr ? Room()->m_Backgrounds[SlotIndex(index, ROOM_BACKGROUND_COUNT)] : nullptr;
}
RoomView* View(int index) {
  return Room() != nullptr ? Room()->m_Views[SlotIndex(index, ROOM_VIEW_COUNT)] : nullptr;
}

// A row over one field of a background or view record, read as READ_TYPE.
#define SLOT_ROW_READ_AS(NAME, SLOT, FIELD, READ_TYPE, CONVERT)                            \
  bool Get_##NAME(CInstance*, int index, RValue* out) {                                   \
    auto* s = SLOT(index);                                                                \
    SetReal(out, s != nullptr ? static_cast<double>(static_cast<READ_TYPE>(s->FIELD)) : 0.0); \
    return true;                                                                          \
  }                                                                                       \
  bool Set_##NAME(CInstance*, int index, RValue* v) {                                     \
    if (!WritesSlot(index)) return true;                                                  \
    auto* s = SLOT(index);                                                                \
    if (s != nullptr) s->FIELD = CONVERT(v);                                              \
    return true;                                                                          \
  }
#define SLOT_ROW(NAME, SLOT, FIELD, CONVERT) SLOT_ROW_READ_AS(NAME, SLOT, FIELD, double, CONVERT)

SLOT_ROW(background_visible, Background, visible, AsFlagHalf)
SLOT_ROW(background_foreground, Background, foreground, AsFlagHalf)
SLOT_ROW(background_index, Background, index, AsRounded)
SLOT_ROW(background_x, Background, x, AsFloat)
SLOT_ROW(background_y, Background, y, AsFloat)

bool BackgroundSize(int index, bool height, RValue* out) {
  RoomBackground* b = Background(index);
  int32_t w = 0, h = 0;
  if (b != nullptr) World_GetBackgroundSize(b->index, &w, &h);
  SetReal(out, height ? h : w);
  return true;
}
bool Get_background_width(CInstance*, int index, RValue* out) {
  return BackgroundSize(index, false, out);
}
bool Get_background_height(CInstance*, int index, RValue* out) {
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

bool Get_view_current(CInstance*, int, RValue* out) {
  SetReal(out, g_RunState.viewCurrent);
  return true;
}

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

void Variable_BuiltIn_AddRunVars() {
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
  RO(argument_relative);
  RW(argument);
#define ARG(K) Variable_BuiltIn_Add("argument" #K, Get_argumentK<K>, Set_argumentK<K>)
  ARG(0); ARG(1); ARG(2); ARG(3); ARG(4); ARG(5); ARG(6); ARG(7);
  ARG(8); ARG(9); ARG(10); ARG(11); ARG(12); ARG(13); ARG(14); ARG(15);
#undef ARG
  RO(argument_count);
  RO(debug_mode);
  RW(room);
  RO(room_first);
  RO(room_last);
  RW(transition_kind);
  RW(transition_steps);
  RW(score);
  RW(lives);
  RW(health);
  RO(game_id);
  RO(game_guid);
  RO(working_directory);
  RO(temp_directory);
  RO(program_directory);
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
}

void Variable_LogWorkingDirectory() {
  const std::string rule(73, '#');
  g_pDebugConsole->Output("%s\n", rule.c_str());
  g_pDebugConsole->Output("####!!!!$$$$$$ pwd - %s\n", GetProgramDirectory());
  g_pDebugConsole->Output("%s\n", rule.c_str());
}
