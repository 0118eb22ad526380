// CBitmap32. See bitmap32.h.
#include "graphics/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "graphics/colour.h"
#include "base/memory_manager.h"

namespace {

// Builds, edits and exports blocks of 32-bit pixels. Constructors, Assign and Resize get their
// block through Allocate, which sets the dimensions, the byte size and valid together; a
// constructor that returns before that leaves the header's defaults, an invalid bitmap without
// pixels. The editing and export methods test valid before they touch pixels. Colour arguments
// carry red in the low byte and are swapped to 0xAARRGGBB by ToARGB, while the pixels of a
// BitmapView are already in blue, green, red order.
uint32_t ToARGB(uint32_t c) { return 0xFF000000u | (c & 0xFF) << 16 | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Colour at fraction t between two engine colours, per channel, rounded as the merge does.
uint32_t Lerp(uint32_t c1, uint32_t c2, double t) {
  // The top byte of the result stays 0; ToARGB sets the alpha later. In the default rounding mode
  // halves go to the even number: 0 and 5 at t = 0.5 give 2.5, stored as 2. The clamp keeps the
  // conversion to an unsigned byte value in range.
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    double a = (c1 >> sh) & 0xFF, b = (c2 >> sh) & 0xFF;
    double v = std::nearbyint(a * (1.0 - t) + b * t);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    out |= static_cast<uint32_t>(v) << sh;
  }
  return out;
}

}  // namespace

// Overwrites pixels without freeing it, so a caller that holds a block must free or save it first.
// The limit of 2^28 pixels keeps w * h * 4 at or below 2^30, which fits the signed size. A refused
// size leaves all fields as they were; a failed allocation has already changed them.
bool CBitmap32::Allocate(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0 || static_cast<int64_t>(w) * h > (1 << 28)) return false;
  width = w;
  height = h;
  size = w * h * 4;
  pixels = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(size), true));
  valid = pixels ? 1 : 0;
  return valid;
}

CBitmap32::CBitmap32(const BitmapView& b, bool transparent, bool smooth, bool keepAlpha) {
  if (!b.pixels || (b.format != 7 && (keepAlpha || b.format != 6))) return;
  if (!Allocate(b.width, b.height)) return;
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = b.pixels + static_cast<size_t>(y) * b.pitch;
    for (int32_t x = 0; x < width; ++x) {
      uint32_t v;
      // A row may start at any address, so the word is copied rather than read through a uint32_t
      // pointer. The 24-bit branch builds the same layout: bytes 10, 20, 30 (hex) become 0x302010,
      // then 0xFF302010.
      if (b.format == 7) std::memcpy(&v, row + x * 4, 4);
      else v = static_cast<uint32_t>(row[x * 3]) | static_cast<uint32_t>(row[x * 3 + 1]) << 8 | static_cast<uint32_t>(row[x * 3 + 2]) << 16;
      pixels[static_cast<size_t>(y) * width + x] = keepAlpha ? v : (v | 0xFF000000u);
    }
  }
  // The background must go first: SmoothEdges works outward from pixels with alpha 0, and an
  // opaque copy has none.
  if (transparent) RemoveBackground();
  if (smooth) SmoothEdges();
}

CBitmap32::CBitmap32(const CBitmap32& o) {
  if (o.valid && Allocate(o.width, o.height)) std::memcpy(pixels, o.pixels, static_cast<size_t>(size));
}

CBitmap32::CBitmap32(const CBitmap32& s, int32_t x, int32_t y, int32_t w, int32_t h) {
  // The rectangle is not clipped: one that sticks out gives an invalid bitmap. The sums are 64-bit
  // so that a large x + w cannot overflow and pass the test.
  if (!s.valid || x < 0 || y < 0 || w <= 0 || h <= 0 || static_cast<int64_t>(x) + w > s.width ||
      static_cast<int64_t>(y) + h > s.height)
    return;
  if (!Allocate(w, h)) return;
  // Copied row by row because source rows lie s.width words apart and the new ones w words apart.
  for (int32_t row = 0; row < h; ++row)
    std::memcpy(pixels + static_cast<size_t>(row) * w, s.pixels + static_cast<size_t>(y + row) * s.width + x,
                static_cast<size_t>(w) * 4);
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t colour) {
  if (!Allocate(w < 1 ? 1 : w, h < 1 ? 1 : h)) return;
  std::fill(pixels, pixels + static_cast<size_t>(width) * height, ToARGB(colour));
}

