// The physics layer's hooks into the game world and the report of refused operations.
#include "physics/physics_host.h"

#include <cmath>
#include <cstdio>

#include "base/console.h"
#include "script/error.h"

// Connects physics code to the game world through one shared hook table, and sends the text of a
// refused operation to the runtime error display once the handler is installed, or before that to
// the debug console if one exists.
PhysicsHostHooks g_PhysicsHost;

namespace {
bool g_AssertHandlerInstalled = false;
char g_AssertMessage[512];
}  // namespace

const char* PhysicsHost_ObjectName(int32_t object) {
  const char* name = g_PhysicsHost.objectName != nullptr ? g_PhysicsHost.objectName(object) : nullptr;
  return name != nullptr ? name : "<undefined>";
}

void InstallPhysicsAssertHandler() {
  g_AssertHandlerInstalled = true;
  g_AssertMessage[0] = '\0';
}

void Physics_ReportAssert(const char* expression) {
  // The copy is cut at 511 characters plus the terminator.
  std::snprintf(g_AssertMessage, sizeof g_AssertMessage, "%s", expression);
  if (g_AssertHandlerInstalled)
    Error_Show_Runtime(g_AssertMessage, false);
  else if (g_pDebugConsole != nullptr)
    g_pDebugConsole->Output("%s\n", g_AssertMessage);
}

bool Physics_Finite(float a, float b, float c, float d) {
  return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) && std::isfinite(d);
}
