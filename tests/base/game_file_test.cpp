// The bounds-checked reader over the game file image and the string table.
#include "base/game_file.h"
#include "base/memory_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> b) { return std::vector<uint8_t>(b); }

TEST(GameFileReader, WindowEdges) {
  std::vector<uint8_t> img(16, 0);
  // The window covers offsets 4 up to but not including 12. So {4, 8} ends exactly at 12 and fits,
  // {4, 9} does not, and an empty range is accepted at 12 but refused at 13. Offset 0xFFFFFFFF
  // with length 2 would wrap to 1 in 32-bit arithmetic.
  GameFileReader r(img.data(), 16, 4, 12);
  struct Case {
    uint32_t offset;
    uint64_t length;
    bool inside;
  } cases[] = {
      {4, 8, true},  {4, 9, false},         {3, 1, false},  {12, 0, true}, {13, 0, false},
      {8, 4, true},  {11, 2, false},        {0xFFFFFFFFu, 2, false},
      {8, 0xFFFFFFFFull + 8, false},
  };
  for (const Case& c : cases) EXPECT_EQ(r.Contains(c.offset, c.length), c.inside) << c.offset << "+" << c.length;
  uint32_t v = 7;
  // Offset 8 is the last place a four-byte read fits, as 8 + 4 = 12; from 9 it would cross the
  // end.
  EXPECT_TRUE(r.ReadU32(8, &v));
  EXPECT_FALSE(r.ReadU32(9, &v));
  EXPECT_FALSE(r.ReadU32(0, &v));  // inside the image but outside the window
  // A window that does not fit the image becomes empty.
  GameFileReader bad(img.data(), 16, 8, 20);
  EXPECT_TRUE(bad.Empty());
  // The null destination is acceptable only because the read is refused before anything is stored.
  EXPECT_FALSE(bad.ReadU8(8, nullptr));
  // A sub-window that overruns its parent (10 + 4 = 14, past 12) becomes empty instead of being
  // cut to fit.
  EXPECT_TRUE(r.Sub(10, 4).Empty());
  EXPECT_EQ(r.Sub(6, 4).End(), 10u);
}

TEST(GameFileReader, LittleEndianValues) {
  auto img = Bytes({0x78, 0x56, 0x34, 0x12, 0xff, 0xff, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f});
  GameFileReader r(img.data(), static_cast<uint32_t>(img.size()), 0, static_cast<uint32_t>(img.size()));
  uint32_t u = 0;
  int16_t s = 0;
  double d = 0;
  ASSERT_TRUE(r.ReadU32(0, &u));
  EXPECT_EQ(u, 0x12345678u);
  ASSERT_TRUE(r.ReadI16(4, &s));
  EXPECT_EQ(s, -1);
  ASSERT_TRUE(r.ReadF64(6, &d));  // not 8-aligned on purpose
  EXPECT_EQ(d, 1.0);
  // Writes go straight into the caller's bytes, low byte first. The image has 14 bytes, so a word
  // at 11 would end at 15 and is refused.
  EXPECT_TRUE(r.WriteU32(1, 0xAABBCCDDu));
  EXPECT_EQ(img[1], 0xDD);
  EXPECT_FALSE(r.WriteU32(11, 1));
}

TEST(GameFileReader, TextNeedsItsTerminatorInsideTheWindow) {
  std::vector<uint8_t> img = {'x', 'a', 'b', 0, 'c', 'd'};
  GameFileReader r(img.data(), 6, 0, 6);
  // Starts non-null so that the check below proves ReadText stored the null itself.
  const char* t = reinterpret_cast<const char*>(1);
  EXPECT_TRUE(r.ReadText(0, &t));
  EXPECT_EQ(t, nullptr);  // offset 0 is "no text"
  ASSERT_TRUE(r.ReadText(1, &t));
  EXPECT_STREQ(t, "ab");
  EXPECT_FALSE(r.ReadText(4, &t));  // runs to the end without a zero byte
  EXPECT_FALSE(r.ReadText(6, &t));
  // Offsets stay relative to the image, not to the sub-window: this one holds only bytes 1 and 2,
  // while the zero is at 3.
  EXPECT_FALSE(r.Sub(1, 2).ReadText(1, &t));  // the zero byte lies outside the window
}

