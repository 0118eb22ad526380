// The debug form's windows on SDL2: software renderers, glyphs from the window's face, text,
// boxes and panes.
#include "os/debugform/sdl2/debugform_canvas.h"

#include <algorithm>

#include "os/debugform/sdl2/debugform_font.h"
#include "os/window/sdl2/window_sdl2_x11.h"

namespace {

// Glyphs are made on first use and kept, also when a character has no bitmap or texture, so a
// failed load is not tried again until FreeRenderer empties the map. The returned pointer survives
// later insertions, as std::map does not move its entries, but not FreeRenderer.
const DebugGlyph* GlyphOf(DebugCanvas* canvas, unsigned char c) {
  auto it = canvas->glyphs.find(c);
  if (it != canvas->glyphs.end()) return &it->second;
  DebugGlyph g;
  // Must come before the rendering load below: DebugFormFont_Advance may itself load a character
  // into the face's single glyph slot, which would overwrite the bitmap about to be copied.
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
          // The coverage byte becomes the alpha of a white pixel, so that one texture serves any
          // text colour through colour modulation: coverage 128 gives 0x80FFFFFF.
          for (int x = 0; x < g.w; ++x) row[x] = (static_cast<Uint32>(s->bitmap.buffer[y * s->bitmap.pitch + x]) << 24) | 0xFFFFFFu;
        }
        g.texture = SDL_CreateTextureFromSurface(canvas->renderer, surface);
        SDL_SetTextureBlendMode(g.texture, SDL_BLENDMODE_BLEND);
        SDL_FreeSurface(surface);
      }
    }
  }
  return &(canvas->glyphs[c] = g);
}

void FreeRenderer(DebugCanvas* canvas) {
  // Textures go before their renderer: SDL destroys a renderer's remaining textures with it, which
  // would leave the glyphs' pointers dangling.
  for (auto& [c, g] : canvas->glyphs)
    if (g.texture != nullptr) SDL_DestroyTexture(g.texture);
  canvas->glyphs.clear();
  if (canvas->renderer != nullptr) SDL_DestroyRenderer(canvas->renderer);
  canvas->renderer = nullptr;
}

// The renderer (and the glyphs it holds) for the window's surface as it is now.
bool MakeRenderer(DebugCanvas* canvas) {
  FreeRenderer(canvas);
  // Cleared even when the creation below fails; the null renderer then makes DebugCanvas_Begin try
  // again at the next drawing.
  canvas->stale = false;
  canvas->renderer = SDL_CreateRenderer(canvas->window, -1, SDL_RENDERER_SOFTWARE);
  return canvas->renderer != nullptr;
}

}  // namespace

