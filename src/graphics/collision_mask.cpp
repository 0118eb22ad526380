// Collision masks of sprites (from alpha, or a rectangle, ellipse or diamond inside the bounding
// box) and the precise tests: sprite against sprite, point, rectangle, ellipse and line. A
// sprite without masks is solid over its whole frame.
#include <algorithm>
#include <cmath>

#include "graphics/sprite.h"

namespace {

constexpr float kPi = 3.1415927410125732f;

// One sprite placed in the room, for mapping room pixels into its frame.
struct Placement {
  const CSprite* sprite;
  const uint8_t* mask;  // null: solid everywhere
  float x, y;
  float xscale, yscale;
  float invX, invY;  // 1 / scale in single precision
  float s, c;        // of -angle
};

Placement Place(const CSprite* sprite, int frame, float x, float y, float xscale, float yscale, float angle) {
  Placement p{sprite, sprite->MaskOf(frame), x, y, xscale, yscale, 1.0f / xscale, 1.0f / yscale, 0, 1};
  float theta = -angle * kPi / 180.0f;
  p.s = static_cast<float>(std::sin(static_cast<double>(theta)));
  p.c = static_cast<float>(std::cos(static_cast<double>(theta)));
  return p;
}

bool SolidAt(const Placement& p, int32_t mx, int32_t my) {
  const CSprite* s = p.sprite;
  if (mx < 0 || my < 0 || mx >= s->m_width || my >= s->m_height) return false;
  return p.mask == nullptr || p.mask[static_cast<size_t>(my) * s->m_width + mx] != 0;
}

int32_t TruncF(float v) {
  if (!(v > -2.0e9f && v < 2.0e9f)) return INT32_MIN;
  return static_cast<int32_t>(v);
}

int32_t FloorF(float v) { return TruncF(std::floor(v)); }

// The floor mapping of the point, rectangle and line tests (rotation and scale applied).
bool SolidFloorMapped(const Placement& p, float px, float py, bool rotated) {
  float dx = px - p.x, dy = py - p.y;
  const CSprite* s = p.sprite;
  int32_t mx, my;
  if (!rotated) {
    mx = FloorF(dx / p.xscale + static_cast<float>(s->m_xorigin));
    my = FloorF(dy / p.yscale + static_cast<float>(s->m_yorigin));
  } else {
    mx = FloorF((dy * p.s + dx * p.c) / p.xscale + static_cast<float>(s->m_xorigin));
    my = FloorF((dy * p.c - dx * p.s) / p.yscale + static_cast<float>(s->m_yorigin));
  }
  return SolidAt(p, mx, my);
}

// Whether the placed frame (at the whole position x, y) is solid on a room pixel of the overlap
// of `box` and `rect` that `inside(px, py)` accepts: whole pixels at unit scale without
// rotation, the floor mapping otherwise.
template <typename Inside>
bool SolidInArea(const Placement& p, int32_t x, int32_t y, float angle, const SpriteBox& box, const SpriteBox& rect,
                 Inside inside) {
  const CSprite* s = p.sprite;
  int32_t left = std::max(box.left, rect.left), right = std::min(box.right, rect.right);
  int32_t top = std::max(box.top, rect.top), bottom = std::min(box.bottom, rect.bottom);
  bool rotated = std::fabs(angle) >= 0.0001f;
  bool plain = p.xscale == 1 && p.yscale == 1 && !rotated;
  for (int32_t py = top; py <= bottom; ++py)
    for (int32_t px = left; px <= right; ++px) {
      if (!inside(px, py)) continue;
      bool hit = plain ? SolidAt(p, px - x + s->m_xorigin, py - y + s->m_yorigin)
                       : SolidFloorMapped(p, static_cast<float>(px), static_cast<float>(py), rotated);
      if (hit) return true;
    }
  return false;
}

}  // namespace

const uint8_t* CSprite::MaskOf(int frame) const {
  if (!m_masksBuilt || m_masks.empty()) return nullptr;
  int count = static_cast<int>(m_masks.size());
  int f = frame % count;
  if (f < 0) f += count;
  const std::vector<uint8_t>& m = m_masks[static_cast<size_t>(f)];
  return m.size() == static_cast<size_t>(m_width) * static_cast<size_t>(m_height) ? m.data() : nullptr;
}

void CSprite::CreateMaskFromAlpha() {
  m_masks.clear();
  m_masksBuilt = 0;
  if (!m_precise || !m_transparent || m_frameCount < 1 || UsesFileEntries() || m_bitmaps.empty()) return;
  for (const CBitmap32* b : m_bitmaps) {
    std::vector<uint8_t> mask;
    CreateMask(nullptr, &mask, b, MASK_PRECISE, 0);
    m_masks.push_back(std::move(mask));
  }
  m_masksBuilt = 1;
}

