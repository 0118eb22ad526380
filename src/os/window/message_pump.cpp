#include "os/window/message_pump.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>

#include "base/game_config.h"

using namespace oswin;

namespace {
WindowProcedure g_procedure = nullptr;
volatile std::sig_atomic_t g_stopSignal = 0;
// Set once the window's close button was pressed (the close message was taken from the queue).
bool g_closeRequested = false;

void OnStopSignal(int signal) {
  if (g_stopSignal != 0) _exit(128 + signal);
  g_stopSignal = signal;
}
}  // namespace

void Window_InstallStopSignals() {
  struct sigaction action = {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

bool Window_StopRequested() { return g_stopSignal != 0 || g_closeRequested; }

void Window_NoteCloseRequest() { g_closeRequested = true; }

void Window_ResetStopRequests() {
  g_stopSignal = 0;
  g_closeRequested = false;
}

void ProcessMessages_InCode() {
  if (Window_StopRequested()) {
    std::fflush(nullptr);
    _exit(0);
  }
  ProcessMessages();
}

void Window_SetProcedure(WindowProcedure procedure) { g_procedure = procedure; }

int64_t Window_Dispatch(const WindowMessage& message) {
  return g_procedure != nullptr ? g_procedure(message) : 0;
}

void ProcessMessages() {
  if (g_stopSignal != 0) {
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
