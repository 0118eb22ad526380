// Platform input, HTTP and profiler stand-ins (weak: the real layers replace them). No key,
// button or joystick is ever down, so the keyboard and mouse phases dispatch only their "no key"
// and "no button" events; no asynchronous request is ever made.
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
QX_STANDIN bool IO_Joystick_GetPos(int, JoystickPosition*) { return false; }
QX_STANDIN void Profiler_Begin(uint32_t, const char*) {}
QX_STANDIN void Profiler_End() {}
QX_STANDIN HTTP_REQ_CONTEXT** Http_RequestList() {
  static HTTP_REQ_CONTEXT* head = nullptr;
  return &head;
}
