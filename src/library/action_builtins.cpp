// The action built-ins: the forms that a game's drag-and-drop actions compile to. Most are thin
// forms of other built-ins that add the relative flag: while it is set, the coordinates of an
// action count from self's position and its amounts from the current value.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include <strings.h>

#include "base/console.h"
#include "base/files.h"
#include "base/random.h"
#include "base/timing.h"
#include "graphics/graphics_core.h"
#include "graphics/primitives_2d.h"
#include "input/input_state.h"
#include "library/action_builtins.h"
#include "library/library_builtins.h"
#include "library/string_ops.h"
#include "library/room_control.h"
#include "os/dialog/dialog.h"
#include "os/process/process.h"
#include "os/window/main_window.h"
#include "script/builtin_args.h"
#include "graphics/text_draw.h"
#include "world/highscore.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room_draw.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/time_line.h"

using namespace builtin_args;

namespace {
// Carries out drag-and-drop actions: handlers read script arguments, then change the calling
// instance, the run state or the screen, and the question actions store a result. The flag here is
// the state they share. It stays as last set, so it has to be switched before the action it is
// meant for and switched back afterwards. Amounts pass through Action_Amount and coordinates
// through Action_X and Action_Y, which apply it. The table near the end binds script names to
// handlers, and Action_RegisterBuiltins adds it to the function list.
bool g_Relative = false;
}  // namespace

bool Action_Relative() { return g_Relative; }
void Action_SetRelative(bool on) { g_Relative = on; }
// With a current value of 5 and an argument of 3 the result is 8 when relative, otherwise 3.
double Action_Amount(double current, double value) { return g_Relative ? current + value : value; }
// Without an instance there is no position to count from, so the coordinate is taken as absolute
// even while the flag is set. The sum is made in double and narrowed to float last.
float Action_X(const CInstance* self, double x) { return static_cast<float>(g_Relative && self ? self->i_x + x : x); }
float Action_Y(const CInstance* self, double y) { return static_cast<float>(g_Relative && self ? self->i_y + y : y); }

void Direct_ActionReverseXdir(CInstance* self) {
  if (self) self->SetHspeed(-self->i_hspeed);
}
// Direction and amount both follow the flag. The sum is stored as it comes, without wrapping: a
// direction of 270 with a relative 180 is stored as 450.
void Direct_ActionSetGravity(CInstance* self, double direction, double amount) {
  if (!self) return;
  self->i_gravitydir = static_cast<float>(Action_Amount(self->i_gravitydir, direction));
  self->i_gravity = static_cast<float>(Action_Amount(self->i_gravity, amount));
}
void Direct_ActionNextRoom() { Command_RoomNext(); }
// Without an instance, or with an alarm number outside the instance's alarms, nothing happens.
void Direct_ActionSetAlarm(CInstance* self, int32_t steps, int32_t alarm) {
  if (!self || alarm < 0 || alarm >= INSTANCE_ALARM_COUNT) return;
  // A negative counter means the alarm is not running. With a relative 10, an alarm at 30 goes to
  // 40, while one at -1 goes to 10 and not to 9.
  int32_t now = self->GetTimer(alarm);
  // Relative only counts on from a running alarm.
  self->SetTimer(alarm, g_Relative && now >= 0 ? now + steps : steps);
}

