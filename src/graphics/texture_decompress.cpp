// PVRTC and ETC1 decoders and the Morton order. See texture_decompress.h.
#include "graphics/texture_decompress.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace {

bool g_twiddling = true;

// ---- PVRTC ---------------------------------------------------------------------------------------

// A colour of a block, 5 bits per colour channel and 4 bits of alpha.
struct Colour5554 {
  int32_t r, g, b, a;
};

int32_t Widen4(uint32_t v) { return static_cast<int32_t>((v << 1) | (v >> 3)); }
int32_t Widen3(uint32_t v) { return static_cast<int32_t>((v << 2) | (v >> 1)); }

// Colour B: the colour word's high half. Bit 15 set: opaque 5:5:5; else 3-bit alpha and 4:4:4.
Colour5554 ColourB(uint32_t word) {
  uint32_t v = word >> 16;
  if (v & 0x8000) return {static_cast<int32_t>((v >> 10) & 31), static_cast<int32_t>((v >> 5) & 31), static_cast<int32_t>(v & 31), 15};
  return {Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen4(v & 15), static_cast<int32_t>(((v >> 12) & 7) << 1)};
}

// Colour A: the low half, whose bit 0 is the modulation mode: opaque 5:5:4 or alpha 3 and 4:4:3.
Colour5554 ColourA(uint32_t word) {
  uint32_t v = word & 0xFFFF;
  if (v & 0x8000)
    return {static_cast<int32_t>((v >> 10) & 31), static_cast<int32_t>((v >> 5) & 31), Widen4((v >> 1) & 15), 15};
  return {Widen4((v >> 8) & 15), Widen4((v >> 4) & 15), Widen3((v >> 1) & 7), static_cast<int32_t>(((v >> 12) & 7) << 1)};
}

// Modulation of a texel: the weight of colour B in eighths and whether the texel is cleared
// (punch-through). Texels of the 2-bit interpolated mode that are not stored take the average of
// their stored neighbours: kind 1 all four, 2 left and right, 3 above and below.
struct Modulation {
  uint8_t weight;
  uint8_t clear;
  uint8_t kind;  // 0 stored
};

constexpr uint8_t kWeights[4] = {0, 3, 5, 8};

void UnpackModulation(const PvrtcBlock& block, bool twoBit, uint32_t blockW, Modulation* out /* blockW x 4 */) {
  uint32_t bits = block.modulation;
  bool mode = (block.colour & 1) != 0;
  if (!twoBit) {
    for (uint32_t i = 0; i < 16; ++i) {
      uint32_t v = (bits >> (2 * i)) & 3;
      if (mode)
        out[i] = {static_cast<uint8_t>(v == 0 ? 0 : v == 3 ? 8 : 4), static_cast<uint8_t>(v == 2), 0};
      else
        out[i] = {kWeights[v], 0, 0};
    }
    return;
  }
  if (!mode) {
    for (uint32_t i = 0; i < 32; ++i) out[i] = {static_cast<uint8_t>(((bits >> i) & 1) ? 8 : 0), 0, 0};
    return;
  }
  // Interpolated: the texels with x + y even are stored, two bits each in raster order; the low
  // bits of the first and the eleventh stored value choose how the others are filled, and those
  // two values keep only their high bit (0 or 3).
  uint8_t kind = (bits & 1) ? ((bits & (1u << 20)) ? 3 : 2) : 1;
  uint32_t k = 0;
  for (uint32_t y = 0; y < 4; ++y)
    for (uint32_t x = 0; x < blockW; ++x) {
      Modulation& m = out[y * blockW + x];
      if (((x + y) & 1) != 0) {
        m = {0, 0, kind};
        continue;
      }
      uint32_t v = (bits >> (2 * k)) & 3;
      if (k == 0 || k == 10) v = (v & 2) ? 3 : 0;
      m = {kWeights[v], 0, 0};
      ++k;
    }
}

