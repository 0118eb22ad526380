// Fakes of the neighbouring services the frame and the step call (joysticks, the profiler's
// marks, the debug window, the physics world), defined here in place of the stand-ins for the
// world tests. Each is off by default and then answers as the stand-in does (no joystick, no
// window, no world), so tests that do not switch one on see the stand-in's behaviour.
#pragma once

#include <string>
#include <vector>

#include "net/debug_form.h"
#include "standin/joystick.h"
#include "standin/physics.h"
#include "standin/profiler.h"

struct ServiceFakes {
  bool joystickConnected[2] = {false, false};
  JoystickPosition joystick[2];
  bool recordMarks = false;
  std::vector<std::string> marks;  // "Name" when a mark opens, "/" when one closes
  bool debugForms = false;         // Debug_Form_Create makes a form
  std::vector<std::string> formCalls;
  bool physics = false;            // PhysicsWorld_Create and _Copy make worlds
  std::vector<std::string> physicsCalls;
  int liveWorlds = 0;
};

ServiceFakes& Fakes();
// Everything off and empty (a world made while physics was on must be deleted by then).
void Fakes_Reset();
