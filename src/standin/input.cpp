// Input stand-in: no key, button or wheel is ever down, so the keyboard and mouse phases
// dispatch only their "no key" and "no button" events. The virtual-key table is kept (the
// service built-ins fill it) but never tested against the pointer.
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

namespace {
IO_VirtualKeyRecord g_VirtualKeys[IO_VIRTUAL_KEY_COUNT];
}

void IO_VirtualKey_ClearAll() {
  for (IO_VirtualKeyRecord& k : g_VirtualKeys) k.used = 0;
}

int IO_VirtualKey_FindFree() {
  for (int i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i)
    if (g_VirtualKeys[i].used == 0) return i;
  return -1;
}

IO_VirtualKeyRecord* IO_VirtualKey_Get(int index) {
  return index >= 0 && index < IO_VIRTUAL_KEY_COUNT ? &g_VirtualKeys[index] : nullptr;
}

void IO_VirtualKey_Delete(int index) {
  if (IO_VirtualKeyRecord* k = IO_VirtualKey_Get(index)) k->used = 0;
}
