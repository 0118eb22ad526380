// The gamepad_* built-ins over the controller records of gamepad.h. Each sets its result to 0
// first; a device number outside the table leaves it so, without a message.
#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "script/builtin_args.h"
#include "script/error.h"

using namespace builtin_args;

namespace {

// The registered argument count; a call with another count is reported and does nothing.
bool Counted(int argc, int expected) {
  if (argc == expected) return true;
  Error_Show("Wrong number of arguments to function or script.", false);
  return false;
}

// Reads argument 0, so callers check the argument count first.
CGamepad* Device(int argc, RValue* arg) { return Gamepad_Get(Nearest(argc, arg, 0)); }

// Values from 0 to 1 inclusive, compared as 32-bit floats.
bool InUnitRange(float v) { return v >= 0.0f && v <= 1.0f; }

// The button and axis queries report a missing pad layer once before they read the records.
CGamepad* CheckedDevice(RValue& Result, int argc, RValue* arg, int expected) {
  SetReal(Result, 0);
  if (!Counted(argc, expected)) return nullptr;
  // Comes after the count check, so a miscounted call does not use up the single report, but
  // before the device lookup, so a device number outside the table still triggers it.
  XInput_WarnMissing();
  // Null stands for a wrong count as well as an unknown device; callers treat both alike and leave
  // the result 0.
  return Device(argc, arg);
}

// The test is a template argument, so the down, pressed and released checks share one body and
// differ only in the CGamepad method called.
template <bool (CGamepad::*Test)(int32_t) const>
void ButtonResult(RValue& Result, int argc, RValue* arg) {
  CGamepad* pad = CheckedDevice(Result, argc, arg, 2);
  // Constants become indices here: 32769 reaches the test as 12, while a plain index such as 12
  // passes through unchanged.
  if (pad != nullptr) SetReal(Result, (pad->*Test)(Gamepad_MapButton(Nearest(argc, arg, 1))) ? 1 : 0);
}

BUILTIN(gamepad_is_supported) {
  SetReal(Result, 0);
  if (Counted(argc, 0)) SetReal(Result, XInput_IsLoaded() ? 1 : 0);
}
BUILTIN(gamepad_get_device_count) {
  SetReal(Result, 0);
  // The size of the table, not the number of pads plugged in; gamepad_is_connected tells which
  // slots are in use.
  if (Counted(argc, 0)) SetReal(Result, Gamepad_Count());
}
BUILTIN(gamepad_is_connected) {
  SetReal(Result, 0);
  if (!Counted(argc, 1)) return;
  if (CGamepad* pad = Device(argc, arg)) SetReal(Result, pad->connected ? 1 : 0);
}
BUILTIN(gamepad_get_description) {
  SetReal(Result, 0);
  if (!Counted(argc, 1)) return;
  CGamepad* pad = Device(argc, arg);
  // Once the count is right the result is a string, even for a device outside the table, which
  // gives an empty one instead of 0.
  SetString(Result, pad != nullptr ? pad->Description() : "");
}
// The threshold and the dead zone: read, and set when the value lies in 0..1 (else reported).
void GetSetting(RValue& Result, int argc, RValue* arg, float CGamepad::*setting) {
  SetReal(Result, 0);
  if (!Counted(argc, 1)) return;
  if (CGamepad* pad = Device(argc, arg)) SetReal(Result, pad->*setting);
}
// The device is looked up before the value is checked, so an unknown device stays silent even with
// a bad value. A rejected value leaves the old setting in place. The setting belongs to the record
// and outlasts a disconnection.
void SetSetting(RValue& Result, int argc, RValue* arg, float CGamepad::*setting, const char* outOfRange) {
  SetReal(Result, 0);
  if (!Counted(argc, 2)) return;
  CGamepad* pad = Device(argc, arg);
  if (pad == nullptr) return;
  float v = Float(argc, arg, 1);
  // NaN fails both comparisons and is reported too. AxisValue relies on the upper limit: a dead
  // zone above 1 would make its divisor negative.
  if (!InUnitRange(v)) return Error_Show(outOfRange, false);
  pad->*setting = v;
}

BUILTIN(gamepad_get_button_threshold) { GetSetting(Result, argc, arg, &CGamepad::buttonThreshold); }
BUILTIN(gamepad_set_button_threshold) {
  SetSetting(Result, argc, arg, &CGamepad::buttonThreshold, "Button threshold is outside the accepted range");
}
BUILTIN(gamepad_get_axis_deadzone) { GetSetting(Result, argc, arg, &CGamepad::axisDeadzone); }
BUILTIN(gamepad_set_axis_deadzone) {
  SetSetting(Result, argc, arg, &CGamepad::axisDeadzone, "Axis dead zone is outside the accepted range");
}
BUILTIN(gamepad_button_count) {
  SetReal(Result, 0);
  if (!Counted(argc, 1)) return;
  // ButtonCount reads 0 while the pad is disconnected, although the record keeps its arrays.
  if (CGamepad* pad = Device(argc, arg)) SetReal(Result, pad->ButtonCount());
}
BUILTIN(gamepad_button_check) { ButtonResult<&CGamepad::ButtonDown>(Result, argc, arg); }
BUILTIN(gamepad_button_check_pressed) { ButtonResult<&CGamepad::ButtonPressed>(Result, argc, arg); }
BUILTIN(gamepad_button_check_released) { ButtonResult<&CGamepad::ButtonReleased>(Result, argc, arg); }
// Gives the stored level without applying the threshold: a trigger at 0.3 returns 0.3 here while
// gamepad_button_check returns 0 at the default 0.5.
BUILTIN(gamepad_button_value) {
  if (CGamepad* pad = CheckedDevice(Result, argc, arg, 2))
    SetReal(Result, pad->ButtonValue(Gamepad_MapButton(Nearest(argc, arg, 1))));
}
BUILTIN(gamepad_axis_count) {
  SetReal(Result, 0);
  if (!Counted(argc, 1)) return;
  if (CGamepad* pad = Device(argc, arg)) SetReal(Result, pad->AxisCount());
}
// Axis constants go through their own map, which also carries the sign: 32786 reads axis 1
// negated, while a plain 1 reads it as stored.
BUILTIN(gamepad_axis_value) {
  if (CGamepad* pad = CheckedDevice(Result, argc, arg, 2))
    SetReal(Result, pad->AxisValue(Gamepad_MapAxis(Nearest(argc, arg, 1))));
}
BUILTIN(gamepad_set_vibration) {
  // Only stores the levels, limited to 0..1; Store passes them to the motors when the slot is next
  // read. The result stays 0.
  if (CGamepad* pad = CheckedDevice(Result, argc, arg, 3)) pad->SetVibration(Float(argc, arg, 1), Float(argc, arg, 2));
}

// The last column must agree with the count each body expects through Counted or CheckedDevice, or
// calls that match the table would be reported as wrong.
const BuiltinSpec kGamepadBuiltins[] = {
    {"gamepad_is_supported", F_gamepad_is_supported, 0},
    {"gamepad_get_device_count", F_gamepad_get_device_count, 0},
    {"gamepad_is_connected", F_gamepad_is_connected, 1},
    {"gamepad_get_description", F_gamepad_get_description, 1},
    {"gamepad_get_button_threshold", F_gamepad_get_button_threshold, 1},
    {"gamepad_set_button_threshold", F_gamepad_set_button_threshold, 2},
    {"gamepad_get_axis_deadzone", F_gamepad_get_axis_deadzone, 1},
    {"gamepad_set_axis_deadzone", F_gamepad_set_axis_deadzone, 2},
    {"gamepad_button_count", F_gamepad_button_count, 1},
    {"gamepad_button_check", F_gamepad_button_check, 2},
    {"gamepad_button_check_pressed", F_gamepad_button_check_pressed, 2},
    {"gamepad_button_check_released", F_gamepad_button_check_released, 2},
    {"gamepad_button_value", F_gamepad_button_value, 2},
    {"gamepad_axis_count", F_gamepad_axis_count, 1},
    {"gamepad_axis_value", F_gamepad_axis_value, 2},
    {"gamepad_set_vibration", F_gamepad_set_vibration, 3},
};

}  // namespace

void Gamepad_RegisterBuiltins() {
  Function_AddAll(kGamepadBuiltins);
  // Rebuilds the table, so registering again replaces the records: thresholds, dead zones and
  // vibration return to their defaults, and pointers from Gamepad_Get become invalid.
  Gamepad_Init();
}
