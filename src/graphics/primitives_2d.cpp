// The 2-D shapes and user primitives. Points, lines and thick lines use 16-byte vertices, the
// rest 24-byte ones with no texture. The primitive offset (1, 1 under the half-pixel-corrected
// projections) is added where a shape must cover its last row and column of pixels.
#include "graphics/primitives_2d.h"

#include <algorithm>
#include <cmath>

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_core.h"
#include "graphics/texture_table.h"
#include "script/error.h"

namespace {

// Turns 2-D shape calls into coloured vertices written straight into batch space from
// GR_D3D_Alloc_Verts, and collects user-built primitives in one static buffer until they are
// ended. Public functions settle the colours as ARGB and hand the geometry to shared helpers; a
// shape that gets no space is dropped quietly. Curved shapes read a shared cosine and sine table,
// so GR_Draw_Init has to run first: before that the precision already reads 24 but the table holds
// zeros. A user primitive runs Begin, vertex calls, End through g_prim, so one can be open at a
// time.
enum { kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleStrip = 5, kTriangleFan = 6 };

// Segments per full circle: a multiple of 4 from 4 to 64. It must change together with the tables
// below.
int32_t g_precision = 24;
// 65 entries hold the 64 segments of the highest precision plus the closing angle, stored at index
// g_precision.
float g_cos[65], g_sin[65];

// The user primitive being built. A non-null entry means incoming u, v are relative to that page
// entry and get rescaled; texWidth and texHeight are the divisors for that.
struct UserPrimitive {
  int32_t kind = 0;
  int32_t texture = -1;
  const TexturePageEntry* entry = nullptr;
  float texWidth = 1, texHeight = 1;
  int32_t count = 0;
  VertexPCT vertices[1001];
};
UserPrimitive g_prim;

// Drops the top byte of the colour, so the alpha comes from the draw state alone.
uint32_t Argb(uint32_t colour) { return GR_Colour_To_ARGB(colour & 0xFFFFFF, GR_Draw_GetAlphaByte()); }

// The stride of 16 must match the size of VertexPC, because callers index the returned memory as a
// VertexPC array.
VertexPC* AllocPC(int primitive, int n) {
  return static_cast<VertexPC*>(GR_D3D_Alloc_Verts(primitive, nullptr, 16, n));
}
VertexPCT* AllocPCT(int primitive, int n) {
  return static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(primitive, nullptr, 24, n));
}
void SetPC(VertexPC* v, float x, float y, uint32_t argb) { *v = VertexPC{x, y, GR_3D_GetDepth(), argb}; }
void SetPCT(VertexPCT* v, float x, float y, uint32_t argb) { *v = VertexPCT{x, y, GR_3D_GetDepth(), argb, 0, 0}; }

bool Whole(float v) { return std::floor(v) == v; }

// Ellipse of the box with a centre colour and an edge colour (ARGB words).
void Ellipse(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline) {
  float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  // The absolute value makes the order of the box corners irrelevant.
  float rx = std::fabs((x1 - x2) * 0.5f), ry = std::fabs((y1 - y2) * 0.5f);
  int p = g_precision;
  if (outline) {
    // One vertex more than there are segments: the last table entry repeats the starting angle and
    // closes the strip. The centre colour plays no part here.
    VertexPCT* v = AllocPCT(kLineStrip, p + 1);
    if (v == nullptr) return;
    for (int k = 0; k <= p; ++k) SetPCT(&v[k], g_cos[k] * rx + cx, g_sin[k] * ry + cy, edge);
    return;
  }
  // Separate triangles, so precision 24 takes 72 vertices. Index k + 1 reaches g_precision, which
  // is why the tables are filled up to and including it.
  VertexPCT* v = AllocPCT(kTriangleList, p * 3);
  if (v == nullptr) return;
  for (int k = 0; k < p; ++k) {
    SetPCT(&v[3 * k], cx, cy, centre);
    SetPCT(&v[3 * k + 1], g_cos[k] * rx + cx, g_sin[k] * ry + cy, edge);
    SetPCT(&v[3 * k + 2], g_cos[k + 1] * rx + cx, g_sin[k + 1] * ry + cy, edge);
  }
}

