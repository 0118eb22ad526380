// Input stand-in: no key, button or wheel is ever down, so the keyboard and mouse phases
// dispatch only their "no key" and "no button" events.
#include "standin/input.h"

void IO_Init() {}
void IO_Update() {}
void IO_Clear() {}
void IO_Shutdown() {}
bool IO_Key_Down(int) { return false; }
bool IO_Key_Pressed(int) { return false; }
bool IO_Key_Released(int) { return false; }
bool IO_Mouse_Button_Down(int, int) { return false; }
bool IO_Mouse_Button_Pressed(int, int) { return false; }
bool IO_Mouse_Button_Released(int, int) { return false; }
bool IO_Wheel_Up(int) { return false; }
bool IO_Wheel_Down(int) { return false; }
void IO_VirtualKeys_Draw() {}
void IO_VirtualKey_ClearAll() {}
