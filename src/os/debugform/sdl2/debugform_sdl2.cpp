// The debug window on SDL2: a second window with its own renderer, text drawn with FreeType from
// a monospaced system font (without one, the boxes are drawn and the text is left out). Its
// events are taken out of the game's event queue by a filter, so that clicks and keys in the
// debug window never reach the game.
//
// The game draws its window with OpenGL, its context current on the main thread. The debug
// window is drawn in software and shown without OpenGL (SDL would otherwise back a software
// window with an OpenGL renderer of its own and make that context current, leaving the game
// drawing into the wrong one); the game's context is made current again after every call that
// could change it, so the two windows never take each other's context.
#include <SDL.h>

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "os/debugform/debugform_view.h"
#include "os/debugform/sdl2/debugform_font.h"
#include "os/window/sdl2/window_sdl2_x11.h"

namespace {

constexpr int kLine = 16;
// The window's least size when the screen beside the game window is short of its full size.
constexpr int kMinWidth = 280, kMinHeight = 240;

struct Glyph {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0, left = 0, top = 0, advance = 8;
};

struct Rect {
  int x, y, w, h;
  bool Has(int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
};

SDL_Window* g_Window = nullptr;
SDL_Renderer* g_Renderer = nullptr;
Uint32 g_WindowId = 0;
// The window is placed and shown at its first drawing, when the game window has the size of
// its first room.
bool g_WantShown = false;
bool g_Placed = false;
// The window's size changed: the renderer draws into the window's old surface until it is made
// anew (its own watch for the size never hears of it, the filter below taking the window's
// events out of the queue).
bool g_RendererStale = false;
std::map<unsigned char, Glyph> g_Glyphs;
std::deque<DebugFormInput> g_Inputs;
std::vector<Rect> g_Buttons;
std::vector<Rect> g_Panes;
std::vector<int> g_PaneScroll;
int g_Focus = -1;
SDL_EventFilter g_PreviousFilter = nullptr;
void* g_PreviousData = nullptr;

const Glyph* GlyphOf(unsigned char c) {
  auto it = g_Glyphs.find(c);
  if (it != g_Glyphs.end()) return &it->second;
  Glyph g;
  g.advance = DebugFormFont_Advance(c);
  FT_Face face = DebugFormFont_Face();
  if (face != nullptr && FT_Load_Char(face, c, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot s = face->glyph;
    g.w = static_cast<int>(s->bitmap.width);
    g.h = static_cast<int>(s->bitmap.rows);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    if (g.w > 0 && g.h > 0) {
      SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, g.w, g.h, 32, SDL_PIXELFORMAT_ARGB8888);
      if (surface != nullptr) {
        for (int y = 0; y < g.h; ++y) {
          auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
          for (int x = 0; x < g.w; ++x) row[x] = (static_cast<Uint32>(s->bitmap.buffer[y * s->bitmap.pitch + x]) << 24) | 0xFFFFFFu;
        }
        g.texture = SDL_CreateTextureFromSurface(g_Renderer, surface);
        SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(surface);
      }
    }
  }
  return &(g_Glyphs[c] = g);
}

void Text(int x, int y, const std::string& text, int maxWidth, SDL_Color colour) {
  int pen = x;
  for (unsigned char c : text) {
    const Glyph* g = GlyphOf(c < 32 ? '?' : c);
    if (pen + g->advance > x + maxWidth) break;
    if (g->texture != nullptr) {
      SDL_SetTextureColorMod(g->texture, colour.r, colour.g, colour.b);
      SDL_Rect dst{pen + g->left, y + 12 - g->top, g->w, g->h};
      SDL_RenderCopy(g_Renderer, g->texture, nullptr, &dst);
    }
    pen += g->advance;
  }
}

void Box(const Rect& r, Uint8 shade, bool fill) {
  SDL_SetRenderDrawColor(g_Renderer, shade, shade, shade, 255);
  SDL_Rect s{r.x, r.y, r.w, r.h};
  if (fill) SDL_RenderFillRect(g_Renderer, &s);
  else SDL_RenderDrawRect(g_Renderer, &s);
}

int PaneAt(int x, int y) {
  for (size_t i = 0; i < g_Panes.size(); ++i)
    if (g_Panes[i].Has(x, y)) return static_cast<int>(i);
  return -1;
}

// Takes the debug window's events out of the queue and turns them into inputs.
int Filter(void* data, SDL_Event* e) {
  Uint32 id = 0;
  switch (e->type) {
    case SDL_WINDOWEVENT: id = e->window.windowID; break;
    case SDL_MOUSEBUTTONDOWN: case SDL_MOUSEBUTTONUP: id = e->button.windowID; break;
    case SDL_MOUSEMOTION: id = e->motion.windowID; break;
    case SDL_MOUSEWHEEL: id = e->wheel.windowID; break;
    case SDL_KEYDOWN: case SDL_KEYUP: id = e->key.windowID; break;
    case SDL_TEXTINPUT: id = e->text.windowID; break;
    default: break;
  }
  if (g_WindowId == 0 || id != g_WindowId)
    return g_PreviousFilter != nullptr ? g_PreviousFilter(g_PreviousData, e) : 1;
  DebugFormInput in;
  if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_CLOSE) {
    SDL_HideWindow(g_Window);
  } else if (e->type == SDL_WINDOWEVENT && e->window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
    g_RendererStale = true;
  } else if (e->type == SDL_MOUSEBUTTONDOWN && e->button.button == SDL_BUTTON_LEFT) {
    for (size_t i = 0; i < g_Buttons.size(); ++i) {
      if (g_Buttons[i].Has(e->button.x, e->button.y)) {
        in.kind = DebugFormInputKind::Button;
        in.index = static_cast<int>(i);
        g_Inputs.push_back(in);
        return 0;
      }
    }
    int pane = PaneAt(e->button.x, e->button.y);
    if (pane >= 0) {
      g_Focus = pane;
      int row = (e->button.y - g_Panes[static_cast<size_t>(pane)].y) / kLine - 1;
      in.kind = DebugFormInputKind::Select;
      in.pane = pane;
      in.index = row < 0 ? -1 : row + g_PaneScroll[static_cast<size_t>(pane)];
      g_Inputs.push_back(in);
    }
  } else if (e->type == SDL_MOUSEWHEEL) {
    int x = 0, y = 0;
    SDL_GetMouseState(&x, &y);
    in.kind = DebugFormInputKind::Wheel;
    in.pane = PaneAt(x, y);
    in.delta = -3 * e->wheel.y;
    if (in.pane >= 0) g_Inputs.push_back(in);
  } else if (e->type == SDL_KEYDOWN) {
    in.pane = g_Focus;
    if (e->key.keysym.sym == SDLK_DELETE && e->key.repeat == 0) {
      in.kind = DebugFormInputKind::Delete;
      g_Inputs.push_back(in);
    } else if (e->key.keysym.sym == SDLK_c && (e->key.keysym.mod & KMOD_CTRL) != 0) {
      in.kind = DebugFormInputKind::Copy;
      g_Inputs.push_back(in);
    }
  }
  (void)data;
  return 0;
}

// Keeps the OpenGL context current at its making current again when it goes out of scope.
class KeepGameContext {
 public:
  KeepGameContext() : window_(SDL_GL_GetCurrentWindow()), context_(SDL_GL_GetCurrentContext()) {}
  ~KeepGameContext() {
    if (window_ != nullptr && context_ != nullptr && SDL_GL_GetCurrentContext() != context_)
      SDL_GL_MakeCurrent(window_, context_);
  }
  KeepGameContext(const KeepGameContext&) = delete;
  KeepGameContext& operator=(const KeepGameContext&) = delete;
  SDL_Window* Window() const { return window_; }