namespace {

CInstance* Self(ScriptInstance* self) { return Instance_From(self); }

double Amount(double current, double value) { return Action_Amount(current, value); }
float X(ScriptInstance* self, double x) { return Action_X(Self(self), x); }
float Y(ScriptInstance* self, double y) { return Action_Y(Self(self), y); }

// Codes other than 1 and 2 test equality, including 3 and 4, which action_if_variable treats as
// "at most" and "at least".
bool Compare(double current, double value, int op) {
  if (op == 1) return current < value;
  if (op == 2) return current > value;
  return current == value;
}

// --- relative flag and motion --------------------------------------------------------------
BUILTIN(action_set_relative) { g_Relative = Real(argc, arg, 0) >= 0.5; }

BUILTIN(action_set_hspeed) {
  if (self) Self(self)->SetHspeed(static_cast<float>(Amount(Self(self)->i_hspeed, Real(argc, arg, 0))));
}
BUILTIN(action_set_vspeed) {
  if (self) Self(self)->SetVspeed(static_cast<float>(Amount(Self(self)->i_vspeed, Real(argc, arg, 0))));
}
BUILTIN(action_set_friction) {
  if (self) Self(self)->i_friction = static_cast<float>(Amount(Self(self)->i_friction, Real(argc, arg, 0)));
}
BUILTIN(action_set_gravity) { Direct_ActionSetGravity(Self(self), Real(argc, arg, 0), Real(argc, arg, 1)); }
// When relative, the arguments are an offset from the present position, since X and Y add it to
// each of them.
BUILTIN(action_move_to) {
  if (self) Self(self)->SetPosition(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)));
}
// Goes back to the stored start position whatever the relative flag says.
BUILTIN(action_move_start) {
  if (self) Self(self)->SetPosition(Self(self)->i_xstart, Self(self)->i_ystart);
}
BUILTIN(action_reverse_xdir) { Direct_ActionReverseXdir(Self(self)); }
BUILTIN(action_reverse_ydir) {
  if (self) Self(self)->SetVspeed(-Self(self)->i_vspeed);
}
BUILTIN(action_sprite_set) {
  if (!self) return;
  CInstance* i = Self(self);
  i->SetSprite(Nearest(argc, arg, 0));
  // A negative subimage keeps the frame the instance is on. The image speed after it is set in
  // either case.
  if (Real(argc, arg, 1) >= 0) i->i_imageindex = Float(argc, arg, 1);
  i->i_imagespeed = Float(argc, arg, 2);
}
BUILTIN(action_sprite_transform) {
  if (!self) return;
  CInstance* i = Self(self);
  // Mirror 1 negates the x scale, 2 the y scale and 3 both; other values leave the signs alone.
  // Scales of 2 and 3 with mirror 3 become -2 and -3.
  int mirror = Nearest(argc, arg, 3);
  i->SetImageScaleX((mirror == 1 || mirror == 3) ? -Float(argc, arg, 0) : Float(argc, arg, 0));
  i->SetImageScaleY((mirror == 2 || mirror == 3) ? -Float(argc, arg, 1) : Float(argc, arg, 1));
  i->SetImageAngle(Float(argc, arg, 2));
}
BUILTIN(action_sprite_color) {
  if (!self) return;
  Self(self)->i_imageblend = static_cast<uint32_t>(Nearest(argc, arg, 0));
  Self(self)->i_imagealpha = Float(argc, arg, 1);
}

// --- rooms, alarms, time lines -------------------------------------------------------------
BUILTIN(action_previous_room) { Command_RoomPrevious(); }
BUILTIN(action_next_room) { Direct_ActionNextRoom(); }
BUILTIN(action_current_room) { Command_RoomRestart(); }
BUILTIN(action_another_room) { Command_RoomGoto(Nearest(argc, arg, 0)); }
// Answers from the position in the room order: true unless the current room is the first. The
// next-room question does the same with the last.
BUILTIN(action_if_previous_room) { SetReal(Result, g_RunState.roomIndex != Room_First() ? 1 : 0); }
BUILTIN(action_if_next_room) { SetReal(Result, g_RunState.roomIndex != Room_Last() ? 1 : 0); }

BUILTIN(action_set_alarm) { Direct_ActionSetAlarm(Self(self), Nearest(argc, arg, 0), Nearest(argc, arg, 1)); }

// With redraw the room is drawn and the frame shown first, unless the action runs in a draw
// event (the room is being drawn then). The step goes on drawing in a new frame, which the
// step's own end shows.
BUILTIN(action_sleep) {
  if (Bool(argc, arg, 1) && g_RunState.room != nullptr && event_type != EVENT_DRAW) {
    // Remembers whether a frame was already open, so that the caller gets back the state it had.
    // An open frame is drawn into, shown and replaced by a new one; if none was open, one is made
    // just for this picture and none is left open.
    bool open = GR_Frame_Open();
    if (!open) GR_Frame_Begin();
    Room_Draw(g_RunState.room);
    GR_Frame_End(true);
    if (open) GR_Frame_Begin();
  }
  // Widened to 64 bits before the multiplication: an argument of 3000000 gives 3000000000, which a
  // 32-bit int cannot hold. The wait takes place with or without the redraw.
  Timing_Sleep(static_cast<int64_t>(Nearest(argc, arg, 0)) * 1000);
}

