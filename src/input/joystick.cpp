// The classic joysticks' positions for the step's joystick events. See joystick.h.
#include "input/joystick.h"

#include "os/pad/pad.h"

bool IO_Joystick_GetPos(int id, JoystickPosition* out) {
  ospad::JoystickPos p;
  if (id < 0 || id >= ospad::JOYSTICKS || !ospad::Pad_Backend().GetJoystickPos(id, &p)) return false;
  out->x = p.axis[0];
  out->y = p.axis[1];
  out->buttons = p.buttons;
  return true;
}
