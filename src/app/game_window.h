// The game's window procedure: window messages become input events, Alt+Enter switches full
// screen, closing the window ends the game, focus changes pause it; and the making of the game's
// window, which sizes the drawing surface after it.
#pragma once

#include <cstdint>

#include "os/window/window.h"

// Where the window procedure delivers input (the input code installs it). Any entry may be null.
struct WindowInputSink {
  void (*KeyDown)(uint32_t vk);
  void (*KeyUp)(uint32_t vk);
  void (*Char)(uint32_t utf16);
  void (*MouseMove)(int32_t x, int32_t y);
  void (*MouseButton)(int32_t button, bool down);  // 1 left, 2 right, 3 middle
  void (*Wheel)(bool up, uint32_t modifiers);
  void (*PauseEvent)();  // another application took the foreground
};
void GameWindow_SetInputSink(const WindowInputSink& sink);
// Where the pause that the system raises goes besides the input sink (the platform services
// turn it into os_is_paused); null for none.
void GameWindow_SetPauseSink(void (*sink)());

// Installs the window procedure in the message pumps and the graphics device's full-screen
// switch in the window.
void GameWindow_InstallHooks();
// Makes the game's window (see GameWindow_Create) with the hooks installed, and sizes the game
// and the window's drawing area to it. False without a video back end.
bool CreateMainWindow(int32_t width, int32_t height);
// Handles one message as the window procedure does; returns its result.
int64_t MainWndProc(const oswin::WindowMessage& message);
