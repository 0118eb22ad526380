// The dummy back end: every operation of the window contract, doing nothing. A window "exists"
// with the size it was given, there is never a message, and there is no OpenGL context, so the
// device layer cannot start on it.
#include "os/window/window.h"

namespace oswin {
namespace {

// These values are the whole window: creating or setting stores them and the getters hand them
// back, with no system call in between. Destroying the window or shutting down clears only g_has,
// so size, position and style keep their last values until the next create.
bool g_has = false;
bool g_shown = false;
int32_t g_x = 0, g_y = 0, g_w = 0, g_h = 0;
uint32_t g_style = 0;

bool Dummy_Init() { return true; }
void Dummy_Shutdown() { g_has = false; }
// Always succeeds, for any size or style. A new window starts hidden, even if the previous one was
// shown, until Dummy_Show is called.
bool Dummy_CreateWindow(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style) {
  g_has = true;
  g_style = style;
  g_shown = false;
  g_x = x;
  g_y = y;
  g_w = w;
  g_h = h;
  return true;
}
void Dummy_DestroyWindow() { g_has = false; }
bool Dummy_HasWindow() { return g_has; }
void Dummy_SetTitle(const char*) {}
void Dummy_SetStyle(uint32_t style) { g_style = style; }
uint32_t Dummy_GetStyle() { return g_style; }
bool Dummy_Running() { return false; }
// Showing takes effect only while a window exists; without one the flag becomes false.
void Dummy_Show() { g_shown = g_has; }
bool Dummy_IsShown() { return g_shown; }
void Dummy_GetClientSize(int32_t* w, int32_t* h) { *w = g_w; *h = g_h; }
void Dummy_SetClientSize(int32_t w, int32_t h) { g_w = w; g_h = h; }
void Dummy_GetPosition(int32_t* x, int32_t* y) { *x = g_x; *y = g_y; }
void Dummy_SetPosition(int32_t x, int32_t y) { g_x = x; g_y = y; }
bool Dummy_SetFullscreen(bool) { return false; }
void Dummy_SetCursor(int32_t) {}
void Dummy_SetIcon(const uint32_t*, int32_t, int32_t) {}
void Dummy_WarpMouse(int32_t, int32_t) {}
void Dummy_GetGlobalMouse(int32_t* x, int32_t* y) { *x = 0; *y = 0; }
void Dummy_WarpGlobalMouse(int32_t, int32_t) {}
bool Dummy_RightShiftDown() { return false; }
// False means no message is waiting; the caller's message is left untouched.
bool Dummy_PollMessage(WindowMessage*) { return false; }
bool Dummy_PostQuit() { return false; }
bool Dummy_GetDisplayMode(DisplayMode* out) {
  *out = {1024, 768, 32, 60};
  return true;
}
// One mode is listed, the fixed one from Dummy_GetDisplayMode. Index 0 returns it; any other, such
// as 1 or -1, gives false and leaves the output unwritten.
int32_t Dummy_GetDisplayModeCount() { return 1; }
bool Dummy_GetDisplayModeAt(int32_t index, DisplayMode* out) {
  return index == 0 && Dummy_GetDisplayMode(out);
}
// Refusing every change keeps the fixed mode above true at all times.
bool Dummy_SetDisplayMode(const DisplayMode&, bool) { return false; }
void Dummy_MessageBox(const char*, const char*) {}
// With no context to be had, function lookups give null and the swap calls do nothing.
bool Dummy_GL_CreateContext(int32_t, int32_t) { return false; }
void Dummy_GL_DestroyContext() {}
void* Dummy_GL_GetProcAddress(const char*) { return nullptr; }
void Dummy_GL_Swap() {}
void Dummy_GL_SetSwapInterval(int32_t) {}
// Drawable and client size are the same, with no scaling: a window created at 800 by 600 reports
// 800 by 600 for both.
void Dummy_GL_GetDrawableSize(int32_t* w, int32_t* h) { *w = g_w; *h = g_h; }

// Without a window system the clipboard lives inside the process.
std::string g_clipboard;
// Tells an empty text from one never set: after setting "", reading succeeds with an empty string,
// while before any set it fails and leaves the output alone.
bool g_clipboardHasText = false;

bool Dummy_GetClipboardText(std::string* out) {
  if (!g_clipboardHasText) return false;
  *out = g_clipboard;
  return true;
}

bool Dummy_SetClipboardText(const char* utf8) {
  // The text is copied, so the caller may free its own. Null is stored as an empty string, since a
  // std::string cannot be assigned from a null pointer.
  g_clipboard = utf8 != nullptr ? utf8 : "";
  g_clipboardHasText = true;
  return true;
}

bool Dummy_KeyDirect(uint32_t) { return false; }
bool Dummy_NumLockOn() { return false; }
bool Dummy_PostKey(uint32_t, bool) { return false; }
bool Dummy_CloseWaiting() { return false; }

// Filled by position, so the order must follow the members of WindowBackend. Entries of equal
// signature, such as Dummy_HasWindow and Dummy_IsShown, could be swapped without the compiler
// noticing.
const WindowBackend kDummy = {
    "dummy",            Dummy_Init,          Dummy_Shutdown,        Dummy_CreateWindow,
    Dummy_DestroyWindow, Dummy_HasWindow,    Dummy_SetTitle,        Dummy_SetStyle,
    Dummy_Show,         Dummy_IsShown,       Dummy_GetClientSize,   Dummy_SetClientSize,
    Dummy_GetPosition,  Dummy_SetPosition,   Dummy_SetFullscreen,   Dummy_SetCursor,
    Dummy_SetIcon,      Dummy_WarpMouse,     Dummy_GetGlobalMouse,  Dummy_WarpGlobalMouse,
    Dummy_RightShiftDown, Dummy_PollMessage, Dummy_PostQuit, Dummy_GetDisplayMode,  Dummy_GetDisplayModeCount,
    Dummy_GetDisplayModeAt, Dummy_SetDisplayMode, Dummy_MessageBox, Dummy_GL_CreateContext,
    Dummy_GL_DestroyContext, Dummy_GL_GetProcAddress, Dummy_GL_Swap, Dummy_GL_SetSwapInterval,
    Dummy_GL_GetDrawableSize, Dummy_GetClipboardText, Dummy_SetClipboardText, Dummy_GetStyle,
    Dummy_Running,      Dummy_KeyDirect,     Dummy_NumLockOn,       Dummy_PostKey,
    Dummy_CloseWaiting,
};

}  // namespace

// The table is a constant with static storage, so the reference stays valid for the whole run.
const WindowBackend& Window_DummyBackend() { return kDummy; }

}  // namespace oswin
