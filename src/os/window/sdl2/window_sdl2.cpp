// SDL2 back end of the window layer. Under SDL_VIDEODRIVER=offscreen it gives a real window and
// an OpenGL context with no display, which is how the tests run.
#include <SDL2/SDL.h>

#include <deque>

#include "os/window/sdl2/window_sdl2_keys.h"
#include "os/window/sdl2/window_sdl2_x11.h"
#include "os/window/window.h"

namespace oswin {
namespace {

SDL_Window* g_window = nullptr;
SDL_GLContext g_context = nullptr;
SDL_Cursor* g_cursors[CURSOR_COUNT] = {};
bool g_shown = false;
bool g_initialised = false;
// Kept here as well as in SDL's flags: some video drivers (offscreen) do not carry style changes.
uint32_t g_style = 0;
std::deque<WindowMessage> g_pending;
// The thread that made the window: SDL reads the window system's events on it alone.
SDL_threadID g_windowThread = 0;

bool SDL2_Init() {
  if (g_initialised) return true;
  // A click that activates one of the player's windows (the game window, the debug windows) is a
  // button press like any other: under a window manager that focuses on click, SDL would drop
  // the press that arrives with the focus, and the person's first click would be lost.
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  g_initialised = true;
  SDL2_StartKeyWatch();
  return true;
}

void SDL2_DestroyWindow() {
  const int watched = SDL2_X11_Forget(g_window);
  // With the display's connection lost the process is ending: the window and its context are
  // left to the exit (destroying them would wait for the server's answer for ever).
  const bool lost = SDL2_X11_Lost();
  if (g_context && !lost) SDL_GL_DeleteContext(g_context);
  g_context = nullptr;
  if (g_window && !lost) SDL_DestroyWindow(g_window);
  g_window = nullptr;
  SDL2_X11_Release(watched);
  for (SDL_Cursor*& c : g_cursors) {
    if (c) SDL_FreeCursor(c);
    c = nullptr;
  }
  g_shown = false;
  g_pending.clear();
}

void SDL2_Shutdown() {
  SDL2_DestroyWindow();
  SDL2_StopKeyWatch();
  if (g_initialised) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  g_initialised = false;
}

bool SDL2_CreateWindow(int32_t x, int32_t y, int32_t w, int32_t h, uint32_t style) {
  if (!SDL2_Init()) return false;
  SDL2_DestroyWindow();
  uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN;
  if (style & STYLE_BORDERLESS) flags |= SDL_WINDOW_BORDERLESS;
  if (style & STYLE_RESIZABLE) flags |= SDL_WINDOW_RESIZABLE;
  g_window = SDL_CreateWindow("", x, y, w > 0 ? w : 1, h > 0 ? h : 1, flags);
  if (!g_window) return false;
  SDL2_X11_Watch(g_window, true);
  g_windowThread = SDL_ThreadID();
  g_style = style;
  static const SDL_SystemCursor kShapes[CURSOR_COUNT] = {
      SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_ARROW,    SDL_SYSTEM_CURSOR_CROSSHAIR,
      SDL_SYSTEM_CURSOR_IBEAM,    SDL_SYSTEM_CURSOR_SIZENESW, SDL_SYSTEM_CURSOR_SIZENS,
      SDL_SYSTEM_CURSOR_SIZENWSE, SDL_SYSTEM_CURSOR_SIZEWE,   SDL_SYSTEM_CURSOR_ARROW,
      SDL_SYSTEM_CURSOR_WAIT,     SDL_SYSTEM_CURSOR_HAND,     SDL_SYSTEM_CURSOR_NO,
      SDL_SYSTEM_CURSOR_WAITARROW, SDL_SYSTEM_CURSOR_ARROW,   SDL_SYSTEM_CURSOR_SIZEALL};
  for (int i = 0; i < CURSOR_COUNT; ++i)
    if (i != CURSOR_NONE) g_cursors[i] = SDL_CreateSystemCursor(kShapes[i]);
  SDL_StartTextInput();
  return true;
}

bool SDL2_HasWindow() { return g_window != nullptr; }

uint32_t SDL2_GetStyle() { return g_window ? g_style : 0; }

void SDL2_SetTitle(const char* text) {
  if (g_window) SDL_SetWindowTitle(g_window, text ? text : "");
}

void SDL2_SetStyle(uint32_t style) {
  if (!g_window) return;
  g_style = style;
  SDL_SetWindowBordered(g_window, (style & STYLE_BORDERLESS) ? SDL_FALSE : SDL_TRUE);
  SDL_SetWindowResizable(g_window, (style & STYLE_RESIZABLE) ? SDL_TRUE : SDL_FALSE);
}

void SDL2_Show() {
  if (!g_window) return;
  SDL_ShowWindow(g_window);
  g_shown = true;
}

bool SDL2_IsShown() { return g_shown; }

void SDL2_GetClientSize(int32_t* w, int32_t* h) {
  int cw = 0, ch = 0;
  if (g_window) SDL_GetWindowSize(g_window, &cw, &ch);
  *w = cw;
  *h = ch;
}

void SDL2_SetClientSize(int32_t w, int32_t h) {
  if (g_window && w > 0 && h > 0) SDL_SetWindowSize(g_window, w, h);
}

void SDL2_GetPosition(int32_t* x, int32_t* y) {
  int px = 0, py = 0;
  if (g_window) SDL_GetWindowPosition(g_window, &px, &py);
  *x = px;
  *y = py;
}

void SDL2_SetPosition(int32_t x, int32_t y) {
  if (g_window) SDL_SetWindowPosition(g_window, SDL2_X11_FitPosition(x), SDL2_X11_FitPosition(y));
}

bool SDL2_SetFullscreen(bool on) {
  if (!g_window) return false;
  return SDL_SetWindowFullscreen(g_window, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void SDL2_SetCursor(int32_t shape) {
  if (!g_window) return;
  if (shape < 0 || shape >= CURSOR_COUNT || shape == CURSOR_NONE || !g_cursors[shape]) {
    SDL_ShowCursor(SDL_DISABLE);
    return;
  }
  SDL_SetCursor(g_cursors[shape]);
  SDL_ShowCursor(SDL_ENABLE);
}

void SDL2_SetIcon(const uint32_t* argb, int32_t w, int32_t h) {
  if (!g_window || !argb || w <= 0 || h <= 0) return;
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(argb), w, h, 32, w * 4,
                                                      SDL_PIXELFORMAT_ARGB8888);
  if (!s) return;
  SDL_SetWindowIcon(g_window, s);
  SDL_FreeSurface(s);
}

void SDL2_WarpMouse(int32_t x, int32_t y) {
  if (g_window) SDL_WarpMouseInWindow(g_window, x, y);
}

void SDL2_GetGlobalMouse(int32_t* x, int32_t* y) {
  int gx = 0, gy = 0;
  SDL_GetGlobalMouseState(&gx, &gy);
  *x = gx;
  *y = gy;
}

void SDL2_WarpGlobalMouse(int32_t x, int32_t y) { SDL_WarpMouseGlobal(x, y); }

bool SDL2_RightShiftDown() { return (SDL_GetModState() & KMOD_RSHIFT) != 0; }

void Push(uint32_t message, uint64_t w, int64_t l) { g_pending.push_back({message, w, l}); }

int64_t MousePos(int32_t x, int32_t y) {
  return static_cast<int64_t>((static_cast<uint32_t>(x) & 0xFFFF) |
                              ((static_cast<uint32_t>(y) & 0xFFFF) << 16));
}

uint64_t ModifierMask() {
  SDL_Keymod m = SDL_GetModState();
  uint32_t buttons = SDL_GetMouseState(nullptr, nullptr);
  uint64_t mask = 0;
  if (m & KMOD_SHIFT) mask |= 1;
  if (m & KMOD_ALT) mask |= 2;
  if (m & KMOD_CTRL) mask |= 4;
  if (buttons & SDL_BUTTON_LMASK) mask |= 8;
  if (buttons & SDL_BUTTON_RMASK) mask |= 16;
  if (buttons & SDL_BUTTON_MMASK) mask |= 32;
  return mask;
}

// A posted key reaches the procedure as the key's message; shift, control and alt count as the
// left-hand key.
void TranslatePostedKey(uint32_t vk, bool down) {
  uint32_t msg = vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP);
  uint32_t scan = vk == VK_SHIFT ? 0x2A : 0;
  Push(msg, vk, static_cast<int64_t>(scan) << 16);
}

void Translate(const SDL_Event& e) {
  uint32_t postedVk = 0;
  bool postedDown = false;
  if (SDL2_IsPostedKey(e, &postedVk, &postedDown)) {
    TranslatePostedKey(postedVk, postedDown);
    return;
  }
  switch (e.type) {
    case SDL_QUIT:
      Push(WM_QUIT, 0, 0);
      break;
    case SDL_SYSWMEVENT:
      SDL2_X11_See(e);
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: Push(WM_CLOSE, 0, 0); break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          Push(WM_ACTIVATEAPP, 1, 0);
          Push(WM_SETFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
          // The message names the window that takes the focus when it is one of the player's
          // own (its debug window): only another program's taking it is a pause of the system.
          Push(WM_ACTIVATE, WA_INACTIVE, SDL_GetKeyboardFocus() != nullptr ? 1 : 0);
          Push(WM_ACTIVATEAPP, 0, 0);
          Push(WM_KILLFOCUS, 0, 0);
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          Push(WM_SIZE, 0, MousePos(e.window.data1, e.window.data2));
          break;
        // The window system keeps no copy of what the window showed: a part uncovered (another
        // window moved away, the window back from past the screen's edge) shows nothing of it.
        case SDL_WINDOWEVENT_EXPOSED: Push(WM_PAINT, 0, 0); break;
        default: break;
      }
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      KeyTranslation k = TranslateScancode(e.key.keysym.scancode);
      if (k.vk == 0) break;
      bool down = e.type == SDL_KEYDOWN;
      bool alt = (e.key.keysym.mod & KMOD_ALT) != 0;
      uint32_t msg = alt || k.vk == VK_MENU ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP)
                                            : (down ? WM_KEYDOWN : WM_KEYUP);
      int64_t l = (static_cast<int64_t>(k.scan) << 16) | (k.extended ? (1ll << 24) : 0);
      if (down && e.key.repeat) l |= KEY_PREVIOUS_DOWN;
      Push(msg, k.vk, l);
      // SDL's text input leaves control characters out; Backspace (each auto-repeat too) is the
      // one the text of the game and of its forms is edited with, so it follows its key-down as
      // a character, as on the system the games were written for.
      if (down && k.vk == VK_BACK && (e.key.keysym.mod & (KMOD_CTRL | KMOD_ALT)) == 0) Push(WM_CHAR, 8, 0);
      // Alt+Enter reaches the window procedure as the key-menu system command.
      if (down && alt && k.vk == VK_RETURN && !e.key.repeat) Push(WM_SYSCOMMAND, SC_KEYMENU, 13);
      break;
    }
    case SDL_TEXTINPUT: {
      // UTF-8 to UTF-16 code units.
      const unsigned char* s = reinterpret_cast<const unsigned char*>(e.text.text);
      while (*s) {
        uint32_t cp = *s++;
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= (0x3F >> extra);
        for (int i = 0; i < extra && (*s & 0xC0) == 0x80; ++i) cp = (cp << 6) | (*s++ & 0x3F);
        if (cp >= 0x10000) {
          cp -= 0x10000;
          Push(WM_CHAR, 0xD800 + (cp >> 10), 0);
          Push(WM_CHAR, 0xDC00 + (cp & 0x3FF), 0);
        } else {
          Push(WM_CHAR, cp, 0);
        }
      }
      break;
    }
    case SDL_MOUSEMOTION:
      Push(WM_MOUSEMOVE, ModifierMask(), MousePos(e.motion.x, e.motion.y));
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
      bool down = e.type == SDL_MOUSEBUTTONDOWN;
      uint32_t msg = 0;
      if (e.button.button == SDL_BUTTON_LEFT) msg = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      if (e.button.button == SDL_BUTTON_RIGHT) msg = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      if (e.button.button == SDL_BUTTON_MIDDLE) msg = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      if (msg) Push(msg, ModifierMask(), MousePos(e.button.x, e.button.y));
      break;
    }
    case SDL_MOUSEWHEEL: {
      int32_t dy = e.wheel.y;
      if (e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED) dy = -dy;
      int32_t delta = dy * WHEEL_DELTA;
      uint64_t w = (static_cast<uint64_t>(static_cast<uint16_t>(delta)) << 16) | ModifierMask();
      int mx = 0, my = 0;
      SDL_GetMouseState(&mx, &my);
      Push(WM_MOUSEWHEEL, w, MousePos(mx, my));
      break;
    }
    default: break;
  }
}

