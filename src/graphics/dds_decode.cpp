// DDS files: the header is checked against the data before any block is read. See dds_decode.h.
#include "graphics/dds_decode.h"

#include <cstring>

#include "graphics/image_decode.h"
#include "base/console.h"
#include "base/memory_manager.h"

namespace {

// Turns the top level of a block-compressed image into 32-bit pixels. Signature, header, format,
// image size and data length are checked in that order before memory is allocated, so the block
// loop can read without further bounds checks. Each 4 x 4 block is unpacked into a 16-pixel
// buffer, colours first; for DXT3 and DXT5 the alpha half then replaces the top byte, and the
// pixels are copied to their place in the image.
constexpr uint32_t kHeaderSize = 124;
constexpr uint32_t kDataStart = 4 + kHeaderSize;
constexpr uint32_t kFourCCFlag = 0x4;

// The copy allows p to be unaligned. Bytes are taken in the machine's own order, which matches the
// file's on little-endian machines.
uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
uint16_t Half(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// The top bits are repeated below, so full intensity stays full: 31 gives 248 | 7 = 255, where the
// shift alone would stop at 248.
void Expand565(uint16_t v, uint32_t* r, uint32_t* g, uint32_t* b) {
  uint32_t r5 = (v >> 11) & 31, g6 = (v >> 5) & 63, b5 = v & 31;
  *r = (r5 << 3) | (r5 >> 2);
  *g = (g6 << 2) | (g6 >> 4);
  *b = (b5 << 3) | (b5 >> 2);
}

// The colour half of a block (8 bytes): four colours, or three and transparent black for a DXT1
// block whose first endpoint is not above the second.
void ColourBlock(const uint8_t* p, bool dxt1, uint32_t out[16]) {
  uint16_t c0 = Half(p), c1 = Half(p + 2);
  uint32_t r[4], g[4], b[4], a[4] = {255, 255, 255, 255};
  Expand565(c0, &r[0], &g[0], &b[0]);
  Expand565(c1, &r[1], &g[1], &b[1]);
  // Only DXT1 has the three-colour form; the other kinds use four colours whatever the order of
  // the endpoints. Endpoints 255 and 0 give 170 and 85 between them.
  if (c0 > c1 || !dxt1) {
    r[2] = (2 * r[0] + r[1]) / 3, g[2] = (2 * g[0] + g[1]) / 3, b[2] = (2 * b[0] + b[1]) / 3;
    r[3] = (r[0] + 2 * r[1]) / 3, g[3] = (g[0] + 2 * g[1]) / 3, b[3] = (b[0] + 2 * b[1]) / 3;
  } else {
    r[2] = (r[0] + r[1]) / 2, g[2] = (g[0] + g[1]) / 2, b[2] = (b[0] + b[1]) / 2;
    r[3] = g[3] = b[3] = a[3] = 0;
  }
  uint32_t bits = Word(p + 4);
  for (int i = 0; i < 16; ++i) {
    // Two bits for each pixel, lowest first and row by row: pixel 5 uses bits 10 and 11.
    uint32_t k = (bits >> (2 * i)) & 3;
    out[i] = a[k] << 24 | r[k] << 16 | g[k] << 8 | b[k];
  }
}

// DXT3: sixteen explicit 4-bit alphas.
void ExplicitAlpha(const uint8_t* p, uint32_t px[16]) {
  for (int i = 0; i < 16; ++i) {
    uint32_t a = (p[i / 2] >> (4 * (i & 1))) & 15;
    // Multiplying by 17 spreads 0 to 15 over 0 to 255 exactly: 15 * 17 = 255.
    px[i] = (px[i] & 0x00FFFFFFu) | (a * 17) << 24;
  }
}

// DXT5: two endpoint alphas and 3-bit indices into eight levels (or six and 0 and 255).
void InterpolatedAlpha(const uint8_t* p, uint32_t px[16]) {
  uint32_t a0 = p[0], a1 = p[1], level[8] = {a0, a1};
  if (a0 > a1) {
    // With a0 = 255 and a1 = 0, the first step gives 6 * 255 / 7 = 218, rounded down.
    for (uint32_t i = 1; i < 7; ++i) level[i + 1] = ((7 - i) * a0 + i * a1) / 7;
  } else {
    for (uint32_t i = 1; i < 5; ++i) level[i + 1] = ((5 - i) * a0 + i * a1) / 5;
    level[6] = 0;
    level[7] = 255;
  }
  // The 3-bit indices cross byte boundaries, as pixel 2 does with bits 6 to 8, so all six bytes
  // are gathered into one number first.
  uint64_t bits = 0;
  for (int i = 0; i < 6; ++i) bits |= static_cast<uint64_t>(p[2 + i]) << (8 * i);
  for (int i = 0; i < 16; ++i) px[i] = (px[i] & 0x00FFFFFFu) | level[(bits >> (3 * i)) & 7] << 24;
}

}  // namespace

bool DDS_IsFile(const uint8_t* data, uint32_t size) { return data != nullptr && size >= 4 && std::memcmp(data, "DDS ", 4) == 0; }

uint32_t* DDS_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height) {
  if (!DDS_IsFile(data, size) || size < kDataStart) {
    g_pDebugConsole->Output("DDS: file shorter than its header\n");
    return nullptr;
  }
  const uint8_t* h = data + 4;
  // Offsets count from the header, after the signature, and the height is stored before the width.
  uint32_t headerSize = Word(h), rows = Word(h + 8), cols = Word(h + 12);
  uint32_t formatFlags = Word(h + 76), fourCC = Word(h + 80);
  int kind = 0;
  if (headerSize != kHeaderSize || Word(h + 72) != 32 || !(formatFlags & kFourCCFlag)) kind = 0;
  else if (std::memcmp(&fourCC, "DXT1", 4) == 0) kind = 1;
  else if (std::memcmp(&fourCC, "DXT3", 4) == 0) kind = 3;
  else if (std::memcmp(&fourCC, "DXT5", 4) == 0) kind = 5;
  if (kind == 0) {
    g_pDebugConsole->Output("DDS: not a DXT1, DXT3 or DXT5 image\n");
    return nullptr;
  }
  if (!Image_SizeAllowed(cols, rows)) {
    g_pDebugConsole->Output("DDS: image size %ux%u refused\n", cols, rows);
    return nullptr;
  }
  // Partial blocks count as whole ones: a width of 5 needs (5 + 3) / 4 = 2 blocks.
  uint32_t blocksX = (cols + 3) / 4, blocksY = (rows + 3) / 4, blockBytes = kind == 1 ? 8 : 16;
  uint64_t need = static_cast<uint64_t>(blocksX) * blocksY * blockBytes;
  // The subtraction cannot wrap, because size was found to be at least kDataStart above. Extra
  // bytes, such as smaller levels, are accepted and not read.
  if (need > size - kDataStart) {
    g_pDebugConsole->Output("DDS: %llu bytes of blocks, %u in the file\n", static_cast<unsigned long long>(need),
                            size - kDataStart);
    return nullptr;
  }
  auto* out = static_cast<uint32_t*>(QX_ALLOC(cols * rows * 4, false));
  const uint8_t* block = data + kDataStart;
  for (uint32_t by = 0; by < blocksY; ++by) {
    for (uint32_t bx = 0; bx < blocksX; ++bx, block += blockBytes) {
      uint32_t px[16];
      // In DXT3 and DXT5 the first 8 bytes of a block hold the alphas and the colours follow them.
      ColourBlock(kind == 1 ? block : block + 8, kind == 1, px);
      if (kind == 3) ExplicitAlpha(block, px);
      if (kind == 5) InterpolatedAlpha(block, px);
      // Blocks at the right and bottom edges of an image whose sides are not multiples of 4
      // hold pixels outside it; those are dropped.
      for (uint32_t i = 0; i < 16; ++i) {
        uint32_t x = bx * 4 + i % 4, y = by * 4 + i / 4;
        if (x < cols && y < rows) out[static_cast<size_t>(y) * cols + x] = px[i];
      }
    }
  }
  *width = static_cast<int32_t>(cols);
  *height = static_cast<int32_t>(rows);
  return out;
}
