// The program's embedded images: the table's bounds, the DDS files of the particle shapes and the
// debug-font sheet decoded on the CPU, the glyph table against the sheet, and the splash PNG.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/dds_decode.h"
#include "graphics/embedded_images.h"
#include "graphics/image_decode.h"
#include "base/memory_manager.h"

namespace {

struct Decoded {
  int32_t w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t At(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * w + x]; }
};

Decoded DecodeImage(int32_t index) {
  Decoded d;
  const uint8_t* data = GetEmbeddedData(index);
  uint32_t size = GetEmbeddedSize(index);
  uint32_t* px = DDS_IsFile(data, size) ? DDS_Decode(data, size, &d.w, &d.h) : Image_Decode(data, size, &d.w, &d.h);
  if (px != nullptr) d.px.assign(px, px + static_cast<size_t>(d.w) * d.h);
  QX_FREE(px);
  return d;
}

TEST(EmbeddedImages, EveryImageHasItsFixedSizeAndFormat) {
  SetEmbeddedTable(kEmbeddedTable, kEmbeddedTableSize);
  for (int32_t i = 0; i < kEmbeddedImageCount; ++i) {
    uint32_t expected = i < 15 ? 4224u : i == 15 ? 32896u : 42210u;
    EXPECT_EQ(GetEmbeddedSize(i), expected) << i;
    Decoded d = DecodeImage(i);
    EXPECT_EQ(d.w, i < 15 ? 64 : i == 15 ? 256 : 512) << i;
    EXPECT_EQ(d.h, i < 15 ? 64 : i == 15 ? 128 : 384) << i;
  }
  EXPECT_EQ(std::memcmp(GetEmbeddedData(16), "\x89PNG", 4), 0);
}

TEST(EmbeddedImages, IndicesOutsideTheTableHaveNoImage) {
  SetEmbeddedTable(kEmbeddedTable, kEmbeddedTableSize);
  for (int32_t i : {-1, 17, 1000}) {
    EXPECT_EQ(GetEmbeddedData(i), nullptr) << i;
    EXPECT_EQ(GetEmbeddedSize(i), 0u) << i;
    EXPECT_EQ(CreateEmbeddedTexture(i), -1) << i;
  }
  // A table cut short: entries past its bytes count as missing.
  SetEmbeddedTable(kEmbeddedTable, 4 + 8 * 3);
  EXPECT_EQ(GetEmbeddedData(0), nullptr);
  SetEmbeddedTable(kEmbeddedTable, kEmbeddedTableSize);
}

TEST(EmbeddedImages, GlyphTableMatchesTheSheet) {
  Decoded sheet = DecodeImage(kEmbeddedDebugFontImage);
  ASSERT_EQ(sheet.w, 256);
  struct Row {
    int code, x, y, w, h;
  };
  // The fixed rows: space, "!", the double quote, "0", "A", "a".
  for (Row r : {Row{32, 255, 2, 7, 13}, Row{33, 7, 2, 7, 13}, Row{34, 16, 2, 7, 13}, Row{48, 0, 17, 11, 13},
                Row{65, 14, 32, 11, 13}, Row{97, 11, 65, 9, 14}}) {
    const DebugGlyph& g = kDebugGlyphs[r.code - kDebugGlyphFirst];
    EXPECT_EQ((std::vector<int>{g.x, g.y, g.w, g.h}), (std::vector<int>{r.x, r.y, r.w, r.h})) << r.code;
  }
  // Every drawn glyph has opaque white pixels inside its box and nothing of it lies outside.
  std::vector<bool> owned(256 * 128, false);
  for (int32_t i = 1; i < kDebugGlyphCount; ++i) {
    const DebugGlyph& g = kDebugGlyphs[i];
    ASSERT_LE(g.x + g.w, 256) << i;
    ASSERT_LE(g.y + g.h, 128) << i;
    int opaque = 0;
    for (int y = g.y; y < g.y + g.h; ++y)
      for (int x = g.x; x < g.x + g.w; ++x) {
        owned[static_cast<size_t>(y) * 256 + x] = true;
        if (sheet.At(x, y) == 0xFFFFFFFFu) ++opaque;
      }
    EXPECT_GT(opaque, 0) << "glyph " << i + kDebugGlyphFirst;
  }
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 256; ++x) {
      if (!owned[static_cast<size_t>(y) * 256 + x]) {
        ASSERT_EQ(sheet.At(x, y) >> 24, 0u) << x << "," << y;
      }
    }
  // The space's box wraps from column 255 to the start of its rows: those stay clear.
  for (int y = 2; y < 15; ++y)
    for (int x : {255, 0, 1, 2, 3, 4, 5}) {
      EXPECT_EQ(sheet.At(x, y) >> 24, 0u) << x << "," << y;
    }
}

TEST(EmbeddedImages, ParticleShapesAreWhiteWithAlpha) {
  for (int32_t i = 1; i <= 14; ++i) {
    Decoded d = DecodeImage(i);
    ASSERT_EQ(d.px.size(), 64u * 64u) << i;
    int visible = 0;
    for (uint32_t p : d.px) {
      if (p >> 24) ++visible;
      EXPECT_EQ(p & 0xFFFFFFu, 0xFFFFFFu) << i;
    }
    EXPECT_GT(visible, 0) << i;
  }
}

}  // namespace

namespace {

TEST(DdsDecode, HeadersAndBlocksAreCheckedAgainstTheData) {
  const uint8_t* shape = GetEmbeddedData(1);
  std::vector<uint8_t> good(shape, shape + GetEmbeddedSize(1));
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    size_t keep;  // bytes kept (0: all)
  };
  const Case cases[] = {
      {"blocks cut short", 0, 0, 4224 - 1},
      {"header only", 0, 0, 100},
      {"header size", 4, 100, 0},
      {"not a four-character code", 80, 0, 0},
      {"unknown code", 84, 0, 0},
      {"zero width", 16, 0, 0},
      {"huge height", 12, 0x10000, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = good;
    if (c.keep != 0) d.resize(c.keep);
    else if (std::strcmp(c.what, "unknown code") == 0) std::memcpy(d.data() + 84, "ETC1", 4);
    else std::memcpy(d.data() + c.at, &c.value, 4);
    int32_t w = -1, h = -1;
    uint32_t* px = DDS_Decode(d.data(), static_cast<uint32_t>(d.size()), &w, &h);
    EXPECT_EQ(px, nullptr) << c.what;
    QX_FREE(px);
  }
  // DXT1 with its transparent colour: a block whose first endpoint is not above the second.
  std::vector<uint8_t> dxt1(good.begin(), good.begin() + 128);
  std::memcpy(dxt1.data() + 84, "DXT1", 4);
  const uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};  // every index 3
  for (int i = 0; i < 16 * 16; ++i) dxt1.insert(dxt1.end(), block, block + 8);
  int32_t w = 0, h = 0;
  uint32_t* px = DDS_Decode(dxt1.data(), static_cast<uint32_t>(dxt1.size()), &w, &h);
  ASSERT_NE(px, nullptr);
  EXPECT_EQ(px[0], 0u);
  QX_FREE(px);
}

}  // namespace
