// The SPRT and BGND readers on small hand-made files: fields, masks expanded from bits, the
// radius, names and lookups, and records that do not fit the file refused with an error.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/background.h"
#include "graphics/sprite.h"
#include "base/game_file.h"

namespace {

struct Image {
  uint8_t data[1024] = {};
  uint32_t size = 0;
  uint32_t begin = 0;  // where the chunk's payload starts
  uint32_t Here() const { return size; }
  void U8(uint8_t v) {
    if (size < sizeof data) data[size++] = v;
  }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void Patch(uint32_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) data[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  void Align() {
    while (size % 4) U8(0);
  }
  uint32_t Text(const char* s) {
    uint32_t at = Here();
    for (size_t i = 0; i <= std::strlen(s); ++i) U8(static_cast<uint8_t>(s[i]));
    Align();
    return at;
  }
  GameChunk Chunk(uint32_t begin, uint32_t end) {
    GameChunk c;
    c.tag = GameFile_Tag("SPRT");
    std::memcpy(c.name, "SPRT", 4);
    c.offset = begin;
    c.length = end - begin;
    c.payload = GameFileReader(data, Here(), begin, end);
    c.image = GameFileReader(data, Here(), 0, Here());
    return c;
  }
};

// A file with one sprite "spr_l": 3 x 2, origin (1, 1), 2 frames, `masks` masks of rows
// 0b101 and 0b010; the frame and mask words can be cut off by `cut` bytes.
Image SpriteFile(uint32_t frames, int32_t masks, uint32_t cut = 0) {
  Image f;
  f.U32(0);
  uint32_t name = f.Text("spr_l");
  f.begin = f.Here();
  f.U32(2);  // two slots: one empty
  f.U32(0);
  uint32_t entry = f.Here();
  f.U32(0);
  uint32_t rec = f.Here();
  f.Patch(entry, rec);
  f.U32(name);
  const int32_t fields[] = {3, 2, 0, 2, 1, 0, 1, 0, 1, 0, 1, 1, 1};  // w h l r b t transp smooth preload mode precise xo yo
  for (int32_t v : fields) f.U32(static_cast<uint32_t>(v));
  f.U32(frames);
  for (uint32_t i = 0; i < frames && i < 4; ++i) f.U32(0);
  f.U32(static_cast<uint32_t>(masks));
  for (int32_t m = 0; m < masks; ++m) {
    f.U8(0xA0);  // 1 0 1
    f.U8(0x40);  // 0 1 0
  }
  f.Align();
  f.size -= cut;
  return f;
}

TEST(SpriteChunk, ReadsFieldsMasksAndRadius) {
  Image f = SpriteFile(2, 1);
  GameFile_ClearError();
  ASSERT_TRUE(Sprite_Load(f.Chunk(f.begin, f.Here())));
  EXPECT_EQ(Sprite_Count(), 2);
  EXPECT_FALSE(Sprite_Exists(0));
  EXPECT_STREQ(Sprite_Name(0), "<undefined>");
  ASSERT_TRUE(Sprite_Exists(1));
  EXPECT_EQ(Sprite_Find("spr_l"), 1);
  EXPECT_EQ(Sprite_Find("SPR_L"), -1);
  const CSprite* s = Sprite_Data(1);
  EXPECT_EQ(s->m_width, 3);
  EXPECT_EQ(s->m_height, 2);
  EXPECT_EQ(s->m_bboxRight, 2);
  EXPECT_EQ(s->m_bboxBottom, 1);
  EXPECT_EQ(s->m_xorigin, 1);
  EXPECT_EQ(s->m_frameCount, 2);
  EXPECT_EQ(s->m_masksShared, 1);  // one mask for two frames
  // Corners from (1, 1): (2, 1) is farthest at sqrt(5) = 2.24, rounded up.
  EXPECT_EQ(s->m_radius, 3);
  const uint8_t* m = s->MaskOf(1);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(std::vector<uint8_t>(m, m + 6), (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
  Sprite_DeleteAll();
  // Both slots hold the record: the name lookup answers the lower index.
  uint32_t rec = 0;
  std::memcpy(&rec, f.data + f.begin + 8, 4);  // slot 1's record offset (little-endian host)
  f.Patch(f.begin + 4, rec);
  ASSERT_TRUE(Sprite_Load(f.Chunk(f.begin, f.Here())));
  ASSERT_TRUE(Sprite_Exists(0));
  EXPECT_EQ(Sprite_Find("spr_l"), 0);
  Sprite_DeleteAll();
}

TEST(SpriteChunk, RecordsThatDoNotFitAreRefused) {
  struct Case {
    uint32_t frames;
    int32_t masks;
    uint32_t cut;
  } cases[] = {
      {2, 1, 4},           // the masks run past the end
      {0x40000000, 0, 0},  // a frame list far past the end
      {2, 0x7FFFFFFF, 0},  // an absurd mask count
  };
  for (const Case& c : cases) {
    Image f = SpriteFile(c.frames, c.masks, c.cut);
    GameFile_ClearError();
    EXPECT_FALSE(Sprite_Load(f.Chunk(f.begin, f.Here()))) << c.frames << " " << c.masks << " " << c.cut;
    EXPECT_TRUE(GameFile_HasError());
    Sprite_DeleteAll();
  }
  GameFile_ClearError();
}

TEST(BackgroundChunk, ReadsFlagsAndTheSizeOfItsEntry) {
  Image f;
  f.U32(0);
  uint32_t name = f.Text("bg_sky");
  uint32_t tpe = f.Here();
  const int16_t entry[11] = {0, 0, 8, 4, 0, 0, 8, 4, 8, 4, 0};
  for (int16_t v : entry) {
    f.U8(static_cast<uint8_t>(v));
    f.U8(static_cast<uint8_t>(v >> 8));
  }
  f.Align();
  uint32_t begin = f.Here();
  f.U32(1);
  f.U32(f.Here() + 4);
  f.U32(name);
  f.U32(1);
  f.U32(0);
  f.U32(1);
  f.U32(tpe);
  GameFile_ClearError();
  ASSERT_TRUE(Background_Load(f.Chunk(begin, f.Here())));
  ASSERT_TRUE(Background_Exists(0));
  EXPECT_EQ(Background_Find("bg_sky"), 0);
  EXPECT_EQ(Background_Data(0)->GetWidth(), 8);
  EXPECT_EQ(Background_Data(0)->GetHeight(), 4);
  EXPECT_EQ(Background_Data(0)->m_transparent, 1);
  EXPECT_FALSE(Background_Exists(1));
  EXPECT_STREQ(Background_Name(1), "<undefined>");
  Background_FreeAll();
  // The entry offset pointing past the file: refused.
  f.Patch(f.Here() - 4, f.Here() + 100);
  GameFile_ClearError();
  EXPECT_FALSE(Background_Load(f.Chunk(begin, f.Here())));
  Background_FreeAll();
  GameFile_ClearError();
}

}  // namespace
