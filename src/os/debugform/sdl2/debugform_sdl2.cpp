// The debug window on SDL2: a second window of the game with the form's toolbar, title lines and
// panes, and a window of its own for each locals window of the form. Text is drawn with FreeType
// from a monospaced system font (without one, the boxes are drawn and the text is left out).
// The windows' events are taken out of the game's event queue by a filter, so that clicks and
// keys in them never reach the game.
#include <SDL.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "os/debugform/debugform_view.h"
#include "os/debugform/sdl2/debugform_canvas.h"
#include "os/debugform/sdl2/debugform_font.h"
#include "os/window/sdl2/window_sdl2_x11.h"

namespace {

// The window's least size when the screen beside the game window is short of its full size.
constexpr int kMinWidth = 280, kMinHeight = 240;
// A locals window: its size, and the least it is made where the screen is short of room.
constexpr int kLocalsWidth = 320, kLocalsHeight = 400, kLocalsMinWidth = 240, kLocalsMinHeight = 160;

bool Has(const DebugFormRect& r, int x, int y) { return x >= r.x && y >= r.y && x < r.x + r.w && y < r.y + r.h; }

DebugCanvas g_Main;
// The window is placed and shown at its first drawing, when the game window has the size of
// its first room.
bool g_WantShown = false;
bool g_Placed = false;
std::deque<DebugFormInput> g_Inputs;
std::vector<DebugFormRect> g_Buttons;
std::vector<DebugFormRect> g_Panes;
std::vector<int> g_PaneScroll;
int g_Focus = -1;
// The frame drawn last: a window uncovered is drawn again from it at once, also while no frame
// comes (the game waits in a form), since the window system keeps nothing of what it showed.
DebugFormFrame g_Shown;
bool g_HasShown = false;

// The locals windows by the form's number for them. Each is placed once, at its first showing,
// and then stays where it is (and where the user moves it): opening another moves none of the
// windows the mouse works in.
struct LocalsWindow {
  DebugCanvas canvas;
  std::string title;
  bool placed = false;
};
std::map<int, LocalsWindow> g_Locals;

SDL_EventFilter g_PreviousFilter = nullptr;
void* g_PreviousData = nullptr;

int PaneAt(int x, int y) {
  for (size_t i = 0; i < g_Panes.size(); ++i)
    if (Has(g_Panes[i], x, y)) return static_cast<int>(i);
  return -1;
}

Uint32 WindowIdOf(const SDL_Event& e) {
  switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    case SDL_KEYDOWN: case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    default: return 0;
  }
}

void DrawMain(DebugFormFrame& frame);
void DrawLocalsPane(LocalsWindow& w, DebugFormPaneView& pane);

bool Exposed(const SDL_Event& e) { return e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED; }

// An event of a locals window: its wheel scrolls it, Delete or its close button closes it; it is
// drawn again when uncovered.
void LocalsEvent(int slot, LocalsWindow& w, const SDL_Event& e) {
  DebugFormInput in;
  in.locals = slot;
  if (Exposed(e)) {
    KeepGameContext keep;
    for (DebugFormLocalsView& v : g_Shown.locals)
      if (v.slot == slot) DrawLocalsPane(w, v.pane);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    in.kind = DebugFormInputKind::Close;
    g_Inputs.push_back(in);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    w.canvas.stale = true;
  } else if (e.type == SDL_MOUSEWHEEL) {
    in.kind = DebugFormInputKind::Wheel;
    in.delta = -3 * e.wheel.y;
    g_Inputs.push_back(in);
  } else if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_DELETE && e.key.repeat == 0) {
    in.kind = DebugFormInputKind::Delete;
    g_Inputs.push_back(in);
  }
}

// An event of the debug window: toolbar clicks, line selection, the wheel, Delete and Ctrl+C; it
// is drawn again when uncovered.
void MainEvent(const SDL_Event& e) {
  DebugFormInput in;
  if (Exposed(e)) {
    KeepGameContext keep;
    if (g_HasShown) DrawMain(g_Shown);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_CLOSE) {
    SDL_HideWindow(g_Main.window);
    for (auto& [slot, w] : g_Locals) SDL_HideWindow(w.canvas.window);
  } else if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    g_Main.stale = true;
  } else if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
    for (size_t i = 0; i < g_Buttons.size(); ++i) {
      if (Has(g_Buttons[i], e.button.x, e.button.y)) {
        in.kind = DebugFormInputKind::Button;
        in.index = static_cast<int>(i);
        g_Inputs.push_back(in);
        return;
      }
    }
    int pane = PaneAt(e.button.x, e.button.y);
    if (pane >= 0) {
      g_Focus = pane;
      int row = DebugCanvas_RowAt(g_Panes[static_cast<size_t>(pane)], e.button.y);
      in.kind = DebugFormInputKind::Select;
      in.pane = pane;
      in.index = row < 0 ? -1 : row + g_PaneScroll[static_cast<size_t>(pane)];
      g_Inputs.push_back(in);
    }
  } else if (e.type == SDL_MOUSEWHEEL) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    in.kind = DebugFormInputKind::Wheel;
    in.pane = PaneAt(x, y);
    in.delta = -3 * e.wheel.y;
    if (in.pane >= 0) g_Inputs.push_back(in);
  } else if (e.type == SDL_KEYDOWN) {
    in.pane = g_Focus;
    if (e.key.keysym.sym == SDLK_DELETE && e.key.repeat == 0) {
      in.kind = DebugFormInputKind::Delete;
      g_Inputs.push_back(in);
    } else if (e.key.keysym.sym == SDLK_c && (e.key.keysym.mod & KMOD_CTRL) != 0) {
      in.kind = DebugFormInputKind::Copy;
      g_Inputs.push_back(in);
    }
  }
}

