// The motion built-ins: moving by rules (random, snap, towards a point, bouncing, to contact,
// outside, wrapping), setting and adding motion, starting and ending paths, and motion
// planning (linear and potential steps and paths, motion grids).
#include "script/builtin_args.h"
#include "world/commands.h"
#include "world/motion_grid.h"
#include "world/motion_planning.h"
#include "world/path.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// Connects script calls to the engine's motion code. Each handler converts its script arguments by
// position, passes them on, with the calling instance where one is needed, and writes its answer
// to Result; handlers with nothing to report give 0. The step and path planners share Step,
// LinearPath and PotentialPath, where the plain and the _object forms differ only in how the last
// script argument is read. Handlers become callable through kMotionBuiltins, which
// World_RegisterMotion hands over, so a new handler needs a row there as well.
CInstance* Self(ScriptInstance* self) { return Instance_From(self); }

BUILTIN(move_random) {
  SetReal(Result, 0);
  Command_MoveRandom(Self(self), Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}

BUILTIN(move_snap) {
  SetReal(Result, 0);
  Direct_MoveSnap(Self(self), Float(argc, arg, 0), Float(argc, arg, 1));
}

BUILTIN(move_towards_point) {
  SetReal(Result, 0);
  Command_MoveTowardsPoint(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(move_bounce_solid) {
  SetReal(Result, 0);
  // The last argument is what separates the two bounces: false for the solid form, true for the
  // all form. The contact and outside pairs below follow the same pattern.
  Command_MoveBounce(Self(self), Bool(argc, arg, 0), false);
}

BUILTIN(move_bounce_all) {
  SetReal(Result, 0);
  Command_MoveBounce(Self(self), Bool(argc, arg, 0), true);
}

// Chooses the movement by where the instance stands now: from a free place it moves to contact,
// from an occupied one it moves outside.
BUILTIN(move_contact) {
  SetReal(Result, 0);
  CInstance* inst = Self(self);
  if (inst == nullptr) return;
  float direction = Float(argc, arg, 0);
  // The script gives only a direction; -1 fills the place where move_contact_solid passes its
  // second script argument, and false selects the solid form.
  if (Command_PlaceFree(inst, inst->i_x, inst->i_y))
    Command_MoveContact(inst, direction, -1, false);
  else
    Command_MoveOutside(inst, direction, -1, false);
}

BUILTIN(move_contact_solid) {
  SetReal(Result, 0);
  Command_MoveContact(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), false);
}

BUILTIN(move_contact_all) {
  SetReal(Result, 0);
  Command_MoveContact(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), true);
}

BUILTIN(move_outside_solid) {
  SetReal(Result, 0);
  Command_MoveOutside(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), false);
}

BUILTIN(move_outside_all) {
  SetReal(Result, 0);
  Command_MoveOutside(Self(self), Float(argc, arg, 0), Float(argc, arg, 1), true);
}

BUILTIN(move_wrap) {
  SetReal(Result, 0);
  Command_MoveWrapMargin(Self(self), Bool(argc, arg, 0), Bool(argc, arg, 1), Float(argc, arg, 2));
}

BUILTIN(motion_set) {
  SetReal(Result, 0);
  Direct_MotionSet(Self(self), Float(argc, arg, 0), Float(argc, arg, 1));
}

BUILTIN(motion_add) {
  SetReal(Result, 0);
  if (CInstance* inst = Self(self)) inst->AddMotion(Float(argc, arg, 0), Float(argc, arg, 1));
}

BUILTIN(path_start) {
  SetReal(Result, 0);
  // The last two script arguments change places on the way, and the fourth is also inverted: a
  // script value of 1 passes false and 0 passes true, with the split at 0.5. The 1 and 0 in the
  // middle are fixed, as in path_end.
  if (CInstance* inst = Self(self))
    inst->StartPath(Nearest(argc, arg, 0), Float(argc, arg, 1), 1, 0, Real(argc, arg, 3) < 0.5, Nearest(argc, arg, 2));
}

BUILTIN(path_end) {
  SetReal(Result, 0);
  // Ending a path is a start with path index -1 and speed 0.
  if (CInstance* inst = Self(self)) inst->StartPath(-1, 0, 1, 0, false, 0);
}

// ---- linear and potential planning ----

using StepPlanner = bool (*)(CInstance*, float, float, float, int32_t, bool);

