// Physics debugging stand-in: without physics there is no assertion to handle.
#include "standin/physics_debug.h"

void InstallPhysicsAssertHandler() {}
