// The game's window procedure: window messages become input events, Alt+Enter switches full
// screen, closing the window ends the game, focus changes pause it, an uncovered window shows the
// game's picture again; and the making of the game's window, which sizes the drawing surface
// after it.
#pragma once

#include <cstdint>

#include "os/window/main_window.h"
#include "os/window/window.h"

// Input goes to the sink of main_window.h (WindowInputSink), which the input layer installs.

// Installs the window procedure in the message pumps and the graphics device's full-screen
// switch in the window.
void GameWindow_InstallHooks();
// Makes the game's window (see GameWindow_Create) with the hooks installed, and sizes the game
// and the window's drawing area to it. False without a video back end.
bool CreateMainWindow(int32_t width, int32_t height);
// Handles one message as the window procedure does; returns its result.
int64_t MainWndProc(const oswin::WindowMessage& message);
