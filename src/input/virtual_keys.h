// On-screen virtual buttons: 128 records, each a rectangle of the game's image that drives a key
// or a mouse button while a pointer contact lies in it. They are set up from options.ini, by the
// game, saved with the game and drawn when shown. On the desktop nothing reports pointer
// contacts, so they never fire there (IO_Touch_SetContact is the door for a touch source).
#pragma once

#include <cstdint>

class IBuffer;
class IniFile;

constexpr int IO_VIRTUAL_KEYS = 128;
constexpr int IO_VIRTUAL_KEYS_VERSION = 851;  // of the saved-game form

// `used`: bit 0 in use, bit 2 shown.
struct VirtualKey {
  uint16_t used;
  uint16_t id;  // the record's index, fixed
  int32_t x1, y1, x2, y2;  // x2 = x + w, y2 = y + h
  int32_t w, h, u, v;
  int32_t key;     // the key code it drives (0 none)
  int32_t button;  // the mouse button it drives when key is 0
};

// The records, made (zeroed, id = index) before the game is loaded; IO_Init keeps them, so
// buttons read from options.ini by the loader stay.
VirtualKey* IO_VirtualKey_Get(int index);  // null outside 0..127
int IO_VirtualKey_FindFree();              // -1 when every record is used
void IO_VirtualKey_Delete(int index);      // indices outside 0..127 ignored
void IO_VirtualKey_ClearAll();             // every record free (the end of every room)
void IO_VirtualKeys_Reset();               // remade as at start-up

// Sections "IO_VIRTUAL_BUTTONS" and "IO_BUTTON_<n>" of the game's options.ini.
void IO_ReadIniOptions(IniFile* ini);
// The "TEXTURE" name of the options ("" when none).
const char* IO_VirtualKeys_Texture();

// Draws the rectangles of the shown records over the game's image.
void IO_VirtualKeys_Draw();

// Saved-game form: s32 version 851, s32 count 128, per record s16 used, s16 id and the ten
// 32-bit fields. A load checks version, count and length before it changes anything.
void IO_VirtualKeys_Save(IBuffer* buffer);
bool IO_VirtualKeys_Load(IBuffer* buffer);

// Pointer contacts 0..127 in window pixels, taken at the next step (the contact is then used up).
void IO_Touch_SetContact(int index, int32_t x, int32_t y);
void IO_Touch_Clear();
