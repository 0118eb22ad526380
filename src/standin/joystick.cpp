// Joystick stand-in: no joystick is connected.
#include "standin/joystick.h"

bool IO_Joystick_GetPos(int, JoystickPosition*) { return false; }