// The corners are sorted first so that the offset lands on the right and bottom edges only. With
// an offset of 1, x from 10 to 19 spans 10 to 20 and covers ten pixel columns.
void FilledRect(float x1, float y1, float x2, float y2, uint32_t argb) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
  VertexPCT* v = AllocPCT(kTriangleList, 6);
  if (v == nullptr) return;
  SetPCT(&v[0], x1, y1, argb);
  SetPCT(&v[1], x2 + ox, y1, argb);
  SetPCT(&v[2], x2 + ox, y2 + oy, argb);
  SetPCT(&v[3], x2 + ox, y2 + oy, argb);
  SetPCT(&v[4], x1, y2 + oy, argb);
  SetPCT(&v[5], x1, y1, argb);
}

void OutlineRect(float x1, float y1, float x2, float y2, uint32_t argb) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  float ox = g_PrimitiveOffsetX, oy = g_PrimitiveOffsetY;
  const float xs[5] = {x1 + ox, x2 + ox, x2 + ox, x1 + ox, x1 + ox};
  const float ys[5] = {y1 + oy, y1 + oy, y2 + oy, y2 + oy, y1 + oy};
  VertexPCT* v = AllocPCT(kLineStrip, 5);
  if (v == nullptr) return;
  for (int i = 0; i < 5; ++i) SetPCT(&v[i], xs[i], ys[i], argb);
  // Each corner is drawn again as a point, so the corner pixels do not depend on how the line ends
  // are rasterised. If this second allocation fails, the lines alone remain.
  VertexPCT* p = AllocPCT(kPointList, 4);
  if (p == nullptr) return;
  for (int i = 0; i < 4; ++i) SetPCT(&p[i], xs[i], ys[i], argb);
}

void ThickLine(float x1, float y1, float x2, float y2, float w, uint32_t c1, uint32_t c2) {
  x1 += g_PrimitiveOffsetX;
  y1 += g_PrimitiveOffsetY;
  x2 += g_PrimitiveOffsetX;
  y2 += g_PrimitiveOffsetY;
  float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  // A zero length would divide by zero below; the negated test also stops a NaN length.
  if (!(len > 0)) return;
  float d = w * 0.5f;
  // The line's direction scaled to half the width; turned by a right angle it gives the corner
  // offsets. For (0,0) to (10,0) with w 4, ex is 2 and ey 0, so the corners are (0,2), (10,2),
  // (10,-2) and (0,-2).
  float ex = (x2 - x1) * d / len, ey = (y2 - y1) * d / len;
  VertexPC* v = AllocPC(kTriangleFan, 4);
  if (v == nullptr) return;
  SetPC(&v[0], x1 - ey, y1 + ex, c1);
  SetPC(&v[1], x2 - ey, y2 + ex, c2);
  SetPC(&v[2], x2 + ey, y2 - ex, c2);
  SetPC(&v[3], x1 + ey, y1 - ex, c1);
}