bool SDL2_Running() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

bool SDL2_PollMessage(WindowMessage* out) {
  if (g_pending.empty() && SDL2_Running()) {
    SDL_Event e;
    while (g_pending.empty() && SDL_PollEvent(&e)) Translate(e);
  }
  // A window destroyed by another program is closed as by its close button.
  if (SDL2_X11_TakeDestroyed()) Push(WM_CLOSE, 0, 0);
  if (g_pending.empty()) return false;
  *out = g_pending.front();
  g_pending.pop_front();
  return true;
}

// Reads the window system's events into SDL's queue and looks there for the game window's close
// request, taking nothing: the events stay for the pump, in their order.
bool SDL2_CloseWaiting() {
  if (!g_window || !SDL2_Running() || SDL_ThreadID() != g_windowThread) return false;
  for (const WindowMessage& m : g_pending)
    if (m.message == WM_CLOSE) return true;
  SDL_PumpEvents();
  SDL_Event events[256];
  const int n = SDL_PeepEvents(events, 256, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
  const Uint32 id = SDL_GetWindowID(g_window);
  for (int i = 0; i < n; ++i)
    if (events[i].window.event == SDL_WINDOWEVENT_CLOSE && events[i].window.windowID == id) return true;
  return false;
}

bool SDL2_PostQuit() {
  if (!SDL2_Running()) return false;
  SDL_Event quit;
  SDL_zero(quit);
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  return true;
}

int32_t BitsOf(uint32_t format) {
  int32_t bpp = SDL_BITSPERPIXEL(format);
  return bpp == 24 ? 32 : bpp;
}

bool SDL2_GetDisplayMode(DisplayMode* out) {
  if (!SDL2_Init()) return false;
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) != 0) return false;
  *out = {m.w, m.h, BitsOf(m.format), m.refresh_rate};
  return true;
}

