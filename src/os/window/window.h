// The window layer: one game window, its events turned into the window messages that the game
// window procedure handles (message numbers and virtual-key codes of the desktop system the game
// was written for), display queries and the OpenGL context the device layer draws with.
//
// A back end fills in `WindowBackend` (SDL2 for real and headless windows under
// SDL_VIDEODRIVER=offscreen; a dummy that lists the whole contract and does nothing). Optional
// operations may be null; callers check.
#pragma once

#include <cstdint>
#include <string>

namespace oswin {

// Window message numbers.
enum Message : uint32_t {
  WM_DESTROY = 0x0002,
  WM_SIZE = 0x0005,
  WM_ACTIVATE = 0x0006,
  WM_SETFOCUS = 0x0007,
  WM_KILLFOCUS = 0x0008,
  WM_PAINT = 0x000F,  // the window was uncovered: its picture is to be shown again
  WM_CLOSE = 0x0010,
  WM_QUIT = 0x0012,
  WM_ACTIVATEAPP = 0x001C,
  WM_SETCURSOR = 0x0020,
  WM_KEYDOWN = 0x0100,
  WM_KEYUP = 0x0101,
  WM_CHAR = 0x0102,
  WM_SYSKEYDOWN = 0x0104,
  WM_SYSKEYUP = 0x0105,
  WM_SYSCOMMAND = 0x0112,
  WM_MOUSEMOVE = 0x0200,
  WM_LBUTTONDOWN = 0x0201,
  WM_LBUTTONUP = 0x0202,
  WM_RBUTTONDOWN = 0x0204,
  WM_RBUTTONUP = 0x0205,
  WM_MBUTTONDOWN = 0x0207,
  WM_MBUTTONUP = 0x0208,
  WM_MOUSEWHEEL = 0x020A,
  WM_SIZING = 0x0214,
};
constexpr uint32_t SC_KEYMENU = 0xF100;
constexpr uint32_t WA_INACTIVE = 0;
constexpr uint32_t HTCLIENT = 1;
constexpr int32_t WHEEL_DELTA = 120;
// lParam bit of a key-down message sent while the key is held (auto-repeat).
constexpr int64_t KEY_PREVIOUS_DOWN = int64_t{1} << 30;

// Virtual-key codes used by the translation.
enum VirtualKey : uint32_t {
  VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
  VK_MENU = 0x12, VK_PAUSE = 0x13, VK_CAPITAL = 0x14, VK_ESCAPE = 0x1B, VK_SPACE = 0x20,
  VK_PRIOR = 0x21, VK_NEXT = 0x22, VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26,
  VK_RIGHT = 0x27, VK_DOWN = 0x28, VK_SNAPSHOT = 0x2C, VK_INSERT = 0x2D, VK_DELETE = 0x2E,
  VK_LWIN = 0x5B, VK_RWIN = 0x5C, VK_APPS = 0x5D, VK_NUMPAD0 = 0x60, VK_MULTIPLY = 0x6A,
  VK_ADD = 0x6B, VK_SUBTRACT = 0x6D, VK_DECIMAL = 0x6E, VK_DIVIDE = 0x6F, VK_F1 = 0x70,
  VK_NUMLOCK = 0x90, VK_SCROLL = 0x91, VK_LSHIFT = 0xA0, VK_RSHIFT = 0xA1, VK_LCONTROL = 0xA2,
  VK_RCONTROL = 0xA3, VK_LMENU = 0xA4, VK_RMENU = 0xA5, VK_OEM_1 = 0xBA, VK_OEM_PLUS = 0xBB,
  VK_OEM_COMMA = 0xBC, VK_OEM_MINUS = 0xBD, VK_OEM_PERIOD = 0xBE, VK_OEM_2 = 0xBF,
  VK_OEM_3 = 0xC0, VK_OEM_4 = 0xDB, VK_OEM_5 = 0xDC, VK_OEM_6 = 0xDD, VK_OEM_7 = 0xDE,
  VK_OEM_102 = 0xE2,
};

// One message. Keys: wParam the virtual key, lParam bits 16-23 the scan code, bit 24 the
// extended-key flag and, on a key-down, bit 30 set when the key was already down (auto-repeat). Mouse: lParam low 16 bits x, high 16 bits y (client pixels); the wheel's
// wParam high 16 bits hold the signed delta and its low bits the modifier mask. WM_CHAR: wParam
// one UTF-16 code unit.
struct WindowMessage {
  uint32_t message;
  uint64_t wParam;
  int64_t lParam;
};

// Cursor shapes of the table the game window keeps.
enum CursorShape : int32_t {
  CURSOR_ARROW = 0, CURSOR_NONE, CURSOR_CROSS, CURSOR_IBEAM, CURSOR_SIZENESW, CURSOR_SIZENS,
  CURSOR_SIZENWSE, CURSOR_SIZEWE, CURSOR_UPARROW, CURSOR_WAIT, CURSOR_HAND, CURSOR_NO,
  CURSOR_APPSTARTING, CURSOR_HELP, CURSOR_SIZEALL, CURSOR_COUNT
};

struct DisplayMode {
  int32_t width, height, bitsPerPixel, refreshRate;
};

// Style bits of CreateWindow.
enum WindowStyle : uint32_t { STYLE_BORDERLESS = 1, STYLE_RESIZABLE = 2 };

struct WindowBackend {
  const char* name;
  bool (*Init)();  // false when this back end cannot run here
  void (*Shutdown)();
  bool (*CreateWindow)(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t style);
  void (*DestroyWindow)();
  bool (*HasWindow)();
  void (*SetTitle)(const char* utf8);
  void (*SetStyle)(uint32_t style);
  void (*Show)();
  bool (*IsShown)();
  void (*GetClientSize)(int32_t* w, int32_t* h);
  void (*SetClientSize)(int32_t w, int32_t h);
  void (*GetPosition)(int32_t* x, int32_t* y);
  void (*SetPosition)(int32_t x, int32_t y);
  bool (*SetFullscreen)(bool on);
  void (*SetCursor)(int32_t shape);  // a CursorShape
  void (*SetIcon)(const uint32_t* argb, int32_t w, int32_t h);
  void (*WarpMouse)(int32_t x, int32_t y);  // client coordinates
  void (*GetGlobalMouse)(int32_t* x, int32_t* y);
  void (*WarpGlobalMouse)(int32_t x, int32_t y);
  bool (*RightShiftDown)();
  // Fills *out with the next pending message; false when none is waiting. The request to end the
  // process (the quit message) comes as WM_QUIT.
  bool (*PollMessage)(WindowMessage* out);
  // Posts the quit message for the process's message pump; false when there is no queue to
  // carry it.
  bool (*PostQuit)();
  // Display services (work without a window).
  bool (*GetDisplayMode)(DisplayMode* out);  // the current desktop mode
  int32_t (*GetDisplayModeCount)();
  bool (*GetDisplayModeAt)(int32_t index, DisplayMode* out);
  bool (*SetDisplayMode)(const DisplayMode& mode, bool test);
  void (*MessageBox)(const char* caption, const char* text);
  // OpenGL context of the window (null operations on back ends without one).
  bool (*GL_CreateContext)(int32_t major, int32_t minor);
  void (*GL_DestroyContext)();
  void* (*GL_GetProcAddress)(const char* name);
  void (*GL_Swap)();
  void (*GL_SetSwapInterval)(int32_t interval);
  // The size of what a frame is shown in; 0 x 0 when nothing can be shown (the window is gone).
  void (*GL_GetDrawableSize)(int32_t* w, int32_t* h);
  // The system clipboard (plain UTF-8 text). Get answers false when it holds no text.
  bool (*GetClipboardText)(std::string* out);
  bool (*SetClipboardText)(const char* utf8);
  // The style last given to CreateWindow or SetStyle (WindowStyle bits).
  uint32_t (*GetStyle)();
  // Whether the window system is up, started by this layer or by another (SDL is shared with the
  // dialogs, and turns the interrupt signal into the quit message once up): the pumps read its
  // queue only then.
  bool (*Running)();
  // The keyboard as it is now, apart from the message queue: whether a virtual key is held, or
  // went down since the last time this asked about it (the question clears that).
  bool (*KeyDirect)(uint32_t vk);
  bool (*NumLockOn)();
  // Posts a key-down or key-up of a virtual key into the back end's own queue, behind what is
  // already there: it reaches the window procedure as a key message and types no character.
  // A key-down of Num Lock switches Num Lock. False when there is no queue to carry it.
  bool (*PostKey)(uint32_t vk, bool down);
  // Whether the window's close request (its close button) waits in the queue, looked for without
  // taking anything from it: the stop poll of long work that runs no pump. False on any thread
  // but the one that made the window.
  bool (*CloseWaiting)();
};

// The back end in use: SDL2 when it starts, else the dummy.
const WindowBackend& Window_Backend();
// Selects a back end by name ("sdl2", "dummy"); false when it cannot start.
bool Window_SelectBackend(const char* name);
// The back end whose queue the message pumps read: the one in use (or, before one is chosen, the
// one that would be chosen first) while its window system is up; null otherwise. It starts
// nothing.
const WindowBackend* Window_PumpBackend();

const WindowBackend& Window_SDL2Backend();
const WindowBackend& Window_DummyBackend();

}  // namespace oswin