void RoundRect(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t centre, uint32_t edge,
               bool outline) {
  if (x1 > x2) std::swap(x1, x2);
  if (y1 > y2) std::swap(y1, y2);
  // A far edge on a whole number moves by a hundredth, 19 to 19.01, so it no longer sits exactly
  // on that coordinate.
  if (Whole(x2)) x2 += 0.01f;
  if (Whole(y2)) y2 += 0.01f;
  float w = std::fabs(x2 - x1), h = std::fabs(y2 - y1);
  // cw and ch are full corner diameters. Capping them at the box size keeps dx and dy from going
  // negative; at the cap the corner centres coincide on that axis.
  cw = std::min(cw, w);
  ch = std::min(ch, h);
  float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
  // Distance from the middle to the corner centres. With w 100 and cw 20, dx is 40, and the corner
  // radius of 10 then reaches the edge at 50.
  float dx = (w - cw) * 0.5f, dy = (h - ch) * 0.5f;
  int p = g_precision, q = p / 4;
  // One centre, four quarters of q + 1 vertices and one closing vertex: precision 24 gives 1 + 28
  // + 1 = 30.
  int n = p + 6;
  VertexPCT* v = AllocPCT(outline ? kLineStrip : kTriangleFan, n);
  if (v == nullptr) return;
  SetPCT(&v[0], cx, cy, centre);
  int at = 1;
  // Ordered to match the table's quadrants: in the first quarter cosine and sine are both
  // positive, so its centre is at +dx, +dy.
  const float ccx[4] = {cx + dx, cx - dx, cx - dx, cx + dx};
  const float ccy[4] = {cy + dy, cy + dy, cy - dy, cy - dy};
  for (int quarter = 0; quarter < 4; ++quarter)
    for (int k = quarter * q; k <= (quarter + 1) * q; ++k)
      SetPCT(&v[at++], g_cos[k] * cw * 0.5f + ccx[quarter], g_sin[k] * ch * 0.5f + ccy[quarter], edge);
  v[at] = v[1];
  // A strip starting at the centre would draw a spoke to the edge, so the centre vertex is
  // replaced by the first edge vertex.
  if (outline) v[0] = v[1];
}

}  // namespace

void GR_Draw_Init() { GR_Draw_Set_Circle_Precision(24); }

// Clamps, then rounds down to a multiple of 4, so 30 becomes 28. RoundRect needs the multiple of 4
// to split the table into equal quarters.
void GR_Draw_Set_Circle_Precision(int32_t n) {
  n = std::clamp(n, 4, 64);
  g_precision = n - n % 4;
  for (int k = 0; k <= g_precision; ++k) {
    float angle = static_cast<float>((2.0 * k * 3.1415927410125732) / g_precision);
    g_cos[k] = static_cast<float>(std::cos(static_cast<double>(angle)));
    g_sin[k] = static_cast<float>(std::sin(static_cast<double>(angle)));
  }
}

int32_t GR_Draw_Get_Circle_Precision() { return g_precision; }

void GR_Draw_Point(float x, float y) { GR_Draw_Point_Colour(x, y, GR_Draw_GetColour()); }

void GR_Draw_Point_Colour(float x, float y, uint32_t colour) {
  VertexPC* v = AllocPC(kPointList, 1);
  if (v != nullptr) SetPC(v, x + g_PrimitiveOffsetX, y + g_PrimitiveOffsetY, Argb(colour));
}

void GR_Draw_Line(float x1, float y1, float x2, float y2) {
  // Passed on as an engine colour because GR_Draw_Line_Colour converts it. The thick-line helper
  // takes ARGB, so its callers convert beforehand.
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_Line_Colour(x1, y1, x2, y2, c, c);
}

void GR_Draw_Line_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2) {
  VertexPC* v = AllocPC(kLineList, 2);
  if (v == nullptr) return;
  SetPC(&v[0], x1 + g_PrimitiveOffsetX, y1 + g_PrimitiveOffsetY, Argb(c1));
  SetPC(&v[1], x2 + g_PrimitiveOffsetX, y2 + g_PrimitiveOffsetY, Argb(c2));
}

void GR_Draw_Line_Width(float x1, float y1, float x2, float y2, float width) {
  uint32_t c = GR_Draw_GetARGB();
  ThickLine(x1, y1, x2, y2, width, c, c);
}