uint32_t Wrap(int64_t v, uint32_t n) { return static_cast<uint32_t>(((v % n) + n) % n); }

// Interpolated channel of scale s (the four weights' sum) to 8 bits, as bit replication does for
// the colours at the blocks' centres.
uint8_t Expand5(int32_t sum, int32_t s) { return static_cast<uint8_t>(sum * 8 / s + sum / (4 * s)); }
uint8_t Expand4(int32_t sum, int32_t s) { return static_cast<uint8_t>(sum * 16 / s + sum / s); }

// ---- ETC1 ----------------------------------------------------------------------------------------

constexpr int32_t kEtcTables[8][2] = {{2, 8}, {5, 17}, {9, 29}, {13, 42}, {18, 60}, {24, 80}, {33, 106}, {47, 183}};

uint8_t Clamp255(int32_t v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

// One block to 4 x 4 RGBA texels (rows of 16 bytes).
void DecodeEtcBlock(const uint8_t* p, uint8_t* out) {
  uint32_t hi = static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 | static_cast<uint32_t>(p[2]) << 8 | p[3];
  uint32_t lo = static_cast<uint32_t>(p[4]) << 24 | static_cast<uint32_t>(p[5]) << 16 | static_cast<uint32_t>(p[6]) << 8 | p[7];
  int32_t base[2][3];
  if (hi & 2) {
    // Differential: a 5-bit colour and a signed 3-bit difference per channel.
    for (int c = 0; c < 3; ++c) {
      uint32_t shift = 27 - 8 * c;
      int32_t c1 = static_cast<int32_t>((hi >> shift) & 31);
      int32_t d = static_cast<int32_t>((hi >> (shift - 3)) & 7);
      if (d >= 4) d -= 8;
      int32_t c2 = (c1 + d) & 31;
      base[0][c] = (c1 << 3) | (c1 >> 2);
      base[1][c] = (c2 << 3) | (c2 >> 2);
    }
  } else {
    for (int c = 0; c < 3; ++c) {
      uint32_t shift = 28 - 8 * c;
      base[0][c] = static_cast<int32_t>((hi >> shift) & 15) * 17;
      base[1][c] = static_cast<int32_t>((hi >> (shift - 4)) & 15) * 17;
    }
  }
  uint32_t table[2] = {(hi >> 5) & 7, (hi >> 2) & 7};
  bool flip = (hi & 1) != 0;
  for (uint32_t x = 0; x < 4; ++x)
    for (uint32_t y = 0; y < 4; ++y) {
      uint32_t i = x * 4 + y;
      uint32_t index = ((lo >> (16 + i)) & 1) << 1 | ((lo >> i) & 1);
      int sub = flip ? (y >= 2) : (x >= 2);
      int32_t modifier = kEtcTables[table[sub]][index & 1];
      if (index & 2) modifier = -modifier;
      uint8_t* px = out + (y * 4 + x) * 4;
      for (int c = 0; c < 3; ++c) px[c] = Clamp255(base[sub][c] + modifier);
      px[3] = 255;
    }
}

}  // namespace

bool PvrtcIsPowerOfTwo(uint32_t n) { return n != 0 && (n & (n - 1)) == 0; }

void Texture_SetTwiddling(bool on) { g_twiddling = on; }
bool Texture_Twiddling() { return g_twiddling; }

namespace {

uint32_t Morton(uint32_t ySize, uint32_t xSize, uint32_t yPos, uint32_t xPos) {
  uint32_t smaller = std::min(xSize, ySize);
  uint32_t result = 0, shift = 0;
  for (uint32_t bit = 1; bit < smaller && shift < 16; bit <<= 1, ++shift) {
    if (xPos & bit) result |= 1u << (2 * shift);
    if (yPos & bit) result |= 1u << (2 * shift + 1);
  }
  uint32_t rest = (xSize > ySize ? xPos : yPos) >> shift;
  return result | (shift < 16 ? rest << (2 * shift) : 0);
}

}  // namespace

