// The TXTR and TPAG chunks: pages become textures sized by their own data, entries get their
// page's texture id, bad offsets and RAW blocks are refused without reading past the data.
#include <cstring>

#include "gfx_fixture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/texture_table.h"
#include "base/game_file.h"
#include "base/memory_manager.h"

namespace {

class TexturePagesTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    GR_TPE_Clear();
  }
  void TearDown() override {
    GR_Texture_FreeAll();
    GR_TPE_Clear();
    RecordingFixture::TearDown();
  }
  void Put32(uint32_t at, uint32_t v) {
    if (image.size() < at + 4) image.resize(at + 4);
    std::memcpy(&image[at], &v, 4);
  }
  void Put16(uint32_t at, int16_t v) {
    if (image.size() < at + 2) image.resize(at + 2);
    std::memcpy(&image[at], &v, 2);
  }
  GameChunk Chunk(uint32_t begin, uint32_t end) { return MakeChunk(image, begin, end); }
  // A TXTR list at 8 of two page records (at 20 and 28) whose images lie at the given offsets.
  void PutTwoPages(uint32_t firstImage, uint32_t secondImage) {
    Put32(8, 2);
    Put32(12, 20);
    Put32(16, 28);
    Put32(20, 0);
    Put32(24, firstImage);
    Put32(28, 0);
    Put32(32, secondImage);
  }
  // A RAW block of kind 0 with w x h pixels.
  void PutRaw(uint32_t at, uint32_t w, uint32_t h, uint32_t kind, uint32_t pixelBytes) {
    if (image.size() < at + 16) image.resize(at + 16);
    std::memcpy(&image[at], "RAW ", 4);
    Put32(at + 4, w);
    Put32(at + 8, h);
    Put32(at + 12, kind);
    for (uint32_t i = 0; i < pixelBytes; ++i) {
      if (image.size() <= at + 16 + i) image.resize(at + 17 + i);
      image[at + 16 + i] = static_cast<uint8_t>(i + 1);
    }
  }
  std::vector<uint8_t> image = std::vector<uint8_t>(8, 0);
};

TEST_F(TexturePagesTest, PagesAreSizedByTheirOwnDataAndEntriesGetTextureIds) {
  // TXTR at 8: count 2, offsets to records at 20 and 28; images at 64 (4x2 RAW) and 128 (2x2 RAW).
  PutTwoPages(64, 128);
  image.resize(128);
  PutRaw(64, 4, 2, 0, 32);
  PutRaw(128, 2, 2, 0, 16);
  uint32_t txtrEnd = static_cast<uint32_t>(image.size());
  // TPAG after it: count 2, entries on pages 1 and 5 (out of range).
  uint32_t t = txtrEnd;
  Put32(t, 2);
  Put32(t + 4, t + 12);
  Put32(t + 8, t + 34);
  const int16_t e1[11] = {0, 0, 2, 2, 0, 0, 2, 2, 2, 2, 1};
  const int16_t e2[11] = {0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 5};
  for (int k = 0; k < 11; ++k) {
    Put16(t + 12 + 2 * k, e1[k]);
    Put16(t + 34 + 2 * k, e2[k]);
  }
  uint32_t tpagEnd = static_cast<uint32_t>(image.size());
  ASSERT_TRUE(TXTR_Load(Chunk(8, txtrEnd)));
  ASSERT_TRUE(TPAG_Load(Chunk(txtrEnd, tpagEnd)));
  ASSERT_EQ(GR_Texture_Count(), 2);
  const TextureRecord* r0 = GR_Texture_Record(0);
  const TextureRecord* r1 = GR_Texture_Record(1);
  ASSERT_NE(r0, nullptr);
  ASSERT_NE(r1, nullptr);
  EXPECT_EQ(r0->width, 4);
  EXPECT_EQ(r1->width, 2);
  EXPECT_NE(r0->texture, nullptr);
  EXPECT_NE(r1->texture, nullptr);
  TexturePageEntry* a = GR_TPE_FromFileOffset(t + 12);
  TexturePageEntry* b = GR_TPE_FromFileOffset(t + 34);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->texture, 1);  // page 1's texture id
  EXPECT_EQ(b->texture, 5);  // out of range: kept as it was
  EXPECT_EQ(GR_TPE_FromFileOffset(t + 13), nullptr);
  // The handle table tells entries from texture ids.
  TexturePageEntry* e = nullptr;
  int32_t id = -1;
  ASSERT_TRUE(GR_Texture_ResolveValue(GR_Texture_ValueOfEntry(a), &e, &id));
  EXPECT_EQ(e, a);
  EXPECT_EQ(id, -1);
  ASSERT_TRUE(GR_Texture_ResolveValue(1, &e, &id));
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(id, 1);
  EXPECT_EQ(GR_Texture_ValueOfEntry(b), kEntryHandleBase + 1);
  TexturePageEntry outside = *a;  // an entry the table does not hold has no handle
  EXPECT_EQ(GR_Texture_ValueOfEntry(&outside), -1);
  EXPECT_EQ(GR_Texture_ValueOfEntry(nullptr), -1);
  EXPECT_FALSE(GR_Texture_ResolveValue(kEntryHandleBase + 2, &e, &id));
  EXPECT_FALSE(GR_Texture_ResolveValue(-5, &e, &id));
}

