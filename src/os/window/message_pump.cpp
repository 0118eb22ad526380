#include "os/window/message_pump.h"

#include <fcntl.h>
#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstring>

#include "base/game_config.h"

using namespace oswin;

namespace {
WindowProcedure g_procedure = nullptr;
// Lock-free atomics: the handlers write them, the watchdog thread reads them.
std::atomic<int> g_stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free);
// Set once the window's close button was pressed (the close message was taken from the queue).
bool g_closeRequested = false;
// Set once a stop poll found the close request waiting in the queue, not yet taken.
bool g_closeWaiting = false;
// How often a stop poll looks into the queue: often enough that a decode ends at once, seldom
// enough that the look (which reads the window system's events) costs the decode nothing.
constexpr int64_t kCloseLookMilliseconds = 50;
// When a stop poll last looked into the queue (monotonic milliseconds; 0: never).
int64_t g_lastLook = 0;

// The watchdog of the first stop signal: the handler wakes it, and it ends the process as a
// stopped game ends when the main thread, not having taken the stop (Window_AcknowledgeStop),
// makes no progress toward it. A main thread stuck where no pump runs (inside a driver's shader
// compile, a blocking connect) thus still ends on one Ctrl-C or SIGTERM, while a main thread
// that is merely slow (a busy machine) reaches its pump and ends the game itself, end events,
// shutdown and all. Progress is judged by the main thread's own running, never by wall time
// alone:
// - running: the main thread reaches a pump within a frame's worth of processor time (a script
//   pumps every 4096 branches, the frame loop after each frame), so once it has run for
//   kStuckRunningNs of its own processor time since the signal without taking it, it is spinning
//   in a call that does not return;
// - standing still: a main thread that neither ran nor waited for a core (it sleeps or waits in
//   the kernel) for kStuckStillNs of wall time is blocked in a call that does not return. The
//   player's own waits are far shorter (the frame loop's longest nap is 3 s and it pumps after
//   it), and a thread that waits for a core on a busy machine is runnable, which does not count.
constexpr int64_t kStuckRunningNs = 2'000'000'000;
constexpr int64_t kStuckStillNs = 10'000'000'000;
constexpr long kWatchNs = 20'000'000;  // how often the watchdog looks
sem_t g_watchdogWake;
std::atomic<int> g_stopAnswered{0};
// The main thread (the one that installs the handlers): its processor-time clock and its thread
// id, for its state in /proc.
std::atomic<clockid_t> g_mainClock{CLOCK_MONOTONIC};
std::atomic<bool> g_mainClockKnown{false};
std::atomic<pid_t> g_mainThreadId{0};

void OnStopSignal(int signal) {
  if (g_stopSignal != 0) _exit(128 + signal);
  g_stopSignal = signal;
  sem_post(&g_watchdogWake);
}

int64_t Nanoseconds(const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec; }

// The main thread's processor time in nanoseconds; -1 when it cannot be read.
int64_t MainThreadRunning() {
  timespec t{};
  if (!g_mainClockKnown || clock_gettime(g_mainClock, &t) != 0) return -1;
  return Nanoseconds(t);
}

// Whether the main thread is running or waiting for a core (its state R in
// /proc/self/task/<id>/stat); false when it sleeps, waits in the kernel or cannot be read.
bool MainThreadRunnable() {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/self/task/%d/stat", static_cast<int>(g_mainThreadId.load()));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char text[512];
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  if (n <= 0) return false;
  text[n] = '\0';
  // The state follows the name, which is in parentheses and may hold any character.
  const char* end = std::strrchr(text, ')');
  return end != nullptr && end[1] == ' ' && end[2] == 'R';
}

// Watches one stop signal until the main thread takes it (or the tests forget it); ends the
// process when the main thread is stuck.
void WatchStop() {
  const int64_t startRunning = MainThreadRunning();
  int64_t lastRunning = startRunning;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  int64_t stillSince = Nanoseconds(now);
  for (;;) {
    timespec step{0, kWatchNs};
    nanosleep(&step, nullptr);
    if (g_stopAnswered != 0 || g_stopSignal == 0) return;
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t running = MainThreadRunning();
    if (running >= 0 && running - startRunning >= kStuckRunningNs) break;
    if ((running >= 0 && running != lastRunning) || MainThreadRunnable()) stillSince = Nanoseconds(now);
    lastRunning = running;
    if (Nanoseconds(now) - stillSince >= kStuckStillNs) break;
  }
  if (g_stopAnswered == 0 && g_stopSignal != 0) _exit(0);
}

