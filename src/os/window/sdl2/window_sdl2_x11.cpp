// The X error handlers of the process (errors, and the connection's loss), the destruction of
// the player's windows from outside, and the limits of what the server takes (the longest
// request, the farthest position).
#include "os/window/sdl2/window_sdl2_x11.h"
// Before the X headers, whose macros (CursorShape) clash with the window layer's names.
#include "os/window/message_pump.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>

#include <dlfcn.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

namespace oswin {
namespace {

// The GLX errors that name a drawable or window (numbered from the extension's error base).
constexpr int kGlxBadDrawable = 2, kGlxBadCurrentWindow = 5, kGlxBadCurrentDrawable = 11, kGlxBadWindow = 12;

// A watched window: slot 0 the game window, the others the player's further windows.
struct Watched {
  std::atomic<unsigned long> xid{0};  // 0: a free slot
  std::atomic<bool> gone{false};      // destroyed (by us or from outside)
  std::atomic<bool> outside{false};   // destroyed from outside, not yet taken
};
constexpr int kSlots = 4;
Watched g_watched[kSlots];

Display* g_display = nullptr;
int g_glxErrorBase = -1;
// The refused requests reported on standard error so far; a game that repeats one each frame
// reports the first few only.
constexpr int kReportedErrors = 10;
int g_reportedErrors = 0;

bool NamesADrawable(int code, int glxErrorBase) {
  if (code == BadWindow || code == BadDrawable) return true;
  if (glxErrorBase < 0) return false;
  int glx = code - glxErrorBase;
  return glx == kGlxBadDrawable || glx == kGlxBadCurrentWindow || glx == kGlxBadCurrentDrawable ||
         glx == kGlxBadWindow;
}

void MarkGone(Watched& w) {
  if (!w.gone.exchange(true)) w.outside = true;
}

unsigned long XidOf(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (window == nullptr || SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return 0;
  return info.info.x11.window;
}

Watched* SlotOf(SDL_Window* window) {
  unsigned long xid = g_display != nullptr ? XidOf(window) : 0;
  for (Watched& w : g_watched)
    if (xid != 0 && w.xid.load() == xid) return &w;
  return nullptr;
}

// Runs inside Xlib: it only reads the error and sets flags (no X requests may be made here).
int OnXError(Display*, XErrorEvent* e) {
  X11Watched seen[kSlots];
  for (int i = 0; i < kSlots; ++i) seen[i] = {g_watched[i].xid.load(), g_watched[i].gone.load()};
  int taken = SDL2_X11_ClassifyError(seen, kSlots, e->resourceid, e->error_code, g_glxErrorBase);
  if (taken >= 0) MarkGone(g_watched[taken]);
  if (taken != kX11ErrorOther) return 0;
  // Another request refused (a value out of range, a request longer than the server takes): the
  // call that made it has failed, and the game goes on. Xlib's own handler would end the process.
  if (g_reportedErrors <= kReportedErrors) {
    char line[160];
    if (g_reportedErrors++ < kReportedErrors)
      SDL2_X11_DescribeError(line, sizeof line, e->error_code, e->request_code, e->minor_code, e->resourceid);
    else
      std::snprintf(line, sizeof line, "Further X errors are not reported");
    std::fprintf(stderr, "%s\n", line);
  }
  return 0;
}

// The connection to the display broken (the server gone, the player's connection killed from
// outside: xkill, a window manager's force-close). Xlib's own handler would print a line and end
// the process with status 1; instead the game ends as when its window is closed
// (Window_DisplayLost, which runs the game's end without drawing and exits). An X call made on
// the way out finds the connection broken too and comes back here: this returns, and so does
// the exit handler Xlib calls next, so that the call fails and the end goes on. Where Xlib has
// no such handler (before libX11 1.7) the process ends at once instead.
std::atomic<bool> g_lost{false};
bool g_exitHandlerSet = false;

int OnXIOError(Display*) {
  if (!g_lost.exchange(true)) Window_DisplayLost();
  // Back here: an X call on the way out, or the end already under way on the main thread.
  if (!g_exitHandlerSet) {
    std::fflush(nullptr);
    _exit(0);
  }
  return 0;
}

void OnXIOErrorExit(Display*, void*) {}

// A write to the display's connection after the server has closed it (xkill, a window manager's
// force-close) raises SIGPIPE, whose default would end the process at once, with status 141 and
// without the game's end, before Xlib could report the loss to OnXIOError. Caught by a handler
// that does nothing, the write fails instead and Xlib reports the loss. (A caught signal, unlike
// an ignored one, is back at its default in the programs the player starts.) A handler someone
// else installed is left alone.
void OnSigPipe(int) {}

void CatchSigPipe() {
  struct sigaction old = {};
  if (sigaction(SIGPIPE, nullptr, &old) != 0 || old.sa_handler != SIG_DFL || (old.sa_flags & SA_SIGINFO) != 0) return;
  struct sigaction action = {};
  action.sa_handler = OnSigPipe;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  sigaction(SIGPIPE, &action, nullptr);
}

// Installs the exit handler on a connection, when this Xlib has it (looked up at run time: the
// player also runs with an older libX11).
void SetExitHandler(Display* display) {
  using ExitHandler = void (*)(Display*, void*);
  using Setter = void (*)(Display*, ExitHandler, void*);
  auto set = reinterpret_cast<Setter>(dlsym(RTLD_DEFAULT, "XSetIOErrorExitHandler"));
  if (set == nullptr) return;
  set(display, OnXIOErrorExit, nullptr);
  g_exitHandlerSet = true;
}

}  // namespace

int SDL2_X11_ClassifyError(const X11Watched* watched, int count, unsigned long resourceid, int errorCode,
                           int glxErrorBase) {
  bool anyGone = false;
  for (int i = 0; i < count; ++i) {
    if (watched[i].xid == 0) continue;
    if (resourceid == watched[i].xid) return i;
    anyGone = anyGone || watched[i].gone;
  }
  // What was drawn into a window (its drawables and GLX surfaces) goes with it.
  if (anyGone && NamesADrawable(errorCode, glxErrorBase)) return kX11ErrorDrawable;
  return kX11ErrorOther;
}

void SDL2_X11_DescribeError(char* out, size_t size, int errorCode, int requestCode, int minorCode,
                            unsigned long resourceid) {
  static const char* const kNames[] = {"",         "BadRequest", "BadValue",  "BadWindow", "BadPixmap",
                                       "BadAtom",  "BadCursor",  "BadFont",   "BadMatch",  "BadDrawable",
                                       "BadAccess", "BadAlloc",  "BadColor",  "BadGC",     "BadIDChoice",
                                       "BadName",  "BadLength",  "BadImplementation"};
  constexpr int kCount = static_cast<int>(sizeof kNames / sizeof kNames[0]);
  char code[32];
  if (errorCode > 0 && errorCode < kCount)
    std::snprintf(code, sizeof code, "%s", kNames[errorCode]);
  else
    std::snprintf(code, sizeof code, "%d", errorCode);
  std::snprintf(out, size, "X error %s of request %d.%d (resource 0x%lx): the request failed, the game goes on",
                code, requestCode, minorCode, resourceid);
}

void SDL2_X11_Watch(SDL_Window* window, bool gameWindow) {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (window == nullptr || driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
  if (info.info.x11.display != g_display) {
    g_display = info.info.x11.display;
    int opcode = 0, event = 0, errorBase = 0;
    g_glxErrorBase = XQueryExtension(g_display, "GLX", &opcode, &event, &errorBase) ? errorBase : -1;
    XSetErrorHandler(OnXError);
    XSetIOErrorHandler(OnXIOError);
    SetExitHandler(g_display);
    CatchSigPipe();
  }
  for (int i = gameWindow ? 0 : 1; i < (gameWindow ? 1 : kSlots); ++i) {
    Watched& w = g_watched[i];
    if (w.xid.load() != 0) continue;
    w.gone = false;
    w.outside = false;
    w.xid = info.info.x11.window;
    break;
  }
  // The X events come along as SDL events, the windows' DestroyNotify among them.
  SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
}

int SDL2_X11_Forget(SDL_Window* window) {
  Watched* w = SlotOf(window);
  if (w == nullptr) return -1;
  w->gone = true;
  return static_cast<int>(w - g_watched);
}

void SDL2_X11_Release(int token) {
  if (token < 0 || token >= kSlots || g_display == nullptr) return;
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) XSync(g_display, False);
  g_watched[token].xid = 0;
  g_watched[token].outside = false;
  // With no window left the connection may close with the video subsystem; a new one gets the
  // handler anew.
  bool any = false;
  for (Watched& w : g_watched) any = any || w.xid.load() != 0;
  if (!any) g_display = nullptr;
}

void SDL2_X11_See(const SDL_Event& e) {
  if (e.type != SDL_SYSWMEVENT || e.syswm.msg == nullptr || e.syswm.msg->subsystem != SDL_SYSWM_X11) return;
  const XEvent& x = e.syswm.msg->msg.x11.event;
  if (x.type != DestroyNotify) return;
  for (Watched& w : g_watched)
    if (w.xid.load() != 0 && x.xdestroywindow.window == w.xid.load()) MarkGone(w);
}

bool SDL2_X11_TakeDestroyed() { return g_watched[0].xid.load() != 0 && g_watched[0].outside.exchange(false); }

namespace {
// Looks at each queued event without taking it: notes the watched windows' destruction.
Bool NoteDestroyed(Display*, XEvent* x, XPointer) {
  if (x->type == DestroyNotify)
    for (Watched& w : g_watched)
      if (w.xid.load() != 0 && x->xdestroywindow.window == w.xid.load()) MarkGone(w);
  return False;
}
}  // namespace

bool SDL2_X11_Drawable(SDL_Window* window) {
  Watched* w = SlotOf(window);
  if (w == nullptr || g_lost.load()) return w == nullptr;
  if (!w->gone.load()) {
    XSync(g_display, False);
    XEvent unused;
    XCheckIfEvent(g_display, &unused, NoteDestroyed, nullptr);
  }
  return !w->gone.load();
}

bool SDL2_X11_Lost() { return g_lost.load(); }

size_t SDL2_X11_LongestProperty(long maxRequestUnits) {
  // A property is set by one request: its header (24 bytes, 4 more for a length beyond 16 bits)
  // and the data.
  constexpr long kHeader = 28;
  if (maxRequestUnits <= kHeader / 4) return 0;
  return static_cast<size_t>(maxRequestUnits) * 4 - kHeader;
}

bool SDL2_X11_ClipboardTakes(size_t bytes) {
  if (g_display == nullptr || g_lost.load()) return true;
  long units = XExtendedMaxRequestSize(g_display);
  if (units == 0) units = XMaxRequestSize(g_display);
  return bytes <= SDL2_X11_LongestProperty(units);
}

int32_t SDL2_X11_FitPosition(int32_t coordinate) {
  return std::clamp(coordinate, -kFarthestPosition, kFarthestPosition);
}

bool SDL2_X11_WindowGone(bool connectionLost, bool watched, bool destroyed) {
  // With the connection lost every window is gone: a call that waits for the server's answer
  // (hiding a window waits for its unmap) would wait for ever on the way out.
  return connectionLost || (watched && destroyed);
}

bool SDL2_X11_Gone(SDL_Window* window) {
  Watched* w = SlotOf(window);
  return SDL2_X11_WindowGone(g_lost.load(), w != nullptr, w != nullptr && w->gone.load());
}

}  // namespace oswin