TEST_F(TexturePagesTest, APageCannotReadIntoTheNextPagesData) {
  // Page 0's RAW block claims 4 x 4 pixels (64 bytes) but only 16 bytes lie before page 1's image.
  PutTwoPages(64, 96);
  image.resize(64);
  PutRaw(64, 4, 4, 0, 16);
  image.resize(96);
  PutRaw(96, 2, 2, 0, 64);  // plenty of bytes after it, which page 0 must not borrow
  uint32_t end = static_cast<uint32_t>(image.size());
  ASSERT_TRUE(TXTR_Load(Chunk(8, end)));
  ASSERT_EQ(GR_Texture_Count(), 2);
  EXPECT_EQ(GR_Texture_Record(0)->texture, nullptr);
  EXPECT_NE(GR_Texture_Record(1)->texture, nullptr);
}

TEST_F(TexturePagesTest, TpagRecordsOutsideTheFileAreRefused) {
  Put32(8, 1);
  Put32(12, 30);
  image.resize(40);  // the 22-byte record at 30 runs past the end
  EXPECT_FALSE(TPAG_Load(Chunk(8, 40)));
  GameFile_ClearError();
}

TEST_F(TexturePagesTest, RawBlocksAreCheckedAgainstTheirDataAndTheSizeLimit) {
  struct Case {
    uint32_t w, h, kind, bytes;
    bool ok;
  };
  const Case cases[] = {
      {2, 2, 0, 16, true},  {2, 2, 0, 15, false},   {2, 2, 1, 8, true},   {2, 2, 1, 7, false},
      {4097, 1, 0, 0, false}, {0, 5, 0, 0, false},  {2, 2, 2, 16, false}, {0x40000000, 4, 0, 64, false},
  };
  for (const Case& c : cases) {
    image.assign(16, 0);
    PutRaw(0, c.w, c.h, c.kind, c.bytes);
    image.resize(16 + c.bytes);
    TextureSizeInfo info{};
    GR_D3D_Texture* t = Texture_CreateFromFileInMemory(image.data(), static_cast<uint32_t>(image.size()), &info, 6, 0);
    EXPECT_EQ(t != nullptr, c.ok) << c.w << "x" << c.h << " kind " << c.kind << " bytes " << c.bytes;
    if (t) Texture_Free(t);
  }
}