int32_t SDL2_GetDisplayModeCount() { return SDL2_Init() ? SDL_GetNumDisplayModes(0) : 0; }

bool SDL2_GetDisplayModeAt(int32_t index, DisplayMode* out) {
  SDL_DisplayMode m;
  if (!SDL2_Init() || SDL_GetDisplayMode(0, index, &m) != 0) return false;
  *out = {m.w, m.h, BitsOf(m.format), m.refresh_rate};
  return true;
}

// Whether the display shows the mode now or lists it: the same size and depth, and the same
// refresh rate where both rates are known (0 is an unknown one).
bool ModeOffered(const DisplayMode& mode) {
  auto same = [&](const SDL_DisplayMode& m) {
    bool rate = mode.refreshRate <= 0 || m.refresh_rate <= 0 || m.refresh_rate == mode.refreshRate;
    return m.w == mode.width && m.h == mode.height && BitsOf(m.format) == mode.bitsPerPixel && rate;
  };
  SDL_DisplayMode m;
  if (SDL_GetDesktopDisplayMode(0, &m) == 0 && same(m)) return true;
  int32_t n = SDL_GetNumDisplayModes(0);
  for (int32_t i = 0; i < n; ++i)
    if (SDL_GetDisplayMode(0, i, &m) == 0 && same(m)) return true;
  return false;
}

