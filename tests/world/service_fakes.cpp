#include "service_fakes.h"

#include <cstdio>

#include "os/pad/pad.h"

namespace {

ServiceFakes g_Fakes;


}  // namespace

ServiceFakes& Fakes() { return g_Fakes; }

namespace {

// A pad back end with no pads and the two joysticks of the fakes.
bool FakeJoystickPos(int32_t id, ospad::JoystickPos* out) {
  if (id < 0 || id > 1 || !g_Fakes.joystickConnected[id]) return false;
  *out = ospad::JoystickPos{};
  out->axis[0] = g_Fakes.joystick[id].x;
  out->axis[1] = g_Fakes.joystick[id].y;
  out->buttons = g_Fakes.joystick[id].buttons;
  return true;
}

const ospad::PadBackend kFakePads = {
    "fake",
    [] { return true; },
    [] {},
    [] {},
    [](int32_t, ospad::PadState*) { return false; },
    [](int32_t, int32_t*) { return false; },
    [](int32_t, uint16_t, uint16_t) { return false; },
    [](int32_t, ospad::JoystickCaps*) { return false; },
    FakeJoystickPos,
};

}  // namespace

void Fakes_Reset() {
  g_Fakes = ServiceFakes{};
  ospad::Pad_UseBackend(&kFakePads);
}

void Debug_Form_Init() { g_Fakes.formCalls.push_back("init"); }

DebugForm* Debug_Form_Create() {
  g_Fakes.formCalls.push_back("create");
  static int form;
  return g_Fakes.debugForms ? reinterpret_cast<DebugForm*>(&form) : nullptr;
}

void Debug_Form_Update(DebugForm* form) {
  if (form != nullptr) g_Fakes.formCalls.push_back("update");
}

void Debug_Form_Show(DebugForm* form, bool show) {
  if (form != nullptr) g_Fakes.formCalls.push_back(show ? "show" : "hide");
}

void Debug_Form_SaveAndClose(DebugForm* form) {
  if (form != nullptr) g_Fakes.formCalls.push_back("close");
}

