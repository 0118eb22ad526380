// The quad drawers: every sprite, background, surface and glyph image goes through here into
// the vertex batch. Entry drawers emit triangle lists (which batch); texture-id drawers emit
// fans (which end the batch).
#include <cmath>

#include "graphics/batcher.h"
#include "graphics/colour.h"
#include "graphics/graphics_core.h"
#include "graphics/gr_3d.h"
#include "graphics/texture_table.h"
#include "base/number.h"

// Turns a draw request into one textured quad, or into a run of them for tiling. A drawer looks up
// the texture's record, works out four corners in the order top-left, top-right, bottom-right,
// bottom-left, rotates them with Place where it takes an angle, and hands them to EmitList or
// EmitFan, which write the vertices at the current depth. The drawers that return a bool give
// false when the texture is not found; true can also mean that nothing was left to draw. This flag
// is shared state: while it is set, list vertices carry their corner's number in two colour bits.
bool g_CornerIds = false;

namespace {

// The codes use only bit 0 and bit 16, the lowest bits of two different colour bytes, so two bits
// tell four corners apart. Mark clears exactly these bits, so a new code must stay within them or
// its mask must change too.
constexpr uint32_t kCornerTL = 0, kCornerTR = 0x1, kCornerBR = 0x10000, kCornerBL = 0x10001;

// Holds an offset from the drawing position before Place runs and an absolute position after it.
// Drawers that don't rotate fill in absolute positions at once.
struct Corner {
  float x, y;
};

// Steps c forward by whole tiles until c + step >= limit, without looping once per tile (a view
// far from the origin must not cost time proportional to its distance).
int64_t StepUpTo(int64_t c, int64_t step, float limit) {
  // With c = -30, step = 100 and limit = 1000, c + step is 70, k is ceil(930 / 100) = 10 and c
  // becomes 970, whose tile ends at 1070. The jump is worked out in double, and the loop after it
  // makes up for any rounding.
  if (limit > static_cast<float>(c + step)) {
    double k = std::ceil((static_cast<double>(limit) - static_cast<double>(c + step)) / static_cast<double>(step));
    // The bound keeps k * step under about 9.0e15, so both the cast and the product fit in 64
    // bits.
    if (k > 0 && k < 9.0e15 / static_cast<double>(step)) c += static_cast<int64_t>(k) * step;
    while (limit > static_cast<float>(c + step)) c += step;
  }
  return c;
}

// At most this many tiles per call: more cannot be told apart on any screen.
constexpr int kMaxTiles = 1 << 20;

// A colour changes by at most one level in two of its channels: 0xFFFFFFFF with the top-right code
// becomes 0xFFFEFFFF.
uint32_t Mark(uint32_t colour, uint32_t code) { return g_CornerIds ? (colour & ~0x00010001u) | code : colour; }

// Drops the fraction, so 0.5 gives 127 where ColourRounded gives 128.
uint32_t AlphaTruncated(float alpha) {
  float a = alpha * 255.0f;
  // Written as a negated test so that NaN also ends up as 0 and never reaches the integer cast.
  if (!(a > 0.0f)) return 0;
  if (a >= 255.0f) return 255;
  return static_cast<uint32_t>(a);
}

uint32_t ColourTruncated(uint32_t colour, float alpha) { return ColourAlphaToARGB(colour, alpha); }

// Clamps alpha to 0 to 255, rounds it to the nearest whole number and swaps the first and third
// colour bytes: 0x0000FF with alpha 1 becomes 0xFFFF0000.
uint32_t ColourRounded(uint32_t colour, float alpha) {
  float a = alpha * 255.0f;
  if (!(a > 0.0f)) a = 0.0f;
  if (a > 255.0f) a = 255.0f;
  uint32_t byte = static_cast<uint32_t>(std::lround(a));
  return byte << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// A valid entry names a texture slot in use.
const TextureRecord* EntryRecord(const TexturePageEntry* e) { return e ? GR_Texture_Record(e->texture) : nullptr; }

// Angles are in radians; the work is done in double and only the results are narrowed.
void SinCos(float angle, float* s, float* c) {
  *s = static_cast<float>(std::sin(static_cast<double>(angle)));
  *c = static_cast<float>(std::cos(static_cast<double>(angle)));
}

// Corners TL, TR, BR, BL as offsets from (x, y), rotated unless the angle is under the threshold.
void Place(Corner* k, float x, float y, float angle, float threshold) {
  // Below the threshold the corners are only moved, which keeps upright quads free of rounding
  // from the sine and cosine.
  if (std::fabs(angle) < threshold) {
    for (int i = 0; i < 4; ++i) k[i] = {x + k[i].x, y + k[i].y};
    return;
  }
  float s, c;
  SinCos(angle, &s, &c);
  for (int i = 0; i < 4; ++i) {
    float dx = k[i].x, dy = k[i].y;
    // With y growing downwards a positive angle turns counter-clockwise: at a quarter turn the
    // offset (10, 0) lands at (x, y - 10).
    k[i] = {x + c * dx + s * dy, y - s * dx + c * dy};
  }
}

// The usual list order of the six vertices: TL, TR, BR, BR, BL, TL.
constexpr int kListOrder[6] = {0, 1, 2, 2, 3, 0};

// Six vertices of corners k (TL, TR, BR, BL) in the given order.
void EmitList(GR_D3D_Texture* t, const Corner* k, float ul, float vt, float ur, float vb, const uint32_t* colours,
              const int* order = kListOrder) {
  // The vertices are written straight into the batch's memory, so all six requested here must be
  // filled.
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleList, t, kStridePCT, 6));
  float z = GR_3D_GetDepth();
  const float u[4] = {ul, ur, ur, ul}, w[4] = {vt, vt, vb, vb};
  static const uint32_t kCodes[4] = {kCornerTL, kCornerTR, kCornerBR, kCornerBL};
  for (int i = 0; i < 6; ++i) {
    int c = order[i];
    // Position, colour, code and texture coordinates are all picked by corner number, so a corner
    // used by both triangles gets identical vertices whatever the order.
    v[i] = {k[c].x, k[c].y, z, Mark(colours[c], kCodes[c]), u[c], w[c]};
  }
}

