// Stand-in for the physics debugging aids that start-up installs. Built into qx_physics; the
// real physics replaces this header and physics_debug.cpp.
#pragma once

// Installs the handler that turns a failed physics assertion into a shown error (-debug and
// the ini key "Debug").
void InstallPhysicsAssertHandler();
