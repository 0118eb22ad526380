#include "os/window/message_pump.h"

#include <pthread.h>
#include <semaphore.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>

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

// The watchdog of the first stop signal: the handler wakes it, and unless the main thread takes
// the stop (Window_AcknowledgeStop) within kStopAnswerSeconds it ends the process as a stopped
// game ends. A main thread stuck where no pump runs (inside a driver's shader compile, a long
// layout) thus still ends on one Ctrl-C or SIGTERM.
constexpr time_t kStopAnswerSeconds = 2;
sem_t g_watchdogWake;
std::atomic<int> g_stopAnswered{0};

void OnStopSignal(int signal) {
  if (g_stopSignal != 0) _exit(128 + signal);
  g_stopSignal = signal;
  sem_post(&g_watchdogWake);
}

void* Watchdog(void*) {
  for (;;) {
    while (sem_wait(&g_watchdogWake) != 0) {
    }
    timespec deadline{}, now{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += kStopAnswerSeconds;
    do {
      if (g_stopAnswered != 0 || g_stopSignal == 0) break;
      timespec step{0, 20 * 1000 * 1000};
      nanosleep(&step, nullptr);
      clock_gettime(CLOCK_MONOTONIC, &now);
    } while (now.tv_sec < deadline.tv_sec || (now.tv_sec == deadline.tv_sec && now.tv_nsec < deadline.tv_nsec));
    if (g_stopAnswered == 0 && g_stopSignal != 0) _exit(0);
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
