// Translation of SDL scan codes into virtual-key codes, PC keyboard scan codes and the
// extended-key flag that key messages carry.
#pragma once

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