// Four vertices TL, TR, BR, BL as a fan; fans never carry corner ids.
void EmitFan(GR_D3D_Texture* t, const Corner* k, float ul, float vt, float ur, float vb, const uint32_t* colours) {
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleFan, t, kStridePCT, 4));
  float z = GR_3D_GetDepth();
  const float u[4] = {ul, ur, ur, ul}, w[4] = {vt, vt, vb, vb};
  for (int i = 0; i < 4; ++i) v[i] = {k[i].x, k[i].y, z, colours[i], u[i], w[i]};
}

// Texture coordinates come from the source size while the corners come from the target size, so an
// image stored smaller than its target is stretched to fit.
void EntryUV(const TexturePageEntry* e, const TextureRecord* r, float* ul, float* vt, float* ur, float* vb) {
  *ul = static_cast<float>(e->sourceX) * r->texelWidth;
  *vt = static_cast<float>(e->sourceY) * r->texelHeight;
  *ur = static_cast<float>(e->sourceX + e->sourceWidth) * r->texelWidth;
  *vb = static_cast<float>(e->sourceY + e->sourceHeight) * r->texelHeight;
}

// Changes the caller's entry for good. The part drawer divides by these sizes, so it must run
// before that division.
void FixTargetSize(TexturePageEntry* e) {
  if (e->targetWidth == 0) e->targetWidth = 1;
  if (e->targetHeight == 0) e->targetHeight = 1;
}