bool SDL2_SetDisplayMode(const DisplayMode& mode, bool test) {
  if (!SDL2_Init()) return false;
  SDL_DisplayMode want{}, got{};
  want.w = mode.width;
  want.h = mode.height;
  want.refresh_rate = mode.refreshRate > 0 ? mode.refreshRate : 0;
  if (!SDL_GetClosestDisplayMode(0, &want, &got)) return false;
  if (got.w != mode.width || got.h != mode.height) return false;
  // A display that lists only a mode of no size (the offscreen driver's) gets any mode asked for
  // back as the closest: only its own mode and the modes it lists are taken.
  if (!ModeOffered(mode)) return false;
  if (test || !g_window) return true;
  return SDL_SetWindowDisplayMode(g_window, &got) == 0;
}

void SDL2_MessageBox(const char* caption, const char* text) {
  // Headless runs never block on a dialog.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver && (SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0)) return;
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_INFORMATION, caption ? caption : "", text ? text : "",
                           g_window);
}

bool SDL2_GL_CreateContext(int32_t major, int32_t minor) {
  if (!g_window) return false;
  if (g_context) return true;
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, major);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, minor);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  g_context = SDL_GL_CreateContext(g_window);
  if (!g_context) return false;
  SDL_GL_MakeCurrent(g_window, g_context);
  return true;
}

