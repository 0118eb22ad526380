// Program services behind the miscellaneous built-ins: process priority, the clipboard text.
#pragma once

#include <string>

// The priority a script level (-3 .. 3, anything else 0) asks for: the process class (0 idle,
// 1 normal, 2 high) and the main thread's level (-15 idle, -2, -1, 0, 1, 2, 15 time critical),
// as the desktop system numbers them. The top level asks for the high class, never the
// real-time class: a game spinning in real time can starve the whole machine.
struct ProgramPriority {
  int processClass;
  int threadLevel;
  int nice;  // the POSIX nice value the main thread gets for that pair
};
ProgramPriority Program_PriorityFor(int level);
// Applies the level to the main thread; false when the system refused (raising the priority
// needs privileges). The refusal is logged on the debug console.
bool Program_SetPriority(int level);

// The clipboard text, through the window layer (which keeps the text inside the process when
// the video driver has no clipboard): has-text is true once any text, also an empty one, was
// put.
bool Clipboard_HasText();
std::string Clipboard_GetText();
// False when the system's clipboard refused the text (longer than the display takes): the
// clipboard is then left empty.
bool Clipboard_SetText(const char* text);
