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
#include <ft2build.h>
#include FT_FREETYPE_H

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "os/debugform/debugform_view.h"

namespace {

constexpr int kLine = 16;
constexpr int kButtonW = 78, kButtonH = 22;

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
FT_Library g_Ft = nullptr;
FT_Face g_Face = nullptr;
std::map<unsigned char, Glyph> g_Glyphs;
std::deque<DebugFormInput> g_Inputs;
std::vector<Rect> g_Buttons;
std::vector<Rect> g_Panes;
std::vector<int> g_PaneScroll;
int g_Focus = -1;
SDL_EventFilter g_PreviousFilter = nullptr;
void* g_PreviousData = nullptr;

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf",
    "/usr/share/fonts/truetype/liberation/LiberationMono-Regular.ttf",
    "/usr/share/fonts/truetype/freefont/FreeMono.ttf",
};

const Glyph* GlyphOf(unsigned char c) {
  auto it = g_Glyphs.find(c);
  if (it != g_Glyphs.end()) return &it->second;
  Glyph g;
  if (g_Face != nullptr && FT_Load_Char(g_Face, c, FT_LOAD_RENDER) == 0) {
    FT_GlyphSlot s = g_Face->glyph;
    g.w = static_cast<int>(s->bitmap.width);
    g.h = static_cast<int>(s->bitmap.rows);
    g.left = s->bitmap_left;
    g.top = s->bitmap_top;
    g.advance = static_cast<int>(s->advance.x >> 6);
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

// Beside the game window (right of it, else left of it) when the screen has room there; else
// against the right edge of the screen, over as little of the game as may be.
void PlaceBeside(SDL_Window* game, int width, int height, int* x, int* y) {
  *x = *y = SDL_WINDOWPOS_UNDEFINED;
  SDL_Rect screen;
  if (game == nullptr || SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(game), &screen) != 0) return;
  int gx = 0, gy = 0, gw = 0, gh = 0;
  SDL_GetWindowPosition(game, &gx, &gy);
  SDL_GetWindowSize(game, &gw, &gh);
  constexpr int kGap = 8;
  if (gx + gw + kGap + width <= screen.x + screen.w)
    *x = gx + gw + kGap;
  else if (gx - kGap - width >= screen.x)
    *x = gx - kGap - width;
  else
    *x = screen.x + screen.w - width > screen.x ? screen.x + screen.w - width : screen.x;
  // As much of it on the screen as the screen holds, its top first.
  *y = gy + height > screen.y + screen.h ? screen.y + screen.h - height : gy;
  if (*y < screen.y) *y = screen.y;
}

bool SDL2_Open(const char* title, int width, int height) {
  KeepGameContext keep;
  // The window's pixels go to the screen without OpenGL (decided once, at the first software
  // window; the game's own window never asks for such a surface).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  int x = 0, y = 0;
  PlaceBeside(keep.Window(), width, height, &x, &y);
  g_Window = SDL_CreateWindow(title, x, y, width, height, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (g_Window == nullptr) return false;
  g_Renderer = SDL_CreateRenderer(g_Window, -1, SDL_RENDERER_SOFTWARE);
  if (g_Renderer == nullptr) {
    SDL_DestroyWindow(g_Window);
    g_Window = nullptr;
    return false;
  }
  g_WindowId = SDL_GetWindowID(g_Window);
  if (FT_Init_FreeType(&g_Ft) == 0) {
    for (const char* path : kFonts) {
      if (FT_New_Face(g_Ft, path, 0, &g_Face) == 0) {
        FT_Set_Pixel_Sizes(g_Face, 0, 12);
        break;
      }
      g_Face = nullptr;
    }
  }
  SDL_GetEventFilter(&g_PreviousFilter, &g_PreviousData);
  SDL_SetEventFilter(Filter, nullptr);
  return true;
}

void SDL2_Close() {
  KeepGameContext keep;
  SDL_SetEventFilter(g_PreviousFilter, g_PreviousData);
  for (auto& [c, g] : g_Glyphs)
    if (g.texture != nullptr) SDL_DestroyTexture(g.texture);
  g_Glyphs.clear();
  if (g_Face != nullptr) FT_Done_Face(g_Face);
  if (g_Ft != nullptr) FT_Done_FreeType(g_Ft);
  g_Face = nullptr;
  g_Ft = nullptr;
  if (g_Renderer != nullptr) SDL_DestroyRenderer(g_Renderer);
  if (g_Window != nullptr) SDL_DestroyWindow(g_Window);
  g_Renderer = nullptr;
  g_Window = nullptr;
  g_WindowId = 0;
  g_Inputs.clear();
}

void SDL2_Show(bool show) {
  if (g_Window == nullptr) return;
  KeepGameContext keep;
  if (show) SDL_ShowWindow(g_Window);
  else SDL_HideWindow(g_Window);
}

void SDL2_Draw(const DebugFormFrame& frame) {
  if (g_Renderer == nullptr) return;
  KeepGameContext keep;
  int width = 0, height = 0;
  SDL_GetWindowSize(g_Window, &width, &height);
  SDL_SetRenderDrawColor(g_Renderer, 240, 240, 240, 255);
  SDL_RenderClear(g_Renderer);
  const SDL_Color ink{20, 20, 20, 255}, faint{90, 90, 90, 255};
  g_Buttons.clear();
  int x = 4;
  for (const std::string& label : frame.toolbar) {
    Rect r{x, 4, kButtonW, kButtonH};
    Box(r, 215, true);
    Box(r, 150, false);
    Text(r.x + 4, r.y + 4, label, r.w - 8, ink);
    g_Buttons.push_back(r);
    x += kButtonW + 2;
  }
  int y = 4 + kButtonH + 4;
  std::string header;
  for (const std::string& h : frame.header) header += (header.empty() ? "" : "   ") + h;
  Text(4, y, header, width - 8, faint);
  y += kLine + 4;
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