// The trimming of the part drawers: the requested part is in full-image coordinates, the stored
// rectangle covers only the target rectangle. The part is clamped to the stored rectangle, so
// offsets are never negative and never run past its far edges.
struct Trim {
  // X and Y are where the remaining part is drawn, W and H its unscaled size, and ox and oy how
  // far into the stored rectangle it begins.
  float X, Y, W, H;
  float ox, oy;
};
// Returns false when nothing of the part lies on the stored rectangle; the callers treat that as a
// successful draw of nothing.
bool TrimPart(const TexturePageEntry* e, float left, float top, float w, float h, float x, float y, float xs, float ys,
              float s, float c, Trim* t) {
  t->W = w;
  t->H = h;
  t->X = x;
  t->Y = y;
  t->ox = t->oy = 0;
  float tx = e->targetX, ty = e->targetY;
  // The part begins before the stored pixels, so its empty margin is cut off and the drawing
  // position moves by the same distance. With targetX 10, left 0 and w 16, d is 10 and 6 columns
  // remain.
  if (tx > left) {
    float d = tx - left;
    t->X = x + static_cast<float>(Real_ToInt32(d * c * xs));
    t->Y = y - static_cast<float>(Real_ToInt32(d * s * ys));
    t->W = w - d;
  } else {
    // The part begins inside the stored pixels. With targetX 10, targetWidth 20, left 25 and w 16,
    // ox is 15 and the width is cut to 5 below.
    t->ox = left - tx;
  }
  if (ty > top) {
    float d = ty - top;
    t->X = t->X + static_cast<float>(Real_ToInt32(d * s * xs));
    t->Y = t->Y + static_cast<float>(Real_ToInt32(d * c * ys));
    t->H = h - d;
  } else {
    t->oy = top - ty;
  }
  float tw = e->targetWidth, th = e->targetHeight;
  // The offsets are limited first, so the room left, tw - ox and th - oy, can't be negative when
  // the sizes are limited by it.
  if (t->ox > tw) t->ox = tw;
  if (t->oy > th) t->oy = th;
  if (t->W > tw - t->ox) t->W = tw - t->ox;
  if (t->H > th - t->oy) t->H = th - t->oy;
  return t->W > 0 && t->H > 0;
}

}  // namespace

bool GR_Texture_Draw_Entry(TexturePageEntry* e, float x, float y) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  FixTargetSize(e);
  // The target offset puts back the margin that was trimmed from the image, so x and y refer to
  // the corner of the full image.
  float L = x + e->targetX, T = y + e->targetY;
  float R = x + static_cast<float>(e->targetX + e->targetWidth), B = y + static_cast<float>(e->targetY + e->targetHeight);
  Corner k[4] = {{L, T}, {R, T}, {R, B}, {L, B}};
  // White leaves the texture's colours as they are; only the current draw alpha has an effect.
  uint32_t col = AlphaTruncated(GR_Draw_GetAlpha()) << 24 | 0xFFFFFFu;
  const uint32_t colours[4] = {col, col, col, col};
  float ul, vt, ur, vb;
  EntryUV(e, r, &ul, &vt, &ur, &vb);
  EmitList(r->texture, k, ul, vt, ur, vb, colours);
  return true;
}

bool GR_Texture_Draw(int32_t id, float x, float y) {
  const TextureRecord* r = GR_Texture_Record(id);
  if (!r) return false;
  Corner k[4] = {{x, y}, {x + r->width, y}, {x + r->width, y + r->height}, {x, y + r->height}};
  uint32_t col = AlphaTruncated(GR_Draw_GetAlpha()) << 24 | 0xFFFFFFu;
  const uint32_t colours[4] = {col, col, col, col};
  // Unlike the other drawers that take an id, this one emits a list. The far coordinates are the
  // image size times the texel size, which is below 1 when the image doesn't fill its texture.
  EmitList(r->texture, k, 0, 0, r->width * r->texelWidth, r->height * r->texelHeight, colours);
  return true;
}

