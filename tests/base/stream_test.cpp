/*
 * Exercises CStream, a byte buffer in which reads and writes move one shared position. Most tests
 * write values or load fixed bytes, set the position and check both what comes back and where the
 * position ends. Truncated, corrupt or oversized input must give zero, null or a short count
 * without reading past the buffer. The rest covers growth, nested and compressed blocks, windows
 * onto another stream's memory, files and descrambling.
 */
#include "base/stream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/memory_manager.h"

namespace {

// Takes the bytes before the position, because GetSize also counts spare capacity after writes. It
// gives the full contents only while the position still stands at the end of what was written.
std::vector<uint8_t> Written(const CStream& s) {
  return std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetPosition());
}

std::string Hex(const CStream& s) {
  char* text = nullptr;
  s.ConvertToString(&text);
  std::string result = text ? text : "";
  MemoryManager::Free(text);
  return result;
}

// A read stream over the given bytes.
void Load(CStream* s, const std::vector<uint8_t>& bytes) {
  // Going through hex text makes the stream's size exactly the number of bytes given and leaves
  // the position at 0, so tests of the end of the stream have no spare capacity behind the data.
  std::string hex;
  for (uint8_t b : bytes) {
    char pair[3];
    snprintf(pair, sizeof pair, "%02x", b);
    hex += pair;
  }
  s->ConvertFromString(hex.c_str());
}

}  // namespace

TEST(Stream, IntegerAndStringLayout) {
  CStream s;
  s.WriteInteger(1);
  s.WriteString("ab");
  // Integers are four bytes, lowest first. A string is its byte length in that form and then its
  // bytes, with no terminator.
  EXPECT_EQ(Written(s), (std::vector<uint8_t>{1, 0, 0, 0, 2, 0, 0, 0, 0x61, 0x62}));
  EXPECT_EQ(Hex(s), "01000000020000006162");
}

TEST(Stream, EveryTypedValueRoundTrips) {
  CStream s(4);
  const int32_t ints[] = {0, 1, -1, std::numeric_limits<int32_t>::min(), 0x7fffffff};
  const double reals[] = {0.0, -2.5, 1e300, std::numeric_limits<double>::infinity()};
  for (int32_t v : ints) s.WriteInteger(v);
  for (double v : reals) s.WriteReal(v);
  s.WriteBoolean(true);
  s.WriteBoolean(false);
  s.WriteString("h\xc3\xa9llo");
  s.WriteString("");
  s.WriteString(nullptr);
  s.WriteBuffer("xyz", 3);
  // NaN compares unequal even to itself, so it stays out of the table of reals and is checked with
  // isnan.
  s.WriteReal(std::nan(""));

  s.SetPosition(0);
  for (int32_t v : ints) EXPECT_EQ(s.ReadInteger(), v);
  for (double v : reals) EXPECT_EQ(s.ReadReal(), v);
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_FALSE(s.ReadBoolean());
  char* text = s.ReadNewString();
  ASSERT_NE(text, nullptr);
  EXPECT_STREQ(text, "h\xc3\xa9llo");
  // Six bytes of text, the accented letter taking two, plus the terminator that is added on
  // reading.
  EXPECT_EQ(MemoryManager::GetSize(text), 7u);
  MemoryManager::Free(text);
  // The empty string and the null one both come back as null: the first is read here, the second
  // by ReadString below.
  EXPECT_EQ(s.ReadNewString(), nullptr);
  // A non-null start value shows that ReadString stores null itself instead of leaving the pointer
  // untouched.
  char* out = reinterpret_cast<char*>(1);
  EXPECT_EQ(s.ReadString(&out), 0);
  EXPECT_EQ(out, nullptr);
  char three[3];
  EXPECT_EQ(s.ReadBuffer(three, 3), 3);
  EXPECT_EQ(memcmp(three, "xyz", 3), 0);
  EXPECT_TRUE(std::isnan(s.ReadReal()));
}

TEST(Stream, WritingItsOwnBytesSurvivesGrowth) {
  CStream s(4);
  s.WriteBuffer("abcd", 4);
  // The four-byte buffer is full and the source lies inside it, so the bytes must still be
  // readable after the buffer is replaced.
  EXPECT_EQ(s.WriteBuffer(s.GetMemory(), 4), 4);  // grows, moving the source
  EXPECT_EQ(Written(s), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'a', 'b', 'c', 'd'}));
}