TEST_F(TexturePagesTest, RawPagesOfAnySizeSpanCoordinatesZeroToOneExactly) {
  // A 3 x 2 block: the table takes its own size as the span of 0..1, so the device texture must
  // be 3 x 2 too (a 4 x 2 texture would draw a quarter of a texel column too little).
  image.assign(16, 0);
  PutRaw(0, 3, 2, 0, 24);
  int32_t id = GR_Texture_CreateFromPNG(image.data(), static_cast<uint32_t>(image.size()), 0, 0);
  const TextureRecord* r = GR_Texture_Record(id);
  ASSERT_NE(r, nullptr);
  ASSERT_NE(r->texture, nullptr);
  EXPECT_EQ(r->width, 3);
  EXPECT_EQ(r->height, 2);
  EXPECT_FLOAT_EQ(r->texelWidth, 1.0f / 3.0f);
  EXPECT_EQ(Texture_Width(r->texture), 3u);
  EXPECT_EQ(Texture_Height(r->texture), 2u);
  EXPECT_FLOAT_EQ(GR_Texture_GetWidth(id), 1.0f);
  // The last pixel of the block lands in the last texel of the copy (rows 3 texels apart).
  EXPECT_EQ(r->texture->pixels[(1 * 3 + 2) * 4 + 2], 21);  // byte 20 + 1, swapped from byte 0 to 2
}

TEST_F(TexturePagesTest, CoverageImagesBecomeWhiteWithAlphaAndHugeSizesAreRefused) {
  const uint8_t coverage[4] = {0, 0x40, 0x80, 0xFF};
  int32_t id = GR_Texture_CreateFromAlpha(2, 2, coverage);
  ASSERT_GE(id, 0);
  EXPECT_TRUE(GR_Texture_Exists(id));
  // A size whose pixel block does not fit in 32 bits is refused before anything is read.
  EXPECT_EQ(GR_Texture_CreateFromAlpha(70000, 70000, coverage), -1);
  EXPECT_EQ(GR_Texture_CreateFromAlpha(0, 2, coverage), -1);
}

TEST_F(TexturePagesTest, RawPixelsAreSwappedOnACopy) {
  image.assign(16, 0);
  PutRaw(0, 1, 1, 0, 4);
  image[16] = 0x11;
  image[17] = 0x22;
  image[18] = 0x33;
  image[19] = 0x44;
  std::vector<uint8_t> before = image;
  TextureSizeInfo info{};
  GR_D3D_Texture* t = Texture_CreateFromFileInMemory(image.data(), static_cast<uint32_t>(image.size()), &info, 6, 0);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(image, before);  // the game file's bytes stay as they are
  EXPECT_EQ(t->pixels[0], 0x33);
  EXPECT_EQ(t->pixels[2], 0x11);
  EXPECT_EQ(info.width, 1);
  Texture_Free(t);
  // Kind 1: the four nibbles of each 16-bit word reversed.
  image.assign(16, 0);
  PutRaw(0, 1, 1, 1, 2);
  image[16] = 0x34;
  image[17] = 0x12;
  t = Texture_CreateFromFileInMemory(image.data(), static_cast<uint32_t>(image.size()), &info, 6, 0);
  ASSERT_NE(t, nullptr);
  uint16_t word;
  std::memcpy(&word, t->pixels, 2);
  EXPECT_EQ(word, 0x4321);
  EXPECT_EQ(info.format, 11);
  Texture_Free(t);
}

