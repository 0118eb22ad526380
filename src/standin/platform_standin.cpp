// Platform input and HTTP stand-ins (weak: the real input layer replaces them). No key or
// button is ever down, so the keyboard and mouse phases dispatch only their "no key" and
// "no button" events.
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void IO_Update() {}
QX_STANDIN void IO_Shutdown() {}
QX_STANDIN void IO_Clear() {}
QX_STANDIN bool IO_Key_Down(int) { return false; }
QX_STANDIN bool IO_Key_Pressed(int) { return false; }
QX_STANDIN bool IO_Key_Released(int) { return false; }
QX_STANDIN bool IO_Mouse_Button_Down(int, int) { return false; }
QX_STANDIN bool IO_Mouse_Button_Pressed(int, int) { return false; }
QX_STANDIN bool IO_Mouse_Button_Released(int, int) { return false; }
QX_STANDIN bool IO_Wheel_Up(int) { return false; }
QX_STANDIN bool IO_Wheel_Down(int) { return false; }
QX_STANDIN void IO_VirtualKeys_Draw() {}
QX_STANDIN void IO_VirtualKey_ClearAll() {}
QX_STANDIN void Http_Poll() {}
