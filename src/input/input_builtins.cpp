// The keyboard, mouse, io and joystick built-ins: tests of the step's input state, the key map,
// clearing and waiting, Num Lock and posted keys, and the two classic joysticks.
#include "input/input_builtins.h"

#include <cmath>

#include "input/input_state.h"
#include "os/pad/pad.h"
#include "os/window/message_pump.h"
#include "os/window/window.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

// 0: no key (button) at all; 1 (-1 for buttons): any; else that one.
double KeyTest(int32_t key, bool (*test)(int)) {
  // Keys 0 and 1 share one scan over all 256 codes, which stops at the first hit. With nothing
  // held, any is false, so key 1 gives 0 and key 0 gives 1; with one key held the two answers
  // swap.
  if (key == 0 || key == 1) {
    bool any = false;
    for (int k = 0; k < 256 && !any; ++k) any = test(k);
    return (key == 1) == any ? 1 : 0;
  }
  // A code below 0 or above 255 answers 0 without the test being called.
  return key >= 2 && key <= 255 && test(key) ? 1 : 0;
}

// The special values 0 (none) and -1 (any) are handled in IO_Mouse_Button_Check; scripts ask about
// device 0 here.
double ButtonTest(int32_t button, bool (*test)(int, int)) {
  return IO_Mouse_Button_Check(button, 0, test) ? 1 : 0;
}

const oswin::WindowBackend& Window() { return oswin::Window_Backend(); }

// A window backend may leave this entry null, and Num Lock then reads as off.
bool NumLockOn() { return Window().NumLockOn != nullptr && Window().NumLockOn(); }

// The range is checked before the cast, so a negative code cannot turn into a huge unsigned one. A
// code out of range, or a backend without PostKey, makes the call do nothing.
void PostKey(int32_t key, bool down) {
  if (key >= 0 && key <= 255 && Window().PostKey != nullptr) Window().PostKey(static_cast<uint32_t>(key), down);
}

// The key is not sent through the key map here: the map acts when an event arrives, so the flags
// are already stored under the mapped codes.
BUILTIN(keyboard_check) { SetReal(Result, KeyTest(Nearest(argc, arg, 0), IO_Key_Down)); }
BUILTIN(keyboard_check_pressed) { SetReal(Result, KeyTest(Nearest(argc, arg, 0), IO_Key_Pressed)); }
BUILTIN(keyboard_check_released) { SetReal(Result, KeyTest(Nearest(argc, arg, 0), IO_Key_Released)); }
BUILTIN(keyboard_check_direct) {
  int32_t key = Nearest(argc, arg, 0);
  // Asks the backend itself instead of the step's flags, so neither the key map nor a playback
  // affects the answer. 0 and 1 have no special meaning here.
  bool down = key >= 0 && key <= 255 && Window().KeyDirect != nullptr && Window().KeyDirect(static_cast<uint32_t>(key));
  SetReal(Result, down ? 1 : 0);
}
BUILTIN(keyboard_set_map) { IO_Key_SetMap(Nearest(argc, arg, 0), Nearest(argc, arg, 1)); }
BUILTIN(keyboard_get_map) { SetReal(Result, IO_Key_GetMap(Nearest(argc, arg, 0))); }
BUILTIN(keyboard_unset_map) { IO_Key_ResetMap(); }
BUILTIN(keyboard_get_numlock) { SetReal(Result, NumLockOn() ? 1 : 0); }
BUILTIN(keyboard_set_numlock) {
  // Num Lock is a toggle: a press flips whatever state it is in. Keys are therefore posted only
  // when the wanted state differs from the present one.
  if (NumLockOn() == Bool(argc, arg, 0)) return;
  PostKey(oswin::VK_NUMLOCK, true);
  PostKey(oswin::VK_NUMLOCK, false);
}
// Posts only the down half; the script has to call keyboard_key_release for the up half.
BUILTIN(keyboard_key_press) { PostKey(Nearest(argc, arg, 0), true); }
BUILTIN(keyboard_key_release) { PostKey(Nearest(argc, arg, 0), false); }
BUILTIN(keyboard_clear) {
  // Waiting events are delivered first, so that the clear wipes them too. Cleared the other way
  // round, they would arrive afterwards and show up in the next step.
  ProcessMessages();
  IO_Key_Clear(Nearest(argc, arg, 0));
}
// The key that ended the wait is dropped; a script can read it as the last key after the next
// merge.
BUILTIN(keyboard_wait) { IO_Wait_Key(); }