bool GR_Texture_Draw_Ext_Entry(TexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys,
                               float angle, uint32_t colour, float alpha) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  uint32_t col = ColourTruncated(colour, alpha);
  // The origin is given in full-image coordinates, so the trimmed margin is taken off before
  // scaling. With xo 16, targetX 4 and xs 2 the left edge is at -24 from x.
  float left = static_cast<float>((static_cast<double>(xo) - e->targetX) * -static_cast<double>(xs));
  float top = static_cast<float>((static_cast<double>(yo) - e->targetY) * -static_cast<double>(ys));
  FixTargetSize(e);
  float right = xs * static_cast<float>(e->targetWidth) + left;
  float bottom = ys * static_cast<float>(e->targetHeight) + top;
  Corner k[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  Place(k, x, y, angle, 0.001f);
  const uint32_t colours[4] = {col, col, col, col};
  float ul, vt, ur, vb;
  EntryUV(e, r, &ul, &vt, &ur, &vb);
  EmitList(r->texture, k, ul, vt, ur, vb, colours);
  return true;
}

bool GR_Texture_Draw_Ext(int32_t id, float xo, float yo, float x, float y, float xs, float ys, float angle,
                         uint32_t colour, float alpha) {
  if (!GR_Texture_Record(id)) return false;
  // A record without a size is given 8 x 8 with texels of 0.125, so its coordinates run from 0 to
  // 1. The change is made in the shared record and stays for later calls, which is why the const
  // is cast away.
  auto* r = const_cast<TextureRecord*>(GR_Texture_Record(id));
  if (r->width == 0 || r->height == 0) {
    r->width = r->height = 8;
    r->texelWidth = r->texelHeight = 0.125f;
  }
  // The origin becomes the point (0, 0) of the offsets, so Place turns the image about it and puts
  // it at (x, y).
  float left = -xs * xo, top = -ys * yo;
  float right = xs * r->width + left, bottom = ys * r->height + top;
  Corner k[4] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
  Place(k, x, y, angle, 0.001f);
  uint32_t col = ColourTruncated(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  EmitFan(r->texture, k, 0, 0, r->width * r->texelWidth, r->height * r->texelHeight, colours);
  return true;
}

// Ignores the image's own size: the whole image is spread over w x h. A negative w or h puts the
// far corners on the other side and mirrors it.
bool GR_Texture_Draw_Stretched(int32_t id, float x, float y, float w, float h, uint32_t colour, float alpha) {
  const TextureRecord* r = GR_Texture_Record(id);
  if (!r) return false;
  Corner k[4] = {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}};
  uint32_t col = ColourTruncated(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  EmitFan(r->texture, k, 0, 0, r->width * r->texelWidth, r->height * r->texelHeight, colours);
  return true;
}

// The points must come in the order top-left, top-right, bottom-right, bottom-left. The stored
// rectangle is stretched over them whole, and the trimmed margin is not put back.
bool GR_Texture_Draw_Pos_Entry(TexturePageEntry* e, float x1, float y1, float x2, float y2, float x3, float y3,
                               float x4, float y4, uint32_t colour, float alpha) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  Corner k[4] = {{x1, y1}, {x2, y2}, {x3, y3}, {x4, y4}};
  uint32_t col = ColourTruncated(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  float ul, vt, ur, vb;
  EntryUV(e, r, &ul, &vt, &ur, &vb);
  EmitList(r->texture, k, ul, vt, ur, vb, colours);
  return true;
}

bool GR_Texture_Draw_Part_Entry(TexturePageEntry* e, float left, float top, float w, float h, float x, float y,
                                float xs, float ys, float angle, uint32_t colour, float alpha) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  FixTargetSize(e);
  uint32_t col = ColourTruncated(colour, alpha);
  float s, c;
  SinCos(angle, &s, &c);
  Trim t;
  // Nothing to draw still counts as success, since the texture was found.
  if (!TrimPart(e, left, top, w, h, x, y, xs, ys, s, c, &t)) return true;
  // The part's own top-left corner is the pivot, so rotation and scaling leave t.X and t.Y in
  // place.
  Corner k[4] = {{0, 0}, {t.W * xs, 0}, {t.W * xs, t.H * ys}, {0, t.H * ys}};
  Place(k, t.X, t.Y, angle, 0.001f);
  // Converts target pixels to stored texels. With sourceWidth 64 and targetWidth 128, kx is 0.5
  // and an ox of 20 starts 10 texels in.
  float kx = static_cast<float>(static_cast<double>(e->sourceWidth) / e->targetWidth);
  float ky = static_cast<float>(static_cast<double>(e->sourceHeight) / e->targetHeight);
  float ul = (e->sourceX + kx * t.ox) * r->texelWidth;
  float ur = (e->sourceX + kx * t.ox + kx * t.W) * r->texelWidth;
  float vt = (e->sourceY + ky * t.oy) * r->texelHeight;
  float vb = (e->sourceY + ky * t.oy + ky * t.H) * r->texelHeight;
  // This drawer's own order: TL, TR, BL, TR, BR, BL.
  static const int kOrder[6] = {0, 1, 3, 1, 2, 3};
  const uint32_t colours[4] = {col, col, col, col};
  // This order cuts the quad along the top-right to bottom-left diagonal, where the usual list
  // order cuts from top-left to bottom-right.
  EmitList(r->texture, k, ul, vt, ur, vb, colours, kOrder);
  return true;
}