void GR_Draw_Line_Width_Colour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2) {
  ThickLine(x1, y1, x2, y2, width, Argb(c1), Argb(c2));
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline) {
  uint32_t c = GR_Draw_GetColour();
  GR_Draw_Triangle_Colour(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_Triangle_Colour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                             uint32_t c3, bool outline) {
  // An outline needs a fourth vertex, a copy of the first, to draw the closing side.
  VertexPCT* v = AllocPCT(outline ? kLineStrip : kTriangleList, outline ? 4 : 3);
  if (v == nullptr) return;
  SetPCT(&v[0], x1, y1, Argb(c1));
  SetPCT(&v[1], x2, y2, Argb(c2));
  SetPCT(&v[2], x3, y3, Argb(c3));
  if (outline) v[3] = v[0];
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline) {
  if (outline)
    OutlineRect(x1, y1, x2, y2, GR_Draw_GetARGB());
  else
    FilledRect(x1, y1, x2, y2, GR_Draw_GetARGB());
}

void GR_Draw_Rectangle_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                              uint32_t c4, bool outline) {
  float nearX = x1, nearY = y1, farX = x2 + g_PrimitiveOffsetX, farY = y2 + g_PrimitiveOffsetY;
  if (nearX > farX) std::swap(nearX, farX);
  if (nearY > farY) std::swap(nearY, farY);
  if (Whole(farX)) farX += 0.01f;
  if (Whole(farY)) farY += 0.01f;
  // Five vertices serve both modes: the repeated first corner closes the strip, and in the fan it
  // only adds a triangle of no area. Colours follow the sorted corners, so c1 is at the smaller x
  // and y even if the caller swaps the corners.
  VertexPCT* v = AllocPCT(outline ? kLineStrip : kTriangleFan, 5);
  if (v == nullptr) return;
  SetPCT(&v[0], nearX, nearY, Argb(c1));
  SetPCT(&v[1], farX, nearY, Argb(c2));
  SetPCT(&v[2], farX, farY, Argb(c3));
  SetPCT(&v[3], nearX, farY, Argb(c4));
  v[4] = v[0];
}

void GR_Draw_Circle(float x, float y, float r, bool outline) {
  uint32_t c = GR_Draw_GetARGB();
  Ellipse(x - r, y - r, x + r, y + r, c, c, outline);
}

void GR_Draw_Circle_Colour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline) {
  Ellipse(x - r, y - r, x + r, y + r, Argb(c1), Argb(c2), outline);
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline) {
  uint32_t c = GR_Draw_GetARGB();
  Ellipse(x1, y1, x2, y2, c, c, outline);
}

void GR_Draw_Ellipse_Colour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline) {
  Ellipse(x1, y1, x2, y2, Argb(c1), Argb(c2), outline);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float cw, float ch, bool outline) {
  uint32_t c = GR_Draw_GetARGB();
  RoundRect(x1, y1, x2, y2, cw, ch, c, c, outline);
}

void GR_Draw_RoundRect_Colour(float x1, float y1, float x2, float y2, float cw, float ch, uint32_t c1, uint32_t c2,
                              bool outline) {
  RoundRect(x1, y1, x2, y2, cw, ch, Argb(c1), Argb(c2), outline);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size) {
  float len = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (!(len > 0)) return;
  uint32_t c = GR_Draw_GetARGB();
  VertexPC* shaft = AllocPC(kLineList, 2);
  if (shaft == nullptr) return;
  SetPC(&shaft[0], x1 + g_PrimitiveOffsetX, y1 + g_PrimitiveOffsetY, c);
  SetPC(&shaft[1], x2 + g_PrimitiveOffsetX, y2 + g_PrimitiveOffsetY, c);
  // The head is never longer than the arrow itself.
  float s = std::min(size, len);
  // The head reaches back by (dx, dy) and spreads a third of that to each side. For (0,0) to
  // (10,0) with size 6 the base points are (4,2) and (4,-2).
  float dx = s * (x2 - x1) / len, dy = s * (y2 - y1) / len;
  VertexPCT* head = AllocPCT(kTriangleList, 3);
  if (head == nullptr) return;
  SetPCT(&head[0], x2 - dx - dy / 3, y2 - dy + dx / 3, c);
  SetPCT(&head[1], x2, y2, c);
  SetPCT(&head[2], x2 - dx + dy / 3, y2 - dy - dx / 3, c);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up) {
  uint32_t a = GR_Draw_GetAlphaByte();
  uint32_t light = GR_Colour_To_ARGB(0xFFFFFF, a), dark = GR_Colour_To_ARGB(0x808080, a);
  VertexPCT* v = AllocPCT(kTriangleList, 6);
  if (v == nullptr) return;
  // The first triangle covers the top and left edges, the second the bottom and right. Swapping
  // their shades makes the button look raised or pressed.
  uint32_t first = up ? light : dark, second = up ? dark : light;
  SetPCT(&v[0], x1, y1, first);
  SetPCT(&v[1], x2, y1, first);
  SetPCT(&v[2], x1, y2, first);
  SetPCT(&v[3], x1, y2, second);
  SetPCT(&v[4], x2, y1, second);
  SetPCT(&v[5], x2, y2, second);
  // The face goes in after the bevel and covers all but a border of 2 units.
  float fx1 = x1 + 2, fy1 = y1 + 2, fx2 = x2 - 2, fy2 = y2 - 2;
  FilledRect(fx1, fy1, fx2, fy2, GR_Draw_GetARGB());
}

