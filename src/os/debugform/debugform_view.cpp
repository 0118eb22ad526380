// The choice of the debug window's back end.
#include "os/debugform/debugform_view.h"

#include <SDL.h>

#include <cstring>

namespace {
const DebugFormBackend* g_Forced = nullptr;
}

void DebugForm_SetBackend(const DebugFormBackend* backend) { g_Forced = backend; }

const DebugFormBackend* DebugForm_Backend() {
  if (g_Forced != nullptr) return g_Forced;
  // Asked first, since without the video subsystem there is no current driver to name. The choice
  // is made anew at each call, so it can change once video is up.
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return DebugForm_DummyBackend();
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)
    return DebugForm_DummyBackend();
  return DebugForm_SDL2Backend();
}
