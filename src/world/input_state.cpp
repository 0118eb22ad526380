// The input state behind the mouse_* and keyboard_* built-in variables.
#include "world/input_state.h"

#include <cstring>

namespace {

// Keeps the latest keyboard and mouse values in file-level variables that the getters read and the
// setters replace. The key and button setters silently drop a value outside their range, so the
// earlier one stays. The typed text lives in a fixed buffer, and its setter steps through the
// source with the UTF-8 decoder so that a cut falls between characters. IO_Reset empties
// everything except the mouse position.
int g_CurrentKey = 0;
int g_LastKey = 0;
uint32_t g_LastChar = 0;
// The typed text as UTF-8, bounded to IO_INPUT_STRING_MAX characters.
char g_InputString[IO_INPUT_STRING_MAX * 4 + 1] = {};
int g_Button[IO_MOUSE_DEVICES] = {};
int g_LastButton[IO_MOUSE_DEVICES] = {};
float g_MouseRoomX = 0;
float g_MouseRoomY = 0;

// Button 0 fails this test, so the setters cannot clear a button; IO_Reset is what puts 0 back.
bool ValidButton(int button, int device) {
  return button >= 1 && button <= 3 && device >= 0 && device < IO_MOUSE_DEVICES;
}

}  // namespace

int IO_Get_CurrentKey() { return g_CurrentKey; }
void IO_Set_CurrentKey(int key) {
  if (key >= 0 && key < 256) g_CurrentKey = key;
}
int IO_Get_LastKey() { return g_LastKey; }
void IO_Set_LastKey(int key) {
  if (key >= 0 && key < 256) g_LastKey = key;
}
uint32_t IO_Get_LastChar() { return g_LastChar; }
void IO_Set_LastChar(uint32_t codePoint) { g_LastChar = codePoint; }

const char* IO_Get_InputString() { return g_InputString; }

// The source must not be the pointer from IO_Get_InputString: the buffer is emptied before the
// source is read.
void IO_Set_InputString(const char* utf8) {
  g_InputString[0] = 0;
  if (utf8 == nullptr) return;
  size_t used = 0;
  int characters = 0;
  // The limit counts characters, not bytes. One decoded character takes at most 4 bytes, so 1024
  // of them and the terminator just fit the buffer.
  while (utf8[used] != 0 && characters < IO_INPUT_STRING_MAX) {
    int length = 0;
    UTF8_DecodeFirst(utf8 + used, &length);
    if (length <= 0) break;
    used += static_cast<size_t>(length);
    ++characters;
  }
  memcpy(g_InputString, utf8, used);
  g_InputString[used] = 0;
}

int IO_Get_Button(int device) {
  return device >= 0 && device < IO_MOUSE_DEVICES ? g_Button[device] : 0;
}
int IO_Get_LastButton(int device) {
  return device >= 0 && device < IO_MOUSE_DEVICES ? g_LastButton[device] : 0;
}
void IO_Set_Button(int button, int device) {
  if (ValidButton(button, device)) g_Button[device] = button;
}
void IO_Set_LastButton(int button, int device) {
  if (ValidButton(button, device)) g_LastButton[device] = button;
}

float IO_Get_MouseRoomX() { return g_MouseRoomX; }
float IO_Get_MouseRoomY() { return g_MouseRoomY; }
void IO_Set_MouseRoom(float x, float y) {
  g_MouseRoomX = x;
  g_MouseRoomY = y;
}

void IO_Reset() {
  g_CurrentKey = g_LastKey = 0;
  g_LastChar = 0;
  g_InputString[0] = 0;
  for (int d = 0; d < IO_MOUSE_DEVICES; ++d) g_Button[d] = g_LastButton[d] = 0;
}

// The lead byte tells how many continuation bytes follow, and each adds 6 bits. For C3 A9, need is
// 1 and cp starts at 3; then 3 << 6 | 0x29 gives 0xE9, with length 2.
uint32_t UTF8_DecodeFirst(const char* text, int* length) {
  const auto* s = reinterpret_cast<const unsigned char*>(text);
  *length = 0;
  if (s == nullptr || s[0] == 0) return 0;
  unsigned char c = s[0];
  int need = 0;
  uint32_t cp = 0;
  if (c < 0x80) {
    *length = 1;
    return c;
  } else if ((c & 0xE0) == 0xC0) {
    need = 1;
    cp = c & 0x1F;
  } else if ((c & 0xF0) == 0xE0) {
    need = 2;
    cp = c & 0x0F;
  } else if ((c & 0xF8) == 0xF0) {
    need = 3;
    cp = c & 0x07;
  } else {
    *length = 1;  // a stray continuation or invalid lead byte stands for itself
    return c;
  }
  for (int i = 1; i <= need; ++i) {
    if ((s[i] & 0xC0) != 0x80) {  // cut short (this also stops at the terminator)
      *length = 1;
      return c;
    }
    cp = (cp << 6) | (s[i] & 0x3F);
  }
  *length = need + 1;
  return cp;
}

// Returns the byte count without the terminator; 0x110000 and above gives an empty text and 0. For
// example, 0x20AC becomes E2 82 AC and returns 3.
int UTF8_Encode(uint32_t cp, char* out) {
  auto* o = reinterpret_cast<unsigned char*>(out);
  int n;
  if (cp < 0x80) {
    o[0] = static_cast<unsigned char>(cp);
    n = 1;
  } else if (cp < 0x800) {
    o[0] = static_cast<unsigned char>(0xC0 | (cp >> 6));
    o[1] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 2;
  } else if (cp < 0x10000) {
    o[0] = static_cast<unsigned char>(0xE0 | (cp >> 12));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 3;
  } else if (cp < 0x110000) {
    o[0] = static_cast<unsigned char>(0xF0 | (cp >> 18));
    o[1] = static_cast<unsigned char>(0x80 | ((cp >> 12) & 0x3F));
    o[2] = static_cast<unsigned char>(0x80 | ((cp >> 6) & 0x3F));
    o[3] = static_cast<unsigned char>(0x80 | (cp & 0x3F));
    n = 4;
  } else {
    n = 0;
  }
  o[n] = 0;
  return n;
}