bool GR_Texture_Draw_Part(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                          float angle, uint32_t colour, float alpha) {
  const TextureRecord* r = GR_Texture_Record(id);
  if (!r) return false;
  Corner k[4] = {{0, 0}, {w * xs, 0}, {w * xs, h * ys}, {0, h * ys}};
  Place(k, x, y, angle, 0.001f);
  uint32_t col = ColourTruncated(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  // No trimming here: the requested rectangle is used as it stands, so one reaching past the image
  // gives coordinates past it too.
  EmitFan(r->texture, k, left * r->texelWidth, top * r->texelHeight, (left + w) * r->texelWidth,
          (top + h) * r->texelHeight, colours);
  return true;
}

// Takes the corners clockwise from the top-left, with one finished colour each: alpha must already
// be in the top byte, as no conversion happens here.
void GR_Texture_Draw_Simple(GR_D3D_Texture* texture, QuadPoint p1, QuadPoint p2, QuadPoint p3, QuadPoint p4,
                            float ul, float vt, float ur, float vb, uint32_t k1, uint32_t k2, uint32_t k3, uint32_t k4) {
  Corner k[4] = {{p1.x, p1.y}, {p2.x, p2.y}, {p3.x, p3.y}, {p4.x, p4.y}};
  const uint32_t colours[4] = {k1, k2, k3, k4};
  EmitList(texture, k, ul, vt, ur, vb, colours);
}

bool GR_Texture_Draw_General_Entry(TexturePageEntry* e, float left, float top, float w, float h, float x, float y,
                                   float xs, float ys, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                                   float alpha) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  FixTargetSize(e);
  float s, c;
  SinCos(angle, &s, &c);
  Trim t;
  if (!TrimPart(e, left, top, w, h, x, y, xs, ys, s, c, &t)) return true;
  Corner k[4] = {{0, 0}, {t.W * xs, 0}, {t.W * xs, t.H * ys}, {0, t.H * ys}};
  // This pair of drawers treats angles under 0.01 radians, about 0.57 degrees, as upright; the
  // single-colour drawers rotate from 0.001.
  Place(k, t.X, t.Y, angle, 0.01f);
  float ul = (e->sourceX + t.ox) * r->texelWidth, ur = (e->sourceX + t.ox + t.W) * r->texelWidth;
  float vt = (e->sourceY + t.oy) * r->texelHeight, vb = (e->sourceY + t.oy + t.H) * r->texelHeight;
  GR_Texture_Draw_Simple(r->texture, {k[0].x, k[0].y}, {k[1].x, k[1].y}, {k[2].x, k[2].y}, {k[3].x, k[3].y}, ul, vt,
                         ur, vb, ColourRounded(c1, alpha), ColourRounded(c2, alpha), ColourRounded(c3, alpha),
                         ColourRounded(c4, alpha));
  return true;
}

