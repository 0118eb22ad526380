// Choice of the window back end: SDL2 when its video subsystem starts, else the dummy.
#include <cstring>

#include "os/window/window.h"

namespace oswin {
namespace {
const WindowBackend* g_backend = nullptr;
}

bool Window_SelectBackend(const char* name) {
  const WindowBackend* b = nullptr;
  if (name && std::strcmp(name, "sdl2") == 0) b = &Window_SDL2Backend();
  if (name && std::strcmp(name, "dummy") == 0) b = &Window_DummyBackend();
  if (!b || !b->Init()) return false;
  g_backend = b;
  return true;
}

const WindowBackend* Window_PumpBackend() {
  const WindowBackend* b = g_backend != nullptr ? g_backend : &Window_SDL2Backend();
  return b->Running() ? b : nullptr;
}

const WindowBackend& Window_Backend() {
  if (!g_backend && !Window_SelectBackend("sdl2")) Window_SelectBackend("dummy");
  return *g_backend;
}

}  // namespace oswin
