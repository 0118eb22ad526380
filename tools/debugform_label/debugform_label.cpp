// debugform_label: writes a text as the debug window draws it on one of its papers, cut to the
// pixels the text changes, as a binary PPM. The display tests look for it in their pictures of
// the debug window, so that a check of a label reads the label itself.
//
//   debugform_label <out.ppm> <button|alert|calm> <text>
//
// button: a toolbar button's face; alert and calm: the game's state after the buttons, paused and
// running. Runs on SDL's offscreen video driver (no display needed).
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "os/debugform/sdl2/debugform_canvas.h"
#include "os/debugform/sdl2/debugform_font.h"

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "debugform_label: %s\n", what);
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) return Fail("usage: debugform_label <out.ppm> <button|alert|calm> <text>");
  SDL_Color paper;
  if (std::strcmp(argv[2], "button") == 0) paper = kDebugCanvasButtonFace;
  else if (std::strcmp(argv[2], "alert") == 0) paper = kDebugCanvasStateAlert;
  else if (std::strcmp(argv[2], "calm") == 0) paper = kDebugCanvasStateCalm;
  else return Fail("the paper is button, alert or calm");
  const std::string text = argv[3];
  SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) return Fail(SDL_GetError());
  if (!DebugFormFont_Open()) return Fail("no monospaced face installed");
  DebugCanvas canvas;
  if (!DebugCanvas_Open(&canvas, "label", DebugFormFont_TextWidth(text) + 16, 2 * kDebugCanvasLine))
    return Fail(SDL_GetError());
  int w = 0, h = 0;
  if (!DebugCanvas_Begin(&canvas, &w, &h)) return Fail(SDL_GetError());
  DebugCanvas_Fill(&canvas, {0, 0, w, h}, paper);
  DebugCanvas_Text(&canvas, 8, 4, text, w - 16, kDebugCanvasInk);
  std::vector<Uint8> rgb(static_cast<size_t>(w) * h * 3);
  if (SDL_RenderReadPixels(canvas.renderer, nullptr, SDL_PIXELFORMAT_RGB24, rgb.data(), w * 3) != 0)
    return Fail(SDL_GetError());
  // The smallest box holding every pixel the text changed.
  int x1 = w, y1 = h, x2 = -1, y2 = -1;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      const Uint8* p = &rgb[(static_cast<size_t>(y) * w + x) * 3];
      if (p[0] == paper.r && p[1] == paper.g && p[2] == paper.b) continue;
      x1 = std::min(x1, x), y1 = std::min(y1, y), x2 = std::max(x2, x), y2 = std::max(y2, y);
    }
  }
  if (x2 < 0) return Fail("the text drew nothing");
  std::FILE* f = std::fopen(argv[1], "wb");
  if (f == nullptr) return Fail("cannot write the picture");
  std::fprintf(f, "P6\n%d %d\n255\n", x2 - x1 + 1, y2 - y1 + 1);
  for (int y = y1; y <= y2; ++y) std::fwrite(&rgb[(static_cast<size_t>(y) * w + x1) * 3], 3, x2 - x1 + 1, f);
  const bool written = std::fclose(f) == 0;
  DebugCanvas_Close(&canvas);
  DebugFormFont_Close();
  SDL_Quit();
  return written ? 0 : Fail("cannot write the picture");
}
