// Keyboard and mouse input as the game sees it: state fixed for one game step (keys and buttons
// held, pressed and released since the previous step, the last key and character, the typed
// text, the wheel, the mouse position). The window's messages are gathered between steps on a
// message side; IO_Update merges them into the step side that every query reads, or replays a
// recorded step instead (-playback), and may write each step to a recording (-record).
//
// Key codes are the virtual-key codes 0..255 and pass through the key map first; mouse buttons
// are 1 left, 2 right, 3 middle, of devices 0..4 (device 0 is the mouse). Codes, buttons and
// devices out of range read 0 and are ignored by the setters.
#pragma once

#include <cstdint>

constexpr int IO_MOUSE_DEVICES = 5;
constexpr int IO_INPUT_STRING_MAX = 1024;  // UTF-16 units kept in keyboard_string

// Start-up ("IO Init"): installs the window's input sink, clears the state, resets the key map
// and opens the recording or playback file of the command line. The virtual buttons made before
// the loader read options.ini are kept.
void IO_Init();
// The start of every step: see input_state.cpp.
void IO_Update();
// Keys, buttons, wheel and typed text cleared on both sides.
void IO_Clear();
// The end of the run: the recording or playback file closed, the game pads gone, the virtual
// buttons remade.
void IO_Shutdown();
// Steps merged since start-up.
int64_t IO_Frame();

// Events of the window procedure (the message side).
void IO_OnKeyDown(uint32_t vk, bool repeat);
void IO_OnKeyUp(uint32_t vk);
void IO_OnChar(uint32_t unit);  // one UTF-16 code unit
void IO_OnMouseMove(int32_t x, int32_t y);
void IO_OnMouseButton(int32_t button, bool down);
void IO_OnWheel(bool up);

bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
void IO_Key_Clear(int key);  // both sides
void IO_Key_ClearAll();      // every key, the current and last key and the last character
int IO_Get_CurrentKey();
void IO_Set_CurrentKey(int key);  // codes 0..255
int IO_Get_LastKey();
void IO_Set_LastKey(int key);     // codes 0..255, both sides; forgets the message side's held key
// The last character typed, as a code point (0: none; a lone surrogate half reads U+FFFD).
uint32_t IO_Get_LastChar();
void IO_Set_LastChar(uint32_t codePoint);  // both sides
// The typed text as UTF-8, valid until the next call.
const char* IO_Get_InputString();
// Replaces the typed text on both sides (null empties it); at most 1024 UTF-16 units are kept.
void IO_Set_InputString(const char* utf8);
void IO_Clear_InputString();

int IO_Get_Button(int device);
int IO_Get_LastButton(int device);
void IO_Set_Button(int button, int device);      // only buttons 1-3, devices 0-4
void IO_Set_LastButton(int button, int device);  // likewise
bool IO_Mouse_Button_Down(int button, int device);
bool IO_Mouse_Button_Pressed(int button, int device);
bool IO_Mouse_Button_Released(int button, int device);
// A button test by the scripts' rule: button -1 any of buttons 1-3, 0 none of them, 1-3 that
// button; anything else false. `test` is one of the three above.
bool IO_Mouse_Button_Check(int button, int device, bool (*test)(int button, int device));
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);
void IO_Mouse_Button_Clear(int button, int device);  // device 0: also the message side
void IO_Mouse_Clear(int device);                     // likewise
// The window position of a device (device 0: the mouse) as of this step; 0 outside 0..4.
int32_t IO_Get_Device_X(int device);
int32_t IO_Get_Device_Y(int device);

int IO_Key_GetMap(int key);  // codes outside 0..255 map to themselves
void IO_Key_SetMap(int key, int to);  // keys 0..255; a target outside 0..255 drops the key's events
void IO_Key_ResetMap();

// Forgets the message side's last key (button of device 0), then pumps the window messages every
// 50 ms until one arrives or the game ends; returns it (0 when the game ended first or there is
// no window system to bring one).
int IO_Wait_Key();
int IO_Wait_Button();

// The double-click switch of the mouse (device_mouse_dbclick_enable).
void IO_Set_DoubleClick(bool on);
bool IO_Get_DoubleClick();
