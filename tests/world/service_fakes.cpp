/*
 * Stands in for the profiler, debug window, physics world and joysticks with one shared record,
 * g_Fakes, which a test sets and reads through Fakes(). Switches in the record decide whether
 * marks are kept and whether forms and worlds are made. Calls append short texts to its lists in
 * order of arrival, so a test can compare whole sequences. Joystick state is pulled instead:
 * Fakes_Reset installs a pad back end that reads the same record, so it must run before joysticks
 * are polled.
 */
#include "service_fakes.h"

#include <cstdio>

#include "os/pad/pad.h"

namespace {

ServiceFakes g_Fakes;

// What a fake world remembers: enough to tell a copy from the world it was made from.
struct FakeWorld {
  float scale;
  int speed;
  float gravityX = 0, gravityY = 0;
};

// Valid only for handles made by PhysicsWorld_Create or PhysicsWorld_Copy below, which are
// FakeWorld pointers in disguise.
FakeWorld* AsFake(const CPhysicsWorld* world) {
  return reinterpret_cast<FakeWorld*>(const_cast<CPhysicsWorld*>(world));
}

// %g drops trailing zeros, so a scale of 0.1 and a speed of 30 give "create 0.1 30".
std::string Format(const char* format, double a, double b) {
  char text[96];
  snprintf(text, sizeof text, format, a, b);
  return text;
}

}  // namespace

ServiceFakes& Fakes() { return g_Fakes; }

namespace {

// A pad back end with no pads and the two joysticks of the fakes.
bool FakeJoystickPos(int32_t id, ospad::JoystickPos* out) {
  // The range test comes first because id indexes two-element arrays.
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
  // Worlds still alive are not freed here; deleting one later lowers the new record's count.
  g_Fakes = ServiceFakes{};
  ospad::Pad_UseBackend(&kFakePads);
}

void Profiler_Begin(uint32_t, const char* name) {
  if (g_Fakes.recordMarks) g_Fakes.marks.push_back(name);
}

void Profiler_End() {
  // A bare "/" closes the latest open mark, so nesting can be read from the list.
  if (g_Fakes.recordMarks) g_Fakes.marks.push_back("/");
}

void Debug_Form_Init() { g_Fakes.formCalls.push_back("init"); }

DebugForm* Debug_Form_Create() {
  g_Fakes.formCalls.push_back("create");
  // Only the address matters, as a non-null handle shared by every created form.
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

CPhysicsWorld* PhysicsWorld_Create(float pixelsToMetres, int roomSpeed) {
  if (!g_Fakes.physics) return nullptr;
  g_Fakes.physicsCalls.push_back(Format("create %g %g", pixelsToMetres, roomSpeed));
  ++g_Fakes.liveWorlds;
  return reinterpret_cast<CPhysicsWorld*>(new FakeWorld{pixelsToMetres, roomSpeed});
}

CPhysicsWorld* PhysicsWorld_Copy(const CPhysicsWorld* other) {
  if (!g_Fakes.physics || other == nullptr) return nullptr;
  const FakeWorld* from = AsFake(other);
  g_Fakes.physicsCalls.push_back(Format("copy %g %g", from->gravityX, from->gravityY));
  ++g_Fakes.liveWorlds;
  return reinterpret_cast<CPhysicsWorld*>(new FakeWorld(*from));
}

void PhysicsWorld_SetGravity(CPhysicsWorld* world, float x, float y) {
  if (world == nullptr) return;
  AsFake(world)->gravityX = x;
  AsFake(world)->gravityY = y;
  g_Fakes.physicsCalls.push_back(Format("gravity %g %g", x, y));
}

void PhysicsWorld_Step(CPhysicsWorld* world, int roomSpeed, bool anyOnPath) {
  if (world != nullptr) g_Fakes.physicsCalls.push_back(Format("step %g %g", roomSpeed, anyOnPath ? 1 : 0));
}

void PhysicsWorld_Delete(CPhysicsWorld* world) {
  if (world == nullptr) return;
  g_Fakes.physicsCalls.push_back("delete");
  --g_Fakes.liveWorlds;
  // Deleted as FakeWorld, the type it was allocated as.
  delete AsFake(world);
}

void PhysicsObject_Delete(CPhysicsObject*) {}