TEST(Stream, BooleanIsAnyNonzeroByte) {
  CStream s;
  Load(&s, {0, 0, 0, 0x80, 0, 0, 0, 0});
  // A boolean takes four bytes. Only the last of these is nonzero, so testing the first byte alone
  // would give false.
  EXPECT_TRUE(s.ReadBoolean());
  EXPECT_FALSE(s.ReadBoolean());
  EXPECT_FALSE(s.ReadBoolean());  // at the end
  EXPECT_EQ(s.GetPosition(), 8);
}

TEST(Stream, GrowthDoublesOrFitsTheWrite) {
  CStream s(4);
  // Five bytes do not fit in 4, and doubling to 8 is enough. The next write needs 5 + 13 = 18,
  // more than the doubled 16, so the size becomes exactly 18.
  s.WriteBuffer("12345", 5);
  EXPECT_EQ(s.GetSize(), 8u);
  s.WriteBuffer("1234567890123", 13);
  EXPECT_EQ(s.GetSize(), 18u);
  EXPECT_EQ(s.WriteBuffer("x", 0), 0);
  EXPECT_EQ(s.WriteBuffer(nullptr, 4), 0);
  EXPECT_EQ(s.GetPosition(), 18);
}

TEST(Stream, ReadsAtOrNearTheEndStayInBounds) {
  CStream empty;
  EXPECT_EQ(empty.ReadInteger(), 0);
  EXPECT_EQ(empty.ReadReal(), 0.0);
  EXPECT_EQ(empty.GetPosition(), 0);

  // Fewer bytes than the value needs: zero, and the partial bytes are consumed.
  CStream s;
  Load(&s, {1, 2, 3});
  EXPECT_EQ(s.ReadInteger(), 0);
  EXPECT_EQ(s.GetPosition(), 3);
  s.SetPosition(0);
  EXPECT_EQ(s.ReadReal(), 0.0);
  EXPECT_EQ(s.GetPosition(), 3);

  char dst[8] = {};
  s.SetPosition(1);
  // Two of the three bytes remain after position 1, so the count returned is 2, not the 8 asked
  // for.
  EXPECT_EQ(s.ReadBuffer(dst, 8), 2);
  EXPECT_EQ(s.ReadBuffer(dst, 8), 0);
  EXPECT_EQ(s.ReadBuffer(nullptr, 8), 0);
}

TEST(Stream, StringLengthsPastTheEndAreRefused) {
  struct Case {
    std::vector<uint8_t> bytes;
  } cases[] = {
      {{0xff, 0xff, 0xff, 0xff, 'a', 'b'}},  // would wrap the block size
      {{5, 0, 0, 0, 'a', 'b'}},              // longer than what remains
      {{0, 0, 0, 0x80}},                     // negative as a signed length
  };
  for (const Case& c : cases) {
    CStream s;
    Load(&s, c.bytes);
    char* out = reinterpret_cast<char*>(1);
    EXPECT_EQ(s.ReadString(&out), 0);
    EXPECT_EQ(out, nullptr);
    // A refused string consumes its four-byte length but none of the bytes after it.
    EXPECT_EQ(s.GetPosition(), 4);
  }
}

TEST(Stream, SeekIsClampedToTheStream) {
  struct Case {
    int32_t offset;
    int16_t origin;
    int64_t expected;
  } cases[] = {
      {-4, 2, 6}, {3, 0, 3}, {2, 1, 7}, {-100, 1, 0}, {50, 0, 10}, {4, 2, 10}, {1, 7, 5},
  };
  CStream s(10);
  // Each seek starts at 5 in a stream of size 10. Origin 0 counts from the start, 1 from the
  // position and 2 from the size, even though nothing was written: -4 from the end gives 6. An
  // unknown origin, 7, leaves the position at 5.
  for (const Case& c : cases) {
    s.SetPosition(5);
    EXPECT_EQ(s.Seek(c.offset, c.origin), c.expected) << c.offset << "/" << c.origin;
    EXPECT_EQ(s.GetPosition(), c.expected);
  }
  s.SetPosition(-3);
  EXPECT_EQ(s.GetPosition(), 0);
  s.SetPosition(11);
  EXPECT_EQ(s.GetPosition(), 10);
}