// Starts the time line at once. Its speed and loop setting stay as they were; action_timeline_set
// is the form that also chooses the start and the looping.
BUILTIN(action_set_timeline) {
  if (!self) return;
  CInstance* i = Self(self);
  i->i_timelineindex = Nearest(argc, arg, 0);
  i->i_timelineposition = Float(argc, arg, 1);
  i->i_timelinerunning = 1;
}
BUILTIN(action_timeline_set) {
  if (!self) return;
  CInstance* i = Self(self);
  i->i_timelineindex = Nearest(argc, arg, 0);
  i->i_timelineposition = Float(argc, arg, 1);
  // The third argument counts the other way round from the field: 0 starts the time line, and any
  // other value leaves it stopped.
  i->i_timelinerunning = Nearest(argc, arg, 2) == 0 ? 1 : 0;
  // Only 1 turns looping on; any other value turns it off.
  i->i_timelineloop = Nearest(argc, arg, 3) == 1 ? 1 : 0;
}
// The new position is not held to a range here, so a relative negative amount can take it below 0.
BUILTIN(action_set_timeline_position) {
  if (self) Self(self)->i_timelineposition = static_cast<float>(Amount(Self(self)->i_timelineposition, Real(argc, arg, 0)));
}
BUILTIN(action_set_timeline_speed) {
  if (self) Self(self)->i_timelinespeed = static_cast<float>(Amount(Self(self)->i_timelinespeed, Real(argc, arg, 0)));
}
BUILTIN(action_timeline_start) {
  if (self) Self(self)->i_timelinerunning = 1;
}
// Keeps the position, so action_timeline_start goes on from the same place. action_timeline_stop
// differs in setting it back to 0.
BUILTIN(action_timeline_pause) {
  if (self) Self(self)->i_timelinerunning = 0;
}
BUILTIN(action_timeline_stop) {
  if (!self) return;
  Self(self)->i_timelinerunning = 0;
  Self(self)->i_timelineposition = 0;
}

// --- messages and the game -----------------------------------------------------------------
BUILTIN(action_message) {
  std::string text;
  if (argc > 0 && IsString(arg[0])) {
    // Works on a copy, because the conversion that follows edits the characters in place and the
    // script's own string must not change.
    text = Text(arg[0]);
    String_HashToNewline(text.data());
    // The conversion writes through the raw pointer, so the string does not learn of a new length.
    // Cutting it at the terminator brings its size back in line with its text.
    text.resize(std::strlen(text.c_str()));
  } else {
    text = String_Printf("%e", Real(argc, arg, 0));
  }
  const char* caption = GR_Window_Get_Caption();
  Dialog_MessageBox(text.c_str(), caption != nullptr ? caption : "");
  // Drops the input gathered on both sides up to the closing of the box, so that a key or click
  // meant for the box does not also act in the game.
  IO_Clear();
  SetReal(Result, 1);
}
BUILTIN(action_show_info) { IO_Clear(); }
// Like action_message, it clears the input once the box is closed, before the answer is stored as
// 1 or 0.
BUILTIN(action_if_question) {
  const char* caption = GR_Window_Get_Caption();
  bool yes = Dialog_Question(Text(arg[0]), caption != nullptr ? caption : "");
  IO_Clear();
  SetReal(Result, yes ? 1 : 0);
}
BUILTIN(action_end_game) { Command_GameEnd(); }
BUILTIN(action_restart_game) { Command_GameRestart(); }

// Opens http:// and https:// addresses with the desktop's opener, started without a shell.
BUILTIN(action_webpage) {
  const char* url = TextArg(argc, arg, 0);
  bool web = url != nullptr && (strncasecmp(url, "http://", 7) == 0 || strncasecmp(url, "https://", 8) == 0);
  if (!web || !Execute_Open(url, nullptr)) Builtin_ReportRuntime("Failed to open the webpage.", false);
}

