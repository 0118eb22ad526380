// The X error handler's choice: which X errors it takes (a watched window's own, and those naming
// a drawable once a watched window is gone) and which it hands on as fatal. Fed made-up errors,
// with no X server.
#include <gtest/gtest.h>

#include "os/window/sdl2/window_sdl2_x11.h"
// After the window layer's header, as in the handler's own file (the X headers' macros).
#include <X11/Xlib.h>

namespace {

using namespace oswin;

constexpr unsigned long kGame = 0x2a00005;       // the game window
constexpr unsigned long kDebug = 0x2c00003;      // the debug window, still there
constexpr unsigned long kGlxSurface = 0x2a00007; // the GLX drawable made on the game window
constexpr unsigned long kPixmap = 0x2a00009;     // a pixmap drawn into for the game window
constexpr unsigned long kOther = 0x3e00001;      // another client's resource
constexpr int kGlxBase = 160;                    // the connection's GLX error base

struct Case {
  const char* what;
  bool gameGone;  // the game window destroyed (from outside)
  unsigned long resourceid;
  int errorCode;
  int glxErrorBase;
  int expected;
};

const Case kCases[] = {
    {"the gone window's own id", true, kGame, BadWindow, kGlxBase, 0},
    {"the gone window's own id, a drawable request", true, kGame, BadDrawable, kGlxBase, 0},
    {"a watched window still there is taken as gone", false, kDebug, BadWindow, kGlxBase, 1},
    {"its GLX drawable, core BadDrawable", true, kGlxSurface, BadDrawable, kGlxBase, kX11ErrorDrawable},
    {"its GLX drawable, GLXBadDrawable", true, kGlxSurface, kGlxBase + 2, kGlxBase, kX11ErrorDrawable},
    {"its GLX drawable, GLXBadCurrentWindow", true, kGlxSurface, kGlxBase + 5, kGlxBase, kX11ErrorDrawable},
    {"its GLX drawable, GLXBadCurrentDrawable", true, kGlxSurface, kGlxBase + 11, kGlxBase, kX11ErrorDrawable},
    {"its GLX drawable, GLXBadWindow", true, kGlxSurface, kGlxBase + 12, kGlxBase, kX11ErrorDrawable},
    {"its pixmap as a drawable", true, kPixmap, BadDrawable, kGlxBase, kX11ErrorDrawable},
    {"a child window of it, BadWindow", true, kGlxSurface, BadWindow, kGlxBase, kX11ErrorDrawable},
    {"a drawable error with no window gone", false, kGlxSurface, BadDrawable, kGlxBase, kX11ErrorFatal},
    {"a GLX drawable error with no window gone", false, kGlxSurface, kGlxBase + 2, kGlxBase, kX11ErrorFatal},
    {"an unrelated id, BadValue", true, kOther, BadValue, kGlxBase, kX11ErrorFatal},
    {"an unrelated id, BadMatch", true, kOther, BadMatch, kGlxBase, kX11ErrorFatal},
    {"an unrelated id, BadAlloc", true, kOther, BadAlloc, kGlxBase, kX11ErrorFatal},
    {"an unrelated id, BadPixmap", true, kOther, BadPixmap, kGlxBase, kX11ErrorFatal},
    {"an unrelated id, GLXBadContext", true, kOther, kGlxBase + 0, kGlxBase, kX11ErrorFatal},
    {"a GLX-numbered error on a connection without GLX", true, kGlxSurface, kGlxBase + 2, -1, kX11ErrorFatal},
    {"a value of 0 matches no free slot", true, 0, BadValue, kGlxBase, kX11ErrorFatal},
};

TEST(X11ErrorHandler, TakesAGoneWindowsErrorsAndItsDrawablesAndPassesOnTheRest) {
  for (const Case& c : kCases) {
    // Slot 0 the game window, slot 1 the debug window, the others free.
    X11Watched watched[4] = {{kGame, c.gameGone}, {kDebug, false}, {}, {}};
    XErrorEvent e{};
    e.type = 0;
    e.resourceid = c.resourceid;
    e.error_code = static_cast<unsigned char>(c.errorCode);
    EXPECT_EQ(SDL2_X11_ClassifyError(watched, 4, e.resourceid, e.error_code, c.glxErrorBase), c.expected) << c.what;
  }
}

}  // namespace