void CSprite::CreateMask(const std::vector<uint8_t>* unionSource, std::vector<uint8_t>* target,
                         const CBitmap32* frame, int32_t kind, int32_t tolerance) const {
  size_t n = static_cast<size_t>(m_width) * static_cast<size_t>(m_height);
  target->assign(n, 0);
  if (kind == MASK_PRECISE) {
    // The tolerance is on the alpha scale 0..255: a pixel is solid when its alpha is above it.
    if (frame != nullptr && frame->valid) {
      int32_t w = std::min(frame->width, m_width), h = std::min(frame->height, m_height);
      for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
          uint32_t a = frame->pixels[static_cast<size_t>(y) * frame->width + x] >> 24;
          (*target)[static_cast<size_t>(y) * m_width + x] = static_cast<int64_t>(a) > tolerance ? 1 : 0;
        }
    }
  } else if (kind >= MASK_RECTANGLE && kind <= MASK_DIAMOND) {
    int32_t left = std::max(m_bboxLeft, 0), top = std::max(m_bboxTop, 0);
    int32_t right = std::min(m_bboxRight, m_width - 1), bottom = std::min(m_bboxBottom, m_height - 1);
    int32_t cx = (m_bboxLeft + m_bboxRight) / 2, cy = (m_bboxTop + m_bboxBottom) / 2;
    // Radii are at least 0.5, so a box one pixel wide or high never divides by zero.
    double rx = cx - m_bboxLeft + 0.5, ry = cy - m_bboxTop + 0.5;
    for (int32_t y = top; y <= bottom; ++y)
      for (int32_t x = left; x <= right; ++x) {
        bool solid = true;
        double nx = (x - cx) / rx, ny = (y - cy) / ry;
        if (kind == MASK_ELLIPSE) solid = nx * nx + ny * ny < 1.0;
        if (kind == MASK_DIAMOND) solid = std::fabs(nx) + std::fabs(ny) < 1.0;
        if (solid) (*target)[static_cast<size_t>(y) * m_width + x] = 1;
      }
  }
  if (unionSource != nullptr && unionSource->size() == n)
    for (size_t i = 0; i < n; ++i)
      if ((*unionSource)[i]) (*target)[i] = 1;
}

void CSprite::SetCollisionMask(bool separate, int32_t bboxMode, int32_t left, int32_t top, int32_t right,
                               int32_t bottom, int32_t kind, int32_t tolerance) {
  m_masks.clear();
  m_masksBuilt = 0;
  if (m_frameCount < 1) return;
  if (bboxMode == 0 || bboxMode == 1) {
    m_bboxLeft = 0;
    m_bboxTop = 0;
    m_bboxRight = m_width - 1;
    m_bboxBottom = m_height - 1;
  } else if (bboxMode == 2) {
    m_bboxLeft = left;
    m_bboxTop = top;
    m_bboxRight = right;
    m_bboxBottom = bottom;
  }
  // A sprite of the game data file has no pixels: the shape kinds need none, and the precise
  // kind falls back to a solid frame (no masks) rather than an empty one.
  if (m_bitmaps.empty() && kind == MASK_PRECISE) return;
  m_masks.resize(static_cast<size_t>(m_frameCount));
  auto frameBitmap = [&](int32_t i) -> const CBitmap32* {
    return static_cast<size_t>(i) < m_bitmaps.size() ? m_bitmaps[static_cast<size_t>(i)] : nullptr;
  };
  if (separate) {
    for (int32_t i = 0; i < m_frameCount; ++i)
      CreateMask(nullptr, &m_masks[static_cast<size_t>(i)], frameBitmap(i), kind, tolerance);
  } else {
    CreateMask(nullptr, &m_masks[0], frameBitmap(0), kind, tolerance);
    for (int32_t i = 1; i < m_frameCount; ++i)
      CreateMask(&m_masks[0], &m_masks[static_cast<size_t>(i)], frameBitmap(i), kind, tolerance);
  }
  m_masksShared = 0;
  m_masksBuilt = 1;
}

