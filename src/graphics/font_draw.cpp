// Drawing one line of a font: glyph quads into the batch (glyph-table and file fonts), sprite
// frames (sprite fonts), and the four-colour forms through the part drawers.
#include <algorithm>
#include <cmath>

#include "graphics/batcher.h"
#include "graphics/colour.h"
#include "graphics/font.h"
#include "graphics/gr_3d.h"
#include "graphics/sprite.h"

namespace {

// A line longer than this is handed to the batcher in pieces, so that no request outgrows a
// vertex buffer.
constexpr int32_t kGlyphsPerRequest = 2048;
constexpr uint32_t kCornerTL = 0, kCornerTR = 0x1, kCornerBR = 0x10000, kCornerBL = 0x10001;
constexpr float kDegreesToRadians = 3.14159265358979f / 180.0f;

uint32_t Mark(uint32_t colour, uint32_t code) { return g_CornerIds ? (colour & ~0x00010001u) | code : colour; }

// The rotation of a line: none below a thousandth of a degree.
struct Turn {
  float s = 0, c = 1;
};
Turn TurnOf(float angle) {
  Turn t;
  if (std::fabs(angle) >= 0.001f) {
    float a = angle * kDegreesToRadians;
    t.s = std::sin(a);
    t.c = std::cos(a);
  }
  return t;
}

}  // namespace

bool CFontQX::QuadTexture(GR_D3D_Texture** texture, float* texelW, float* texelH, float* pageX, float* pageY) {
  const TexturePageEntry* e = PageEntry();
  const TextureRecord* r = GR_Texture_Record(e != nullptr ? e->texture : texture_);
  if (r == nullptr) return false;
  *texture = r->texture;
  *texelW = r->texelWidth;
  *texelH = r->texelHeight;
  *pageX = e != nullptr ? e->sourceX : 0.0f;
  *pageY = e != nullptr ? e->sourceY : 0.0f;
  return true;
}

int32_t CFontQX::PrepareRun(const uint16_t* text, int32_t from, int32_t end) {
  if (++runStamp_ == 0) {
    std::fill(glyphStamps_.begin(), glyphStamps_.end(), 0);
    runStamp_ = 1;
  }
  for (int32_t i = from; i < end; ++i) {
    const FontGlyph* g = FindGlyph(text[i]);
    if (g == nullptr) continue;
    if (g->x == kGlyphNotRendered && g->y == kGlyphNotRendered) {
      // A glyph of this run would lose its cell: the run ends here, and the next one renders.
      const FontGlyph* out = cache_.NextEvicted();
      if (out != nullptr && glyphStamps_[static_cast<size_t>(out - glyphs_.data())] == runStamp_) return i;
      GetGlyph(text[i]);
    }
    glyphStamps_[static_cast<size_t>(g - glyphs_.data())] = runStamp_;
  }
  return end;
}

void CFontQX::Draw(float x, float y, const uint16_t* text, int32_t length, uint32_t colour, float alpha) {
  if (sprite_ >= 0) {
    DrawSpriteLine(x, y, text, length, xscale_, yscale_, 0, colour, alpha);
    return;
  }
  DrawQuads(x, y, text, length, xscale_, yscale_, 0, colour, alpha, true);
}

void CFontQX::DrawTransformed(float x, float y, const uint16_t* text, int32_t length, float xscale, float yscale,
                              float angle, uint32_t colour, float alpha) {
  if (sprite_ >= 0) {
    DrawSpriteLine(x, y, text, length, xscale, yscale, angle, colour, alpha);
    return;
  }
  DrawQuads(x, y, text, length, xscale, yscale, angle, colour, alpha, false);
}

void CFontQX::DrawQuads(float x, float y, const uint16_t* text, int32_t length, float sx, float sy, float angle,
                        uint32_t colour, float alpha, bool keepMissing) {
  if (text == nullptr || length <= 0) return;
  const uint32_t argb = ColourAlphaToARGB(colour, alpha);
  const uint32_t k[4] = {Mark(argb, kCornerTL), Mark(argb, kCornerTR), Mark(argb, kCornerBR), Mark(argb, kCornerBL)};
  const Turn t = TurnOf(angle);
  const float e = edge_, z = GR_3D_GetDepth();
  float X = x, Y = y;
  for (int32_t i = 0; i < length;) {
    int32_t end = std::min(length, i + kGlyphsPerRequest);
    if (face_ != nullptr) end = PrepareRun(text, i, end);
    GR_D3D_Texture* texture;
    float tw, th, px, py;
    if (!QuadTexture(&texture, &tw, &th, &px, &py)) return;
    const int32_t asked = 6 * (end - i);
    auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleList, texture, kStridePCT, asked));
    if (v == nullptr) return;
    int32_t written = 0;
    for (; i < end; ++i) {
      const FontGlyph* g = FindGlyph(text[i]);
      bool drawable = g != nullptr && !(face_ != nullptr && g->x == kGlyphNotRendered && g->y == kGlyphNotRendered);
      if (!drawable) {
        // Draw leaves a degenerate quad in the place of a character it cannot show.
        if (keepMissing) {
          for (int n = 0; n < 6; ++n) v[written + n] = VertexPCT{0, 0, 0, 0, 0, 0};
          written += 6;
        }
        if (g == nullptr) continue;
      } else {
        float off = g->offset * sx, w = g->w * sx, h = g->h * sy;
        float cx[4], cy[4];
        if (t.s == 0 && t.c == 1) {
          // Unturned: the rectangle grows by the edge on every side.
          float left = X + off - e, right = X + off + w + e, top = Y - e, bottom = Y + h + e;
          cx[0] = cx[3] = left, cx[1] = cx[2] = right, cy[0] = cy[1] = top, cy[2] = cy[3] = bottom;
        } else {
          // Turned: anchor P, top-right R and the down vector D; the edge is taken off both
          // coordinates of the top corners and added to both of the bottom ones.
          float Px = X + off * t.c, Py = Y - off * t.s;
          float Rx = Px + w * t.c, Ry = Py - w * t.s;
          float Dx = h * t.s, Dy = h * t.c;
          cx[0] = Px - e, cx[1] = Rx - e, cx[2] = Rx + Dx + e, cx[3] = Px + Dx + e;
          cy[0] = Py - e, cy[1] = Ry - e, cy[2] = Ry + Dy + e, cy[3] = Py + Dy + e;
        }
        const float ul = (px + g->x - e) * tw, ur = (px + g->x + g->w + e) * tw;
        const float vt = (py + g->y - e) * th, vb = (py + g->y + g->h + e) * th;
        const float u[4] = {ul, ur, ur, ul}, vv[4] = {vt, vt, vb, vb};
        static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
        for (int n = 0; n < 6; ++n) {
          int c = kOrder[n];
          v[written + n] = VertexPCT{cx[c], cy[c], z, k[c], u[c], vv[c]};
        }
        written += 6;
              }
      X += g->shift * sx * t.c;
      Y -= g->shift * sx * t.s;
    }
    if (written < asked) GR_D3D_Unalloc_Verts(asked - written);
  }
}