// --- control -------------------------------------------------------------------------------
BUILTIN(action_if_dice) {
  double sides = Real(argc, arg, 0);
  // One side or fewer is certain to succeed. This path returns before any random number is drawn,
  // so it does not move the random sequence on.
  if (sides <= 1) {
    SetReal(Result, 1);
    return;
  }
  // True with probability 1/sides: a draw among rint(sides x 1000) values below 1000.
  int32_t range = Real_RoundToInt32(std::rint(sides * 1000.0));
  // The factor of 1000 keeps fractions of a side: 6 sides give 1000 chances in 6000, and 2.5 sides
  // give 1000 in 2500, or 40%.
  SetReal(Result, static_cast<int64_t>(Random_IntMod(range)) < 1000 ? 1 : 0);
}
// The argument itself, of whichever kind, is the result.
BUILTIN(action_if) {
  // Without an argument the result is left as the caller set it up.
  if (argc > 0) RValue_Copy(&Result, &arg[0]);
}
BUILTIN(action_if_variable) {
  // Set first, so that the early return for arguments of different kinds already answers false.
  SetReal(Result, 0);
  if (RValue_GetKind(&arg[0]) != RValue_GetKind(&arg[1])) {
    Builtin_ReportRuntime("Cannot compare arguments.", false);
    return;
  }
  // Both kinds are brought down to a sign, below, equal or above 0, so that one choice of
  // operators serves strings and reals alike.
  int cmp;
  if (IsString(arg[0])) {
    // Strings are ordered byte by byte, so letter case counts: "B" comes before "a".
    cmp = std::strcmp(Text(arg[0]), Text(arg[1]));
  } else {
    // Reals are compared exactly, with no tolerance: 0.1 + 0.2 does not equal 0.3 here.
    double a = Real(arg[0]), b = Real(arg[1]);
    cmp = a < b ? -1 : (a > b ? 1 : 0);
  }
  int op = Nearest(argc, arg, 2);
  // For 2 against 5 the sign is -1, which makes operators 1 and 3 true and 2 and 4 false. Any
  // operator outside 1 to 4 tests equality.
  bool r = op == 1 ? cmp < 0 : op == 2 ? cmp > 0 : op == 3 ? cmp <= 0 : op == 4 ? cmp >= 0 : cmp == 0;
  SetReal(Result, r ? 1 : 0);
}

// --- score, lives, health ------------------------------------------------------------------
BUILTIN(action_set_score) {
  // The rounding comes after the addition: a score of 10 with a relative 2.6 makes 12.6 and is
  // stored as 13.
  g_RunState.score = Real_RoundToInt32(Amount(g_RunState.score, Real(argc, arg, 0)));
}
BUILTIN(action_set_life) {
  // The old count is kept because the event below depends on the change, not on the new value
  // alone.
  int32_t before = g_RunState.lives;
  g_RunState.lives = Real_RoundToInt32(Amount(g_RunState.lives, Real(argc, arg, 0)));
  // Fires only when the count crosses from at least 1 to below 1. Going from 1 to 0 sends the
  // event; going on from 0 to -1 does not send it again.
  if (before >= 1 && g_RunState.lives < 1) PerformEventAll(EVENT_OTHER, 6);
}
BUILTIN(action_set_health) {
  double before = g_RunState.health;
  // Health stays a real and is neither rounded nor limited, so 0.5 still counts as above zero for
  // the test that follows. As with lives, the event is sent only on the crossing.
  g_RunState.health = Amount(g_RunState.health, Real(argc, arg, 0));
  if (before > 0 && g_RunState.health <= 0) PerformEventAll(EVENT_OTHER, 9);
}
BUILTIN(action_if_score) {
  SetReal(Result, Compare(g_RunState.score, Real(argc, arg, 0), Nearest(argc, arg, 1)) ? 1 : 0);
}
BUILTIN(action_if_life) {
  SetReal(Result, Compare(g_RunState.lives, Real(argc, arg, 0), Nearest(argc, arg, 1)) ? 1 : 0);
}
BUILTIN(action_if_health) {
  SetReal(Result, Compare(g_RunState.health, Real(argc, arg, 0), Nearest(argc, arg, 1)) ? 1 : 0);
}

// The caption comes third, after the coordinates, and the number is joined to it without a space:
// "Lives: " with 3 draws "Lives: 3".
void DrawCaptioned(ScriptInstance* self, int argc, RValue* arg, int32_t value) {
  std::string text = std::string(Text(arg[2])) + std::to_string(value);
  GR_Text_Draw(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), text.c_str(), -1, -1);
}
BUILTIN(action_draw_score) { DrawCaptioned(self, argc, arg, g_RunState.score); }
BUILTIN(action_draw_life) { DrawCaptioned(self, argc, arg, g_RunState.lives); }

BUILTIN(action_draw_variable) {
  std::string text;
  // Read before the kind is checked, but used only when the argument is not a string. A value such
  // as 2.5 is drawn with two decimals, padded on the left to ten characters.
  double value = Real(arg[2]);
  // An integral real shows as a whole number, a negative zero as "0".
  if (IsString(arg[2])) text = Text(arg[2]);
  else if (value == std::nearbyint(value)) text = String_Printf("%.0f", value == 0 ? 0.0 : value);
  else text = String_Printf("%10.2f", value);
  GR_Text_Draw(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), text.c_str(), -1, -1);
}

