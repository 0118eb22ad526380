// Choice of the game-pad back end: SDL2 when its game-controller subsystem starts, else the
// dummy.
#include <cstring>

#include "os/pad/pad.h"

namespace ospad {
namespace {
// Null means none is in use, and the next Pad_Backend call then chooses one.
const PadBackend* g_backend = nullptr;

void Leave() {
  if (g_backend != nullptr && g_backend->Shutdown != nullptr) g_backend->Shutdown();
  g_backend = nullptr;
}
}  // namespace

bool Pad_SelectBackend(const char* name) {
  const PadBackend* b = nullptr;
  if (name && std::strcmp(name, "sdl2") == 0) b = &Pad_SDL2Backend();
  if (name && std::strcmp(name, "dummy") == 0) b = &Pad_DummyBackend();
  if (b == nullptr) return false;
  if (b == g_backend) return true;
  Leave();
  // The previous back end is already shut down here, so a failed start leaves none in use.
  if (!b->Init()) return false;
  g_backend = b;
  return true;
}

void Pad_UseBackend(const PadBackend* backend) {
  if (backend == g_backend) return;
  Leave();
  if (backend != nullptr && backend->Init != nullptr && !backend->Init()) return;
  g_backend = backend;
}

void Pad_Shutdown() { Leave(); }

const PadBackend& Pad_Backend() {
  // The dummy's Init always succeeds, so g_backend is set by the time it is dereferenced.
  if (!g_backend && !Pad_SelectBackend("sdl2")) Pad_SelectBackend("dummy");
  return *g_backend;
}

// Asking may itself start a back end, through Pad_Backend.
bool Pad_Available() { return &Pad_Backend() != &Pad_DummyBackend(); }

}  // namespace ospad