// Takes the debug windows' events out of the queue and turns them into inputs.
int Filter(void* data, SDL_Event* e) {
  (void)data;
  const Uint32 id = WindowIdOf(*e);
  if (id != 0 && id == g_Main.id) {
    MainEvent(*e);
    return 0;
  }
  for (auto& [slot, w] : g_Locals) {
    if (id != 0 && id == w.canvas.id) {
      LocalsEvent(slot, w, *e);
      return 0;
    }
  }
  return g_PreviousFilter != nullptr ? g_PreviousFilter(g_PreviousData, e) : 1;
}

struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};

Borders BordersOf(SDL_Window* window) {
  Borders b;
  if (SDL_GetWindowBordersSize(window, &b.top, &b.left, &b.bottom, &b.right) != 0) b = Borders{};
  return b;
}

// A window's frame (with the window manager's borders) on the screen.
DebugFormRect FrameOf(SDL_Window* window) {
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(window, &x, &y);
  SDL_GetWindowSize(window, &w, &h);
  const Borders b = BordersOf(window);
  return {x - b.left, y - b.top, w + b.left + b.right, h + b.top + b.bottom};
}

// Moves and sizes a window so that its frame, with borders b, is `frame`; true when its size
// changed. SDL asks the window manager for the frame's corner at the position given less the
// borders SDL knows of the window, and it knows none before the window manager has framed it
// (the window not yet shown): the position handed over adds those known borders, so that the
// frame's corner lands on `frame`'s in both cases.
bool SetFrame(SDL_Window* window, const DebugFormRect& frame, const Borders& b) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  const int cw = frame.w - b.left - b.right, ch = frame.h - b.top - b.bottom;
  const bool resized = cw != w || ch != h;
  if (resized) SDL_SetWindowSize(window, cw, ch);
  const Borders known = BordersOf(window);
  SDL_SetWindowPosition(window, frame.x + known.left, frame.y + known.top);
  return resized;
}

bool ScreenOf(SDL_Window* window, DebugFormRect* screen) {
  SDL_Rect r;
  if (window == nullptr || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(window), &r) != 0) return false;
  *screen = {r.x, r.y, r.w, r.h};
  return true;
}

// The frame a window not yet shown will have: its size with the borders the window manager gave
// the game window.
DebugFormRect FrameToBe(SDL_Window* window, const Borders& b) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window, &w, &h);
  return {0, 0, w + b.left + b.right, h + b.top + b.bottom};
}

// Beside the game window, covering none of it when the screen has room: at full size on the
// first side that holds it, else as large as the roomiest side allows, else beside the game
// window moved aside (the frames of both windows, with the window manager's borders, are what
// must not overlap).
void PlaceBeside(SDL_Window* game) {
  DebugFormRect screen;
  if (!ScreenOf(game, &screen)) return;
  const Borders b = BordersOf(game);
  const DebugFormRect gameFrame = FrameOf(game), own = FrameToBe(g_Main.window, b);
  const int bw = b.left + b.right, bh = b.top + b.bottom;
  DebugFormRect gameAt = gameFrame;
  const DebugFormRect frame =
      DebugForm_Place(screen, gameFrame, own.w, own.h, kMinWidth + bw, kMinHeight + bh, &gameAt);
  if (gameAt.x != gameFrame.x || gameAt.y != gameFrame.y) SetFrame(game, gameAt, b);
  if (SetFrame(g_Main.window, frame, b)) g_Main.stale = true;
}

