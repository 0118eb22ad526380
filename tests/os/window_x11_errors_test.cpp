// The X error handler's choice: which X errors it takes (a watched window's own, and those naming
// a drawable once a watched window is gone) and which it reports and ignores, and the line it
// reports them with, fed made-up errors with no X server; the limits of what a server takes; and
// whether windows are gone, by the rule and, on a private Xvfb, once the connection is lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "os/window/message_pump.h"
#include "os/window/sdl2/window_sdl2_x11.h"
// After the window layer's headers, as in the handler's own file (the X headers' macros).
#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>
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

// An X server of the test's own (Xvfb), on a free display number that it reports once it takes
// connections; ended with the test.
class PrivateXServer {
 public:
  // False, with why, when no server could be started; `missing` when there is no Xvfb at all.
  bool Start(std::string* why, bool* missing) {
    int number[2];
    if (pipe(number) != 0) return *why = "no pipe", false;
    pid_ = fork();
    if (pid_ == 0) {
      close(number[0]);
      int null = open("/dev/null", O_WRONLY);
      if (null >= 0) {
        dup2(null, 1);
        dup2(null, 2);
      }
      const std::string fd = std::to_string(number[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", "320x240x24",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(number[1]);
    std::string text;
    char c;
    while (read(number[0], &c, 1) == 1 && c != '\n') text += c;
    close(number[0]);
    if (!text.empty()) {
      display_ = ":" + text;
      return true;
    }
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    *missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
    *why = "Xvfb ended without taking connections";
    return false;
  }
  ~PrivateXServer() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  const std::string& Name() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

// The child's windows and where it reports what it sees.
SDL_Window* g_watchedWindow = nullptr;
SDL_Window* g_otherWindow = nullptr;
int g_report = -1;

void ReportGone(const char* when) {
  char line[96];
  int n = std::snprintf(line, sizeof line, "%s: watched %d, not watched %d\n", when,
                        SDL2_X11_Gone(g_watchedWindow) ? 1 : 0, SDL2_X11_Gone(g_otherWindow) ? 1 : 0);
  (void)!write(g_report, line, static_cast<size_t>(n));
}

// The game's end after the loss, as the display-lost hook runs it: what is gone, then the end.
void EndAfterTheLoss() {
  ReportGone("lost");
  _exit(0);
}

// In a child process: two windows on the server, one watched; their answers before the connection
// is broken, and in the display-lost hook, which the error handler calls once Xlib finds it
// broken. Exit code 0 from the hook; 2 without windows, 3 when no loss was seen.
[[noreturn]] void WindowsOnALostConnection(const std::string& display, int report) {
  g_report = report;
  setenv("DISPLAY", display.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  while (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) _exit(2);
  g_watchedWindow = SDL_CreateWindow("watched", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  g_otherWindow = SDL_CreateWindow("not watched", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (g_watchedWindow == nullptr || g_otherWindow == nullptr || SDL_GetWindowWMInfo(g_watchedWindow, &info) != SDL_TRUE ||
      info.subsystem != SDL_SYSWM_X11)
    _exit(2);
  SDL2_X11_Watch(g_watchedWindow, false);
  ReportGone("there");
  Window_SetDisplayLostHook(EndAfterTheLoss);
  // The connection broken on the client's side: the next request finds it so, with no wait on
  // the server.
  Display* x = info.info.x11.display;
  shutdown(ConnectionNumber(x), SHUT_RDWR);
  XSync(x, False);
  _exit(3);
}

// Once the connection is lost every window is gone, watched or not: the game's end after the loss
// hides the debug window and shows nothing more, and either would wait for the server for ever.
TEST(X11Windows, SDL2X11GoneAnswersForEveryWindowOnceTheConnectionIsLost) {
  PrivateXServer server;
  std::string why;
  bool missing = false;
  if (!server.Start(&why, &missing)) {
    if (missing) GTEST_SKIP() << "no Xvfb";
    FAIL() << why;
  }
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(report[0]);
    WindowsOnALostConnection(server.Name(), report[1]);
  }
  close(report[1]);
  std::string seen;
  char buffer[256];
  for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;) seen.append(buffer, static_cast<size_t>(n));
  close(report[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: no windows on the server, 3: the loss was not seen";
  EXPECT_EQ(seen, "there: watched 0, not watched 0\nlost: watched 1, not watched 1\n");
}

}  // namespace
