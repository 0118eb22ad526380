// The overlay's drawing set-up and its fixed-width text on the debug-font sheet.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/debug_overlay.h"
#include "graphics/embedded_images.h"
#include "graphics/profiler.h"
#include "graphics/render_state_block.h"
#include "graphics/texture_table.h"
#include "base/vec_matrix.h"

namespace {

// What Debug_BeginOverlay replaces and Debug_EndOverlay puts back. There is a single copy,
// g_saved, so the two calls must come in pairs and not nest: a second begin would save the
// overlay's own state over the game's.
struct SavedOverlayState {
  float view[16], projection[16], world[16];
  uint32_t states[kEngineStateCount];
  // A flat copy of a table of eight rows of four; Debug_EndOverlay splits the index again, so
  // entry 5 goes back as row 1, state 1.
  uint32_t samplers[32];
};
SavedOverlayState g_saved;

// The glyph of a byte; null for a byte the sheet has no glyph for.
const DebugGlyph* GlyphOf(uint8_t b) {
  // The subtraction is signed, so a byte below the first glyph gives a negative index and is
  // turned away by the range test instead of wrapping to a large one.
  int32_t i = static_cast<int32_t>(b) - kDebugGlyphFirst;
  return i >= 0 && i < kDebugGlyphCount ? &kDebugGlyphs[i] : nullptr;
}

std::string Format(const char* format, va_list args) {
  // Longer text is cut to 2047 characters and the terminator; this bounds every printf-style call
  // here.
  char text[2048];
  std::vsnprintf(text, sizeof text, format, args);
  return text;
}

void DrawRun(float x, float y, float dx, float dy, float sx, float sy, uint32_t colour, const char* text,
             int32_t maxChars);

// The outline copies are the text moved by a pixel or two: they keep the text's own tab stops,
// else a copy one pixel right of text that ends on a stop would tab a whole stop further on.
void Outlined(float x, float y, uint32_t outline, uint32_t colour, const char* text) {
  static const float kAround[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 2}};
  for (const auto& d : kAround) DrawRun(x, y, d[0], d[1], 1, 1, outline, text, 0x7FFFFFFF);
  // Drawn last: all copies share one depth and the overlay has no depth test, so the order of
  // drawing puts the colour on top of the outline.
  DrawRun(x, y, 0, 0, 1, 1, colour, text, 0x7FFFFFFF);
}

// The text laid out from (x, y), its tabs at multiples of 64 of that layout, each glyph drawn
// moved by (dx, dy).
void DrawRun(float x, float y, float dx, float dy, float sx, float sy, uint32_t colour, const char* text,
             int32_t maxChars) {
  if (text == nullptr) return;
  const TextureRecord* sheet = GR_Texture_Record(Profiler_OverlayTexture());
  // Without a sheet the loop still runs but draws nothing.
  GR_D3D_Texture* texture = sheet != nullptr ? sheet->texture : nullptr;
  // The start is snapped to whole pixels so that, at scale 1, the point-sampled glyphs are not cut
  // unevenly.
  x = std::round(x);
  y = std::round(y);
  const float space = kDebugGlyphs[0].w;
  for (int32_t n = 0; text[n] != 0 && n < maxChars; ++n) {
    uint8_t b = static_cast<uint8_t>(text[n]);
    if (b == '\t') {
      // For whole x, 10 goes to 64 and 65 to 128, while 64 is already on a stop and stays there.
      x = std::floor((x + 63) / 64) * 64;
      continue;
    }
    const DebugGlyph* g = GlyphOf(b);
    // A byte without a glyph (controls, bytes past the table) advances like a space.
    if (g == nullptr || b == ' ') {
      x += (g != nullptr ? g->w : space) * sx;
      continue;
    }
    if (texture != nullptr) {
      auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleList, texture, kStridePCT, 6));
      float x0 = x + dx, y0 = y + dy, x1 = x0 + g->w * sx, y1 = y0 + g->h * sy;
      // Glyph boxes are in texels of a 256 by 128 sheet: x = 64 and w = 8 give u from 0.25 to
      // 0.28125. The same w is the width on screen at scale 1.
      float u0 = g->x / 256.0f, v0 = g->y / 128.0f, u1 = (g->x + g->w) / 256.0f, v1 = (g->y + g->h) / 128.0f;
      v[0] = {x0, y0, 0.7f, colour, u0, v0};
      v[1] = {x1, y0, 0.7f, colour, u1, v0};
      v[2] = {x1, y1, 0.7f, colour, u1, v1};
      // The two triangles share the diagonal from top left to bottom right, so two corners are
      // repeated.
      v[3] = v[2];
      v[4] = {x0, y1, 0.7f, colour, u0, v1};
      v[5] = v[0];
    }
    // The advance leaves out dx, so a moved copy keeps the layout of the text itself.
    x += g->w * sx;
  }
}

}  // namespace

void Debug_OverlaySize(int32_t* width, int32_t* height) {
  const GR_D3D_Texture* screen = g_D3D.pScreenTexture;
  *width = screen != nullptr ? static_cast<int32_t>(Texture_Width(screen)) : g_D3D.backBufferWidth;
  *height = screen != nullptr ? static_cast<int32_t>(Texture_Height(screen)) : g_D3D.backBufferHeight;
}