void CFontQX::DrawSpriteLine(float x, float y, const uint16_t* text, int32_t length, float sx, float sy, float angle,
                             uint32_t colour, float alpha) {
  // The sprite may have been deleted since the font was made.
  CSprite* s = Sprite_Data(sprite_);
  if (s == nullptr || text == nullptr) return;
  const Turn t = TurnOf(angle);
  float X = x, Y = y;
  for (int32_t i = 0; i < length; ++i) {
    const FontGlyph* g = FindGlyph(text[i]);
    if (g == nullptr) continue;
    if (g->c != 32) s->Draw(g->w, X + g->offset * sx * t.c, Y - g->offset * sx * t.s, sx, sy, angle, colour, alpha);
    X += g->shift * sx * t.c;
    Y -= g->shift * sx * t.s;
  }
}

void CFontQX::DrawColour(float x, float y, const uint16_t* text, int32_t length, uint32_t c1, uint32_t c2,
                         uint32_t c3, uint32_t c4, float alpha) {
  DrawColourLine(x, y, text, length, xscale_, yscale_, 0, false, c1, c2, c3, c4, alpha);
}

void CFontQX::DrawColourTransformed(float x, float y, const uint16_t* text, int32_t length, float xscale,
                                    float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                    float alpha) {
  DrawColourLine(x, y, text, length, xscale, yscale, angle, true, c1, c2, c3, c4, alpha);
}

void CFontQX::DrawColourLine(float x, float y, const uint16_t* text, int32_t length, float sx, float sy, float angle,
                             bool transformed, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  if (text == nullptr || length <= 0) return;
  CSprite* s = sprite_ >= 0 ? Sprite_Data(sprite_) : nullptr;
  if (sprite_ >= 0 && s == nullptr) return;
  // Glyph-table and file fonts drawn untransformed take no scale: placed at the pen plus the
  // offset, the pen moving by the unscaled advance.
  if (!transformed && sprite_ < 0) sx = sy = 1.0f;
  const Turn t = TurnOf(transformed ? angle : 0.0f);
  const float radians = transformed ? angle * kDegreesToRadians : 0.0f;
  const int32_t total = TextWidth(text, length);
  TexturePageEntry* entry = PageEntry();
  float X = x, Y = y;
  int32_t before = 0;
  for (int32_t i = 0; i < length; ++i) {
    const FontGlyph* g = s != nullptr ? FindGlyph(text[i]) : GetGlyph(text[i]);
    if (g == nullptr) continue;
    // A line whose advances sum to 0 has no length to spread the colours over: t = 0.
    float t0 = total != 0 ? static_cast<float>(before) / static_cast<float>(total) : 0.0f;
    float t1 = total != 0 ? static_cast<float>(before + g->shift) / static_cast<float>(total) : 0.0f;
    uint32_t k1 = Color_Merge(c1, c2, t0), k2 = Color_Merge(c1, c2, t1);
    uint32_t k3 = Color_Merge(c4, c3, t1), k4 = Color_Merge(c4, c3, t0);
    float ax = X + g->offset * sx * t.c, ay = Y - g->offset * sx * t.s;
    if (s != nullptr) {
      if (g->c != 32)
        s->DrawGeneral(g->w, 0, 0, static_cast<float>(s->m_width), static_cast<float>(s->m_height), ax, ay, sx, sy,
                       transformed ? angle : 0.0f, k1, k2, k3, k4, alpha);
    } else if (face_ != nullptr) {
      if (g->x != kGlyphNotRendered || g->y != kGlyphNotRendered)
        GR_Texture_Draw_General(texture_, g->x, g->y, g->w, g->h, ax, ay, sx, sy, radians, k1, k2, k3, k4, alpha);
    } else if (entry != nullptr) {
      GR_Texture_Draw_General_Entry(entry, g->x, g->y, g->w, g->h, ax, ay, sx, sy, radians, k1, k2, k3, k4, alpha);
    }
    before += g->shift;
    X += g->shift * sx * t.c;
    Y -= g->shift * sx * t.s;
  }
}