CBitmap32::CBitmap32(int32_t w, int32_t h, uint32_t c1, uint32_t c2, int32_t kind) {
  if (!Allocate(w < 1 ? 1 : w, h < 1 ? 1 : h)) return;
  // Takes over the sizes raised to at least 1, which the divisions and the index in put depend on.
  w = width;
  h = height;
  double half = std::min(w, h) * 0.5;
  auto put = [&](int32_t x, int32_t y, double t) { pixels[static_cast<size_t>(y) * w + x] = ToARGB(Lerp(c1, c2, t)); };
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      switch (kind) {
        // t starts at 0 and stops short of 1: a width of 4 gives 0, 0.25, 0.5 and 0.75.
        case 0: put(x, y, static_cast<double>(x) / w); break;
        case 1: put(x, y, static_cast<double>(y) / h); break;
        // Distance to the nearest edge over half the shorter side. In a 100 x 50 image the border
        // has t = 0 and the middle rows reach 24 / 25 = 0.96.
        case 2: put(x, y, std::min(std::min(x, w - 1 - x), std::min(y, h - 1 - y)) / half); break;
        // Fills the image with the first colour; the pass below repaints just the pixels inside
        // the outermost ellipse, so the corners keep this one.
        case 3: put(x, y, 0.0); break;
        case 4: put(x, y, std::min(x, w - 1 - x) / (w * 0.5)); break;
        case 5: put(x, y, std::min(y, h - 1 - y) / (h * 0.5)); break;
        default: pixels[static_cast<size_t>(y) * w + x] = 0xFF000000u; break;
      }
    }
  if (kind == 3) {
    // Ellipse i (for i = 0, 1, ... below half) is painted with the colour at i / half, each over
    // the last. The ellipses and their boxes shrink as i grows, so a pixel lies in ellipses
    // 0..k and in no later one: it ends with the colour of k, found by bisection instead of
    // painting every ellipse (which costs width x height x half steps on large images).
    int32_t last = static_cast<int32_t>(std::ceil(half)) - 1;
    // The box test comes first and also guards the division: a pixel that passes it proves w - 2i
    // and h - 2i are at least 1, so neither radius is zero.
    auto inside = [&](int32_t x, int32_t y, int32_t i) {
      if (x < i || x >= w - i || y < i || y >= h - i) return false;
      double rx = (w - 2.0 * i) * 0.5, ry = (h - 2.0 * i) * 0.5;
      double dx = x - w * 0.5, dy = y - h * 0.5;
      return dx * dx / (rx * rx) + dy * dy / (ry * ry) <= 1.0;
    };
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        if (!inside(x, y, 0)) continue;
        int32_t lo = 0, hi = last;  // inside(lo) holds; find the last i that is inside
        while (lo < hi) {
          // The middle is rounded up so that lo = mid always advances. With lo = 3 and hi = 4,
          // rounding down would pick 3 again and loop forever.
          int32_t mid = lo + (hi - lo + 1) / 2;
          if (inside(x, y, mid)) lo = mid;
          else hi = mid - 1;
        }
        put(x, y, lo / half);
      }
  }
}

CBitmap32::~CBitmap32() { QX_FREE(pixels); }

void CBitmap32::Assign(const CBitmap32& o) {
  // The old block goes before Allocate replaces the pointer, and the fields are cleared so that an
  // invalid source leaves an empty bitmap.
  QX_FREE(pixels);
  pixels = nullptr;
  valid = 0;
  width = height = size = 0;
  if (o.valid && Allocate(o.width, o.height)) std::memcpy(pixels, o.pixels, static_cast<size_t>(size));
}

void CBitmap32::RemoveBackground() {
  if (!valid) return;
  // The key is the bottom-left pixel, as rows run top first. Alpha is left out of the comparison,
  // and matching pixels lose their alpha but keep their colour until the fill below.
  uint32_t key = pixels[static_cast<size_t>(height - 1) * width] & 0xFFFFFF;
  for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i)
    if ((pixels[i] & 0xFFFFFF) == key) pixels[i] &= 0xFFFFFF;
  FillTransparentColours();
}

void CBitmap32::FillTransparentColours() {
  auto at = [&](int32_t x, int32_t y) -> uint32_t& { return pixels[static_cast<size_t>(y) * width + x]; };
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // A transparent pixel takes the colour of its first visible neighbour, tried left, right,
      // above, below. Its alpha stays 0, so it cannot serve as a source for later pixels and the
      // colour spreads by one pixel only.
      if (at(x, y) >> 24) continue;
      const int32_t nx[4] = {x - 1, x + 1, x, x}, ny[4] = {y, y, y - 1, y + 1};
      for (int k = 0; k < 4; ++k) {
        if (nx[k] < 0 || ny[k] < 0 || nx[k] >= width || ny[k] >= height) continue;
        uint32_t n = at(nx[k], ny[k]);
        if (n >> 24) {
          at(x, y) = n & 0xFFFFFF;
          break;
        }
      }
    }
}

void CBitmap32::SmoothEdges() {
  if (!valid) return;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) {
      // Each transparent pixel takes 32 off the alpha of its visible neighbours, diagonals
      // included, so the loss adds up: 255 beside three of them becomes 159. From 255 it stops at
      // 31 after seven steps, since smaller alphas are left alone.
      if (pixels[static_cast<size_t>(y) * width + x] >> 24) continue;
      for (int32_t j = std::max(0, y - 1); j <= std::min(height - 1, y + 1); ++j)
        for (int32_t i = std::max(0, x - 1); i <= std::min(width - 1, x + 1); ++i) {
          uint32_t& p = pixels[static_cast<size_t>(j) * width + i];
          uint32_t a = p >> 24;
          if (a >= 32) p = (p & 0xFFFFFF) | (a - 32) << 24;
        }
    }
}