TEST(Stream, HexTextDecoding) {
  struct Case {
    const char* text;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"0a0B", {0x0a, 0x0b}}, {"abc", {0xab}}, {"", {}},         {"FF00ff", {0xff, 0x00, 0xff}},
      {"zz", {}},             {"0g12", {0x00}},  // one valid pair: size 1, decoded from pair 0
  };
  for (const Case& c : cases) {
    // The initial size of 3 must give way to the decoded size. A last odd digit is dropped, so
    // "abc" gives the single byte 0xab.
    CStream s(3);
    s.ConvertFromString(c.text);
    EXPECT_EQ(s.GetSize(), c.bytes.size()) << c.text;
    EXPECT_EQ(s.GetPosition(), 0);
    EXPECT_EQ(std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + s.GetSize()), c.bytes);
  }
  CStream nothing;
  char* out = reinterpret_cast<char*>(1);
  nothing.ConvertToString(&out);
  EXPECT_EQ(out, nullptr);
}

TEST(Stream, NestedStreamsCopyTheirBytes) {
  CStream s;
  s.WriteInteger(3);
  s.WriteBuffer("abc", 3);
  s.WriteInteger(10);  // claims more than what follows
  s.WriteBuffer("de", 2);
  // The size becomes 4 + 3 + 4 + 2 = 13, so the claimed length of 10 is cut to the 2 bytes that
  // follow; with spare capacity left in the size, more would seem to be available.
  Load(&s, Written(s));  // read back with the written length as the size
  CStream* first = s.ReadStream();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->GetSize(), 3u);
  EXPECT_EQ(first->GetPosition(), 0);
  EXPECT_EQ(memcmp(first->GetMemory(), "abc", 3), 0);
  CStream* second = s.ReadStream();
  EXPECT_EQ(second->GetSize(), 2u);
  CStream* third = s.ReadStream();  // at the end: empty
  EXPECT_EQ(third->GetSize(), 0u);
  // Each nested stream is deleted separately from s, and Delete accepts null.
  CStream::Delete(first);
  CStream::Delete(second);
  CStream::Delete(third);
  CStream::Delete(nullptr);
}

TEST(Stream, CompressedBlocksRoundTrip) {
  for (int length : {0, 1, 1000, 100000}) {
    CStream data;
    for (int i = 0; i < length; ++i) {
      uint8_t b = static_cast<uint8_t>((i * 31) ^ (i >> 5));
      data.WriteBuffer(&b, 1);
    }
    CStream packed;
    packed.WriteInteger(77);
    ASSERT_TRUE(packed.WriteCompressed(&data));
    EXPECT_EQ(data.GetPosition(), length);
    // The integers on both sides of the block show that decompression starts at the current
    // position and consumes exactly the block, leaving 99 as the next value.
    packed.WriteInteger(99);

    packed.SetPosition(0);
    EXPECT_EQ(packed.ReadInteger(), 77);
    CStream* unpacked = packed.ZDecompressStream();
    ASSERT_NE(unpacked, nullptr) << length;
    EXPECT_EQ(unpacked->GetPosition(), 0);
    ASSERT_EQ(unpacked->GetSize(), static_cast<uint32_t>(length));
    if (length > 0) {
      EXPECT_EQ(memcmp(unpacked->GetMemory(), data.GetMemory(), length), 0);
    }
    EXPECT_EQ(packed.ReadInteger(), 99);
    CStream::Delete(unpacked);
  }
}

TEST(Stream, BadCompressedBlocksGiveNullAndSkipTheBlock) {
  CStream data;
  for (int i = 0; i < 5000; ++i) data.WriteInteger(i);
  CStream packed;
  packed.WriteCompressed(&data);
  std::vector<uint8_t> good = Written(packed);

  std::vector<uint8_t> corrupt = good;
  // Index 10 lies past the four-byte length, so the block keeps its stated length and only its
  // compressed data is damaged.
  corrupt[10] ^= 0x55;
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);  // length says more
  std::vector<uint8_t> notZlib = {4, 0, 0, 0, 1, 2, 3, 4, 9, 9};
  std::vector<uint8_t> empty = {0, 0, 0, 0, 9, 9};
  for (const auto& bytes : {corrupt, truncated, notZlib, empty}) {
    CStream s;
    Load(&s, bytes);
    EXPECT_EQ(s.ZDecompressStream(), nullptr);
    uint32_t length;
    memcpy(&length, bytes.data(), 4);
    // The position moves past the stated block even on failure, but not past the stream: the
    // notZlib case ends at 4 + 4 = 8 of 10 bytes, the truncated one at its last byte.
    int64_t end = std::min<int64_t>(4 + length, bytes.size());
    EXPECT_EQ(s.GetPosition(), end);
  }
}

