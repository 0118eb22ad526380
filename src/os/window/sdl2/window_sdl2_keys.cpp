// Scan-code table of the SDL2 back end. Left and right modifiers arrive as the generic key
// (shift, control, alt) with the right-hand one told apart by its scan code (shift) or by the
// extended flag (control, alt), as the game window procedure expects.
#include "os/window/sdl2/window_sdl2_keys.h"

#include "os/window/window.h"

namespace oswin {

// Maps one SDL scan code to a virtual key, a PC scan code and the extended flag, from its argument
// alone: no layout, Num Lock state or other shared state is consulted. Runs of consecutive SDL
// codes (letters, digits, function keys, keypad digits) are computed by offset first, and the
// switch takes the remaining keys one by one. NoteScancode uses only the virtual key, and handles
// Shift, Control and Alt itself before calling here, because the result for those is the generic
// key.
KeyTranslation TranslateScancode(SDL_Scancode code) {
  if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z) {
    // Indexed from A to Z. PC scan codes follow the rows of the keyboard rather than the alphabet,
    // so they need a table: C has index 2 and gives 'C' with 0x2E.
    static const uint8_t kScan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                      0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                      0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
    int i = code - SDL_SCANCODE_A;
    // The cast is required: braces reject the narrowing of a non-constant int to uint32_t.
    return {static_cast<uint32_t>('A' + i), kScan[i], false};
  }
  // Both codes rise together here: 5 is offset 4, giving '5' and 0x06.
  if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
    return {static_cast<uint32_t>('1' + (code - SDL_SCANCODE_1)),
            static_cast<uint32_t>(0x02 + (code - SDL_SCANCODE_1)), false};
  // SDL places 0 after 9, so the formula above would give the character after '9' instead of '0'.
  if (code == SDL_SCANCODE_0) return {'0', 0x0B, false};
  // Stops at F10 (0x79, 0x44): the next scan code, 0x45, belongs to Pause and Num Lock, so F11 and
  // F12 have their own lines.
  if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F10)
    return {VK_F1 + (code - SDL_SCANCODE_F1), static_cast<uint32_t>(0x3B + (code - SDL_SCANCODE_F1)), false};
  if (code == SDL_SCANCODE_F11) return {VK_F1 + 10, 0x57, false};
  if (code == SDL_SCANCODE_F12) return {VK_F1 + 11, 0x58, false};
  if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_9) {
    // Ordered 1 to 9, while the scan codes run by rows from the top: 7 has 0x47, 4 has 0x4B, 1 has
    // 0x4F.
    static const uint8_t kScan[9] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
    int i = code - SDL_SCANCODE_KP_1;
    return {static_cast<uint32_t>(VK_NUMPAD0 + 1 + i), kScan[i], false};
  }
  switch (code) {
    // SDL numbers keypad 0 after keypad 9, outside the range above.
    case SDL_SCANCODE_KP_0: return {VK_NUMPAD0, 0x52, false};
    case SDL_SCANCODE_KP_PERIOD: return {VK_DECIMAL, 0x53, false};
    case SDL_SCANCODE_KP_MULTIPLY: return {VK_MULTIPLY, 0x37, false};
    case SDL_SCANCODE_KP_PLUS: return {VK_ADD, 0x4E, false};
    case SDL_SCANCODE_KP_MINUS: return {VK_SUBTRACT, 0x4A, false};
    case SDL_SCANCODE_KP_DIVIDE: return {VK_DIVIDE, 0x35, true};
    // Differs from the main Return key in the extended flag alone.
    case SDL_SCANCODE_KP_ENTER: return {VK_RETURN, 0x1C, true};
    case SDL_SCANCODE_RETURN: return {VK_RETURN, 0x1C, false};
    case SDL_SCANCODE_ESCAPE: return {VK_ESCAPE, 0x01, false};
    case SDL_SCANCODE_BACKSPACE: return {VK_BACK, 0x0E, false};
    case SDL_SCANCODE_TAB: return {VK_TAB, 0x0F, false};
    case SDL_SCANCODE_SPACE: return {VK_SPACE, 0x39, false};
    case SDL_SCANCODE_MINUS: return {VK_OEM_MINUS, 0x0C, false};
    case SDL_SCANCODE_EQUALS: return {VK_OEM_PLUS, 0x0D, false};
    case SDL_SCANCODE_LEFTBRACKET: return {VK_OEM_4, 0x1A, false};
    case SDL_SCANCODE_RIGHTBRACKET: return {VK_OEM_6, 0x1B, false};
    case SDL_SCANCODE_BACKSLASH: return {VK_OEM_5, 0x2B, false};
    case SDL_SCANCODE_SEMICOLON: return {VK_OEM_1, 0x27, false};
    case SDL_SCANCODE_APOSTROPHE: return {VK_OEM_7, 0x28, false};
    case SDL_SCANCODE_GRAVE: return {VK_OEM_3, 0x29, false};
    case SDL_SCANCODE_NONUSBACKSLASH: return {VK_OEM_102, 0x56, false};
    case SDL_SCANCODE_COMMA: return {VK_OEM_COMMA, 0x33, false};
    case SDL_SCANCODE_PERIOD: return {VK_OEM_PERIOD, 0x34, false};
    case SDL_SCANCODE_SLASH: return {VK_OEM_2, 0x35, false};
    case SDL_SCANCODE_CAPSLOCK: return {VK_CAPITAL, 0x3A, false};
    // Shares 0x37 with keypad multiply; the extended flag separates them.
    case SDL_SCANCODE_PRINTSCREEN: return {VK_SNAPSHOT, 0x37, true};
    case SDL_SCANCODE_SCROLLLOCK: return {VK_SCROLL, 0x46, false};
    case SDL_SCANCODE_PAUSE: return {VK_PAUSE, 0x45, false};
    // From here to Up, the scan codes repeat those of the keypad digits and period, so dropping
    // the extended flag would make Insert look like keypad 0 (both 0x52).
    case SDL_SCANCODE_INSERT: return {VK_INSERT, 0x52, true};
    case SDL_SCANCODE_HOME: return {VK_HOME, 0x47, true};
    case SDL_SCANCODE_PAGEUP: return {VK_PRIOR, 0x49, true};
    case SDL_SCANCODE_DELETE: return {VK_DELETE, 0x53, true};
    case SDL_SCANCODE_END: return {VK_END, 0x4F, true};
    case SDL_SCANCODE_PAGEDOWN: return {VK_NEXT, 0x51, true};
    case SDL_SCANCODE_RIGHT: return {VK_RIGHT, 0x4D, true};
    case SDL_SCANCODE_LEFT: return {VK_LEFT, 0x4B, true};
    case SDL_SCANCODE_DOWN: return {VK_DOWN, 0x50, true};
    case SDL_SCANCODE_UP: return {VK_UP, 0x48, true};
    // Same scan code as Pause, told apart by the flag.
    case SDL_SCANCODE_NUMLOCKCLEAR: return {VK_NUMLOCK, 0x45, true};
    case SDL_SCANCODE_APPLICATION: return {VK_APPS, 0x5D, true};
    case SDL_SCANCODE_LCTRL: return {VK_CONTROL, 0x1D, false};
    case SDL_SCANCODE_RCTRL: return {VK_CONTROL, 0x1D, true};
    case SDL_SCANCODE_LSHIFT: return {VK_SHIFT, 0x2A, false};
    case SDL_SCANCODE_RSHIFT: return {VK_SHIFT, 0x36, false};
    case SDL_SCANCODE_LALT: return {VK_MENU, 0x38, false};
    case SDL_SCANCODE_RALT: return {VK_MENU, 0x38, true};
    // Unlike Shift, Control and Alt, these keep a separate virtual key for each side.
    case SDL_SCANCODE_LGUI: return {VK_LWIN, 0x5B, true};
    case SDL_SCANCODE_RGUI: return {VK_RWIN, 0x5C, true};
    // NoteScancode tests for the zero virtual key and records nothing.
    default: return {0, 0, false};
  }
}

}  // namespace oswin