// Script argument 3 has two meanings. With byObject, (100, 50, 4, 7) gives object 7 and checkAll
// false; without it, (100, 50, 4, true) gives SCOPE_ALL and checkAll true.
void Step(RValue& Result, ScriptInstance* self, int argc, RValue* arg, StepPlanner planner, bool byObject) {
  CInstance* inst = Self(self);
  int32_t object = byObject ? Nearest(argc, arg, 3) : SCOPE_ALL;
  bool checkAll = !byObject && Bool(argc, arg, 3);
  // Without an instance the planner is not called and the script gets 0.
  bool reached = inst != nullptr && planner(inst, Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), object,
                                            checkAll);
  SetReal(Result, reached ? 1 : 0);
}

BUILTIN(mp_linear_step) { Step(Result, self, argc, arg, Motion_Linear_Step, false); }
BUILTIN(mp_potential_step) { Step(Result, self, argc, arg, Motion_Potential_Step, false); }
BUILTIN(mp_linear_step_object) { Step(Result, self, argc, arg, Motion_Linear_Step, true); }
BUILTIN(mp_potential_step_object) { Step(Result, self, argc, arg, Motion_Potential_Step, true); }

BUILTIN(mp_potential_settings) {
  SetReal(Result, 0);
  Motion_Potential_Settings(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Bool(argc, arg, 3));
}

// The path a planner writes into; null after the report when it does not exist.
CPath* TargetPath(int32_t index) {
  CPath* path = Path_Data(index);
  // The callers return on null with Result already set to 0.
  if (path == nullptr) Builtin_ReportRuntime("Trying to assign to a non-existing path.", false);
  return path;
}

// (path, xg, yg, stepsize, checkall or obj).
void LinearPath(RValue& Result, ScriptInstance* self, int argc, RValue* arg, bool byObject) {
  SetReal(Result, 0);
  // Looked up before the instance is tested, so a missing path is reported even when there is no
  // instance to plan for.
  CPath* path = TargetPath(Nearest(argc, arg, 0));
  CInstance* inst = Self(self);
  if (path == nullptr || inst == nullptr) return;
  int32_t object = byObject ? Nearest(argc, arg, 4) : SCOPE_ALL;
  // In the _object form argument 4 is an object index; testing !byObject first keeps it from being
  // read as a flag as well.
  bool found = Motion_Linear_Path(inst, path, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), object,
                                  !byObject && Bool(argc, arg, 4));
  SetReal(Result, found ? 1 : 0);
}

// (path, xg, yg, stepsize, factor, checkall or obj).
void PotentialPath(RValue& Result, ScriptInstance* self, int argc, RValue* arg, bool byObject) {
  SetReal(Result, 0);
  CPath* path = TargetPath(Nearest(argc, arg, 0));
  CInstance* inst = Self(self);
  if (path == nullptr || inst == nullptr) return;
  // The factor takes place 4, so the object or flag sits one place later than in LinearPath.
  int32_t object = byObject ? Nearest(argc, arg, 5) : SCOPE_ALL;
  bool found = Motion_Potential_Path(inst, path, Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                                     Float(argc, arg, 4), object, !byObject && Bool(argc, arg, 5));
  SetReal(Result, found ? 1 : 0);
}

BUILTIN(mp_linear_path) { LinearPath(Result, self, argc, arg, false); }
BUILTIN(mp_linear_path_object) { LinearPath(Result, self, argc, arg, true); }
BUILTIN(mp_potential_path) { PotentialPath(Result, self, argc, arg, false); }
BUILTIN(mp_potential_path_object) { PotentialPath(Result, self, argc, arg, true); }

// ---- motion grids ----

BUILTIN(mp_grid_create) {
  SetReal(Result, Motion_Grid_Create(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2),
                                     Nearest(argc, arg, 3), Nearest(argc, arg, 4), Nearest(argc, arg, 5)));
}

BUILTIN(mp_grid_destroy) {
  SetReal(Result, 0);
  Motion_Grid_Destroy(Nearest(argc, arg, 0));
}

BUILTIN(mp_grid_clear_all) {
  SetReal(Result, 0);
  Motion_Grid_ClearAll(Nearest(argc, arg, 0));
}

BUILTIN(mp_grid_clear_cell) {
  SetReal(Result, 0);
  Motion_Grid_ClearCell(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2));
}

BUILTIN(mp_grid_add_cell) {
  SetReal(Result, 0);
  Motion_Grid_AddCell(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2));
}

BUILTIN(mp_grid_clear_rectangle) {
  SetReal(Result, 0);
  // The rectangle's coordinates are read with Float and keep their fractions, whereas the cell
  // built-ins pass whole cell indices.
  Motion_Grid_ClearRectangle(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                             Float(argc, arg, 4));
}