bool DebugCanvas_Open(DebugCanvas* canvas, const char* title, int width, int height) {
  KeepGameContext keep;
  // The window's pixels go to the screen without OpenGL (decided once, at the first software
  // window; the game's own window never asks for such a surface).
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  canvas->window = SDL_CreateWindow(title, SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, width, height,
                                    SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (canvas->window == nullptr) return false;
  if (!MakeRenderer(canvas)) {
    SDL_DestroyWindow(canvas->window);
    canvas->window = nullptr;
    return false;
  }
  canvas->id = SDL_GetWindowID(canvas->window);
  oswin::SDL2_X11_Watch(canvas->window, false);
  return true;
}

void DebugCanvas_Close(DebugCanvas* canvas) {
  KeepGameContext keep;
  // With the display's connection lost the process is ending: the window is left to the exit.
  const bool lost = oswin::SDL2_X11_Lost();
  if (!lost) FreeRenderer(canvas);
  const int watched = oswin::SDL2_X11_Forget(canvas->window);
  if (canvas->window != nullptr && !lost) SDL_DestroyWindow(canvas->window);
  oswin::SDL2_X11_Release(watched);
  canvas->window = nullptr;
  canvas->id = 0;
  canvas->stale = false;
}

bool DebugCanvas_Begin(DebugCanvas* canvas, int* width, int* height) {
  if (canvas->window == nullptr || oswin::SDL2_X11_Gone(canvas->window)) return false;
  if ((canvas->stale || canvas->renderer == nullptr) && !MakeRenderer(canvas)) return false;
  SDL_GetWindowSize(canvas->window, width, height);
  SDL_SetRenderDrawColor(canvas->renderer, 240, 240, 240, 255);
  SDL_RenderClear(canvas->renderer);
  return true;
}

// Works byte by byte, so a multi-byte UTF-8 character is drawn as several glyphs. With advances of
// 8 and a maxWidth of 20, two characters are drawn: the third would end at 24.
void DebugCanvas_Text(DebugCanvas* canvas, int x, int y, const std::string& text, int maxWidth, SDL_Color colour) {
  int pen = x;
  for (unsigned char c : text) {
    const DebugGlyph* g = GlyphOf(canvas, c < 32 ? '?' : c);
    if (pen + g->advance > x + maxWidth) break;
    if (g->texture != nullptr) {
      // The cached texture is shared by texts of different colours, so its colour is set before
      // each copy.
      SDL_SetTextureColorMod(g->texture, colour.r, colour.g, colour.b);
      // The glyph's top counts upwards from the baseline: with a top of 9 it starts at y + 3.
      SDL_Rect dst{pen + g->left, y + 12 - g->top, g->w, g->h};
      SDL_RenderCopy(canvas->renderer, g->texture, nullptr, &dst);
    }
    pen += g->advance;
  }
}

void DebugCanvas_Box(DebugCanvas* canvas, const DebugFormRect& r, Uint8 shade, bool fill) {
  SDL_SetRenderDrawColor(canvas->renderer, shade, shade, shade, 255);
  SDL_Rect s{r.x, r.y, r.w, r.h};
  if (fill) SDL_RenderFillRect(canvas->renderer, &s);
  else SDL_RenderDrawRect(canvas->renderer, &s);
}

void DebugCanvas_Fill(DebugCanvas* canvas, const DebugFormRect& r, SDL_Color colour) {
  SDL_SetRenderDrawColor(canvas->renderer, colour.r, colour.g, colour.b, 255);
  SDL_Rect s{r.x, r.y, r.w, r.h};
  SDL_RenderFillRect(canvas->renderer, &s);
}

void DebugCanvas_Pane(DebugCanvas* canvas, const DebugFormRect& r, DebugFormPaneView& p) {
  const SDL_Color ink = kDebugCanvasInk, faint{90, 90, 90, 255};
  DebugCanvas_Box(canvas, r, 255, true);
  DebugCanvas_Box(canvas, r, 160, false);
  // Each line's text, descenders and underscores too, lies within its row; the selected row's
  // band is laid first, so that no band covers the text of another row.
  const int rows = std::max(0, r.h / kDebugCanvasLine - 1);
  // One row goes to the title: a height of 100 gives 100 / 16 - 1 = 5 rows, and anything under 32
  // gives none.
  p.rows = rows;
  // Needs the rows just counted. The scroll is written back because clicks are turned into line
  // numbers with it.
  p.scroll = DebugForm_PaneScroll(p.scroll, static_cast<int>(p.lines.size()), rows, p.reveal);
  const int shown = std::max(0, std::min(rows, static_cast<int>(p.lines.size()) - p.scroll));
  // The scroll is never below 0, so a selection of -1 fails the first test; a line scrolled out of
  // view gets no band either.
  if (p.selected >= p.scroll && p.selected < p.scroll + shown)
    DebugCanvas_Box(canvas, {r.x + 1, r.y + kDebugCanvasLine * (p.selected - p.scroll + 1), r.w - 2, kDebugCanvasLine},
                    200, true);
  DebugCanvas_Text(canvas, r.x + 4, r.y, p.title, r.w - 8, faint);
  for (int i = 0; i < shown; ++i)
    DebugCanvas_Text(canvas, r.x + 8, r.y + kDebugCanvasLine * (i + 1), p.lines[static_cast<size_t>(p.scroll + i)],
                     r.w - 16, ink);
}

// With r.y at 40, a y of 75 gives 35 / 16 - 1 = 1, the second row of lines. The row is not limited
// to the lines there are, so a click under a short list gives one past its end.
int DebugCanvas_RowAt(const DebugFormRect& r, int y) { return (y - r.y) / kDebugCanvasLine - 1; }