TEST_F(TexturePagesTest, PixelCopiesReachTheDeviceTextureInEitherPool) {
  auto deviceTexel = [](GR_D3D_Texture* t, int i) {
    gpu::LockedRect lr;
    EXPECT_TRUE(gpu::Succeeded(t->texture->LockRect(0, &lr, nullptr, gpu::LOCK_READONLY)));
    uint32_t v = static_cast<const uint32_t*>(lr.bits)[i];
    t->texture->UnlockRect(0);
    return v;
  };
  for (uint32_t pool : {uint32_t{gpu::POOL_MANAGED}, uint32_t{gpu::POOL_DEFAULT}}) {
    g_TexturePool = pool;
    GR_D3D_Texture* t = Texture_Create(3, 2, 1, 0, TF_A8R8G8B8);  // a 4 x 2 device texture
    ASSERT_NE(t, nullptr);
    const uint32_t px[6] = {1, 2, 3, 4, 5, 6};
    ASSERT_TRUE(Texture_SetPixels(t, 0, 3, 2, px));
    EXPECT_EQ(deviceTexel(t, 2), 3u) << pool;
    EXPECT_EQ(deviceTexel(t, 3), 0u) << pool;  // right of the image
    EXPECT_EQ(deviceTexel(t, 4), 4u) << pool;  // rows are 4 texels apart
    // A change of the copy goes out through UpdateRect, its rectangle cut to the texture.
    reinterpret_cast<uint32_t*>(t->pixels)[5] = 99;
    EXPECT_TRUE(Texture_UpdateRect(t, -5, 1, 100, 100));
    EXPECT_EQ(deviceTexel(t, 5), 99u) << pool;
    EXPECT_TRUE(Texture_UpdateRect(t, 10, 10, 2, 2));  // nothing inside: nothing to send
    // The default pool goes through a staging texture; when none can be made the copy keeps
    // the pixels and the device texture its old contents.
    if (pool == gpu::POOL_DEFAULT) {
      device->failTextures = 1;
      const uint32_t other[6] = {7, 7, 7, 7, 7, 7};
      EXPECT_FALSE(Texture_SetPixels(t, 0, 3, 2, other));
      EXPECT_EQ(reinterpret_cast<uint32_t*>(t->pixels)[0], 7u);
      EXPECT_EQ(deviceTexel(t, 0), 1u);
    }
    Texture_Free(t);
  }
  g_TexturePool = gpu::POOL_MANAGED;
  EXPECT_FALSE(Texture_UpdateRect(nullptr, 0, 0, 1, 1));
}

TEST_F(TexturePagesTest, NextPowerOfTwoAndSizeWords) {
  EXPECT_EQ(Texture_NextPow2(1), 1u);
  EXPECT_EQ(Texture_NextPow2(4096), 4096u);
  EXPECT_EQ(Texture_NextPow2(4097), 4096u);
  GR_D3D_Texture* t = Texture_Create(100, 30, 1, 0, TF_A8R8G8B8);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->size, 127u | (31u << 13));
  Texture_Free(t);
  GR_D3D_Texture* rt = Texture_Create(100, 30, 1, 1, TF_A8R8G8B8);
  ASSERT_NE(rt, nullptr);
  EXPECT_EQ(Texture_Width(rt), 100u);
  EXPECT_EQ(Texture_Height(rt), 30u);
  Texture_Free(rt);
}

TEST_F(TexturePagesTest, RenderTargetsUploadOnceWhenBoundAfterDrawing) {
  GR_D3D_Texture* rt = Texture_Create(8, 8, 1, 1, TF_A8R8G8B8);
  ASSERT_NE(rt, nullptr);
  ASSERT_TRUE(Surface_SetTarget(0, rt));
  device->ClearCalls();
  GR_D3D_Set_Texture(0, rt);
  GR_D3D_Set_Texture(0, rt);
  EXPECT_EQ(device->Count("StretchRect"), 1u);
  EXPECT_FALSE(Surface_PopTarget());  // nothing was pushed
  Texture_Free(rt);
  // An ordinary texture copied into (its surface is its own level 0) is never copied onto itself.
  GR_D3D_Texture* plain = Texture_Create(8, 8, 1, 0, TF_A8R8G8B8);
  GR_D3D_Texture* source = Texture_Create(8, 8, 1, 1, TF_A8R8G8B8);
  GR_D3D_Copy_Surface_Rect(source, 0, 0, plain, 0, 0, 4, 4);
  device->ClearCalls();
  GR_D3D_Set_Texture(0, plain);
  EXPECT_EQ(device->Count("StretchRect"), 0u);
  EXPECT_EQ(plain->flags & kTexDirty, 0u);
  Texture_Free(plain);
  Texture_Free(source);
}

TEST_F(TexturePagesTest, TheTargetStackRefusesAPushPastEightEntries) {
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(GR_D3D_Get_Render_Targets());
  EXPECT_FALSE(GR_D3D_Get_Render_Targets());
  EXPECT_EQ(Surface_TargetDepth(), 8);
  Surface_PopAllTargets();
  EXPECT_EQ(Surface_TargetDepth(), 0);
}

}  // namespace
