// Colour helpers. See colour.h.
#include "graphics/colour.h"

#include <cmath>

namespace {
// The negated test sends NaN to 0 along with zero and negatives, and the 255 cap keeps the cast in
// range; fractions are dropped, so 254.9 gives 254.
uint8_t ClampByte(float v) {
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return static_cast<uint8_t>(v);
}
}  // namespace

// Red and blue swap places: 0x0000FF with alpha 0.5 gives 127.5, cut to 127, and so 0x7FFF0000.
uint32_t ColourAlphaToARGB(uint32_t colour, float alpha) {
  uint32_t a = ClampByte(alpha * 255.0f);
  return a << 24 | (colour & 0xFF) << 16 | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
}

// Fills the fields in reverse, so Color_FromBGR then returns a in the low byte and c in bits 16 to
// 23.
void Color_SetBGR(ColourTriple* t, uint8_t a, uint8_t b, uint8_t c) {
  t->b2 = a;
  t->b1 = b;
  t->b0 = c;
}

void Color_SetRGB(ColourTriple* t, uint8_t a, uint8_t b, uint8_t c) {
  t->b0 = a;
  t->b1 = b;
  t->b2 = c;
}

uint32_t Color_FromBGR(const ColourTriple& t) {
  return static_cast<uint32_t>(t.b0) << 16 | static_cast<uint32_t>(t.b1) << 8 | t.b2;
}

// Hue is scaled so that 255 stands for 360 degrees: pure green has hue 120, stored as 85, with
// saturation and value 255.
ColourTriple Color_RGBToHSV(uint32_t colour) {
  float r = static_cast<float>(colour & 0xFF) / 255.0f;
  float g = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  float b = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  float mx = std::fmax(r, std::fmax(g, b)), mn = std::fmin(r, std::fmin(g, b));
  float v = mx, s = 0, h = 0;
  // Black would divide by zero here, and a grey would do so in the hue step, so both keep hue 0.
  if (mx != 0.0f) {
    float delta = mx - mn;
    s = delta / mx;
    if (s != 0.0f) {
      if (r == mx) h = (g - b) * 60.0f / delta;
      else if (g == mx) h = (b - r) * 60.0f / delta + 120.0f;
      else h = (r - g) * 60.0f / delta + 240.0f;
      // Magenta gives (0 - 1) * 60 = -60, which becomes 300.
      if (h < 0) h += 360.0f;
    }
  }
  ColourTriple t;
  t.b2 = ClampByte(std::trunc(v * 255.0f + 0.5f));
  t.b1 = ClampByte(std::trunc(s * 255.0f + 0.5f));
  t.b0 = ClampByte(std::trunc(h * 255.0f / 360.0f + 0.5f));
  return t;
}

uint32_t Color_HSVToRGB(const ColourTriple& hsv) {
  float h = static_cast<float>(hsv.b0) * 360.0f / 255.0f;
  // Hue byte 255 is exactly 360 degrees and must wrap to red; left alone it would reach the
  // default sector with f = 0 and give magenta.
  if (h >= 360.0f) h = 0;
  float s = static_cast<float>(hsv.b1) / 255.0f, v = static_cast<float>(hsv.b2) / 255.0f;
  float r, g, b;
  if (s == 0.0f) {
    r = g = b = v;
  } else {
    float hh = h / 60.0f;
    int i = static_cast<int>(hh);
    float f = hh - static_cast<float>(i);
    float p = (1 - s) * v, q = (1 - f * s) * v, t = (1 - (1 - f) * s) * v;
    switch (i) {
      case 0: r = v; g = t; b = p; break;
      case 1: r = q; g = v; b = p; break;
      case 2: r = p; g = v; b = t; break;
      case 3: r = p; g = q; b = v; break;
      case 4: r = t; g = p; b = v; break;
      default: r = v; g = p; b = q; break;
    }
  }
  uint32_t R = ClampByte(std::trunc(r * 255.0f + 0.5f)), G = ClampByte(std::trunc(g * 255.0f + 0.5f)),
           B = ClampByte(std::trunc(b * 255.0f + 0.5f));
  return B << 16 | G << 8 | R;
}

uint32_t Color_Merge(uint32_t c1, uint32_t c2, float amount) {
  float k = 1.0f - amount;
  uint32_t out = 0;
  for (int sh = 0; sh < 24; sh += 8) {
    float a = static_cast<float>((c1 >> sh) & 0xFF), b = static_cast<float>((c2 >> sh) & 0xFF);
    // In the default rounding mode ties go to the even number: 0 and 255 at 0.5 give 127.5, so
    // 128.
    float v = std::rint(a * k + b * amount);
    // Only the low 8 bits are kept; out-of-range amounts wrap as they would in the byte.
    int64_t iv = std::isfinite(v) && std::fabs(v) < 1e15f ? static_cast<int64_t>(v) : 0;
    out |= (static_cast<uint32_t>(iv) & 0xFF) << sh;
  }
  return out;
}
