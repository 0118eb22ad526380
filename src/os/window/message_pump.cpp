#include "os/window/message_pump.h"

#include "base/game_config.h"

using namespace oswin;

namespace {
WindowProcedure g_procedure = nullptr;
}

void Window_SetProcedure(WindowProcedure procedure) { g_procedure = procedure; }

int64_t Window_Dispatch(const WindowMessage& message) {
  return g_procedure != nullptr ? g_procedure(message) : 0;
}

void ProcessMessages() {
  // Nothing to take before the window system is up (the pump does not start it).
  const WindowBackend* b = Window_PumpBackend();
  if (b == nullptr) return;
  WindowMessage m;
  while (b->PollMessage(&m)) {
    if (m.message == WM_QUIT) {
      g_RunningFlag = 0;
      return;
    }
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
    if (m.message == WM_QUIT) m = {WM_CLOSE, 0, 0};
    Window_Dispatch(m);
    if (m.message == WM_CLOSE) quit = true;
  }
  return !quit;
}
