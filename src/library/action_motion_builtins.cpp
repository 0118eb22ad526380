// The motion, path, instance and place actions: thin forms of the motion and instance commands
// that add the relative flag (coordinates count from self, amounts from the current value).
#include <cstring>

#include "base/random.h"
#include "library/action_builtins.h"
#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/instance.h"
#include "world/motion_planning.h"
#include "world/world_builtins.h"

using namespace builtin_args;

// Each action handler turns the calling ScriptInstance into a CInstance through Self, reads its
// arguments by index, and passes them to a motion, path or instance command; the handlers that ask
// a question write 1 or 0 to Result. Places and amounts that follow the relative flag go through
// Action_X, Action_Y and Action_Amount just before the command, so the flag must be set before the
// action runs. The Direct_ functions hold the logic that some handlers share with callers that
// have plain numbers. The table at the end ties script names to handlers, and
// Action_RegisterMotion hands it over.
void Direct_ActionMovePoint(CInstance* self, double x, double y, double speed) {
  Command_MoveTowardsPoint(self, Action_X(self, x), Action_Y(self, y), static_cast<float>(speed));
}

// The relative flag plays no part here: absolute alone decides, and it is inverted because
// StartPath takes the opposite sense. Without an instance nothing starts.
void Direct_ActionPath(CInstance* self, int32_t path, double speed, int32_t endAction, bool absolute) {
  if (self) self->StartPath(path, static_cast<float>(speed), 1, 0, !absolute, endAction);
}

// A null self answers false before any step is tried. With the flag on and self at x 100, an x of
// 20 gives a goal of 120, worked out afresh on every call.
bool Direct_ActionLinearStep(CInstance* self, double x, double y, double speed, bool checkAll) {
  return self != nullptr && Motion_Linear_Step(self, Action_X(self, x), Action_Y(self, y),
                                               static_cast<float>(speed), SCOPE_ALL, checkAll);
}

void Direct_ActionChangeObject(CInstance* self, int32_t object, bool performEvents) {
  Direct_InstanceChange(self, object, performEvents);
}

void Direct_ActionKillObject(CInstance* self) { Direct_InstanceDestroy(self); }

// Both comparisons are strict: with 3 instances and number 3, op 1 and op 2 give false and op 0
// gives true.
bool Direct_ActionIfNumber(CInstance* self, CInstance* other, int32_t object, int32_t number, int32_t op) {
  int32_t count = Direct_InstanceNumber(self, other, object);
  if (op == 1) return count < number;
  if (op == 2) return count > number;
  return count == number;
}

namespace {

CInstance* Self(ScriptInstance* self) { return Instance_From(self); }

// The directions of the 3 x 3 grid of action_move, by cell; the centre (-1) stops.
constexpr float kMoveDirections[9] = {225, 270, 315, 180, -1, 0, 135, 90, 45};

BUILTIN(action_move) {
  CInstance* inst = Self(self);
  const char* cells = TextArg(argc, arg, 0);
  // The length must be exactly 9, since the cell drawn below indexes both this text and
  // kMoveDirections. This test precedes the one for an instance, so bad text is reported even
  // without a caller.
  if (cells == nullptr || std::strlen(cells) != 9) {
    Builtin_ReportRuntime("Wrong argument to action_move().", false);
    return;
  }
  // At least one '1' must be present, or the drawing loop below would never end.
  if (inst == nullptr || std::strchr(cells, '1') == nullptr) return;
  // Under the flag the new speed builds on the current one; a draw of the centre cell then
  // overrides it with 0.
  inst->SetSpeed(static_cast<float>(Action_Amount(inst->i_speed, Real(argc, arg, 1))));
  int cell;
  // Draws repeat until they hit a marked cell, so the number of random values used varies. For
  // "100000001" only cells 0 and 8 are accepted, giving direction 225 or 45.
  do {
    cell = static_cast<int>(Random_IntMod(9));
  } while (cells[cell] != '1');
  if (kMoveDirections[cell] < 0) {
    inst->SetDirection(0);
    inst->SetSpeed(0);
  } else {
    inst->SetDirection(kMoveDirections[cell]);
  }
}

BUILTIN(action_set_motion) {
  CInstance* inst = Self(self);
  if (inst == nullptr) return;
  // The flag selects the call instead of going through Action_Amount: both arguments are passed
  // unchanged, either to be added to the motion or to replace it.
  if (Action_Relative())
    inst->AddMotion(Float(argc, arg, 0), Float(argc, arg, 1));
  else
    Direct_MotionSet(inst, Float(argc, arg, 0), Float(argc, arg, 1));
}

BUILTIN(action_move_point) {
  Direct_ActionMovePoint(Self(self), Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2));
}

