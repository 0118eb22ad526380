// The action built-ins' shared state and their direct forms. The relative flag makes an action's
// coordinates count from the calling instance's position and its amounts from the current value;
// it keeps its value until an action sets it again. The direct forms take plain numbers and
// behave as the actions of the same names.
#pragma once

#include <cstdint>

class CInstance;
class ScriptInstance;

// ---- the relative flag ----
bool Action_Relative();
void Action_SetRelative(bool on);
// The value an action sets: current + value while the flag is on, else value.
double Action_Amount(double current, double value);
// A coordinate of an action: self's x (or y) added while the flag is on and there is a caller.
float Action_X(const CInstance* self, double x);
float Action_Y(const CInstance* self, double y);

// ---- the action families (each registers its table; Action_RegisterBuiltins calls them) ----
void Action_RegisterMotion();
void Action_RegisterGame();
void Action_RegisterParticles();

// ---- direct forms ----
void Direct_ActionReverseXdir(CInstance* self);
void Direct_ActionSetGravity(CInstance* self, double direction, double amount);
void Direct_ActionMovePoint(CInstance* self, double x, double y, double speed);
void Direct_ActionPath(CInstance* self, int32_t path, double speed, int32_t endAction, bool absolute);
// Whether the goal was reached.
bool Direct_ActionLinearStep(CInstance* self, double x, double y, double speed, bool checkAll);
void Direct_ActionChangeObject(CInstance* self, int32_t object, bool performEvents);
void Direct_ActionKillObject(CInstance* self);
void Direct_ActionNextRoom();
void Direct_ActionSetAlarm(CInstance* self, int32_t steps, int32_t alarm);
// op 1: fewer than number; op 2: more than number; else exactly number.
bool Direct_ActionIfNumber(CInstance* self, CInstance* other, int32_t object, int32_t number, int32_t op);
// 1 windowed, 2 full screen, any other value toggles.
void Direct_ActionFullscreen(int32_t mode);