// The colours of the health bar, as 0xBBGGRR: index 1..16 of the back colour.
constexpr uint32_t kHealthColours[17] = {0,        0x000000, 0x808080, 0xc0c0c0, 0xffffff, 0x000080,
                                         0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0x0000ff,
                                         0x00ff00, 0x00ffff, 0xff0000, 0xff00ff, 0xffff00};

BUILTIN(action_draw_health) {
  // The two indexes are counted differently: the back colour uses the table directly, with 0 for
  // no background, while the bar has two blends in front of the single colours and so runs to 17.
  int back = Nearest(argc, arg, 4), bar = Nearest(argc, arg, 5);
  // Indexes outside the tables draw nothing.
  if (back < 0 || back > 16 || bar < 0 || bar > 17) return;
  uint32_t minC, midC, maxC;
  if (bar == 0) {
    // In 0xBBGGRR order these are red, yellow and green, from low health to high.
    minC = 0x0000ff, midC = 0x00ffff, maxC = 0x00ff00;
  } else if (bar == 1) {
    minC = 0x000000, midC = 0x808080, maxC = 0xffffff;
  } else {
    // One colour for the whole range. Bars 2 to 17 map to table entries 1 to 16; bar 12, for
    // example, takes entry 11, 0x0000ff, which is red.
    minC = midC = maxC = kHealthColours[bar - 1];
  }
  // Both corners go through X and Y, so a relative bar moves with the instance and keeps its size.
  // Back index 0 switches the background off, which is why entry 0 of the table is never seen.
  GR_Draw_Healthbar(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                    Y(self, Real(argc, arg, 3)), static_cast<float>(g_RunState.health), kHealthColours[back], minC,
                    midC, maxC, 0, back != 0, false);
}

BUILTIN(action_highscore_clear) { Score_Clear(); }

// --- drawing -------------------------------------------------------------------------------
BUILTIN(action_color) { GR_Draw_SetColour(static_cast<uint32_t>(Nearest(argc, arg, 0))); }

BUILTIN(action_draw_text) {
  GR_Text_Draw(X(self, Real(argc, arg, 1)), Y(self, Real(argc, arg, 2)), Text(arg[0]), -1, -1);
}

BUILTIN(action_draw_rectangle) {
  uint32_t c = GR_Draw_GetColour();
  // The fifth argument is negated because the drawing call's last parameter has the opposite
  // sense. Passing the current colour four times gives an even colour.
  GR_Draw_Rectangle_Colour(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                           Y(self, Real(argc, arg, 3)), c, c, c, c, !Bool(argc, arg, 4));
}
BUILTIN(action_draw_ellipse) {
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_Ellipse_Colour(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                         Y(self, Real(argc, arg, 3)), c, c, !Bool(argc, arg, 4));
}
// The four colours belong to the corners in turn. Horizontal passes c1, c2, c2, c1 and vertical
// c1, c1, c2, c2, so two neighbouring corners share a colour and the blend runs along one axis
// only.
void Gradient(ScriptInstance* self, int argc, RValue* arg, bool horizontal) {
  uint32_t c1 = static_cast<uint32_t>(Nearest(argc, arg, 4)), c2 = static_cast<uint32_t>(Nearest(argc, arg, 5));
  GR_Draw_Rectangle_Colour(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                           Y(self, Real(argc, arg, 3)), c1, horizontal ? c2 : c1, c2, horizontal ? c1 : c2, false);
}
BUILTIN(action_draw_gradient_hor) { Gradient(self, argc, arg, true); }
BUILTIN(action_draw_gradient_vert) { Gradient(self, argc, arg, false); }
// Both colours come from the arguments, so the current drawing colour plays no part, unlike in
// action_draw_ellipse.
BUILTIN(action_draw_ellipse_gradient) {
  GR_Draw_Ellipse_Colour(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                         Y(self, Real(argc, arg, 3)), static_cast<uint32_t>(Nearest(argc, arg, 4)),
                         static_cast<uint32_t>(Nearest(argc, arg, 5)), false);
}
BUILTIN(action_draw_line) {
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_Line_Colour(X(self, Real(argc, arg, 0)), Y(self, Real(argc, arg, 1)), X(self, Real(argc, arg, 2)),
                      Y(self, Real(argc, arg, 3)), c, c);
}

// Accepted and ignored: returns at once.
BUILTIN(action_ignored) {}

