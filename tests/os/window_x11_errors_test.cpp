// The X error handler's choice: which X errors it takes (a watched window's own, and those naming
// a drawable once a watched window is gone) and which it reports and ignores, and the line it
// reports them with. Fed made-up errors, with no X server.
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
    {"a drawable error with no window gone", false, kGlxSurface, BadDrawable, kGlxBase, kX11ErrorOther},
    {"a GLX drawable error with no window gone", false, kGlxSurface, kGlxBase + 2, kGlxBase, kX11ErrorOther},
    {"an unrelated id, BadValue", true, kOther, BadValue, kGlxBase, kX11ErrorOther},
    {"an unrelated id, BadMatch", true, kOther, BadMatch, kGlxBase, kX11ErrorOther},
    {"an unrelated id, BadAlloc", true, kOther, BadAlloc, kGlxBase, kX11ErrorOther},
    {"an unrelated id, BadPixmap", true, kOther, BadPixmap, kGlxBase, kX11ErrorOther},
    {"an unrelated id, GLXBadContext", true, kOther, kGlxBase + 0, kGlxBase, kX11ErrorOther},
    {"a GLX-numbered error on a connection without GLX", true, kGlxSurface, kGlxBase + 2, -1, kX11ErrorOther},
    {"a value of 0 matches no free slot", true, 0, BadValue, kGlxBase, kX11ErrorOther},
};

TEST(X11ErrorHandler, TakesAGoneWindowsErrorsAndItsDrawablesAndReportsTheRest) {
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

TEST(X11ErrorHandler, ReportsAnIgnoredErrorByNameRequestAndResource) {
  struct Line {
    int errorCode, request, minor;
    unsigned long resource;
    const char* expected;
  };
  const Line kLines[] = {
      {BadLength, 18, 0, 0x2a00001,
       "X error BadLength of request 18.0 (resource 0x2a00001): the request failed, the game goes on"},
      {BadRequest, 0, 0, 0, "X error BadRequest of request 0.0 (resource 0x0): the request failed, the game goes on"},
      {BadImplementation, 1, 0, 0x1,
       "X error BadImplementation of request 1.0 (resource 0x1): the request failed, the game goes on"},
      {kGlxBase + 2, 152, 11, kGlxSurface,
       "X error 162 of request 152.11 (resource 0x2a00007): the request failed, the game goes on"},
      {0, 18, 0, 0x5, "X error 0 of request 18.0 (resource 0x5): the request failed, the game goes on"},
  };
  for (const Line& l : kLines) {
    char out[160];
    SDL2_X11_DescribeError(out, sizeof out, l.errorCode, l.request, l.minor, l.resource);
    EXPECT_STREQ(out, l.expected);
  }
  // A short buffer is cut, never overrun.
  char small[8];
  SDL2_X11_DescribeError(small, sizeof small, BadLength, 18, 0, 1);
  EXPECT_STREQ(small, "X error");
}

TEST(X11Limits, ThePropertyALongestRequestHolds) {
  // With big requests a server takes 4194303 units of 4 bytes; without, 65535.
  EXPECT_EQ(SDL2_X11_LongestProperty(4194303), 4194303u * 4 - 28);
  EXPECT_EQ(SDL2_X11_LongestProperty(65535), 65535u * 4 - 28);
  EXPECT_EQ(SDL2_X11_LongestProperty(8), 4u);
  EXPECT_EQ(SDL2_X11_LongestProperty(7), 0u);
  EXPECT_EQ(SDL2_X11_LongestProperty(0), 0u);
  EXPECT_EQ(SDL2_X11_LongestProperty(-1), 0u);
  // 10 MB fits the big-request limit, 17 MB does not.
  EXPECT_GT(SDL2_X11_LongestProperty(4194303), 10000000u);
  EXPECT_LT(SDL2_X11_LongestProperty(4194303), 17000000u);
}

TEST(X11Limits, PositionsStayWhereA16BitNumberHoldsThem) {
  const int32_t kCases[][2] = {{-40000, -30000}, {40000, 30000}, {-30001, -30000}, {30001, 30000}, {-30000, -30000},
                               {30000, 30000},   {0, 0},          {-5, -5},         {1023, 1023},  {INT32_MIN, -30000},
                               {INT32_MAX, 30000}};
  for (const auto& c : kCases) EXPECT_EQ(SDL2_X11_FitPosition(c[0]), c[1]) << c[0];
}

TEST(X11Windows, EveryWindowIsGoneOnceTheConnectionIsLost) {
  struct Row {
    bool lost, watched, destroyed, gone;
  };
  const Row kRows[] = {
      {true, false, false, true},    // a window not watched (or none) with the connection lost
      {true, true, false, true},     // the debug window, not destroyed, with the connection lost
      {true, true, true, true},      //
      {false, true, true, true},     // destroyed from outside
      {false, true, false, false},   // there
      {false, false, false, false},  // not watched: another video driver
  };
  for (const Row& r : kRows)
    EXPECT_EQ(SDL2_X11_WindowGone(r.lost, r.watched, r.destroyed), r.gone)
        << r.lost << " " << r.watched << " " << r.destroyed;
}

}  // namespace
