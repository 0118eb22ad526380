// The two classic joysticks (ids 0 and 1; the scripts number them 1 and 2) as the step's joystick
// events and the joystick_* built-ins read them, from the pad layer.
#pragma once

#include <cstdint>

// Axes 0..65535 (centre 32767) and the button bits (bit n: button n + 1).
struct JoystickPosition {
  uint32_t x = 32767, y = 32767;
  uint32_t buttons = 0;
};
// False when the joystick is not connected (or the id is not 0 or 1).
bool IO_Joystick_GetPos(int id, JoystickPosition* out);
