// The SDL2 back end's direct keyboard state and its posted keys. The state answers "is this key
// held, or was it pressed since I last asked" without taking messages from the queue: an event
// watch sees each key event when it enters SDL's queue (pumped from the system or posted here),
// long before the window procedure takes it out.
#include <SDL2/SDL.h>

#include "os/window/sdl2/window_sdl2_keys.h"
#include "os/window/window.h"

namespace oswin {
namespace {

uint8_t g_down[256] = {};
uint8_t g_pressedSinceAsked[256] = {};
bool g_watching = false;
// The event type of posted keys (registered once; 0 until then).
Uint32 g_postedKeyType = 0;
constexpr Sint32 kPostedDown = 0x10000;

void Note(uint32_t vk, bool down) {
  if (vk > 255) return;
  if (down) g_pressedSinceAsked[vk] = 1;
  g_down[vk] = down ? 1 : 0;
}

// The generic shift, control and alt keys are down while either side is.
void NoteSided(uint32_t generic, uint32_t left, uint32_t right, bool isRight, bool down) {
  Note(isRight ? right : left, down);
  if (down) {
    Note(generic, true);
  } else {
    g_down[generic] = (g_down[left] | g_down[right]) ? 1 : 0;
  }
}

void NoteScancode(SDL_Scancode code, bool down) {
  switch (code) {
    case SDL_SCANCODE_LSHIFT: case SDL_SCANCODE_RSHIFT:
      NoteSided(VK_SHIFT, VK_LSHIFT, VK_RSHIFT, code == SDL_SCANCODE_RSHIFT, down);
      return;
    case SDL_SCANCODE_LCTRL: case SDL_SCANCODE_RCTRL:
      NoteSided(VK_CONTROL, VK_LCONTROL, VK_RCONTROL, code == SDL_SCANCODE_RCTRL, down);
      return;
    case SDL_SCANCODE_LALT: case SDL_SCANCODE_RALT:
      NoteSided(VK_MENU, VK_LMENU, VK_RMENU, code == SDL_SCANCODE_RALT, down);
      return;
    default: {
      uint32_t vk = TranslateScancode(code).vk;
      if (vk != 0) Note(vk, down);
    }
  }
}

int SDLCALL KeyWatch(void*, SDL_Event* e) {
  uint32_t vk = 0;
  bool down = false;
  if (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP) {
    NoteScancode(e->key.keysym.scancode, e->type == SDL_KEYDOWN);
  } else if (SDL2_IsPostedKey(*e, &vk, &down)) {
    Note(vk, down);
  }
  return 1;
}

}  // namespace

void SDL2_StartKeyWatch() {
  if (g_postedKeyType == 0) {
    Uint32 type = SDL_RegisterEvents(1);
    if (type != static_cast<Uint32>(-1)) g_postedKeyType = type;
  }
  if (g_watching) return;
  SDL_AddEventWatch(KeyWatch, nullptr);
  g_watching = true;
}

void SDL2_StopKeyWatch() {
  if (!g_watching) return;
  SDL_DelEventWatch(KeyWatch, nullptr);
  g_watching = false;
  for (int i = 0; i < 256; ++i) g_down[i] = g_pressedSinceAsked[i] = 0;
}

bool SDL2_KeyDirect(uint32_t vk) {
  if (vk > 255) return false;
  // Takes in what the system has for SDL now, so the answer is not a pump behind.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_PumpEvents();
  bool result = g_down[vk] != 0 || g_pressedSinceAsked[vk] != 0;
  g_pressedSinceAsked[vk] = 0;
  return result;
}

bool SDL2_NumLockOn() { return (SDL_GetModState() & KMOD_NUM) != 0; }

bool SDL2_PostKey(uint32_t vk, bool down) {
  if (vk > 255 || g_postedKeyType == 0 || SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  SDL_Event e;
  SDL_zero(e);
  e.type = g_postedKeyType;
  e.user.code = static_cast<Sint32>(vk) | (down ? kPostedDown : 0);
  if (SDL_PushEvent(&e) != 1) return false;
  // The system switches Num Lock on the key's press; SDL keeps the switch in its modifier state.
  if (down && vk == VK_NUMLOCK) SDL_SetModState(static_cast<SDL_Keymod>(SDL_GetModState() ^ KMOD_NUM));
  return true;
}

bool SDL2_IsPostedKey(const SDL_Event& e, uint32_t* vk, bool* down) {
  if (g_postedKeyType == 0 || e.type != g_postedKeyType) return false;
  *vk = static_cast<uint32_t>(e.user.code & 0xFF);
  *down = (e.user.code & kPostedDown) != 0;
  return true;
}

}  // namespace oswin