// A locals window at its first showing: clear of the game window, the debug window and the
// other locals windows where the screen has room.
void PlaceLocals(SDL_Window* game, LocalsWindow& w) {
  DebugFormRect screen;
  if (!ScreenOf(g_Main.window, &screen)) return;
  std::vector<DebugFormRect> clear;
  if (game != nullptr) clear.push_back(FrameOf(game));
  clear.push_back(FrameOf(g_Main.window));
  int placed = 0;
  for (auto& [slot, other] : g_Locals) {
    if (&other == &w || !other.placed) continue;
    clear.push_back(FrameOf(other.canvas.window));
    ++placed;
  }
  const Borders b = BordersOf(game != nullptr ? game : g_Main.window);
  const DebugFormRect own = FrameToBe(w.canvas.window, b);
  const int bw = b.left + b.right, bh = b.top + b.bottom;
  const DebugFormRect frame = DebugForm_PlaceApart(screen, clear, own.w, own.h, kLocalsMinWidth + bw,
                                                   kLocalsMinHeight + bh, placed);
  if (SetFrame(w.canvas.window, frame, b)) w.canvas.stale = true;
}

// Shows a window placed while hidden, then keeps its frame within the work area: the window
// manager's frame of a window that may be resized can be taller than the game window's, whose
// borders the placement counted with. Showing waits until the window is mapped; the events read
// next bring the frame's borders the window manager gave it.
void ShowInside(DebugCanvas& canvas) {
  SDL_ShowWindow(canvas.window);
  DebugFormRect screen;
  if (oswin::SDL2_X11_Gone(canvas.window) || !ScreenOf(canvas.window, &screen)) return;
  SDL_PumpEvents();
  const DebugFormRect frame = FrameOf(canvas.window), inside = DebugForm_Inside(screen, frame);
  if (inside.x == frame.x && inside.y == frame.y && inside.w == frame.w && inside.h == frame.h) return;
  if (SetFrame(canvas.window, inside, BordersOf(canvas.window))) canvas.stale = true;
}

bool SDL2_Open(const char* title, int width, int height) {
  if (!DebugCanvas_Open(&g_Main, title, width, height)) return false;
  g_WantShown = g_Placed = false;
  DebugFormFont_Open();
  SDL_GetEventFilter(&g_PreviousFilter, &g_PreviousData);
  SDL_SetEventFilter(Filter, nullptr);
  return true;
}

void SDL2_Close() {
  SDL_SetEventFilter(g_PreviousFilter, g_PreviousData);
  for (auto& [slot, w] : g_Locals) DebugCanvas_Close(&w.canvas);
  g_Locals.clear();
  DebugCanvas_Close(&g_Main);
  DebugFormFont_Close();
  g_Inputs.clear();
  g_Shown = DebugFormFrame{};
  g_HasShown = false;
}

void SDL2_Show(bool show) {
  if (g_Main.window == nullptr || oswin::SDL2_X11_Gone(g_Main.window)) return;
  KeepGameContext keep;
  g_WantShown = show;
  if (!show) {
    SDL_HideWindow(g_Main.window);
    for (auto& [slot, w] : g_Locals) SDL_HideWindow(w.canvas.window);
  } else if (g_Placed) {
    SDL_ShowWindow(g_Main.window);
  }
}

void DrawMain(DebugFormFrame& frame) {
  int width = 0, height = 0;
  if (!DebugCanvas_Begin(&g_Main, &width, &height)) return;
  const SDL_Color ink = kDebugCanvasInk, faint{90, 90, 90, 255};
  // The buttons, then the game's state laid out as one more (not a button: no frame, a tint).
  std::vector<int> labelWidths;
  for (const std::string& label : frame.toolbar) labelWidths.push_back(DebugFormFont_TextWidth(label));
  if (!frame.state.empty()) labelWidths.push_back(DebugFormFont_TextWidth(frame.state));
  const std::vector<DebugFormRect> layout = DebugForm_LayoutToolbar(labelWidths, width);
  g_Buttons.clear();
  int y = kDebugFormMargin;
  for (size_t i = 0; i < layout.size(); ++i) {
    const DebugFormRect& b = layout[i];
    const DebugFormRect label = DebugForm_LabelArea(b);
    const bool button = i < frame.toolbar.size();
    if (button) {
      DebugCanvas_Fill(&g_Main, b, kDebugCanvasButtonFace);
      DebugCanvas_Box(&g_Main, b, 150, false);
      g_Buttons.push_back(b);
    } else {
      DebugCanvas_Fill(&g_Main, b, frame.stateAlert ? kDebugCanvasStateAlert : kDebugCanvasStateCalm);
    }
    DebugCanvas_Text(&g_Main, label.x, label.y + 4, button ? frame.toolbar[i] : frame.state, label.w, ink);
    y = b.y + b.h + kDebugFormMargin;
  }
  // The title lines side by side, in as many rows as the window's width needs.
  std::string row;
  for (size_t i = 0; i <= frame.header.size(); ++i) {
    const bool last = i == frame.header.size();
    std::string next = last ? row : row.empty() ? frame.header[i] : row + "   " + frame.header[i];
    if (!row.empty() && (last || DebugFormFont_TextWidth(next) > width - 8)) {
      DebugCanvas_Text(&g_Main, 4, y, row, width - 8, faint);
      y += kDebugCanvasLine;
      next = last ? "" : frame.header[i];
    }
    row = next;
  }
  y += 4;
  g_Panes.clear();
  g_PaneScroll.clear();
  const int count = static_cast<int>(frame.panes.size());
  const int each = count > 0 ? (height - y - 4) / count : 0;
  for (DebugFormPaneView& p : frame.panes) {
    const DebugFormRect r{4, y, width - 8, each - 4};
    DebugCanvas_Pane(&g_Main, r, p);
    g_Panes.push_back(r);
    g_PaneScroll.push_back(p.scroll);
    y += each;
  }
  SDL_RenderPresent(g_Main.renderer);
}

