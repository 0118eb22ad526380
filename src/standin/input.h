// Stand-in for the keyboard and mouse input state of a game step: start, step update, clearing,
// the key and button tests of the step's input phases and the virtual buttons. Built into
// qx_input; the real input layer replaces this header and input.cpp.
#pragma once

#include <cstdint>

void IO_Init();                // after the window
void IO_Update();              // start of a step: new input frame
void IO_Clear();               // keys, buttons and typed text cleared
void IO_Shutdown();            // end of the run: record/playback file closed
bool IO_Key_Down(int key);
bool IO_Key_Pressed(int key);
bool IO_Key_Released(int key);
bool IO_Mouse_Button_Down(int button, int device);
bool IO_Mouse_Button_Pressed(int button, int device);
bool IO_Mouse_Button_Released(int button, int device);
bool IO_Wheel_Up(int device);
bool IO_Wheel_Down(int device);
void IO_VirtualKeys_Draw();
void IO_VirtualKey_ClearAll();

// The virtual-key table: 128 records that the service built-ins take, change and free.
constexpr int IO_VIRTUAL_KEY_COUNT = 128;
struct IO_VirtualKeyRecord {
  uint16_t used = 0;  // bit 0 in use, bit 2 drawn by the overlay
  int16_t id = 0;
  int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  int32_t key = 0;
};
int IO_VirtualKey_FindFree();                  // -1 when every record is in use
IO_VirtualKeyRecord* IO_VirtualKey_Get(int index);  // null outside 0..127
void IO_VirtualKey_Delete(int index);          // indices outside 0..127 ignored