void CBitmap32::SetAlphaFrom(const CBitmap32* o) {
  if (!valid || !o || !o->valid) return;
  // Only the shared top-left area changes; pixels beyond the other bitmap keep their alpha.
  int32_t w = std::min(width, o->width), h = std::min(height, o->height);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint32_t q = o->pixels[static_cast<size_t>(y) * o->width + x];
      uint32_t grey = (((q >> 16) & 0xFF) + ((q >> 8) & 0xFF) + (q & 0xFF)) / 3;
      uint32_t& p = pixels[static_cast<size_t>(y) * width + x];
      // The mask can lower alpha but not raise it. A mask pixel of 255, 128, 0 averages to 127:
      // alpha 200 drops to 127, alpha 100 stays.
      uint32_t a = std::min(p >> 24, grey);
      p = (p & 0xFFFFFF) | a << 24;
    }
}

void CBitmap32::Resize(int32_t w, int32_t h) {
  if (!valid || (w == width && h == height) || w <= 0 || h <= 0) return;
  uint32_t* old = pixels;
  int32_t ow = width, oh = height;
  // The old block stays in a local until the new one exists, because the copy reads from it and a
  // failure puts it back.
  pixels = nullptr;
  if (!Allocate(w, h)) {
    // Allocate may have changed the dimensions, size and valid before failing, so every field is
    // restored.
    pixels = old;
    width = ow;
    height = oh;
    size = ow * oh * 4;
    valid = 1;
    return;
  }
  // Nearest-pixel scaling with the index rounded down: from 4 columns to 2 it takes columns 0 and
  // 2, from 2 to 4 it takes 0, 0, 1, 1. The 64-bit products avoid overflow.
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x)
      pixels[static_cast<size_t>(y) * w + x] =
          old[static_cast<size_t>(static_cast<int64_t>(oh) * y / h) * ow + static_cast<int64_t>(ow) * x / w];
  QX_FREE(old);
}

BitmapRect* CBitmap32::OpaqueBounds() const {
  // Starts from the opposite extremes so that the first visible pixel sets all four sides. Right
  // and bottom are inclusive.
  auto* r = new BitmapRect{width - 1, height - 1, 0, 0};
  for (int32_t y = 0; y < height && valid; ++y)
    for (int32_t x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * width + x] >> 24) {
        r->left = std::min(r->left, x);
        r->top = std::min(r->top, y);
        r->right = std::max(r->right, x);
        r->bottom = std::max(r->bottom, y);
      }
  return r;
}

uint8_t* CBitmap32::ToBitmap24() const {
  if (!valid) return nullptr;
  auto* out = new uint8_t[static_cast<size_t>(width) * height * 3];
  for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i) {
    out[i * 3] = static_cast<uint8_t>(pixels[i]);
    out[i * 3 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    out[i * 3 + 2] = static_cast<uint8_t>(pixels[i] >> 16);
  }
  return out;
}

uint8_t* CBitmap32::ToBitmap32() const {
  if (!valid) return nullptr;
  auto* out = new uint8_t[static_cast<size_t>(width) * height * 4];
  for (int64_t i = 0; i < static_cast<int64_t>(width) * height; ++i) {
    // Red and blue change places against the stored word: 0x80112233 becomes the bytes 11, 22, 33,
    // 80.
    out[i * 4] = static_cast<uint8_t>(pixels[i] >> 16);
    out[i * 4 + 1] = static_cast<uint8_t>(pixels[i] >> 8);
    out[i * 4 + 2] = static_cast<uint8_t>(pixels[i]);
    out[i * 4 + 3] = static_cast<uint8_t>(pixels[i] >> 24);
  }
  return out;
}

CBitmap32* GR_Bitmap32_TakePixels(uint32_t* pixels, int32_t w, int32_t h) {
  if (pixels == nullptr) return nullptr;
  auto* bitmap = new CBitmap32(BitmapView{w, h, 7, reinterpret_cast<const uint8_t*>(pixels), w * 4}, false, false, true);
  // The constructor has made its own copy by now, so the block is freed whether or not that copy
  // succeeded.
  QX_FREE(pixels);
  if (!bitmap->valid) {
    delete bitmap;
    return nullptr;
  }
  return bitmap;
}

int32_t GR_Bitmap32_Width(const CBitmap32* b) { return b ? b->width : 0; }
int32_t GR_Bitmap32_Height(const CBitmap32* b) { return b ? b->height : 0; }
// The pointer still belongs to the bitmap and dies with its block, on Resize, Assign or
// destruction. The size is in bytes.
uint32_t* GR_Bitmap32_Bits(const CBitmap32* b, int32_t* size) {
  if (size) *size = b ? b->size : 0;
  return b ? b->pixels : nullptr;
}