// Blends the three colour bytes separately and leaves the top byte 0. Clamping after rounding lets
// t outside 0 to 1 saturate instead of spilling into the next byte. Bytes 0 and 255 at t 0.5 give
// 127.5, which rounds to 128 in the default mode.
uint32_t GR_Merge_Colour(uint32_t c1, uint32_t c2, float t) {
  uint32_t out = 0;
  for (int shift = 0; shift <= 16; shift += 8) {
    float a = static_cast<float>((c1 >> shift) & 0xFF), b = static_cast<float>((c2 >> shift) & 0xFF);
    float v = std::nearbyint((1.0f - t) * a + t * b);
    v = std::clamp(v, 0.0f, 255.0f);
    out |= static_cast<uint32_t>(v) << shift;
  }
  return out;
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t minColour,
                       uint32_t midColour, uint32_t maxColour, int32_t direction, bool showBack, bool showBorder) {
  if (showBack) {
    GR_Draw_Rectangle_Colour(x1, y1, x2, y2, back, back, back, back, false);
    if (showBorder) GR_Draw_Rectangle_Colour(x1, y1, x2, y2, 0, 0, 0, 0, true);
  }
  // Written as a negation so that NaN also becomes 0.
  if (!(amount > 0)) amount = 0;
  if (amount > 100) amount = 100;
  // An empty bar still leaves the background drawn above.
  if (amount == 0) return;
  float a = amount / 100.0f;
  // Moves one edge and keeps the opposite one fixed: 1 grows from x2, 2 from y1, 3 from y2,
  // anything else from x1. From 0 to 200 at amount 25, the default case puts x2 at 50.
  switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * a; break;
    case 2: y2 = y1 + (y2 - y1) * a; break;
    case 3: y1 = y2 - (y2 - y1) * a; break;
    default: x2 = x1 + (x2 - x1) * a; break;
  }
  // Two ramps meet at midColour: amount 75 is halfway from mid to max, and 50 gives mid exactly.
  uint32_t c = amount > 50 ? GR_Merge_Colour(midColour, maxColour, (amount - 50) / 50)
                           : GR_Merge_Colour(minColour, midColour, amount / 50);
  GR_Draw_Rectangle_Colour(x1, y1, x2, y2, c, c, c, c, false);
  if (showBorder) GR_Draw_Rectangle_Colour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