uint32_t PvrtcTwiddleUV(uint32_t ySize, uint32_t xSize, uint32_t yPos, uint32_t xPos) {
  return g_twiddling ? Morton(ySize, xSize, yPos, xPos) : yPos * xSize + xPos;
}

bool TextureDetwiddle(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize, uint32_t width, uint32_t height,
                      uint32_t elementBytes, bool toRowOrder) {
  if (!out || !in || !PvrtcIsPowerOfTwo(width) || !PvrtcIsPowerOfTwo(height) || elementBytes == 0) return false;
  uint64_t bytes = uint64_t{width} * height * elementBytes;
  if (bytes > outSize || bytes > inSize) return false;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      size_t row = (size_t{y} * width + x) * elementBytes;
      size_t morton = size_t{Morton(height, width, y, x)} * elementBytes;
      std::memcpy(out + (toRowOrder ? row : morton), in + (toRowOrder ? morton : row), elementBytes);
    }
  return true;
}

void PvrtcDecompressBlocks(const PvrtcBlock* blocks, uint32_t xBlocks, uint32_t yBlocks, bool twoBit, uint8_t* rgba) {
  // Block addresses stay inside the blocks only for power-of-two counts.
  if (!blocks || !rgba || !PvrtcIsPowerOfTwo(xBlocks) || !PvrtcIsPowerOfTwo(yBlocks)) return;
  const uint32_t blockW = twoBit ? 8 : 4, blockH = 4;
  const uint32_t w = xBlocks * blockW, h = yBlocks * blockH;
  auto block = [&](int64_t bx, int64_t by) -> const PvrtcBlock& {
    uint32_t x = Wrap(bx, xBlocks), y = Wrap(by, yBlocks);
    return blocks[PvrtcTwiddleUV(yBlocks, xBlocks, y, x)];
  };
  // The modulation of every texel first: the interpolated mode reads neighbours across blocks.
  std::vector<Modulation> mod(size_t{w} * h);
  std::vector<Modulation> one(blockW * blockH);
  for (uint32_t by = 0; by < yBlocks; ++by)
    for (uint32_t bx = 0; bx < xBlocks; ++bx) {
      UnpackModulation(block(bx, by), twoBit, blockW, one.data());
      for (uint32_t y = 0; y < blockH; ++y)
        for (uint32_t x = 0; x < blockW; ++x) mod[size_t{by * blockH + y} * w + bx * blockW + x] = one[y * blockW + x];
    }
  auto at = [&](int64_t x, int64_t y) -> int32_t { return mod[size_t{Wrap(y, h)} * w + Wrap(x, w)].weight; };
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      Modulation& m = mod[size_t{y} * w + x];
      if (m.kind == 1) m.weight = static_cast<uint8_t>((at(x - 1, y) + at(x + 1, y) + at(x, y - 1) + at(x, y + 1) + 2) / 4);
      if (m.kind == 2) m.weight = static_cast<uint8_t>((at(x - 1, y) + at(x + 1, y) + 1) / 2);
      if (m.kind == 3) m.weight = static_cast<uint8_t>((at(x, y - 1) + at(x, y + 1) + 1) / 2);
    }
  // Colours A and B of the four blocks whose centres surround a texel, weighted bilinearly.
  const int32_t scale = static_cast<int32_t>(blockW * blockH);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      int64_t gx = int64_t{x} - blockW / 2, gy = int64_t{y} - blockH / 2;
      int64_t bx = gx >= 0 ? gx / blockW : -1, by = gy >= 0 ? gy / blockH : -1;
      int32_t u = static_cast<int32_t>(gx - bx * blockW), v = static_cast<int32_t>(gy - by * blockH);
      const PvrtcBlock* q[4] = {&block(bx, by), &block(bx + 1, by), &block(bx, by + 1), &block(bx + 1, by + 1)};
      const int32_t wt[4] = {(static_cast<int32_t>(blockW) - u) * (static_cast<int32_t>(blockH) - v),
                             u * (static_cast<int32_t>(blockH) - v), (static_cast<int32_t>(blockW) - u) * v, u * v};
      int32_t a[4] = {}, b[4] = {};
      for (int i = 0; i < 4; ++i) {
        Colour5554 ca = ColourA(q[i]->colour), cb = ColourB(q[i]->colour);
        a[0] += wt[i] * ca.r, a[1] += wt[i] * ca.g, a[2] += wt[i] * ca.b, a[3] += wt[i] * ca.a;
        b[0] += wt[i] * cb.r, b[1] += wt[i] * cb.g, b[2] += wt[i] * cb.b, b[3] += wt[i] * cb.a;
      }
      const Modulation& m = mod[size_t{y} * w + x];
      uint8_t* px = rgba + (size_t{y} * w + x) * 4;
      for (int c = 0; c < 4; ++c) {
        int32_t ea = c < 3 ? Expand5(a[c], scale) : Expand4(a[c], scale);
        int32_t eb = c < 3 ? Expand5(b[c], scale) : Expand4(b[c], scale);
        px[c] = static_cast<uint8_t>((ea * (8 - m.weight) + eb * m.weight) / 8);
      }
      if (m.clear) px[3] = 0;
    }
}

