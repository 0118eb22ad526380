// The packer's TXTR and TPAG writers read back by the player's texture-page loader: a PNG page
// and a RAW page become textures of their images' sizes, and each entry keeps its rectangles and
// gets its page's texture id; lines the writers cannot write are refused.
#include <cstdio>
#include <cstring>
#include <string>

// The packer's writers are built into this test so that it needs no packer process.
#include "../../tools/gamepack/chunk_tpag.cpp"
#include "../../tools/gamepack/chunk_txtr.cpp"
#include "../../tools/gamepack/pack_number.cpp"
#include "../../tools/gamepack/pack_writer.cpp"
#include "gfx_fixture.h"
#include "graphics/image_decode.h"
#include "graphics/texture_table.h"
#include "base/game_file.h"

namespace {

class PackedTexturesTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_TPE_Clear();
    // A 2 x 1 PNG page (red, green) and a 3 x 1 RAW page (red, white, black).
    const uint8_t rgba[8] = {255, 0, 0, 255, 0, 255, 0, 255};
    std::string path = ::testing::TempDir() + "packed_textures_page0.png";
    ASSERT_TRUE(GR_SavePNG_Path(path.c_str(), rgba, 2, 1));
    FILE* f = std::fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr);
    char buffer[4096];
    ctx.generated["page0.png"] = std::string(buffer, std::fread(buffer, 1, sizeof buffer, f));
    std::fclose(f);
    std::remove(path.c_str());
    std::string raw("RAW ", 4);
    for (uint32_t v : {3u, 1u, 0u, 0xFF0000FFu, 0xFFFFFFFFu, 0xFF000000u}) raw.append(reinterpret_cast<const char*>(&v), 4);
    ctx.generated["page1.raw"] = raw;
  }
  void TearDown() override {
    GR_Texture_FreeAll();
    GR_TPE_Clear();
    RecordingFixture::TearDown();
  }
  // Writes the two chunks after an 8-byte file header; false when a writer refused.
  bool Pack() {
    w.U32(0x4D524F46u);
    w.U32(0);
    txtrBegin = w.Here();
    for (ChunkWriterFn fn : ChunkWritersFor("TXTR"))
      if (!fn(ctx, w)) return false;
    w.Align(4);
    tpagBegin = w.Here();
    for (ChunkWriterFn fn : ChunkWritersFor("TPAG"))
      if (!fn(ctx, w)) return false;
    tpagEnd = w.Here();
    return true;
  }
  GameChunk Chunk(uint32_t begin, uint32_t end) { return MakeChunk(w.Data(), begin, end); }
  // The entry whose record the TPAG list's i-th word points at.
  TexturePageEntry* Entry(uint32_t i) {
    uint32_t at;
    std::memcpy(&at, w.Data().data() + tpagBegin + 4 + 4 * i, 4);
    return GR_TPE_FromFileOffset(at);
  }

  PackContext ctx;
  PackWriter w;
  uint32_t txtrBegin = 0, tpagBegin = 0, tpagEnd = 0;
};

TEST_F(PackedTexturesTest, PagesAndEntriesReadBackAsWritten) {
  ctx.manifest.entries = {{"texture", "page0.png"},
                          {"texture", "page1.raw 1"},
                          {"tpag", "a 0 0 0 2 1"},
                          {"tpag", "b 1 1 0 2 1 5 6 4 2 10 8"}};
  ASSERT_TRUE(Pack()) << ctx.error;
  ASSERT_TRUE(TPAG_Load(Chunk(tpagBegin, tpagEnd)));
  ASSERT_TRUE(TXTR_Load(Chunk(txtrBegin, tpagBegin)));
  ASSERT_EQ(GR_Texture_Count(), 2);
  for (int32_t id : {0, 1}) ASSERT_NE(GR_Texture_Record(id)->texture, nullptr) << id;
  EXPECT_EQ(GR_Texture_Record(0)->width, 2);
  EXPECT_EQ(GR_Texture_Record(1)->width, 3);
  // The RAW page's bytes R, G, B, A arrive as the device's B, G, R, A: the first pixel (bytes
  // FF 00 00 FF, red) keeps red in byte 2.
  const uint8_t* px = GR_Texture_Record(1)->texture->pixels;
  EXPECT_EQ(px[0], 0x00);
  EXPECT_EQ(px[2], 0xFF);

  TexturePageEntry* a = Entry(0);
  TexturePageEntry* b = Entry(1);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  const int16_t wantA[11] = {0, 0, 2, 1, 0, 0, 2, 1, 2, 1, 0};  // untrimmed: target = source size
  const int16_t wantB[11] = {1, 0, 2, 1, 5, 6, 4, 2, 10, 8, 1};
  EXPECT_EQ(std::memcmp(a, wantA, 22), 0);
  EXPECT_EQ(std::memcmp(b, wantB, 22), 0);
  // Entry b covers texels 1..2 of the 3-texel RAW page: u runs from 1/3 to 1.
  device->ClearCalls();
  ASSERT_TRUE(GR_Texture_Draw_Entry(b, 0, 0));
  GR_D3D_Flush_Batch();
  std::vector<VertexPCT> v = Drawn(0);
  ASSERT_EQ(v.size(), 6u);
  EXPECT_FLOAT_EQ(v[0].u, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(v[1].u, 1.0f);
  EXPECT_FLOAT_EQ(v[0].x, 5.0f);
  EXPECT_FLOAT_EQ(v[1].x, 9.0f);
}

TEST_F(PackedTexturesTest, LinesTheWritersCannotWriteAreRefused) {
  const std::vector<std::pair<const char*, const char*>> bad = {
      {"tpag", "x 2 0 0 1 1"},          // no third page
      {"tpag", "x 0 0 0 40000 1"},      // does not fit 16 bits
      {"tpag", "x 0 0"},                // no rectangle
      {"texture", "missing.png"},       // no such file
  };
  for (const auto& line : bad) {
    ctx.error.clear();
    ctx.manifest.entries = {{"texture", "page0.png"}, {"texture", "page1.raw"}, {line.first, line.second}};
    w = PackWriter();
    EXPECT_FALSE(Pack()) << line.second;
    EXPECT_FALSE(ctx.error.empty()) << line.second;
  }
}

}  // namespace