// Discards any vertices not yet ended. After an illegal texture the primitive stays open and is
// drawn untextured.
void GR_Draw_Primitive_Begin(int32_t kind, int64_t texture) {
  g_prim.count = 0;
  g_prim.kind = kind;
  g_prim.texture = -1;
  g_prim.entry = nullptr;
  g_prim.texWidth = g_prim.texHeight = 1;
  if (texture == -1) return;
  // An existing texture id takes precedence over reading the value as a page entry handle.
  if (texture >= 0 && texture <= 0x7FFFFFFF && GR_Texture_Exists(static_cast<int32_t>(texture))) {
    g_prim.texture = static_cast<int32_t>(texture);
    return;
  }
  if (texture <= 16384) {
    Error_Show_Runtime("Illegal texture supplied.", false);
    return;
  }
  TexturePageEntry* entry = nullptr;
  int32_t id = -1;
  if (!GR_Texture_ResolveValue(texture, &entry, &id) || entry == nullptr) {
    Error_Show_Runtime("Illegal texture supplied.", false);
    return;
  }
  g_prim.entry = entry;
  g_prim.texture = entry->texture;
  const GR_D3D_Texture* t = GR_Texture_GetBackend(entry->texture);
  if (t != nullptr) {
    // The size word packs width - 1 in its low 13 bits and height - 1 in the next 13, so 255 in
    // the low field means 256 texels.
    g_prim.texWidth = static_cast<float>((t->size & 0x1FFF) + 1);
    g_prim.texHeight = static_cast<float>(((t->size >> 13) & 0x1FFF) + 1);
  }
}

void GR_Draw_Primitive_Vertex_Texture_Colour(float x, float y, float u, float v, uint32_t colour, float alpha) {
  // Vertices past the fixed buffer are ignored; nothing is sent early.
  if (g_prim.count >= 1001) return;
  if (g_prim.entry != nullptr) {
    const TexturePageEntry* e = g_prim.entry;
    // Maps 0 to 1 across the entry's rectangle on its page: sourceX 64, targetWidth 32 and page
    // width 256 turn u 0.5 into 80 / 256 = 0.3125.
    u = (static_cast<float>(e->targetWidth) * u + static_cast<float>(e->sourceX)) / g_prim.texWidth;
    v = (static_cast<float>(e->targetHeight) * v + static_cast<float>(e->sourceY)) / g_prim.texHeight;
  }
  g_prim.vertices[g_prim.count++] =
      VertexPCT{x, y, GR_3D_GetDepth(), GR_Colour_To_ARGB(colour & 0xFFFFFF, GR_Alpha_Byte_Rounded(alpha)), u, v};
}

void GR_Draw_Primitive_Vertex(float x, float y) {
  if (g_prim.count >= 1001) return;
  g_prim.vertices[g_prim.count++] = VertexPCT{x, y, GR_3D_GetDepth(), GR_Draw_GetARGB(), 0, 0};
}

void GR_Draw_Primitive_Vertex_Colour(float x, float y, uint32_t colour, float alpha) {
  if (g_prim.count >= 1001) return;
  g_prim.vertices[g_prim.count++] =
      VertexPCT{x, y, GR_3D_GetDepth(), GR_Colour_To_ARGB(colour & 0xFFFFFF, GR_Alpha_Byte_Rounded(alpha)), 0, 0};
}

void GR_Draw_Primitive_Vertex_Texture(float x, float y, float u, float v) {
  // Needed although the callee checks too: on a full buffer the callee adds nothing, and the
  // colour write below would repaint the last stored vertex.
  if (g_prim.count >= 1001) return;
  uint32_t c = GR_Draw_GetARGB();
  GR_Draw_Primitive_Vertex_Texture_Colour(x, y, u, v, 0, 1);
  g_prim.vertices[g_prim.count - 1].colour = c;
}

void GR_Draw_Primitive_End() {
  if (g_prim.kind < 1 || g_prim.kind > 6 || g_prim.count == 0) return;
  // Checked again here, since the texture may have gone since Begin; the primitive is then drawn
  // without one.
  GR_D3D_Texture* t = GR_Texture_Exists(g_prim.texture) ? GR_Texture_GetBackend(g_prim.texture) : nullptr;
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(g_prim.kind, t, 24, g_prim.count));
  if (v != nullptr) std::copy(g_prim.vertices, g_prim.vertices + g_prim.count, v);
  g_prim.count = 0;
}

int32_t GR_Draw_Primitive_Count() { return g_prim.count; }