bool PvrtcDecompress(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBit, uint8_t* rgba,
                     size_t rgbaSize) {
  if (!data || !rgba || !PvrtcIsPowerOfTwo(width) || !PvrtcIsPowerOfTwo(height) || width > 8192 || height > 8192)
    return false;
  const uint32_t blockW = twoBit ? 8 : 4;
  // The format wants at least 2 x 2 blocks: a smaller image is decoded at that size and cut.
  uint32_t xBlocks = std::max<uint32_t>(width / blockW, 2), yBlocks = std::max<uint32_t>(height / 4, 2);
  if (uint64_t{xBlocks} * yBlocks * 8 > size || uint64_t{width} * height * 4 > rgbaSize) return false;
  std::vector<PvrtcBlock> blocks(size_t{xBlocks} * yBlocks);
  for (size_t i = 0; i < blocks.size(); ++i) {
    const uint8_t* p = data + i * 8;
    blocks[i].modulation = p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24;
    blocks[i].colour = p[4] | p[5] << 8 | p[6] << 16 | static_cast<uint32_t>(p[7]) << 24;
  }
  uint32_t fullW = xBlocks * blockW, fullH = yBlocks * 4;
  std::vector<uint8_t> full(size_t{fullW} * fullH * 4);
  PvrtcDecompressBlocks(blocks.data(), xBlocks, yBlocks, twoBit, full.data());
  for (uint32_t y = 0; y < height; ++y)
    std::memcpy(rgba + size_t{y} * width * 4, full.data() + size_t{y} * fullW * 4, size_t{width} * 4);
  return true;
}

bool EtcDecompress(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* rgba, size_t rgbaSize) {
  if (!data || !rgba || width == 0 || height == 0 || width > 16384 || height > 16384) return false;
  uint32_t xBlocks = (width + 3) / 4, yBlocks = (height + 3) / 4;
  if (uint64_t{xBlocks} * yBlocks * 8 > size || uint64_t{width} * height * 4 > rgbaSize) return false;
  uint8_t scratch[4 * 4 * 4];
  for (uint32_t by = 0; by < yBlocks; ++by)
    for (uint32_t bx = 0; bx < xBlocks; ++bx) {
      DecodeEtcBlock(data + (size_t{by} * xBlocks + bx) * 8, scratch);
      uint32_t cols = std::min<uint32_t>(4, width - bx * 4), rows = std::min<uint32_t>(4, height - by * 4);
      for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(rgba + ((size_t{by} * 4 + y) * width + bx * 4) * 4, scratch + y * 16, size_t{cols} * 4);
    }
  return true;
}