bool GR_Texture_Draw_General(int32_t id, float left, float top, float w, float h, float x, float y, float xs, float ys,
                             float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  const TextureRecord* r = GR_Texture_Record(id);
  if (!r) return false;
  float right = w * xs, bottom = h * ys;
  Corner k[4];
  // The cut-off must match the one passed to Place below, so that the shifted corners are used
  // only when the quad is really rotated.
  if (std::fabs(angle) < 0.01f) {
    k[0] = {0, 0};
    k[1] = {right, 0};
    k[2] = {right, bottom};
    k[3] = {0, bottom};
  } else {
    // A rotated quad starts half a pixel further up and left while its far edges stay, so it is
    // half a pixel larger each way before turning.
    k[0] = {-0.5f, -0.5f};
    k[1] = {right, -0.5f};
    k[2] = {right, bottom};
    k[3] = {-0.5f, bottom};
  }
  Place(k, x, y, angle, 0.01f);
  const uint32_t colours[4] = {ColourTruncated(c1, alpha), ColourTruncated(c2, alpha), ColourTruncated(c3, alpha),
                               ColourTruncated(c4, alpha)};
  EmitFan(r->texture, k, left * r->texelWidth, top * r->texelHeight, (left + w) * r->texelWidth,
          (top + h) * r->texelHeight, colours);
  return true;
}