BUILTIN(mp_grid_add_rectangle) {
  SetReal(Result, 0);
  Motion_Grid_AddRectangle(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                           Float(argc, arg, 4));
}

BUILTIN(mp_grid_add_instances) {
  SetReal(Result, 0);
  int grid = Nearest(argc, arg, 0);
  // A missing grid ends the call here, before any instance is looked up or walked.
  if (Motion_Grid_Data(grid) == nullptr) return;
  int32_t target = Nearest(argc, arg, 1);
  bool precise = Bool(argc, arg, 2);
  // Self and other depend on who is calling, and Command_ForEachTarget receives only the number.
  // They are resolved here from the handler's own parameters and name a single instance.
  if (target == SCOPE_SELF || target == SCOPE_OTHER) {
    Motion_Grid_AddInstance(grid, Instance_From(target == SCOPE_SELF ? self : other), precise);
    return;
  }
  Command_ForEachTarget(target, [&](CInstance* inst) {
    Motion_Grid_AddInstance(grid, inst, precise);
    return true;
  });
}

BUILTIN(mp_grid_path) {
  SetReal(Result, 0);
  int grid = Nearest(argc, arg, 0);
  // The grid is argument 0 and the path argument 1, while LinearPath and PotentialPath take the
  // path first.
  CPath* path = TargetPath(Nearest(argc, arg, 1));
  if (path == nullptr) return;
  // Coordinates pass through Nearest, so the grid planner gets whole numbers, unlike the Float
  // coordinates of LinearPath and PotentialPath.
  auto coordinate = [&](int i) { return static_cast<float>(Nearest(argc, arg, i)); };
  bool found = Motion_Grid_Path(grid, path, coordinate(2), coordinate(3), coordinate(4), coordinate(5),
                                Bool(argc, arg, 6));
  SetReal(Result, found ? 1 : 0);
}

BUILTIN(mp_grid_draw) {
  SetReal(Result, 0);
  Motion_Grid_Draw(Nearest(argc, arg, 0));
}

// Script name, handler and argument count. The count must cover each argument the handler reads:
// mp_grid_path reads 0 to 6 and so has 7. move_bounce is a second name for the handler of
// move_bounce_solid.
const BuiltinSpec kMotionBuiltins[] = {
    {"move_random", F_move_random, 2},
    {"move_snap", F_move_snap, 2},
    {"move_towards_point", F_move_towards_point, 3},
    {"move_bounce", F_move_bounce_solid, 1},
    {"move_bounce_solid", F_move_bounce_solid, 1},
    {"move_bounce_all", F_move_bounce_all, 1},
    {"move_contact", F_move_contact, 1},
    {"move_contact_solid", F_move_contact_solid, 2},
    {"move_contact_all", F_move_contact_all, 2},
    {"move_outside_solid", F_move_outside_solid, 2},
    {"move_outside_all", F_move_outside_all, 2},
    {"move_wrap", F_move_wrap, 3},
    {"motion_set", F_motion_set, 2},
    {"motion_add", F_motion_add, 2},
    {"path_start", F_path_start, 4},
    {"path_end", F_path_end, 0},
    {"mp_linear_step", F_mp_linear_step, 4},
    {"mp_potential_step", F_mp_potential_step, 4},
    {"mp_linear_step_object", F_mp_linear_step_object, 4},
    {"mp_potential_step_object", F_mp_potential_step_object, 4},
    {"mp_potential_settings", F_mp_potential_settings, 4},
    {"mp_linear_path", F_mp_linear_path, 5},
    {"mp_potential_path", F_mp_potential_path, 6},
    {"mp_linear_path_object", F_mp_linear_path_object, 5},
    {"mp_potential_path_object", F_mp_potential_path_object, 6},
    {"mp_grid_create", F_mp_grid_create, 6},
    {"mp_grid_destroy", F_mp_grid_destroy, 1},
    {"mp_grid_clear_all", F_mp_grid_clear_all, 1},
    {"mp_grid_clear_cell", F_mp_grid_clear_cell, 3},
    {"mp_grid_clear_rectangle", F_mp_grid_clear_rectangle, 5},
    {"mp_grid_add_cell", F_mp_grid_add_cell, 3},
    {"mp_grid_add_rectangle", F_mp_grid_add_rectangle, 5},
    {"mp_grid_add_instances", F_mp_grid_add_instances, 3},
    {"mp_grid_path", F_mp_grid_path, 7},
    {"mp_grid_draw", F_mp_grid_draw, 1},
};

}  // namespace

// The handlers are local to this unit, so scripts can reach them only after this has run.
void World_RegisterMotion() { Function_AddAll(kMotionBuiltins); }