 private:
  SDL_Window* window_;
  SDL_GLContext context_;
};

void FreeRenderer() {
  for (auto& [c, g] : g_Glyphs)
    if (g.texture != nullptr) SDL_DestroyTexture(g.texture);
  g_Glyphs.clear();
  if (g_Renderer != nullptr) SDL_DestroyRenderer(g_Renderer);
  g_Renderer = nullptr;
}

// The renderer (and the glyphs it holds) for the window's surface as it is now.
bool MakeRenderer() {
  FreeRenderer();
  g_RendererStale = false;
  g_Renderer = SDL_CreateRenderer(g_Window, -1, SDL_RENDERER_SOFTWARE);
  return g_Renderer != nullptr;
}

// Beside the game window, covering none of it when the screen has room: at full size on the
// first side that holds it, else as large as the roomiest side allows (the frames of both
// windows, with the window manager's borders, are what must not overlap).
void PlaceBeside(SDL_Window* game) {
  SDL_Rect screen;
  if (game == nullptr || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(game), &screen) != 0) return;
  int gx = 0, gy = 0, gw = 0, gh = 0, w = 0, h = 0;
  SDL_GetWindowPosition(game, &gx, &gy);
  SDL_GetWindowSize(game, &gw, &gh);
  SDL_GetWindowSize(g_Window, &w, &h);
  int top = 0, left = 0, bottom = 0, right = 0;
  if (SDL_GetWindowBordersSize(game, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
  const int bw = left + right, bh = top + bottom;
  DebugFormRect frame = DebugForm_Place({screen.x, screen.y, screen.w, screen.h}, {gx - left, gy - top, gw + bw, gh + bh},
                                        w + bw, h + bh, kMinWidth + bw, kMinHeight + bh);
  if (frame.w - bw != w || frame.h - bh != h) {
    SDL_SetWindowSize(g_Window, frame.w - bw, frame.h - bh);
    g_RendererStale = true;
  }
  SDL_SetWindowPosition(g_Window, frame.x + left, frame.y + top);
}

bool SDL2_Open(const char* title, int width, int height) {
  KeepGameContext keep;
  // The window's pixels go to the screen without OpenGL (decided once, at the first software
  // window; the game's own window never asks for such a surface).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  g_Window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                              SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (g_Window == nullptr) return false;
  if (!MakeRenderer()) {
    SDL_DestroyWindow(g_Window);
    g_Window = nullptr;
    return false;
  }
  g_WindowId = SDL_GetWindowID(g_Window);
  // Destroyed by another program, the window is left alone and the game goes on.
  oswin::SDL2_X11_Watch(g_Window, false);
  g_WantShown = g_Placed = false;
  DebugFormFont_Open();
  SDL_GetEventFilter(&g_PreviousFilter, &g_PreviousData);
  SDL_SetEventFilter(Filter, nullptr);
  return true;
}

void SDL2_Close() {
  KeepGameContext keep;
  SDL_SetEventFilter(g_PreviousFilter, g_PreviousData);
  FreeRenderer();
  DebugFormFont_Close();
  const int watched = oswin::SDL2_X11_Forget(g_Window);
  if (g_Window != nullptr) SDL_DestroyWindow(g_Window);
  oswin::SDL2_X11_Release(watched);
  g_Window = nullptr;
  g_WindowId = 0;
  g_Inputs.clear();
}

void SDL2_Show(bool show) {
  if (g_Window == nullptr || oswin::SDL2_X11_Gone(g_Window)) return;
  KeepGameContext keep;
  g_WantShown = show;
  if (!show) SDL_HideWindow(g_Window);
  else if (g_Placed) SDL_ShowWindow(g_Window);
}

void SDL2_Draw(const DebugFormFrame& frame) {
  if (g_Renderer == nullptr || oswin::SDL2_X11_Gone(g_Window)) return;
  KeepGameContext keep;
  if (!g_Placed && g_WantShown) {
    PlaceBeside(keep.Window());
    g_Placed = true;
    SDL_ShowWindow(g_Window);
  }
  if (g_RendererStale && !MakeRenderer()) return;
  int width = 0, height = 0;
  SDL_GetWindowSize(g_Window, &width, &height);
  SDL_SetRenderDrawColor(g_Renderer, 240, 240, 240, 255);
  SDL_RenderClear(g_Renderer);
  const SDL_Color ink{20, 20, 20, 255}, faint{90, 90, 90, 255};
  std::vector<int> labelWidths;
  for (const std::string& label : frame.toolbar) labelWidths.push_back(DebugFormFont_TextWidth(label));
  const std::vector<DebugFormRect> layout = DebugForm_LayoutToolbar(labelWidths, width);
  g_Buttons.clear();
  int y = kDebugFormMargin;
  for (size_t i = 0; i < layout.size(); ++i) {
    const DebugFormRect& b = layout[i];
    Rect r{b.x, b.y, b.w, b.h};
    Box(r, 215, true);
    Box(r, 150, false);
    Text(r.x + kDebugFormButtonPad, r.y + 4, frame.toolbar[i], r.w - 2 * kDebugFormButtonPad, ink);
    g_Buttons.push_back(r);
    y = b.y + b.h + kDebugFormMargin;
  }
  // The title lines side by side, in as many rows as the window's width needs.
  std::string row;
  for (size_t i = 0; i <= frame.header.size(); ++i) {
    const bool last = i == frame.header.size();
    std::string next = last ? row : row.empty() ? frame.header[i] : row + "   " + frame.header[i];
    if (!row.empty() && (last || DebugFormFont_TextWidth(next) > width - 8)) {
      Text(4, y, row, width - 8, faint);
      y += kLine;
      next = last ? "" : frame.header[i];
    }
    row = next;
  }
  y += 4;
  g_Panes.clear();
  g_PaneScroll.clear();
  const int count = static_cast<int>(frame.panes.size());
  const int each = count > 0 ? (height - y - 4) / count : 0;
  for (const DebugFormPaneView& p : frame.panes) {
    Rect r{4, y, width - 8, each - 4};
    Box(r, 255, true);
    Box(r, 160, false);
    Text(r.x + 4, r.y + 2, p.title, r.w - 8, faint);
    int rows = r.h / kLine - 1;
    for (int i = 0; i < rows; ++i) {
      size_t line = static_cast<size_t>(p.scroll + i);
      if (line >= p.lines.size()) break;
      int ly = r.y + kLine * (i + 1);
      if (static_cast<int>(line) == p.selected) Box(Rect{r.x + 1, ly, r.w - 2, kLine}, 200, true);
      Text(r.x + 8, ly + 2, p.lines[line], r.w - 16, ink);
    }
    g_Panes.push_back(r);
    g_PaneScroll.push_back(p.scroll);
    y += each;
  }
  SDL_RenderPresent(g_Renderer);
}

bool SDL2_NextInput(DebugFormInput* input) {
  if (g_Inputs.empty()) return false;
  *input = g_Inputs.front();
  g_Inputs.pop_front();
  return true;
}

void SDL2_SetClipboard(const char* text) { SDL_SetClipboardText(text != nullptr ? text : ""); }

const DebugFormBackend kSDL2 = {"sdl2", SDL2_Open, SDL2_Close, SDL2_Show, SDL2_Draw, SDL2_NextInput, SDL2_SetClipboard};

}  // namespace

const DebugFormBackend* DebugForm_SDL2Backend() { return &kSDL2; }
