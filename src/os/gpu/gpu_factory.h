// Creation of the device back ends.
#pragma once

#include "os/gpu/gpu.h"

namespace gpu {

// The OpenGL 3.3 core back end over the window layer's current window: creates the window's GL
// context when it has none. Null (and *result set) when the window has no OpenGL context or the
// context is too old.
Device* Gpu_CreateGLDevice(const PresentParams& params, Result* result);

// The renderer and version texts of the GL context of the last created GL device ("" before).
const char* Gpu_GLDescription();

}  // namespace gpu
