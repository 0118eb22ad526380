// One window of the debug form on SDL2, drawn in software: its renderer, the glyphs of the
// window's face made for that renderer, and the drawing of text, boxes and panes (lists of lines
// under a title). The debug window and each locals window is one canvas.
//
// The game draws its window with OpenGL, its context current on the main thread. A canvas is
// drawn in software and shown without OpenGL (SDL would otherwise back a software window with
// an OpenGL renderer of its own and make that context current, leaving the game drawing into the
// wrong one); KeepGameContext makes the game's context current again after every call that could
// change it.
#pragma once

#include <SDL.h>

#include <map>
#include <string>

#include "os/debugform/debugform_view.h"

// The height of a pane's row: a line of text, its descenders and underscores within it.
constexpr int kDebugCanvasLine = 16;

// The colours of the toolbar: its labels' ink, the buttons' face, and the game's state after the
// buttons while paused (to catch the eye) and while running.
constexpr SDL_Color kDebugCanvasInk{20, 20, 20, 255};
constexpr SDL_Color kDebugCanvasButtonFace{215, 215, 215, 255};
constexpr SDL_Color kDebugCanvasStateAlert{250, 200, 90, 255};
constexpr SDL_Color kDebugCanvasStateCalm{190, 225, 190, 255};

struct DebugGlyph {
  SDL_Texture* texture = nullptr;
  int w = 0, h = 0, left = 0, top = 0, advance = 8;
};

struct DebugCanvas {
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  Uint32 id = 0;
  // The window's size changed: the renderer draws into the window's old surface until it is
  // made anew (its own watch for the size never hears of it, the debug form's event filter
  // taking the window's events out of the queue).
  bool stale = false;
  std::map<unsigned char, DebugGlyph> glyphs;
};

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

// A hidden, resizable window of that size with its renderer; false (and nothing made) on failure.
// Destroyed by another program, the window is left alone and the game goes on.
bool DebugCanvas_Open(DebugCanvas* canvas, const char* title, int width, int height);
void DebugCanvas_Close(DebugCanvas* canvas);
// Before drawing: the renderer made anew when the size changed, the window cleared to the
// form's paper; its size. False when nothing can be drawn.
bool DebugCanvas_Begin(DebugCanvas* canvas, int* width, int* height);
// Text with its baseline 12 pixels below y, cut where the next character would pass maxWidth.
void DebugCanvas_Text(DebugCanvas* canvas, int x, int y, const std::string& text, int maxWidth, SDL_Color colour);
void DebugCanvas_Box(DebugCanvas* canvas, const DebugFormRect& r, Uint8 shade, bool fill);
void DebugCanvas_Fill(DebugCanvas* canvas, const DebugFormRect& r, SDL_Color colour);
// A pane in r: its frame, its title in the first row and its lines in the rows below, from its
// scroll on as DebugForm_PaneScroll keeps it, the selected one on a band. The scroll drawn and
// the rows are written back into the pane.
void DebugCanvas_Pane(DebugCanvas* canvas, const DebugFormRect& r, DebugFormPaneView& pane);
// The line of the pane's list (before its scroll) at window row y; -1 on the title row.
int DebugCanvas_RowAt(const DebugFormRect& r, int y);
