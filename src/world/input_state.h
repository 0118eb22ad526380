// The input state that the built-in variables mouse_*, keyboard_* read and write: current and
// last key, last character, the typed text and the buttons of the mouse devices. The input
// layer fills it from window events.
#pragma once

#include <cstdint>

constexpr int IO_MOUSE_DEVICES = 5;
constexpr int IO_INPUT_STRING_MAX = 1024;  // characters kept in keyboard_string

int IO_Get_CurrentKey();
void IO_Set_CurrentKey(int key);  // ignores codes of 256 and above
int IO_Get_LastKey();
void IO_Set_LastKey(int key);     // only codes below 256 are stored
// The last character typed, as a Unicode code point (0: none).
uint32_t IO_Get_LastChar();
void IO_Set_LastChar(uint32_t codePoint);
// The typed text as UTF-8, valid until the next call.
const char* IO_Get_InputString();
// Replaces the typed text (null empties it); at most 1024 characters are kept.
void IO_Set_InputString(const char* utf8);
int IO_Get_Button(int device);
int IO_Get_LastButton(int device);
void IO_Set_Button(int button, int device);      // only buttons 1-3, devices 0-4
void IO_Set_LastButton(int button, int device);  // likewise
// The mouse position of device 0 in room coordinates.
float IO_Get_MouseRoomX();
float IO_Get_MouseRoomY();
void IO_Set_MouseRoom(float x, float y);
// Clears keys, buttons, the last character and the typed text.
void IO_Reset();

// UTF-8 helpers shared with the text built-ins: decodes the first character of text (0 for an
// empty text; an invalid byte decodes as itself) and reports its length in bytes.
uint32_t UTF8_DecodeFirst(const char* text, int* length);
// Writes the UTF-8 form of codePoint and a terminator into out (at least 5 bytes).
int UTF8_Encode(uint32_t codePoint, char* out);
