#include "os/dialog/dialog.h"

#include <SDL.h>

#include <atomic>
#include <cstring>

namespace {

std::atomic<const DialogBackend*> g_forced{nullptr};

bool RealDisplayAvailable() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  return strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

}  // namespace

void Dialog_SetBackend(const DialogBackend* backend) { g_forced.store(backend); }

const DialogBackend* Dialog_CurrentBackend() {
  if (const DialogBackend* forced = g_forced.load()) return forced;
  return RealDisplayAvailable() ? Dialog_SDL2Backend() : Dialog_DummyBackend();
}

DialogAnswer Dialog_MessageBox(const char* text, const char* title) {
  return Dialog_CurrentBackend()->MessageBox(text ? text : "", title ? title : "");
}

DialogAnswer Dialog_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  return Dialog_CurrentBackend()->ErrorForm(text ? text : "", title ? title : "", ignoreAllowed);
}