void DrawLocalsPane(LocalsWindow& w, DebugFormPaneView& pane) {
  int width = 0, height = 0;
  if (!DebugCanvas_Begin(&w.canvas, &width, &height)) return;
  DebugCanvas_Pane(&w.canvas, {4, 4, width - 8, height - 8}, pane);
  SDL_RenderPresent(w.canvas.renderer);
}

// The locals windows of the frame: made, placed and shown when new, brought forward when asked,
// drawn; those the frame no longer holds are closed.
void DrawLocals(DebugFormFrame& frame, SDL_Window* game) {
  for (auto it = g_Locals.begin(); it != g_Locals.end();) {
    bool kept = false;
    for (const DebugFormLocalsView& v : frame.locals) kept = kept || v.slot == it->first;
    if (!kept) {
      DebugCanvas_Close(&it->second.canvas);
      it = g_Locals.erase(it);
    } else {
      ++it;
    }
  }
  for (DebugFormLocalsView& v : frame.locals) {
    LocalsWindow& w = g_Locals[v.slot];
    if (w.canvas.window == nullptr) {
      if (!DebugCanvas_Open(&w.canvas, v.pane.title.c_str(), kLocalsWidth, kLocalsHeight)) {
        g_Locals.erase(v.slot);
        continue;
      }
      w.title = v.pane.title;
    }
    if (oswin::SDL2_X11_Gone(w.canvas.window)) continue;
    if (w.title != v.pane.title) {
      SDL_SetWindowTitle(w.canvas.window, v.pane.title.c_str());
      w.title = v.pane.title;
    }
    if (!w.placed) {
      PlaceLocals(game, w);
      w.placed = true;
      ShowInside(w.canvas);
    } else if ((SDL_GetWindowFlags(w.canvas.window) & SDL_WINDOW_HIDDEN) != 0) {
      SDL_ShowWindow(w.canvas.window);
    }
    if (v.raise) SDL_RaiseWindow(w.canvas.window);
    DrawLocalsPane(w, v.pane);
  }
}

void SDL2_Draw(DebugFormFrame& frame) {
  if (g_Main.window == nullptr || oswin::SDL2_X11_Gone(g_Main.window)) return;
  KeepGameContext keep;
  if (!g_Placed && g_WantShown) {
    PlaceBeside(keep.Window());
    g_Placed = true;
    ShowInside(g_Main);
  }
  // A hidden debug window (its close button) hides its locals windows too.
  if ((SDL_GetWindowFlags(g_Main.window) & SDL_WINDOW_HIDDEN) != 0) return;
  DrawMain(frame);
  DrawLocals(frame, keep.Window());
  g_Shown = frame;
  g_HasShown = true;
}

bool SDL2_NextInput(DebugFormInput* input) {
  if (g_Inputs.empty()) return false;
  *input = g_Inputs.front();
  g_Inputs.pop_front();
  return true;
}

void SDL2_SetClipboard(const char* text) { SDL_SetClipboardText(text != nullptr ? text : ""); }

// The keyboard goes to the game window while the question is up there, and back to the debug
// window after: raised (with a window manager, asked to activate it) and given the input focus
// (on X, at once, whatever the manager does with the request).
void SDL2_AskInGame(bool asking) {
  if (g_Main.window == nullptr || oswin::SDL2_X11_Gone(g_Main.window)) return;
  KeepGameContext keep;
  SDL_Window* to = asking ? keep.Window() : g_Main.window;
  if (to == nullptr || oswin::SDL2_X11_Gone(to) || (SDL_GetWindowFlags(to) & SDL_WINDOW_HIDDEN) != 0) return;
  SDL_RaiseWindow(to);
  SDL_SetWindowInputFocus(to);
}

const DebugFormBackend kSDL2 = {"sdl2",         SDL2_Open,      SDL2_Close,        SDL2_Show,
                                SDL2_Draw,      SDL2_NextInput, SDL2_SetClipboard, SDL2_AskInGame};

}  // namespace

const DebugFormBackend* DebugForm_SDL2Backend() { return &kSDL2; }
