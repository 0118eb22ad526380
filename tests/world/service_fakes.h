// Fakes of the neighbouring services the frame and the step call (joysticks, the debug
// window), defined here in place of the stand-ins for the
// world tests; the joysticks are a pad back end that Fakes_Reset puts in. Each is off by default
// and then answers as the stand-in does (no joystick, no window), so tests that do not
// switch one on see the stand-in's behaviour.
#pragma once

#include <string>
#include <vector>

#include "net/debug_form.h"
#include "input/joystick.h"

struct ServiceFakes {
  bool joystickConnected[2] = {false, false};
  JoystickPosition joystick[2];
  bool debugForms = false;         // Debug_Form_Create makes a form
  std::vector<std::string> formCalls;
};

ServiceFakes& Fakes();
// Everything off and empty.
void Fakes_Reset();
