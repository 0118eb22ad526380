// The game's window procedure. See game_window.h.
#include "app/game_window.h"

#include "base/console.h"
#include "graphics/dialog_window.h"
#include "graphics/d3d_device.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"
#include "world/run_state.h"

using namespace oswin;

namespace {

// The scan code last seen for the right shift key (keyboards differ).
uint32_t g_rightShiftScan = 0x36;

constexpr uint32_t kLeftShiftScan = 0x2A;

void KeyEvent(bool down, uint32_t vk, bool repeat) {
  const WindowInputSink& sink = GameWindow_InputSink();
  if (down) {
    if (sink.KeyDown) sink.KeyDown(vk, repeat);
  } else if (sink.KeyUp) {
    sink.KeyUp(vk);
  }
}

void KeyMessage(const WindowMessage& m) {
  bool down = m.message == WM_KEYDOWN || m.message == WM_SYSKEYDOWN;
  bool repeat = down && (m.lParam & KEY_PREVIOUS_DOWN) != 0;
  uint32_t vk = static_cast<uint32_t>(m.wParam);
  bool extended = (m.lParam >> 24) & 1;
  uint32_t scan = static_cast<uint32_t>((m.lParam >> 16) & 0xFF);
  KeyEvent(down, vk, repeat);
  if (vk == VK_MENU) KeyEvent(down, extended ? VK_RMENU : VK_LMENU, repeat);
  if (vk == VK_CONTROL) KeyEvent(down, extended ? VK_RCONTROL : VK_LCONTROL, repeat);
  if (vk == VK_SHIFT) {
    bool right;
    if (down) {
      // The left key's own scan code always means the left key: asking whether the right
      // shift is down alone would report the left key as the right one while both are held
      // (and then remember the left key's code as the right one's).
      right = scan == g_rightShiftScan || (scan != kLeftShiftScan && Window_Backend().RightShiftDown());
      if (right) g_rightShiftScan = scan;
    } else {
      right = scan == g_rightShiftScan;
    }
    KeyEvent(down, right ? VK_RSHIFT : VK_LSHIFT, repeat);
  }
}

}  // namespace

void GameWindow_InstallHooks() {
  Window_SetProcedure(MainWndProc);
  // A switch is recorded now and made by the next frame's graphics restore.
  GameWindow_SetFullScreenHooks({GR_D3D_Get_FullScreen, [](bool on) {
                                   if (GR_D3D_Set_FullScreen(on)) g_RunState.graphicsRestorePending = 1;
                                 }});
}

bool CreateMainWindow(int32_t width, int32_t height) {
  GameWindow_InstallHooks();
  int32_t w = 0, h = 0;
  if (!GameWindow_Create(width, height, &w, &h)) return false;
  g_GameWidth = g_WindowWidth = w;
  g_GameHeight = g_WindowHeight = h;
  return true;
}

int64_t MainWndProc(const WindowMessage& m) {
  const WindowInputSink& sink = GameWindow_InputSink();
  // A form open over the game takes the keys and text typed into it.
  if (DialogWindow_ModelessTakes(m)) return 0;
  switch (m.message) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_KEYUP:
    case WM_SYSKEYUP:
      KeyMessage(m);
      return 0;
    case WM_CHAR:
      if (sink.Char) sink.Char(static_cast<uint32_t>(m.wParam));
      return 0;
    case WM_SYSCOMMAND:
      if ((m.wParam & 0xFFF0) == SC_KEYMENU && m.lParam == 13 && GameWindow_AltEnterAllowed())
        GR_Window_Set_FullScreen(!GR_Window_Get_FullScreen());
      return 0;
    case WM_MOUSEMOVE: {
      // Signed: a drag past the left or top edge gives a negative position. The input layer
      // hands the position on to the window and the views once a step.
      int32_t x = static_cast<int16_t>(m.lParam & 0xFFFF);
      int32_t y = static_cast<int16_t>((m.lParam >> 16) & 0xFFFF);
      if (sink.MouseMove) sink.MouseMove(x, y);
      return 0;
    }
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_RBUTTONDOWN: case WM_RBUTTONUP:
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: {
      int32_t button = (m.message == WM_LBUTTONDOWN || m.message == WM_LBUTTONUP) ? 1
                       : (m.message == WM_RBUTTONDOWN || m.message == WM_RBUTTONUP) ? 2 : 3;
      bool down = m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_MBUTTONDOWN;
      if (sink.MouseButton) sink.MouseButton(button, down);
      return 0;
    }
    case WM_MOUSEWHEEL: {
      int16_t delta = static_cast<int16_t>((m.wParam >> 16) & 0xFFFF);
      if (delta == 0) return 1;
      if (sink.Wheel) sink.Wheel(delta > 0, static_cast<uint32_t>(m.wParam & 0xFFFF));
      return 0;
    }
    case WM_SIZING: return 0;
    case WM_PAINT:
      // Uncovered: the game's last picture at once, also while it is paused and no frame of it
      // comes (inside a frame, the frame's end shows it).
      GR_D3D_Repaint();
      return 0;
    case WM_CLOSE:
      // The window stays until shutdown so that the frame being drawn can finish; the game
      // ends through the quit message as when the window is destroyed.
      return MainWndProc({WM_DESTROY, 0, 0});
    case WM_DESTROY:
      Window_Backend().PostQuit();
      return 0;
    case WM_ACTIVATE:
      if ((m.wParam & 0xFFFF) == WA_INACTIVE && m.lParam == 0) {
        g_pDebugConsole->Output("OS has raised a pause event\n");
        if (sink.PauseEvent) sink.PauseEvent();
      }
      return 0;
    case WM_SETFOCUS: GameWindow_SetFocus(true); return 0;
    case WM_KILLFOCUS: GameWindow_SetFocus(false); return 0;
    case WM_ACTIVATEAPP: GameWindow_SetActive(m.wParam != 0); return 0;
    case WM_SETCURSOR:
      if ((m.lParam & 0xFFFF) == HTCLIENT) {
        GameWindow_RefreshCursor();
        return 1;
      }
      return 0;
    default: return 0;
  }
}