TEST(Stream, CopyAppendsOrShares) {
  CStream src;
  Load(&src, {1, 2, 3, 4, 5, 6});
  src.SetPosition(1);

  CStream copy;
  EXPECT_EQ(copy.CopyFrom(&src, 2, false), 2);
  EXPECT_EQ(Written(copy), (std::vector<uint8_t>{2, 3}));
  EXPECT_EQ(src.GetPosition(), 3);
  EXPECT_EQ(copy.CopyBytes(&src, 100), 3);  // only what remains
  EXPECT_EQ(Written(copy), (std::vector<uint8_t>{2, 3, 4, 5, 6}));
  EXPECT_EQ(src.GetPosition(), 6);

  CStream whole;
  src.SetPosition(2);
  // A count of 0 copies the whole source from its start, ignoring its position of 2, and leaves
  // the source at its end.
  EXPECT_EQ(whole.CopyFrom(&src, 0, false), 6);
  EXPECT_EQ(Written(whole), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_EQ(src.GetPosition(), 6);

  CStream window;
  src.SetPosition(2);
  // A shared copy takes no bytes: it points into src at its position, 2, with the 6 - 2 = 4 bytes
  // left there. The window therefore depends on src keeping its buffer.
  EXPECT_EQ(window.CopyFrom(&src, 10, true), 4);  // clamped to src
  EXPECT_TRUE(window.IsShared());
  EXPECT_EQ(window.GetMemory(), src.GetMemory() + 2);
  window.SetPosition(0);
  EXPECT_EQ(window.ReadInteger(), 0x06050403);
  EXPECT_EQ(window.WriteBuffer("zz", 2), 0);  // a window is never written
  window.Free();                               // and never frees src's buffer
  EXPECT_EQ(src.GetMemory()[0], 1);
}

TEST(Stream, FilesSaveTheWrittenContentsAndLoadFromAnOffset) {
  // An absolute path outside the game's places is usable only once the player chose it.
  std::string path = ::testing::TempDir() + "stream_test.bin";
  // A file left by an earlier run would make the check of the refused save fail.
  std::remove(path.c_str());
  CStream refused(4);
  refused.WriteInteger(1);
  refused.SaveToFile(path.c_str());
  EXPECT_EQ(fopen(path.c_str(), "rb"), nullptr);
  File_AddChosenForSaving(path.c_str());
  File_AddChosenForReading(path.c_str());

  CStream out(64);
  out.WriteBuffer("headerPAYLOAD", 13);
  // Saving stops at the position, so 13 bytes reach the file and not the capacity of 64; loading
  // from offset 6 then gives 7.
  out.SaveToFile(path.c_str());

  CStream in;
  in.LoadFromFile(path.c_str(), 6);
  ASSERT_EQ(in.GetSize(), 7u);
  EXPECT_EQ(memcmp(in.GetMemory(), "PAYLOAD", 7), 0);
  in.LoadFromFile(path.c_str(), 13);  // nothing after the offset
  EXPECT_EQ(in.GetSize(), 0u);
  in.LoadFromFile((path + ".missing").c_str(), 0);
  EXPECT_EQ(in.GetMemory(), nullptr);
  std::remove(path.c_str());
}

// Expected bytes computed independently from the descrambling tables' definition.
TEST(Stream, DescrambleUndoesTheKeyedSubstitution) {
  struct Case {
    int32_t key;
    std::vector<uint8_t> plain;
  } cases[] = {
      {12345, {0, 46, 16, 53, 249, 231, 213}},
      {-1000001, {0, 49, 24, 62, 98, 136, 215}},
  };
  for (const Case& c : cases) {
    CStream s;
    Load(&s, {0, 37, 74, 111, 148, 185, 222});
    // A length of 0 stands for everything from the start offset on. The negative key is passed as
    // its unsigned 32-bit pattern.
    s.Descramble(static_cast<uint32_t>(c.key), 0, 0);
    EXPECT_EQ(std::vector<uint8_t>(s.GetMemory(), s.GetMemory() + 7), c.plain) << c.key;
  }
  CStream part;
  Load(&part, {37, 37, 37, 37});
  // Start 1 and length 2 change just the middle bytes. With this key 37 becomes 46 at each index
  // tried, as in the table above, so the result follows from the byte's value and not its place.
  part.Descramble(12345, 1, 2);
  EXPECT_EQ(std::vector<uint8_t>(part.GetMemory(), part.GetMemory() + 4),
            (std::vector<uint8_t>{37, 46, 46, 37}));
  part.Descramble(12345, 3, 100);  // past the end: clamped
  EXPECT_EQ(part.GetMemory()[3], 46);
}
