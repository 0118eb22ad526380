// SDL2 back end of the game-pad layer: SDL game controllers fill the four pad slots (a pad
// keeps its slot until it is pulled out; a new one takes the lowest free slot), and SDL
// joysticks 0 and 1 (by device index, pads among them) are the two classic joysticks.
//
// SDL's conventions differ from the ones the game expects, and are turned here: its sticks are
// down-positive (the game's are up-positive), its triggers run 0..32767 (the game's are a byte),
// and its joystick axes are signed around 0 (the game's run 0..65535 around 32767).
#include <SDL2/SDL.h>

#include <algorithm>

#include "os/pad/pad.h"

namespace ospad {
namespace {

struct Slot {
  SDL_GameController* pad = nullptr;
  SDL_JoystickID id = -1;
};

bool g_started = false;
Slot g_slots[PAD_SLOTS];
SDL_Joystick* g_joysticks[JOYSTICKS] = {};
SDL_JoystickID g_joystickIds[JOYSTICKS] = {-1, -1};

void CloseAll() {
  for (Slot& s : g_slots) {
    if (s.pad != nullptr) SDL_GameControllerClose(s.pad);
    s = Slot{};
  }
  for (int k = 0; k < JOYSTICKS; ++k) {
    if (g_joysticks[k] != nullptr) SDL_JoystickClose(g_joysticks[k]);
    g_joysticks[k] = nullptr;
    g_joystickIds[k] = -1;
  }
}

bool HasPad(SDL_JoystickID id) {
  for (const Slot& s : g_slots)
    if (s.pad != nullptr && s.id == id) return true;
  return false;
}

void SDL2_Update() {
  if (!g_started) return;
  // Also looks for devices plugged in or pulled out since the last call.
  SDL_GameControllerUpdate();
  for (Slot& s : g_slots) {
    if (s.pad != nullptr && !SDL_GameControllerGetAttached(s.pad)) {
      SDL_GameControllerClose(s.pad);
      s = Slot{};
    }
  }
  int count = SDL_NumJoysticks();
  for (int i = 0; i < count; ++i) {
    if (!SDL_IsGameController(i)) continue;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
    if (id < 0 || HasPad(id)) continue;
    Slot* free = nullptr;
    for (Slot& s : g_slots)
      if (s.pad == nullptr) {
        free = &s;
        break;
      }
    if (free == nullptr) break;
    if (SDL_GameController* pad = SDL_GameControllerOpen(i)) *free = {pad, id};
  }
  for (int k = 0; k < JOYSTICKS; ++k) {
    SDL_JoystickID id = k < count ? SDL_JoystickGetDeviceInstanceID(k) : -1;
    if (id == g_joystickIds[k] && (g_joysticks[k] == nullptr || SDL_JoystickGetAttached(g_joysticks[k]))) continue;
    if (g_joysticks[k] != nullptr) SDL_JoystickClose(g_joysticks[k]);
    g_joysticks[k] = id >= 0 ? SDL_JoystickOpen(k) : nullptr;
    g_joystickIds[k] = g_joysticks[k] != nullptr ? id : -1;
  }
}

bool SDL2_Init() {
  if (g_started) return true;
  // A window without the focus (every offscreen window) would otherwise get no pad input.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return false;
  // The layer reads the devices when asked: their events need not fill SDL's queue.
  SDL_GameControllerEventState(SDL_IGNORE);
  SDL_JoystickEventState(SDL_IGNORE);
  g_started = true;
  SDL2_Update();
  return true;
}

void SDL2_Shutdown() {
  if (!g_started) return;
  CloseAll();
  SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  g_started = false;
}

SDL_GameController* PadAt(int32_t slot) {
  if (!g_started || slot < 0 || slot >= PAD_SLOTS) return nullptr;
  return g_slots[slot].pad;
}

// Down-positive to up-positive, keeping the centre at 0 (-32768 has no positive twin).
int16_t Upwards(Sint16 v) { return static_cast<int16_t>(v == -32768 ? 32767 : -v); }

uint8_t TriggerByte(Sint16 v) { return static_cast<uint8_t>(std::max<int>(v, 0) >> 7); }

bool SDL2_GetState(int32_t slot, PadState* out) {
  SDL_GameController* pad = PadAt(slot);
  if (pad == nullptr) return false;
  static const struct {
    SDL_GameControllerButton button;
    uint16_t bit;
  } kButtons[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},       {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT},   {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, PAD_START},           {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB},  {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, PAD_A},                   {SDL_CONTROLLER_BUTTON_B, PAD_B},
      {SDL_CONTROLLER_BUTTON_X, PAD_X},                   {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
  };
  PadState s;
  for (const auto& b : kButtons)
    if (SDL_GameControllerGetButton(pad, b.button)) s.buttons |= b.bit;
  s.leftTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
  s.rightTrigger = TriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
  s.leftX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX);
  s.leftY = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY));
  s.rightX = SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX);
  s.rightY = Upwards(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY));
  *out = s;
  return true;
}