void* Watchdog(void*) {
  for (;;) {
    while (sem_wait(&g_watchdogWake) != 0) {
    }
    WatchStop();
  }
}

// Starts the watchdog once per process (a process forked from one with a watchdog has none),
// with every signal blocked in it so that the handlers run elsewhere.
void StartWatchdog() {
  static pid_t startedIn = 0;
  if (startedIn == getpid()) return;
  startedIn = getpid();
  sem_init(&g_watchdogWake, 0, 0);
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  pthread_t thread;
  if (pthread_create(&thread, nullptr, Watchdog, nullptr) == 0) pthread_detach(thread);
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}
}  // namespace

void Window_InstallStopSignals() {
  clockid_t clock{};
  const bool known = pthread_getcpuclockid(pthread_self(), &clock) == 0;
  if (known) g_mainClock = clock;
  g_mainClockKnown = known;
  g_mainThreadId = gettid();
  StartWatchdog();
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void Window_AcknowledgeStop() {
  if (g_stopSignal != 0) g_stopAnswered = 1;
}

bool Window_StopRequested() { return g_stopSignal != 0 || g_closeRequested; }

bool Window_StopPolled() {
  if (Window_StopRequested() || g_closeWaiting) return true;
  const WindowBackend* b = Window_PumpBackend();
  if (b == nullptr || b->CloseWaiting == nullptr) return false;
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  const int64_t ms = static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
  if (g_lastLook != 0 && ms - g_lastLook < kCloseLookMilliseconds) return false;
  g_lastLook = ms;
  g_closeWaiting = b->CloseWaiting();
  return g_closeWaiting;
}

void Window_NoteCloseRequest() { g_closeRequested = true; }

void Window_ResetStopRequests() {
  g_stopSignal = 0;
  g_stopAnswered = 0;
  g_closeRequested = false;
  g_closeWaiting = false;
  g_lastLook = 0;
}

void ProcessMessages_InCode() {
  if (Window_StopRequested()) {
    std::fflush(nullptr);
    _exit(0);
  }
  ProcessMessages();
}

namespace {
DisplayLostHook g_displayLost = nullptr;
}

void Window_SetDisplayLostHook(DisplayLostHook hook) { g_displayLost = hook; }

void Window_DisplayLost() {
  if (g_displayLost != nullptr) {
    g_displayLost();
    return;
  }
  std::fprintf(stderr, "The connection to the display was lost\n");
  std::fflush(nullptr);
  _exit(1);
}

void Window_SetProcedure(WindowProcedure procedure) { g_procedure = procedure; }

int64_t Window_Dispatch(const WindowMessage& message) {
  return g_procedure != nullptr ? g_procedure(message) : 0;
}

void ProcessMessages() {
  if (g_stopSignal != 0) {
    // The frame loop takes the stop: it ends the game as a normal end does.
    Window_AcknowledgeStop();
    g_RunningFlag = 0;
    return;
  }
  // Nothing to take before the window system is up (the pump does not start it).
  const WindowBackend* b = Window_PumpBackend();
  if (b == nullptr) return;
  WindowMessage m;
  while (b->PollMessage(&m)) {
    if (m.message == WM_QUIT) {
      g_RunningFlag = 0;
      return;
    }
    if (m.message == WM_CLOSE) g_closeRequested = true;
    Window_Dispatch(m);
  }
}

void PostQuit() {
  const WindowBackend* b = Window_PumpBackend();
  if (b == nullptr || !b->PostQuit()) g_RunningFlag = 0;
}

bool GameWindow_ProcessMessages() {
  WindowMessage m;
  bool quit = false;
  while (Window_Backend().PollMessage(&m)) {
    if (m.message == WM_CLOSE) g_closeRequested = true;
    if (m.message == WM_QUIT) m = {WM_CLOSE, 0, 0};
    Window_Dispatch(m);
    if (m.message == WM_CLOSE) quit = true;
  }
  return !quit;
}
