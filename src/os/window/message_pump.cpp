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
  WindowMessage m;
  while (Window_Backend().PollMessage(&m)) {
    if (m.message == WM_QUIT) {
      g_RunningFlag = 0;
      return;
    }
    Window_Dispatch(m);
  }
}

void PostQuit() {
  if (!Window_Backend().PostQuit()) g_RunningFlag = 0;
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
