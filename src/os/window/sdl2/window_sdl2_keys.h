// Translation of SDL scan codes into virtual-key codes, PC keyboard scan codes and the
// extended-key flag that key messages carry.
#pragma once

#include <SDL2/SDL_events.h>
#include <SDL2/SDL_scancode.h>

#include <cstdint>

namespace oswin {

struct KeyTranslation {
  uint32_t vk;     // 0: no virtual key
  uint32_t scan;   // set-1 scan code
  bool extended;   // right-hand Alt and Control, cursor block, keypad Enter and divide
};

KeyTranslation TranslateScancode(SDL_Scancode code);

}  // namespace oswin

namespace oswin {

// The direct keyboard state (held now, or pressed since last asked), kept by an event watch that
// sees every key event as it enters SDL's queue, real or posted. Started with the video subsystem.
void SDL2_StartKeyWatch();
void SDL2_StopKeyWatch();
bool SDL2_KeyDirect(uint32_t vk);
bool SDL2_NumLockOn();
bool SDL2_PostKey(uint32_t vk, bool down);
// A posted key event's virtual key and direction; false for any other event.
bool SDL2_IsPostedKey(const SDL_Event& e, uint32_t* vk, bool* down);

}  // namespace oswin