bool CSprite::PreciseCollision(int frameA, const SpriteBox& boxA, int32_t xA, int32_t yA, float xscaleA,
                               float yscaleA, float angleA, const CSprite* b, int frameB, const SpriteBox& boxB,
                               int32_t xB, int32_t yB, float xscaleB, float yscaleB, float angleB) const {
  if (b == nullptr || m_frameCount < 1 || b->m_frameCount < 1) return false;
  Placement pa = Place(this, frameA, static_cast<float>(xA), static_cast<float>(yA), xscaleA, yscaleA, angleA);
  Placement pb = Place(b, frameB, static_cast<float>(xB), static_cast<float>(yB), xscaleB, yscaleB, angleB);
  int32_t left = std::max(boxA.left, boxB.left), right = std::min(boxA.right, boxB.right);
  int32_t top = std::max(boxA.top, boxB.top), bottom = std::min(boxA.bottom, boxB.bottom);
  int mode = (xscaleA == 1 && yscaleA == 1 && xscaleB == 1 && yscaleB == 1 && angleA == 0 && angleB == 0) ? 0
             : (angleA == 0 && angleB == 0)                                                             ? 1
                                                                                                        : 2;
  auto map = [mode](const Placement& p, int32_t x, int32_t y, int32_t* mx, int32_t* my) {
    const CSprite* s = p.sprite;
    if (mode == 0) {
      *mx = x - static_cast<int32_t>(p.x) + s->m_xorigin;
      *my = y - static_cast<int32_t>(p.y) + s->m_yorigin;
    } else if (mode == 1) {
      *mx = TruncF((static_cast<float>(x) - p.x) * p.invX + static_cast<float>(s->m_xorigin));
      *my = TruncF((static_cast<float>(y) - p.y) * p.invY + static_cast<float>(s->m_yorigin));
    } else {
      float dx = static_cast<float>(x) - p.x, dy = static_cast<float>(y) - p.y;
      *mx = TruncF((dy * p.s + dx * p.c) * p.invX + static_cast<float>(s->m_xorigin));
      *my = TruncF((dy * p.c - dx * p.s) * p.invY + static_cast<float>(s->m_yorigin));
    }
  };
  for (int32_t y = top; y <= bottom; ++y)
    for (int32_t x = left; x <= right; ++x) {
      int32_t ax, ay, bx, by;
      map(pa, x, y, &ax, &ay);
      if (!SolidAt(pa, ax, ay)) continue;
      map(pb, x, y, &bx, &by);
      if (SolidAt(pb, bx, by)) return true;
    }
  return false;
}

bool CSprite::PreciseCollisionPoint(int frame, const SpriteBox&, int32_t x, int32_t y, float xscale, float yscale,
                                    float angle, int32_t px, int32_t py) const {
  if (m_frameCount < 1) return false;
  Placement p = Place(this, frame, static_cast<float>(x), static_cast<float>(y), xscale, yscale, angle);
  if (p.mask == nullptr) return true;
  return SolidFloorMapped(p, static_cast<float>(px), static_cast<float>(py), std::fabs(angle) >= 0.0001f);
}

bool CSprite::PreciseCollisionRectangle(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                                        float yscale, float angle, const SpriteBox& rect) const {
  if (m_frameCount < 1) return false;
  Placement p = Place(this, frame, static_cast<float>(x), static_cast<float>(y), xscale, yscale, angle);
  if (p.mask == nullptr) return true;
  return SolidInArea(p, x, y, angle, box, rect, [](int32_t, int32_t) { return true; });
}

bool CSprite::PreciseCollisionEllipse(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale,
                                      float yscale, float angle, const SpriteBox& rect) const {
  if (m_frameCount < 1) return false;
  Placement p = Place(this, frame, static_cast<float>(x), static_cast<float>(y), xscale, yscale, angle);
  if (p.mask == nullptr) return true;
  // The ellipse of the rectangle: centre and radii in whole pixels (halves rounded toward
  // zero), the rim included. A radius of 0 (a rectangle one or two pixels across) leaves only
  // the centre's column or row on that axis, where the equation would divide by zero.
  const int64_t ecx = (static_cast<int64_t>(rect.left) + rect.right) / 2;
  const int64_t ecy = (static_cast<int64_t>(rect.top) + rect.bottom) / 2;
  const int64_t erx = (static_cast<int64_t>(rect.right) - rect.left) / 2;
  const int64_t ery = (static_cast<int64_t>(rect.bottom) - rect.top) / 2;
  auto term = [](int64_t offset, int64_t radius) {
    if (radius == 0) return offset == 0 ? 0.0 : 2.0;
    const double n = static_cast<double>(offset) / static_cast<double>(radius);
    return n * n;
  };
  return SolidInArea(p, x, y, angle, box, rect,
                     [&](int32_t px, int32_t py) { return term(px - ecx, erx) + term(py - ecy, ery) <= 1.0; });
}

bool CSprite::PreciseCollisionLine(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                                   float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const {
  if (m_frameCount < 1) return false;
  if (x1 == x2 || y1 == y2) {
    SpriteBox r{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
    return PreciseCollisionRectangle(frame, box, x, y, xscale, yscale, angle, r);
  }
  Placement p = Place(this, frame, static_cast<float>(x), static_cast<float>(y), xscale, yscale, angle);
  if (p.mask == nullptr) return true;
  // One whole step at a time along the longer axis (a: that axis, b: the other), from the end
  // with the smaller a.
  bool steep = std::abs(static_cast<int64_t>(x2) - x1) < std::abs(static_cast<int64_t>(y2) - y1);
  int32_t a1 = steep ? y1 : x1, a2 = steep ? y2 : x2, b1 = steep ? x1 : y1, b2 = steep ? x2 : y2;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  float slope = static_cast<float>(b2 - b1) / static_cast<float>(a2 - a1);
  int32_t from = std::max(steep ? box.top : box.left, a1), to = std::min(steep ? box.bottom : box.right, a2);
  for (int32_t a = from; a <= to; ++a) {
    float b = static_cast<float>(b1) + slope * static_cast<float>(a - a1);
    float fa = static_cast<float>(a);
    if (SolidFloorMapped(p, steep ? b : fa, steep ? fa : b, true)) return true;
  }
  return false;
}