BUILTIN(mouse_check_button) { SetReal(Result, ButtonTest(Nearest(argc, arg, 0), IO_Mouse_Button_Down)); }
BUILTIN(mouse_check_button_pressed) { SetReal(Result, ButtonTest(Nearest(argc, arg, 0), IO_Mouse_Button_Pressed)); }
BUILTIN(mouse_check_button_released) { SetReal(Result, ButtonTest(Nearest(argc, arg, 0), IO_Mouse_Button_Released)); }
BUILTIN(mouse_wheel_up) { SetReal(Result, IO_Wheel_Up(0) ? 1 : 0); }
BUILTIN(mouse_wheel_down) { SetReal(Result, IO_Wheel_Down(0) ? 1 : 0); }
BUILTIN(mouse_clear) {
  ProcessMessages();
  // -1 stands for all three buttons and is tested on the truncated argument, while a single button
  // is rounded. IO_Mouse_Button_Clear ignores numbers outside 1..3.
  if (Trunc(argc, arg, 0) == -1) {
    for (int b = 1; b <= 3; ++b) IO_Mouse_Button_Clear(b, 0);
  } else {
    IO_Mouse_Button_Clear(Nearest(argc, arg, 0), 0);
  }
}
BUILTIN(mouse_wait) { IO_Wait_Button(); }
BUILTIN(device_mouse_dbclick_enable) {
  // A wrong argument count or a value that is not a real leaves the setting as it was. Exactly 0.5
  // counts as off.
  if (argc == 1 && IsReal(arg[0])) IO_Set_DoubleClick(arg[0].val > 0.5);
}

BUILTIN(io_clear) {
  ProcessMessages();
  IO_Clear();
}
// Events reach the message side only; the checks go on answering from the step side until the next
// IO_Update merges them.
BUILTIN(io_handle) { ProcessMessages(); }

// --- joysticks: 2 is the second, any other number the first ----------------------------------

int32_t JoystickId(int32_t number) { return number == 2 ? 1 : 0; }

// The callers read caps only after this has returned true, and use 0 or an empty string otherwise.
bool Caps(int argc, RValue* arg, ospad::JoystickCaps* caps) {
  return ospad::Pad_Backend().GetJoystickCaps(JoystickId(Nearest(argc, arg, 0)), caps);
}

bool Position(int32_t number, ospad::JoystickPos* pos) {
  return ospad::Pad_Backend().GetJoystickPos(JoystickId(number), pos);
}

// Axis position p (0..65535) as -1..1 around the centre 32767.
void AxisResult(RValue& Result, int argc, RValue* arg, int axis) {
  ospad::JoystickPos pos;
  // An absent stick reads 0, the same as a centred one; joystick_exists tells the two apart.
  if (!Position(Nearest(argc, arg, 0), &pos)) return SetReal(Result, 0);
  // 0 gives -1 and 32767 gives 0. 65535 gives about 1.00003, so the upper end lies slightly above
  // 1.
  SetReal(Result, static_cast<double>(static_cast<float>(pos.axis[axis])) / 32767.0 - 1.0);
}

