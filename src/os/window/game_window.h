// The game window: creation, the window procedure that turns window messages into input
// events, full-screen switches and focus, and the window operations behind the window
// built-ins (caption, position, size, colour, cursor), plus the table of up to 32 views
// through which window (mouse) coordinates become room coordinates.
#pragma once

#include <cstdint>

#include "os/window/window.h"

// The general header's flags that the window reads before it is made: bit 0x01 borderless,
// 0x20 show the cursor, 0x40 allow resizing; and whether Alt+Enter may switch full screen.
void GameWindow_SetOptions(uint32_t flags, bool allowAltEnter);
// The options chunk's show-cursor and Alt+Enter options, read once the window exists: the cursor
// becomes the arrow (constant 0) or none (-1).
void GameWindow_ApplyOptionWords(bool showCursor, bool allowAltEnter);
uint32_t GameWindow_Options();
// The window style the options ask for (borderless, else resizable, else fixed), at creation and
// after every switch back from full screen.
uint32_t GameWindow_Style();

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
// Whether the game's run state allows unforced caption changes (states 2 and 3).
void GameWindow_SetRunning(bool running);

bool CreateMainWindow(int32_t width, int32_t height);
// The start-up's pump hands each SDL event (an SDL_Event*) here (SDL2 back end).
void Window_HandleEvent(const void* sdlEvent);
bool GameWindow_Exists();
// Handles one message as the window procedure does; returns its result.
int64_t MainWndProc(const oswin::WindowMessage& message);
// Pumps all pending messages through MainWndProc; false once the window was destroyed (quit).
bool GameWindow_ProcessMessages();
bool GameWindow_Active();
bool GameWindow_HasFocus();

void GR_Window_Set_Caption(const char* text, bool force);
const char* GR_Window_Get_Caption();
void GR_Window_Center();
void GR_Window_Set_Position(int32_t x, int32_t y);
int32_t GR_Window_Get_X();
int32_t GR_Window_Get_Y();
int32_t GR_Window_Get_Width();
int32_t GR_Window_Get_Height();
void GR_Window_Set_Size(int32_t w, int32_t h);
void GR_Window_Set_Rectangle(int32_t x, int32_t y, int32_t w, int32_t h);
// The resize request raised by the setters above; the frame code takes it (and clears it).
bool GR_Window_Take_Resize_Request(int32_t* w, int32_t* h);
bool GR_Window_Position_Was_Set(bool clear);
void GR_Window_Set_Colour(int32_t colour);
uint32_t GR_Window_Get_Colour();
void GR_Window_Set_Cursor(int32_t constant);
int32_t GR_Window_Get_Cursor();
void GR_Window_Set_FullScreen(bool on);
bool GR_Window_Get_FullScreen();
int32_t GR_Window_Mouse_Get_X();
int32_t GR_Window_Mouse_Get_Y();
void GR_Window_Mouse_Set(int32_t x, int32_t y);

// Mouse-mapping views.
void GR_Window_Views_Set(int32_t n, float portX, float portY, float portW, float portH, float roomX, float roomY,
                         float roomW, float roomH, float angle, int32_t extra);
void GR_Window_Views_Clear(int32_t n);
void GR_Window_Views_ClearAll();
// Size of the current room, for mapping when no view is active (0: no room).
void GR_Window_Set_Room_Size(int32_t w, int32_t h);
// Display scaling of the graphics subsystem (1 when none).
void GR_Window_Set_Scale(float sx, float sy);
void GR_Window_Mouse_To_View(int32_t n, int32_t x, int32_t y, int32_t* rx, int32_t* ry);
void GR_Window_View_To_Mouse(int32_t n, int32_t rx, int32_t ry, int32_t* x, int32_t* y);
void GR_Window_Views_Mouse(int32_t x, int32_t y, int32_t* rx, int32_t* ry);
int32_t GR_Window_View_Mouse_Get_X(int32_t n);
int32_t GR_Window_View_Mouse_Get_Y(int32_t n);
int32_t GR_Window_Views_Mouse_Get_X(int32_t device);
int32_t GR_Window_Views_Mouse_Get_Y(int32_t device);
// Per-device window positions (device 0 is the mouse); the input code keeps them up to date.
void GR_Window_Set_Device_Position(int32_t device, int32_t x, int32_t y);