bool GR_Texture_Draw_Tiled(int32_t id, float xo, float yo, float x, float y, float xs, float ys, bool horizontal,
                           bool vertical, float vx, float vy, float vw, float vh, uint32_t colour, float alpha) {
  const TextureRecord* r = GR_Texture_Record(id);
  if (!r) return false;
  int32_t tw = Real_ToInt32(r->width * xs), th = Real_ToInt32(r->height * ys);
  // Besides refusing tiles under one pixel and negative scales, this keeps the remainders below
  // from dividing by zero.
  if (tw < 1 || th < 1) return false;
  uint32_t col = ColourRounded(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  float left = -xs * xo, right = r->width * xs + left, top = -ys * yo, bottom = r->height * ys + top;
  float ur = r->width * r->texelWidth, vb = r->height * r->texelHeight;
  int64_t cx = Real_RoundToInt32(x);
  if (horizontal) {
    // Brings the start into the range from -tw + 1 to 0 before stepping towards the view. With x
    // 130 and tw 100, 30 becomes -70, and a view starting at 250 moves it on to 230.
    cx %= tw;
    if (cx > 0) cx -= tw;
    cx = StepUpTo(cx, tw, vx);
  }
  // Only the far edge is tested, so a single untiled column left of the view is still emitted.
  if (vx + vw <= static_cast<float>(cx)) return true;
  int tiles = 0;
  while (tiles < kMaxTiles) {
    // The row start is worked out again for each column, because the inner loop moves cy.
    int64_t cy = Real_RoundToInt32(y);
    if (vertical) {
      cy %= th;
      if (cy > 0) cy -= th;
      cy = StepUpTo(cy, th, vy);
    }
    // Every column counts at least once, so the column walk is bounded too.
    ++tiles;
    for (; tiles < kMaxTiles && vy + vh > static_cast<float>(cy); ++tiles) {
      float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
      Corner k[4] = {{fx + left, fy + top}, {fx + right, fy + top}, {fx + right, fy + bottom}, {fx + left, fy + bottom}};
      EmitFan(r->texture, k, 0, 0, ur, vb, colours);
      // Without vertical tiling one tile per column is enough.
      if (!vertical) break;
      cy += th;
    }
    // Moves on only if the next column would start before the view's right edge.
    if (horizontal && vx + vw > static_cast<float>(cx + tw)) cx += tw;
    else break;
  }
  return true;
}

bool GR_Texture_Draw_Tiled_Entry(TexturePageEntry* e, float xo, float yo, float x, float y, float xs, float ys,
                                 bool horizontal, bool vertical, float vx, float vy, float vw, float vh, uint32_t colour,
                                 float alpha) {
  const TextureRecord* r = EntryRecord(e);
  if (!r) return false;
  // Tiles are spaced by the full image size, margins included, and not by the stored part. The
  // spacing is a whole number of pixels, and one below 1 is refused before it is used as a
  // divisor.
  int32_t tw = Real_ToInt32(e->fullWidth * xs), th = Real_ToInt32(e->fullHeight * ys);
  if (tw <= 0 || th <= 0) return false;
  FixTargetSize(e);
  uint32_t col = ColourTruncated(colour, alpha);
  const uint32_t colours[4] = {col, col, col, col};
  float ul, vt, ur, vb;
  EntryUV(e, r, &ul, &vt, &ur, &vb);
  // Each quad covers only the stored part: with fullWidth 64, targetWidth 40 and scale 1, tiles
  // sit 64 apart and leave 24 empty columns between them.
  float qw = e->targetWidth * xs, qh = e->targetHeight * ys;
  // Finds the first tile position on one axis; it is used for columns and rows alike, with the
  // same step the loops below advance by.
  auto reduce = [](int64_t c, int32_t step, float viewStart, float viewSize) {
    c = static_cast<int64_t>(std::fmod(static_cast<double>(c), static_cast<double>(step)));
    if (c > 0) c -= step;
    c = StepUpTo(c, step, viewStart);
    // A view left of (or above) the first tile: step back until the tile starts before the
    // view's end, in one jump so that a far view costs no time per tile.
    float end = viewStart + viewSize;
    if (static_cast<float>(c) >= end) {
      // With c -34, step 64 and end -180, k is floor(146 / 64) + 1 = 3 and c becomes -226, the
      // first position before the end.
      double k = std::floor((static_cast<double>(c) - static_cast<double>(end)) / static_cast<double>(step)) + 1.0;
      if (k > 0 && k < 9.0e15 / static_cast<double>(step)) c -= static_cast<int64_t>(k) * step;
      while (static_cast<float>(c) >= end) c -= step;
    }
    // Starts one tile earlier than the search found. A start of 30 with step 64 and a view from 0
    // to 320 is reduced to -34 and returned as -98.
    return c - step;
  };
  // The scaled offset and the position are converted separately and added in 64 bits, so two large
  // values can't overflow the sum.
  int64_t cx = Real_ToInt32((xo - e->targetX) * -xs) + static_cast<int64_t>(Real_ToInt32(x));
  if (horizontal) cx = reduce(cx, tw, vx, vw);
  if (vx + vw <= static_cast<float>(cx)) return true;
  int tiles = 0;
  while (tiles < kMaxTiles) {
    int64_t cy = Real_ToInt32((yo - e->targetY) * -ys) + static_cast<int64_t>(Real_ToInt32(y));
    if (vertical) cy = reduce(cy, th, vy, vh);
    ++tiles;
    for (; tiles < kMaxTiles && vy + vh > static_cast<float>(cy); ++tiles) {
      float fx = static_cast<float>(cx), fy = static_cast<float>(cy);
      Corner k[4] = {{fx, fy}, {fx + qw, fy}, {fx + qw, fy + qh}, {fx, fy + qh}};
      // Lists are used here so that the tiles can share a batch, where the id form emits a fan for
      // each tile.
      EmitList(r->texture, k, ul, vt, ur, vb, colours);
      if (!vertical) break;
      cy += th;
    }
    if (horizontal && vx + vw > static_cast<float>(cx + tw)) cx += tw;
    else break;
  }
  return true;
}
