// Stand-in for the two classic joysticks that the step's joystick phase reads. Built into
// qx_input; the real input layer replaces this header and joystick.cpp.
#pragma once

#include <cstdint>

// Axes 0..65535 (centre 32767) and the button bits.
struct JoystickPosition {
  uint32_t x = 32767, y = 32767;
  uint32_t buttons = 0;
};
// Joysticks 1 and 2 are system ids 0 and 1; false when the joystick is not connected (the
// stand-in: none is).
bool IO_Joystick_GetPos(int id, JoystickPosition* out);