void SDL2_GL_DestroyContext() {
  if (g_context) SDL_GL_DeleteContext(g_context);
  g_context = nullptr;
}

void* SDL2_GL_GetProcAddress(const char* name) { return SDL_GL_GetProcAddress(name); }

void SDL2_GL_Swap() {
  if (g_window && !SDL2_X11_Gone(g_window)) SDL_GL_SwapWindow(g_window);
}

void SDL2_GL_SetSwapInterval(int32_t interval) { SDL_GL_SetSwapInterval(interval); }

// Asked just before a frame is shown: a window destroyed from outside has no size (nothing is
// shown in it).
void SDL2_GL_GetDrawableSize(int32_t* w, int32_t* h) {
  int dw = 0, dh = 0;
  if (g_window && SDL2_X11_Drawable(g_window)) SDL_GL_GetDrawableSize(g_window, &dw, &dh);
  *w = dw;
  *h = dh;
}

// The clipboard needs a video driver that has one; the offscreen and dummy drivers have none,
// so the text is then kept inside the process, which is what a game on its own would see.
std::string g_localClipboard;
bool g_localClipboardHasText = false;

bool SDL2_GetClipboardText(std::string* out) {
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0 && SDL_HasClipboardText() == SDL_TRUE) {
    char* text = SDL_GetClipboardText();
    if (text != nullptr) {
      *out = text;
      SDL_free(text);
      return true;
    }
  }
  if (!g_localClipboardHasText) return false;
  *out = g_localClipboard;
  return true;
}

bool SDL2_SetClipboardText(const char* utf8) {
  g_localClipboard = utf8 != nullptr ? utf8 : "";
  g_localClipboardHasText = true;
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return true;
  if (!SDL2_X11_ClipboardTakes(g_localClipboard.size())) {
    // Longer than the display's clipboard takes: refused. The clipboard is left empty (no text at
    // all), not holding what was there before, which a paste would take for the new text.
    g_localClipboard.clear();
    g_localClipboard.shrink_to_fit();
    g_localClipboardHasText = false;
    SDL_SetClipboardText("");
    return false;
  }
  SDL_SetClipboardText(g_localClipboard.c_str());
  return true;
}

const WindowBackend kSDL2 = {
    "sdl2",           SDL2_Init,          SDL2_Shutdown,        SDL2_CreateWindow,
    SDL2_DestroyWindow, SDL2_HasWindow,   SDL2_SetTitle,        SDL2_SetStyle,
    SDL2_Show,        SDL2_IsShown,       SDL2_GetClientSize,   SDL2_SetClientSize,
    SDL2_GetPosition, SDL2_SetPosition,   SDL2_SetFullscreen,   SDL2_SetCursor,
    SDL2_SetIcon,     SDL2_WarpMouse,     SDL2_GetGlobalMouse,  SDL2_WarpGlobalMouse,
    SDL2_RightShiftDown, SDL2_PollMessage, SDL2_PostQuit, SDL2_GetDisplayMode, SDL2_GetDisplayModeCount,
    SDL2_GetDisplayModeAt, SDL2_SetDisplayMode, SDL2_MessageBox, SDL2_GL_CreateContext,
    SDL2_GL_DestroyContext, SDL2_GL_GetProcAddress, SDL2_GL_Swap, SDL2_GL_SetSwapInterval,
    SDL2_GL_GetDrawableSize, SDL2_GetClipboardText, SDL2_SetClipboardText, SDL2_GetStyle,
    SDL2_Running, SDL2_KeyDirect, SDL2_NumLockOn, SDL2_PostKey, SDL2_CloseWaiting,
};

}  // namespace

const WindowBackend& Window_SDL2Backend() { return kSDL2; }

}  // namespace oswin