// Each entry holds the script name, the handler and the argument count. Handlers such as
// action_if_variable and DrawCaptioned index arg without looking at argc, so a count must not fall
// below what its handler reads; it may be higher, as for action_next_room, which reads none. Both
// spellings of colour share one handler. The entries with -1 all lead to action_ignored, which
// reads no arguments.
const BuiltinSpec kActionBuiltins[] = {
    {"action_set_relative", F_action_set_relative, 1},
    {"action_set_hspeed", F_action_set_hspeed, 1},
    {"action_set_vspeed", F_action_set_vspeed, 1},
    {"action_set_gravity", F_action_set_gravity, 2},
    {"action_set_friction", F_action_set_friction, 1},
    {"action_move_to", F_action_move_to, 2},
    {"action_move_start", F_action_move_start, 0},
    {"action_reverse_xdir", F_action_reverse_xdir, 0},
    {"action_reverse_ydir", F_action_reverse_ydir, 0},
    {"action_sprite_set", F_action_sprite_set, 3},
    {"action_sprite_transform", F_action_sprite_transform, 4},
    {"action_sprite_color", F_action_sprite_color, 2},
    {"action_sprite_colour", F_action_sprite_color, 2},
    {"action_previous_room", F_action_previous_room, 1},
    {"action_next_room", F_action_next_room, 1},
    {"action_current_room", F_action_current_room, 1},
    {"action_another_room", F_action_another_room, 2},
    {"action_if_previous_room", F_action_if_previous_room, 0},
    {"action_if_next_room", F_action_if_next_room, 0},
    {"action_set_alarm", F_action_set_alarm, 2},
    {"action_sleep", F_action_sleep, 2},
    {"action_set_timeline", F_action_set_timeline, 2},
    {"action_timeline_set", F_action_timeline_set, 4},
    {"action_set_timeline_position", F_action_set_timeline_position, 1},
    {"action_set_timeline_speed", F_action_set_timeline_speed, 1},
    {"action_timeline_start", F_action_timeline_start, 0},
    {"action_timeline_pause", F_action_timeline_pause, 0},
    {"action_timeline_stop", F_action_timeline_stop, 0},
    {"action_message", F_action_message, 1},
    {"action_show_info", F_action_show_info, 0},
    {"action_end_game", F_action_end_game, 0},
    {"action_restart_game", F_action_restart_game, 0},
    {"action_if_question", F_action_if_question, 1},
    {"action_webpage", F_action_webpage, 1},
    {"action_if_dice", F_action_if_dice, 1},
    {"action_if", F_action_if, 1},
    {"action_if_variable", F_action_if_variable, 3},
    {"action_set_score", F_action_set_score, 1},
    {"action_set_life", F_action_set_life, 1},
    {"action_set_health", F_action_set_health, 1},
    {"action_if_score", F_action_if_score, 2},
    {"action_if_life", F_action_if_life, 2},
    {"action_if_health", F_action_if_health, 2},
    {"action_draw_score", F_action_draw_score, 3},
    {"action_draw_life", F_action_draw_life, 3},
    {"action_draw_variable", F_action_draw_variable, 3},
    {"action_draw_health", F_action_draw_health, 6},
    {"action_highscore_clear", F_action_highscore_clear, 0},
    {"action_color", F_action_color, 1},
    {"action_colour", F_action_color, 1},
    {"action_draw_text", F_action_draw_text, 3},
    {"action_draw_rectangle", F_action_draw_rectangle, 5},
    {"action_draw_ellipse", F_action_draw_ellipse, 5},
    {"action_draw_gradient_hor", F_action_draw_gradient_hor, 6},
    {"action_draw_gradient_vert", F_action_draw_gradient_vert, 6},
    {"action_draw_ellipse_gradient", F_action_draw_ellipse_gradient, 6},
    {"action_draw_line", F_action_draw_line, 4},
    {"action_draw_font", F_action_ignored, -1},
    {"action_draw_font_old", F_action_ignored, -1},
    {"action_fill_color", F_action_ignored, -1},
    {"action_fill_colour", F_action_ignored, -1},
    {"action_highscore", F_action_ignored, -1},
    {"action_line_color", F_action_ignored, -1},
    {"action_line_colour", F_action_ignored, -1},
    {"action_path_old", F_action_ignored, -1},
};

}  // namespace

// A new entry in the table above needs no change here, since the whole array is passed on. A
// further group of actions needs its own call.
void Action_RegisterBuiltins() {
  Function_AddAll(kActionBuiltins);
  Action_RegisterMotion();
  Action_RegisterGame();
  Action_RegisterParticles();
}