void Debug_BeginOverlay() {
  // What the game has queued must be drawn before its transforms and states are replaced.
  GR_D3D_Flush_Batch();
  GR_D3D_Get_Transform(0, g_saved.view);
  GR_D3D_Get_Transform(1, g_saved.projection);
  GR_D3D_Get_Transform(2, g_saved.world);
  std::memcpy(g_saved.states, g_RenderStateBlock.wanted, sizeof g_saved.states);
  std::memcpy(g_saved.samplers, g_RenderStateBlock.wantedSampler, sizeof g_saved.samplers);
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  // A size of zero would divide by zero in the view below.
  float fw = w > 0 ? static_cast<float>(w) : 1.0f, fh = h > 0 ? static_cast<float>(h) : 1.0f;
  Matrix projection;
  Matrix_BuildOrtho(&projection, fw, -fh, 1.0f, 32000.0f);
  // Moves the origin from the centre to the top-left corner: on 640 by 480, (0, 0) lands near
  // (-320, -240), which the negative height above turns into the top left. The 16000 puts the
  // glyphs' depth of 0.7 well between the planes at 1 and 32000.
  const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -(fw / 2) - 1 / fw, -(fh / 2) + 1 / fh, 16000, 1};
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GR_D3D_Set_Transform(1, projection.m);
  GR_D3D_Set_Transform(0, view);
  GR_D3D_Set_Transform(2, identity);
  // Over everything: no depth test, fog, lighting, alpha test or culling; alpha blending on;
  // point sampling of the glyph sheet.
  RenderStateBlock& b = g_RenderStateBlock;
  b.SetState(ES_ZENABLE, 0);
  b.SetState(ES_ZWRITE, 0);
  b.SetState(ES_FOGENABLE, 0);
  b.SetState(ES_LIGHTING, 0);
  b.SetState(ES_ALPHATEST, 0);
  b.SetState(ES_CULLMODE, 0);
  b.SetState(ES_ALPHABLEND, 1);
  b.SetState(ES_SRCBLEND, 5);
  b.SetState(ES_DESTBLEND, 6);
  b.SetState(ES_COLORWRITE, 15);
  b.SetSampler(0, 0, 1);
  b.SetSampler(0, 1, 1);
}

void Debug_EndOverlay() {
  // The last glyphs are still queued and need the overlay's states, so they are drawn before
  // anything is put back.
  GR_D3D_Flush_Batch();
  for (int i = 0; i < kEngineStateCount; ++i) g_RenderStateBlock.SetState(i, g_saved.states[i]);
  for (int j = 0; j < 32; ++j) g_RenderStateBlock.SetSampler(j / 4, j % 4, g_saved.samplers[j]);
  GR_D3D_Set_Transform(1, g_saved.projection);
  GR_D3D_Set_Transform(0, g_saved.view);
  GR_D3D_Set_Transform(2, g_saved.world);
}

void Debug_DrawText(float x, float y, float sx, float sy, uint32_t colour, const char* text, int32_t maxChars) {
  DrawRun(x, y, 0, 0, sx, sy, colour, text, maxChars);
}

float Debug_TextWidth(const char* text) {
  // Measured at scale 1 from x = 0, so tab stops count from the text's start; DrawRun counts them
  // from the surface's left edge. Null text has width 0.
  float x = 0;
  for (const char* p = text; p != nullptr && *p != 0; ++p) {
    uint8_t b = static_cast<uint8_t>(*p);
    if (b == '\t') {
      x = std::floor((x + 63) / 64) * 64;
      continue;
    }
    const DebugGlyph* g = GlyphOf(b);
    x += g != nullptr ? g->w : kDebugGlyphs[0].w;
  }
  return x;
}

void Debug_Print(float x, float y, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Debug_DrawText(x, y, 1, 1, colour, text.c_str(), 0x7FFFFFFF);
}

void Debug_PrintOutlined(float x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  Outlined(x, y, outline, colour, text.c_str());
}

void Debug_PrintCentredLine(float y, uint32_t outline, uint32_t colour, const char* text) {
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  // The floor keeps the start on a whole pixel: on 640, widths 100 and 101 both start at 270. Text
  // wider than the surface starts at a negative x and loses both ends.
  Outlined(std::floor((static_cast<float>(w) - Debug_TextWidth(text) + 1) / 2), y, outline, colour, text);
}

void Debug_PrintCentred(float y, float width, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  // Centred between 0 and the caller's width, not on the surface.
  Debug_DrawText(std::floor((width + 1 - Debug_TextWidth(text.c_str())) / 2), y, 1, 1, colour, text.c_str(), 0x7FFFFFFF);
}

void Debug_PrintWrapped(int32_t x, float y, uint32_t outline, uint32_t colour, const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = Format(format, args);
  va_end(args);
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  const float lineStep = 16;
  size_t at = 0;
  while (at < text.size()) {
    // The longest run of whole words (a word longer than the surface alone) that fits.
    size_t end = at, fit = std::string::npos;
    while (end < text.size() && text[end] != '\n') {
      size_t next = text.find_first_of(" \n", end + 1);
      if (next == std::string::npos) next = text.size();
      // The first word is taken unmeasured, so each line moves forward and the loop ends. With
      // room for five equal characters, "aa bb cc" breaks at the second space, giving "aa bb" and
      // then "cc".
      if (fit != std::string::npos && Debug_TextWidth(text.substr(at, next - at).c_str()) > static_cast<float>(w)) break;
      fit = end = next;
    }
    std::string line = text.substr(at, end - at);
    float lx = x == kDebugCentreX ? std::floor((static_cast<float>(w) - Debug_TextWidth(line.c_str()) + 1) / 2)
                                  : static_cast<float>(x);
    Outlined(lx, y, outline, colour, line.c_str());
    y += lineStep;
    // Skips only the one space or newline that ended the line. "a\n\nb" therefore keeps its empty
    // middle line, while a newline at the very end adds none.
    at = end < text.size() ? end + 1 : end;
  }
}