bool SDL2_GetKind(int32_t slot, int32_t* kind) {
  SDL_GameController* pad = PadAt(slot);
  if (pad == nullptr) return false;
  switch (SDL_JoystickGetType(SDL_GameControllerGetJoystick(pad))) {
    case SDL_JOYSTICK_TYPE_GAMECONTROLLER: *kind = PAD_KIND_GAMEPAD; break;
    case SDL_JOYSTICK_TYPE_WHEEL: *kind = PAD_KIND_WHEEL; break;
    case SDL_JOYSTICK_TYPE_ARCADE_STICK: *kind = PAD_KIND_ARCADE_STICK; break;
    case SDL_JOYSTICK_TYPE_FLIGHT_STICK: *kind = PAD_KIND_FLIGHT_STICK; break;
    case SDL_JOYSTICK_TYPE_DANCE_PAD: *kind = PAD_KIND_DANCE_PAD; break;
    case SDL_JOYSTICK_TYPE_GUITAR: *kind = PAD_KIND_GUITAR; break;
    case SDL_JOYSTICK_TYPE_DRUM_KIT: *kind = PAD_KIND_DRUM_KIT; break;
    default: *kind = PAD_KIND_OTHER; break;
  }
  return true;
}

bool SDL2_SetVibration(int32_t slot, uint16_t left, uint16_t right) {
  SDL_GameController* pad = PadAt(slot);
  if (pad == nullptr) return false;
  // Asked again every step; the longest duration SDL takes keeps the motors going between.
  SDL_GameControllerRumble(pad, left, right, 0xFFFF);
  return true;
}

SDL_Joystick* JoystickAt(int32_t id) {
  if (!g_started || id < 0 || id >= JOYSTICKS) return nullptr;
  SDL_Joystick* j = g_joysticks[id];
  return j != nullptr && SDL_JoystickGetAttached(j) ? j : nullptr;
}

bool SDL2_GetJoystickCaps(int32_t id, JoystickCaps* out) {
  SDL_Joystick* j = JoystickAt(id);
  if (j == nullptr) return false;
  const char* name = SDL_JoystickName(j);
  out->name = name != nullptr ? name : "";
  out->axes = std::clamp(SDL_JoystickNumAxes(j), 0, 6);
  out->buttons = std::clamp(SDL_JoystickNumButtons(j), 0, 32);
  out->hasHat = SDL_JoystickNumHats(j) > 0;
  return true;
}

uint32_t PovOf(Uint8 hat) {
  switch (hat) {
    case SDL_HAT_UP: return 0;
    case SDL_HAT_RIGHTUP: return 4500;
    case SDL_HAT_RIGHT: return 9000;
    case SDL_HAT_RIGHTDOWN: return 13500;
    case SDL_HAT_DOWN: return 18000;
    case SDL_HAT_LEFTDOWN: return 22500;
    case SDL_HAT_LEFT: return 27000;
    case SDL_HAT_LEFTUP: return 31500;
    default: return JOYSTICK_POV_CENTRED;
  }
}

bool SDL2_GetJoystickPos(int32_t id, JoystickPos* out) {
  SDL_Joystick* j = JoystickAt(id);
  if (j == nullptr) return false;
  JoystickPos p;
  int axes = std::clamp(SDL_JoystickNumAxes(j), 0, 6);
  for (int a = 0; a < axes; ++a)
    p.axis[a] = static_cast<uint32_t>(std::clamp(SDL_JoystickGetAxis(j, a) + 32767, 0, 65535));
  int buttons = std::clamp(SDL_JoystickNumButtons(j), 0, 32);
  for (int b = 0; b < buttons; ++b)
    if (SDL_JoystickGetButton(j, b)) p.buttons |= 1u << b;
  if (SDL_JoystickNumHats(j) > 0) p.pov = PovOf(SDL_JoystickGetHat(j, 0));
  *out = p;
  return true;
}

const PadBackend kSDL2 = {
    "sdl2",       SDL2_Init,          SDL2_Shutdown,        SDL2_Update,         SDL2_GetState,
    SDL2_GetKind, SDL2_SetVibration,  SDL2_GetJoystickCaps, SDL2_GetJoystickPos,
};

}  // namespace

const PadBackend& Pad_SDL2Backend() { return kSDL2; }

}  // namespace ospad