BUILTIN(joystick_exists) {
  ospad::JoystickPos pos;
  // A stick exists when its position can be read; its caps are not asked for.
  SetReal(Result, Position(Nearest(argc, arg, 0), &pos) ? 1 : 0);
}
BUILTIN(joystick_name) {
  ospad::JoystickCaps caps;
  SetString(Result, Caps(argc, arg, &caps) ? caps.name.c_str() : "");
}
BUILTIN(joystick_axes) {
  ospad::JoystickCaps caps;
  SetReal(Result, Caps(argc, arg, &caps) ? caps.axes : 0);
}
BUILTIN(joystick_buttons) {
  ospad::JoystickCaps caps;
  SetReal(Result, Caps(argc, arg, &caps) ? caps.buttons : 0);
}
BUILTIN(joystick_has_pov) {
  ospad::JoystickCaps caps;
  SetReal(Result, Caps(argc, arg, &caps) && caps.hasHat ? 1 : 0);
}
BUILTIN(joystick_check_button) {
  ospad::JoystickPos pos;
  int32_t b = Nearest(argc, arg, 1);
  // Button b is bit b - 1, so button 3 tests bit 2. The range check has to come first, as it keeps
  // the shift count within 0..31.
  bool down = b >= 1 && b <= 32 && Position(Nearest(argc, arg, 0), &pos) && ((pos.buttons >> (b - 1)) & 1) != 0;
  SetReal(Result, down ? 1 : 0);
}
BUILTIN(joystick_xpos) { AxisResult(Result, argc, arg, 0); }
BUILTIN(joystick_ypos) { AxisResult(Result, argc, arg, 1); }
BUILTIN(joystick_zpos) { AxisResult(Result, argc, arg, 2); }
BUILTIN(joystick_rpos) { AxisResult(Result, argc, arg, 3); }
BUILTIN(joystick_upos) { AxisResult(Result, argc, arg, 4); }
BUILTIN(joystick_vpos) { AxisResult(Result, argc, arg, 5); }
BUILTIN(joystick_pov) {
  ospad::JoystickPos pos;
  // The hat comes in hundredths of a degree: 9000 gives 90. Anything above 360 degrees means no
  // direction, so 65535 (655.35) gives -1, as an absent stick does.
  double degrees = Position(Nearest(argc, arg, 0), &pos) ? pos.pov / 100.0 : -1;
  SetReal(Result, degrees > 360 ? -1 : degrees);
}
// The numeric-keypad key pointing the stick's way: 97..105 for keypad 1..9, 101 centred.
BUILTIN(joystick_direction) {
  ospad::JoystickPos pos;
  if (!Position(Trunc(argc, arg, 0), &pos)) return SetReal(Result, 101);
  uint32_t x = pos.axis[0], y = pos.axis[1];
  // Small y is up, so it selects the keypad's top row. x = y = 10000 gives 97 + 6 = 103 (keypad
  // 7), and the centre 32767 gives 98 + 3 = 101. The limits 20000 and 44000 themselves still count
  // as the middle.
  int row = y < 20000 ? 6 : y <= 44000 ? 3 : 0;
  int column = x < 20000 ? 97 : x <= 44000 ? 98 : 99;
  SetReal(Result, column + row);
}

// Each row holds the script name, the function and its argument count. A new built-in needs its
// row here, since this table is what Input_RegisterBuiltins hands over.
const BuiltinSpec kInputBuiltins[] = {
    {"keyboard_check", F_keyboard_check, 1},
    {"keyboard_check_pressed", F_keyboard_check_pressed, 1},
    {"keyboard_check_released", F_keyboard_check_released, 1},
    {"keyboard_check_direct", F_keyboard_check_direct, 1},
    {"keyboard_set_map", F_keyboard_set_map, 2},
    {"keyboard_get_map", F_keyboard_get_map, 1},
    {"keyboard_unset_map", F_keyboard_unset_map, 0},
    {"keyboard_get_numlock", F_keyboard_get_numlock, 0},
    {"keyboard_set_numlock", F_keyboard_set_numlock, 1},
    {"keyboard_key_press", F_keyboard_key_press, 1},
    {"keyboard_key_release", F_keyboard_key_release, 1},
    {"keyboard_clear", F_keyboard_clear, 1},
    {"keyboard_wait", F_keyboard_wait, 0},
    {"mouse_check_button", F_mouse_check_button, 1},
    {"mouse_check_button_pressed", F_mouse_check_button_pressed, 1},
    {"mouse_check_button_released", F_mouse_check_button_released, 1},
    {"mouse_wheel_up", F_mouse_wheel_up, 0},
    {"mouse_wheel_down", F_mouse_wheel_down, 0},
    {"mouse_clear", F_mouse_clear, 1},
    {"mouse_wait", F_mouse_wait, 0},
    {"device_mouse_dbclick_enable", F_device_mouse_dbclick_enable, 1},
    {"io_clear", F_io_clear, 0},
    {"io_handle", F_io_handle, 0},
    {"joystick_exists", F_joystick_exists, 1},
    {"joystick_name", F_joystick_name, 1},
    {"joystick_axes", F_joystick_axes, 1},
    {"joystick_buttons", F_joystick_buttons, 1},
    {"joystick_has_pov", F_joystick_has_pov, 1},
    {"joystick_check_button", F_joystick_check_button, 2},
    {"joystick_xpos", F_joystick_xpos, 1},
    {"joystick_ypos", F_joystick_ypos, 1},
    {"joystick_zpos", F_joystick_zpos, 1},
    {"joystick_rpos", F_joystick_rpos, 1},
    {"joystick_upos", F_joystick_upos, 1},
    {"joystick_vpos", F_joystick_vpos, 1},
    {"joystick_pov", F_joystick_pov, 1},
    {"joystick_direction", F_joystick_direction, 1},
};

}  // namespace

void Input_RegisterBuiltins() { Function_AddAll(kInputBuiltins); }