BUILTIN(action_move_random) { Command_MoveRandom(Self(self), Nearest(argc, arg, 0), Nearest(argc, arg, 1), 99); }

BUILTIN(action_snap) { Direct_MoveSnap(Self(self), Float(argc, arg, 0), Float(argc, arg, 1)); }

BUILTIN(action_wrap) {
  int direction = Nearest(argc, arg, 0);
  // Value 0 turns on the first switch, 1 the second and 2 both; any other value leaves both off.
  Command_MoveWrap(Self(self), direction == 0 || direction == 2, direction == 1 || direction == 2);
}

BUILTIN(action_move_contact) {
  Command_MoveContact(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), Bool(argc, arg, 2));
}

BUILTIN(action_bounce) { Command_MoveBounce(Self(self), Bool(argc, arg, 0), Bool(argc, arg, 1)); }

BUILTIN(action_path) {
  Direct_ActionPath(Self(self), Nearest(argc, arg, 0), Real(argc, arg, 1), Nearest(argc, arg, 2), Bool(argc, arg, 3));
}

BUILTIN(action_path_end) {
  // A path is ended by starting path -1 at speed 0.
  if (CInstance* inst = Self(self)) inst->StartPath(-1, 0, 1, 0, false, 0);
}

BUILTIN(action_path_position) {
  CInstance* inst = Self(self);
  if (inst == nullptr) return;
  double p = Action_Amount(inst->i_pathposition, Real(argc, arg, 0));
  // The limit applies after the relative sum: 0.9 plus 0.25 becomes 1, and 0.25 minus 0.5 becomes
  // 0.
  inst->SetPathPosition(static_cast<float>(p < 0 ? 0 : (p > 1 ? 1 : p)));
}

BUILTIN(action_path_speed) {
  CInstance* inst = Self(self);
  // Unlike the path position, the resulting speed is not limited to a range.
  if (inst != nullptr) inst->SetPathSpeed(static_cast<float>(Action_Amount(inst->i_pathspeed, Real(argc, arg, 0))));
}

BUILTIN(action_linear_step) {
  SetReal(Result, Direct_ActionLinearStep(Self(self), Real(argc, arg, 0), Real(argc, arg, 1), Real(argc, arg, 2),
                                          Bool(argc, arg, 3)) ? 1 : 0);
}

BUILTIN(action_potential_step) {
  CInstance* inst = Self(self);
  // The null test comes first, so without an instance no step is tried and the answer is 0.
  bool reached = inst != nullptr && Motion_Potential_Step(inst, Action_X(inst, Real(argc, arg, 0)),
                                                          Action_Y(inst, Real(argc, arg, 1)), Float(argc, arg, 2),
                                                          SCOPE_ALL, Bool(argc, arg, 3));
  SetReal(Result, reached ? 1 : 0);
}

// ---- instances ----
BUILTIN(action_create_object) {
  CInstance* inst = Self(self);
  // No null test is needed for the coordinates: without a caller they are used as given, even with
  // the flag on.
  Command_InstanceCreate(Action_X(inst, Real(argc, arg, 1)), Action_Y(inst, Real(argc, arg, 2)), Trunc(argc, arg, 0));
}

BUILTIN(action_create_object_motion) {
  CInstance* inst = Self(self);
  Command_InstanceCreateMoving(Action_X(inst, Real(argc, arg, 1)), Action_Y(inst, Real(argc, arg, 2)),
                               Trunc(argc, arg, 0), Float(argc, arg, 3), Float(argc, arg, 4));
}

// One of four objects drawn at random among those that exist; nothing when none does.
BUILTIN(action_create_object_random) {
  int32_t objects[4];
  bool any = false;
  for (int k = 0; k < 4; ++k) {
    objects[k] = Trunc(argc, arg, k);
    any = any || Object_Exists(objects[k]);
  }
  // This guarantees that the loop below can end, as at least one of the four entries is accepted.
  if (!any) return;
  int32_t object;
  // Entries are drawn, not distinct objects, so a repeated object has more chances: with 5, 5, 7
  // and a missing one, two of the three accepted entries give 5.
  do {
    object = objects[Random_IntMod(4)];
  } while (!Object_Exists(object));
  CInstance* inst = Self(self);
  Command_InstanceCreate(Action_X(inst, Real(argc, arg, 4)), Action_Y(inst, Real(argc, arg, 5)), object);
}