TEST(GameFileReader, CountedListMustFitWhole) {
  std::vector<uint8_t> img = {2, 0, 0, 0, 8, 0, 0, 0, 9, 0, 0, 0, 0xff, 0xff, 0xff, 0x3f};
  GameFileReader r(img.data(), 16, 0, 16);
  GameFileList list;
  ASSERT_TRUE(r.ReadList(0, &list));
  EXPECT_EQ(list.count, 2u);
  uint32_t e = 0;
  EXPECT_TRUE(r.ReadListEntry(list, 1, &e));
  EXPECT_EQ(e, 9u);
  EXPECT_FALSE(r.ReadListEntry(list, 2, &e));
  // The list needs 4 + 2 * 4 = 12 bytes and the window has 11.
  EXPECT_FALSE(r.Sub(0, 11).ReadList(0, &list));  // the second entry is cut off
  // The count is 0x3FFFFFFF: its entries take 0xFFFFFFFC bytes, and the four of the count itself
  // bring a 32-bit sum to 0.
  EXPECT_FALSE(r.ReadList(12, &list));            // a huge count: count * 4 must not wrap
}

// A STRG chunk at offset 8 of an image: {count; offsets} then records.
struct StringImage {
  std::vector<uint8_t> bytes;
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Overwrites a word already present; the vector does not grow, so at + 4 must stay within its
  // size.
  void Put(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
};

// The readers point into img's storage, so img must outlive the chunk and must not be resized
// while it is used.
GameChunk MakeChunk(std::vector<uint8_t>& img, uint32_t offset, uint32_t length) {
  GameChunk c;
  c.tag = GameFile_Tag("STRG");
  std::memcpy(c.name, "STRG", 5);
  c.offset = offset;
  c.length = length;
  c.image = GameFileReader(img.data(), static_cast<uint32_t>(img.size()), 0, static_cast<uint32_t>(img.size()));
  c.payload = c.image.Sub(offset, length);
  return c;
}

TEST(StringTable, LoadsAndLooksUp) {
  StringImage s;
  // Eight bytes stand in front of the payload. The count is then at 8 and the offsets at 12 and
  // 16, which puts the first record at 20; its length word and "abc" with its zero take 8 bytes,
  // so the second is at 28.
  s.bytes.resize(8);
  s.U32(2);
  s.U32(20);
  s.U32(28);
  s.U32(3);  // record at 20
  s.bytes.insert(s.bytes.end(), {'a', 'b', 'c', 0});
  s.U32(0);  // record at 28: the empty string
  s.bytes.push_back(0);
  GameFile_ClearError();
  // The 12 payload bytes hold just the count and two offsets; the records lie behind the payload
  // but inside the image.
  GameChunk c = MakeChunk(s.bytes, 8, 12);
  ASSERT_TRUE(STRG_Load(c));
  // The lookups go through the loaded image.
  uint8_t* block = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(s.bytes.size()), false));
  std::memcpy(block, s.bytes.data(), s.bytes.size());
  GameFile_SetImage(block, static_cast<uint32_t>(s.bytes.size()));
  c = MakeChunk(s.bytes, 8, 12);
  // MakeChunk aimed both readers at the vector; they are moved to the installed image, so that the
  // strings looked up lie where GameFile_Contains checks.
  c.image = GameFile_Image();
  c.payload = c.image.Sub(8, 12);
  ASSERT_TRUE(STRG_Load(c));
  EXPECT_EQ(GameFile_StringCount(), 2u);
  EXPECT_STREQ(GameFile_String(0), "abc");
  EXPECT_EQ(GameFile_StringLength(0), 3u);
  EXPECT_STREQ(GameFile_String(1), "");
  EXPECT_EQ(GameFile_String(2), nullptr);
  EXPECT_TRUE(GameFile_Contains(GameFile_String(0)));
  GameFile_Free();
  EXPECT_EQ(GameFile_StringCount(), 0u);
}

TEST(StringTable, RefusesBadRecords) {
  struct Case {
    const char* what;
    // Each case overwrites one word of a valid table: the word at 12 is the record's offset, the
    // word at 20 its length.
    uint32_t at, value;
  } cases[] = {
      {"offset outside", 12, 4000},
      {"length past the end", 20, 1000},
      {"length wraps", 20, 0xFFFFFFFFu},
      {"not terminated", 20, 2},  // byte 2 of "abc" is 'c', not 0
      {"offset zero", 12, 0},
  };
  for (const Case& k : cases) {
    StringImage s;
    s.bytes.resize(8);
    s.U32(1);
    s.U32(20);
    // With one offset the list ends at 16; the padding keeps the record at 20.
    s.bytes.resize(20);
    s.U32(3);
    s.bytes.insert(s.bytes.end(), {'a', 'b', 'c', 0});
    s.Put(k.at, k.value);
    // Cleared for each case, so that an error found afterwards comes from this load.
    GameFile_ClearError();
    GameChunk c = MakeChunk(s.bytes, 8, 8);
    EXPECT_FALSE(STRG_Load(c)) << k.what;
    EXPECT_TRUE(GameFile_HasError());
    EXPECT_NE(std::strstr(GameFile_LastError(), "STRG"), nullptr) << GameFile_LastError();
  }
  GameFile_ClearError();
}

}  // namespace
