// The game's one window as the window layer keeps it: its creation, and the window operations
// behind the window built-ins and the frame code (caption, position, size, colour, cursor, mouse,
// focus, full screen). Nothing here knows what is drawn into the window: the window procedure
// that turns messages into input lives with the game (app), and the full-screen switch of the
// drawing device is installed as a hook.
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
bool GameWindow_AltEnterAllowed();
// The window style the options ask for (borderless, else resizable, else fixed), at creation and
// after every switch back from full screen.
uint32_t GameWindow_Style();
// Whether unforced caption changes are taken (while the game runs; off before and after).
void GameWindow_SetRunning(bool running);

// Makes the window: the size is cut to the display's and the window centred on it, with the
// options' style and cursor, the program's icon and caption. False without a video back end (the
// start-up then runs headless). *clientWidth / *clientHeight receive the size made.
bool GameWindow_Create(int32_t width, int32_t height, int32_t* clientWidth, int32_t* clientHeight);
bool GameWindow_Exists();
// The caption the window is made with (the program's name); the start-up's message boxes, shown
// before the window exists, carry it too.
const char* GameWindow_ProgramCaption();

// Activation and focus as the window procedure last saw them.
bool GameWindow_Active();
bool GameWindow_HasFocus();
void GameWindow_SetActive(bool active);
void GameWindow_SetFocus(bool focus);

// Forgets what the game set on its window (caption, colour, size and position requests), for a
// game started after this one in the same process; the window itself stays.
void GameWindow_ResetGameState();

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
// Cursor constants (0 arrow, -1 none, -2 .. -22 the other shapes); any number is kept, and one
// without a shape leaves the shown cursor as it is.
void GR_Window_Set_Cursor(int32_t constant);
int32_t GR_Window_Get_Cursor();
// Shows the shape of the current cursor constant again (the pointer entered the client area).
void GameWindow_RefreshCursor();

// Full screen belongs to whoever draws into the window (the device rebuilds its back buffer), so
// the switch is a hook; without one the window switches alone.
struct FullScreenHooks {
  bool (*get)();
  void (*set)(bool on);
};
void GameWindow_SetFullScreenHooks(const FullScreenHooks& hooks);
void GR_Window_Set_FullScreen(bool on);
bool GR_Window_Get_FullScreen();

// Where the window procedure delivers input; the input layer installs it when it starts. Any
// entry may be null.
struct WindowInputSink {
  // repeat: the key was already down when this key-down came (auto-repeat).
  void (*KeyDown)(uint32_t vk, bool repeat);
  void (*KeyUp)(uint32_t vk);
  void (*Char)(uint32_t utf16);  // one UTF-16 code unit
  void (*MouseMove)(int32_t x, int32_t y);
  void (*MouseButton)(int32_t button, bool down);  // 1 left, 2 right, 3 middle
  void (*Wheel)(bool up, uint32_t modifiers);
  void (*PauseEvent)();  // another application took the foreground
};
void GameWindow_SetInputSink(const WindowInputSink& sink);
const WindowInputSink& GameWindow_InputSink();

// The mouse in client pixels as of this step (the input layer sets it at the start of a step).
int32_t GR_Window_Mouse_Get_X();
int32_t GR_Window_Mouse_Get_Y();
void GameWindow_SetMousePosition(int32_t x, int32_t y);
// Moves the pointer (only while the window is active).
void GR_Window_Mouse_Set(int32_t x, int32_t y);