BUILTIN(action_change_object) { Direct_ActionChangeObject(Self(self), Trunc(argc, arg, 0), Bool(argc, arg, 1)); }
BUILTIN(action_kill_object) { Direct_ActionKillObject(Self(self)); }

BUILTIN(action_kill_position) {
  CInstance* inst = Self(self);
  Command_PositionDestroy(Action_X(inst, Real(argc, arg, 0)), Action_Y(inst, Real(argc, arg, 1)));
}

// ---- places ----
// Whether self would be free at (x, y): of every instance when `all`, else of solid ones.
bool PlaceClear(ScriptInstance* self, int argc, RValue* arg) {
  CInstance* inst = Self(self);
  // Having no instance counts as not clear, so action_if_empty then answers 0 and
  // action_if_collision answers 1.
  if (inst == nullptr) return false;
  return Command_PlaceTest(inst, Action_X(inst, Real(argc, arg, 0)), Action_Y(inst, Real(argc, arg, 1)),
                           Bool(argc, arg, 2));
}

BUILTIN(action_if_empty) { SetReal(Result, PlaceClear(self, argc, arg) ? 1 : 0); }
BUILTIN(action_if_collision) { SetReal(Result, PlaceClear(self, argc, arg) ? 0 : 1); }

BUILTIN(action_if_object) {
  CInstance* inst = Self(self);
  // Without an instance the answer is 0, unlike action_if_collision, which gives 1 in that case.
  bool meets = inst != nullptr && Command_PlaceMeeting(inst, Nearest(argc, arg, 0), Action_X(inst, Real(argc, arg, 1)),
                                                       Action_Y(inst, Real(argc, arg, 2)));
  SetReal(Result, meets ? 1 : 0);
}

BUILTIN(action_if_number) {
  SetReal(Result, Direct_ActionIfNumber(Self(self), Instance_From(other), Nearest(argc, arg, 0), Nearest(argc, arg, 1),
                                        Nearest(argc, arg, 2)) ? 1 : 0);
}

BUILTIN(action_if_aligned) {
  // The two arguments go through unchanged, whatever the relative flag says.
  SetReal(Result, Command_PlaceSnapped(Self(self), Real(argc, arg, 0), Real(argc, arg, 1)) ? 1 : 0);
}

// The number in each row matches how many arguments its handler reads, such as 6 for
// action_create_object_random: four objects, then x and y. Change both together when a handler
// gains or loses an argument.
const BuiltinSpec kActionMotionBuiltins[] = {
    {"action_move", F_action_move, 2},
    {"action_set_motion", F_action_set_motion, 2},
    {"action_move_point", F_action_move_point, 3},
    {"action_move_random", F_action_move_random, 2},
    {"action_snap", F_action_snap, 2},
    {"action_wrap", F_action_wrap, 1},
    {"action_move_contact", F_action_move_contact, 3},
    {"action_bounce", F_action_bounce, 2},
    {"action_path", F_action_path, 4},
    {"action_path_end", F_action_path_end, 0},
    {"action_path_position", F_action_path_position, 1},
    {"action_path_speed", F_action_path_speed, 1},
    {"action_linear_step", F_action_linear_step, 4},
    {"action_potential_step", F_action_potential_step, 4},
    {"action_create_object", F_action_create_object, 3},
    {"action_create_object_motion", F_action_create_object_motion, 5},
    {"action_create_object_random", F_action_create_object_random, 6},
    {"action_change_object", F_action_change_object, 2},
    {"action_kill_object", F_action_kill_object, 0},
    {"action_kill_position", F_action_kill_position, 2},
    {"action_if_empty", F_action_if_empty, 3},
    {"action_if_collision", F_action_if_collision, 3},
    {"action_if_object", F_action_if_object, 3},
    {"action_if_number", F_action_if_number, 3},
    {"action_if_aligned", F_action_if_aligned, 2},
};

}  // namespace

// This stays outside the unnamed namespace so that other source files can link to it, while the
// table and handlers remain private.
void Action_RegisterMotion() { Function_AddAll(kActionMotionBuiltins); }
