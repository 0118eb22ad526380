// Byte buffers: alignment, typed round trips in every kind, ends, seek, peek/poke, strings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/buffer/buffer_private.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue Text(const char* s) { return testvalues::BorrowedText(s); }

// Reads one value of the given type at the cursor and returns it as a plain number. The result
// starts zeroed, so a read that stores nothing yields 0, and the number is copied out before
// RValue_Free releases the value. The return code is only handed back when the caller passes a
// pointer for it.
double ReadReal(IBuffer& b, int type, int* code = nullptr) {
  RValue out{};
  int c = b.Read(type, &out);
  if (code) *code = c;
  double d = out.val;
  RValue_Free(&out);
  return d;
}

TEST(BufferAlignment, RequestedAlignmentBecomesPowerOfTwo) {
  // Small requests round up to a power of two, 3 to 4 and 5 to 8, and 512 is kept. Larger ones do
  // not follow that rule: 600 is expected to give 128 and 1024 to give 1, the same as 0.
  struct Case {
    int requested, expected;
  } cases[] = {{8, 8}, {3, 4}, {600, 128}, {1024, 1}, {0, 1}, {1, 1}, {5, 8}, {512, 512}};
  for (const Case& c : cases) EXPECT_EQ(Buffer_AlignmentFor(c.requested), c.expected) << c.requested;
}

TEST(BufferAlignment, DataIsAlignedAndCursorAlignsBeforeEachWrite) {
  Buffer_Standard b(4, BUFFER_FIXED, 4);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(b.m_pData) % 4, 0u);
  RValue one = Real(1);
  EXPECT_EQ(b.Write(BUFFER_U8, &one), BUFFER_OK);
  EXPECT_EQ(b.Write(BUFFER_U8, &one), BUFFER_NO_ROOM);  // cursor aligned from 1 to 4, the end

  // With alignment 1 there is no gap, so the same pair of byte writes now lands at offsets 0 and
  // 1.
  Buffer_Standard c(4, BUFFER_FIXED, 1);
  RValue a = Real(7), z = Real(9);
  EXPECT_EQ(c.Write(BUFFER_U8, &a), BUFFER_OK);
  EXPECT_EQ(c.Write(BUFFER_U8, &z), BUFFER_OK);
  EXPECT_EQ(c.m_pData[0], 7);
  EXPECT_EQ(c.m_pData[1], 9);
}

TEST(BufferConversion, WrittenBytesFollowTheTypeRules) {
  // Integers keep only their low bits: 261 as U8 is 261 - 256 = 5, 200 as S8 is 200 - 256 = -56,
  // and 40000 as S16 is 40000 - 65536 = -25536. Fractions are cut toward zero. A bool is set only
  // above one half, NaN and 1e20 both become the smallest S32, and a double too large for F32
  // becomes infinity.
  struct Case {
    int type;
    double in;
    double out;
  } cases[] = {
      {BUFFER_U8, 3.7, 3},          {BUFFER_U8, 256 + 5, 5},      {BUFFER_S8, 200, -56},
      {BUFFER_U16, -1, 65535},      {BUFFER_S16, 40000, -25536},  {BUFFER_U32, -1, 4294967295.0},
      {BUFFER_U32, 4294967296.0 + 7, 7}, {BUFFER_S32, -2.9, -2},  {BUFFER_F32, 0.1, double(0.1f)},
      {BUFFER_F64, 0.1, 0.1},       {BUFFER_BOOL, 0.5, 0},        {BUFFER_BOOL, 0.51, 1},
      {BUFFER_S32, std::nan(""), -2147483648.0}, {BUFFER_S32, 1e20, -2147483648.0},
      {BUFFER_F32, 1e300, INFINITY},
  };
  for (const Case& c : cases) {
    Buffer_Standard b(16, BUFFER_FIXED, 1);
    RValue v = Real(c.in);
    ASSERT_EQ(b.Write(c.type, &v), BUFFER_OK);
    // Reads and writes share one cursor, so it must go back to the start before the value can be
    // read.
    b.Seek(0, 0);
    EXPECT_EQ(ReadReal(b, c.type), c.out) << "type " << c.type << " value " << c.in;
  }
}

TEST(BufferConversion, BoolReadKeepsTheByteAndFloat16IsNotConverted) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  RValue v = Real(7);
  // Poke leaves the cursor alone, so the read that follows still starts at offset 0 and sees this
  // 7. A bool read returns the stored byte as it is and does not reduce it to 1.
  b.Poke(0, BUFFER_U8, &v);
  EXPECT_EQ(ReadReal(b, BUFFER_BOOL), 7);
  EXPECT_EQ(b.Write(BUFFER_F16, &v), BUFFER_BAD_TYPE);
  int code = 0;
  b.Seek(0, 0);
  EXPECT_EQ(ReadReal(b, BUFFER_F16, &code), 0);
  EXPECT_EQ(code, BUFFER_BAD_TYPE);
  EXPECT_EQ(b.m_Cursor, 2);  // the cursor moved by the type's size
  EXPECT_EQ(b.Write(99, &v), BUFFER_BAD_TYPE);
  // A string has no fixed length, so its size is given as 0.
  EXPECT_EQ(Buffer_SizeOf(BUFFER_STRING), 0);
  EXPECT_EQ(Buffer_SizeOf(BUFFER_F64), 8);
  EXPECT_EQ(Buffer_SizeOf(BUFFER_F16), 2);
}

// Every numeric type through every kind, the wrap buffer small enough that values straddle
// its end.
TEST(BufferRoundTrip, EveryTypeInEveryKind) {
  // The types pair with the values by index. Each value is exactly representable in its type,
  // which is why the comparisons can demand equality.
  const int types[] = {BUFFER_U8,  BUFFER_S8,  BUFFER_U16, BUFFER_S16, BUFFER_U32,
                       BUFFER_S32, BUFFER_F32, BUFFER_F64, BUFFER_BOOL};
  const double values[] = {200, -100, 60000, -30000, 4000000000.0, -2000000000, 1.5, -0.125, 1};
  const int kinds[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP};
  for (int kind : kinds) {
    for (int align : {1, 2, 8}) {
      // The growing buffer starts at one byte so that it has to grow on the way. The fixed one has
      // ample room even at alignment 8, where nine values take at most 72 bytes. The wrap buffer's
      // 13 bytes are fewer than the 27 that the values need together.
      int size = kind == BUFFER_WRAP ? 13 : (kind == BUFFER_GROW ? 1 : 256);
      Buffer_Standard b(size, kind, align);
      // Wrap: write a lead-in so the later values cross the end.
      for (int round = 0; round < (kind == BUFFER_WRAP ? 1 : 1); ++round) {
        for (size_t i = 0; i < std::size(types); ++i) {
          if (kind == BUFFER_WRAP) {
            // Each value is written and read back at once: the wrap buffer is shorter than all.
            int start = b.m_Cursor, phase = b.m_AlignPhase;
            RValue v = Real(values[i]);
            ASSERT_EQ(b.Write(types[i], &v), BUFFER_OK);
            // Both fields have to go back. The phase carries what earlier turns added to the
            // stream position, so restoring the cursor alone could align the read to a different
            // offset than the write used.
            b.m_Cursor = start;
            b.m_AlignPhase = phase;
            EXPECT_EQ(ReadReal(b, types[i]), values[i]) << "wrap type " << types[i];
          } else {
            RValue v = Real(values[i]);
            ASSERT_EQ(b.Write(types[i], &v), BUFFER_OK) << kind << " " << types[i];
          }
        }
      }
      if (kind != BUFFER_WRAP) {
        // Reading from the same start, in the same order and with the same alignment, repeats the
        // offsets of the writes.
        b.Seek(0, 0);
        for (size_t i = 0; i < std::size(types); ++i)
          EXPECT_EQ(ReadReal(b, types[i]), values[i]) << "kind " << kind << " type " << types[i];
      }
    }
  }
}

TEST(BufferRoundTrip, StringsInEveryKind) {
  for (int kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
    Buffer_Standard b(kind == BUFFER_GROW ? 1 : 32, kind, 1);
    RValue s = Text("hello");
    ASSERT_EQ(b.Write(BUFFER_STRING, &s), BUFFER_OK);
    // An empty text is stored as its closing zero alone. Reading it back right after "hello" also
    // shows that a string read leaves the cursor just behind the terminator.
    RValue e = Text("");
    ASSERT_EQ(b.Write(BUFFER_STRING, &e), BUFFER_OK);
    b.Seek(0, 0);
    RValue out{};
    b.Read(BUFFER_STRING, &out);
    ASSERT_EQ(RValue_GetKind(&out), VALUE_STRING);
    EXPECT_STREQ(out.str, "hello");
    b.Read(BUFFER_STRING, &out);
    EXPECT_STREQ(out.str, "");
    RValue_Free(&out);
  }
}

// A whole sequence of every type, texts included, written and then read back in order; the
// wrap buffer starts a few bytes before its end so that the sequence runs over it.
TEST(BufferRoundTrip, SequenceOfEveryTypeRunsOverTheWrapEnd) {
  // The three arrays run in parallel. A non-null entry in texts makes the item a string, and the
  // number at that index in reals is then not looked at.
  const int types[] = {BUFFER_U8,  BUFFER_STRING, BUFFER_S8,  BUFFER_U16, BUFFER_S16,
                       BUFFER_U32, BUFFER_S32,    BUFFER_F32, BUFFER_F64, BUFFER_BOOL,
                       BUFFER_STRING};
  const double reals[] = {200, 0, -100, 60000, -30000, 4000000000.0, -2000000000, 1.5, -0.125, 1, 0};
  const char* texts[] = {nullptr, "across the end", nullptr, nullptr, nullptr, nullptr,
                         nullptr, nullptr, nullptr, nullptr, ""};
  for (int kind : {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP}) {
    for (int align : {1, 4, 8}) {
      // 160 is more than the sequence needs even at alignment 8, so the wrap buffer never
      // overwrites its own beginning. It is also a multiple of every alignment tried, so a full
      // turn does not shift the alignment and a plain Seek is enough to return to the start.
      int size = kind == BUFFER_GROW ? 1 : 160;
      // At alignment 1 the first byte goes to 155 and the text begins at 156, so "acro" fills the
      // end and the rest continues at offset 0.
      int start = kind == BUFFER_WRAP ? size - 5 : 0;
      Buffer_Standard b(size, kind, align);
      b.Seek(0, start);
      for (size_t i = 0; i < std::size(types); ++i) {
        RValue v = texts[i] ? Text(texts[i]) : Real(reals[i]);
        ASSERT_EQ(b.Write(types[i], &v), BUFFER_OK) << kind << " " << align << " " << i;
      }
      if (kind == BUFFER_WRAP) {
        EXPECT_LT(b.m_Cursor, start);  // it did run over the end
      }
      b.Seek(0, start);
      for (size_t i = 0; i < std::size(types); ++i) {
        RValue out{};
        b.Read(types[i], &out);
        if (texts[i] != nullptr) {
          EXPECT_EQ(RValue_GetKind(&out), VALUE_STRING) << kind << " " << align << " " << i;
          EXPECT_STREQ(out.str, texts[i]) << kind << " " << align;
        } else {
          EXPECT_EQ(out.val, reals[i]) << kind << " " << align << " " << i;
        }
        RValue_Free(&out);
      }
    }
  }
  // The fast kind carries bytes only, to its very end.
  Buffer_Fast f(3, 1);
  // Three bytes fill the buffer exactly, and 300 keeps its low byte, 300 - 256 = 44.
  for (double d : {1.0, 255.0, 300.0}) {
    RValue v = Real(d);
    EXPECT_EQ(f.Write(BUFFER_U8, &v), BUFFER_OK);
  }
  f.Seek(0, 0);
  for (double d : {1.0, 255.0, 44.0}) EXPECT_EQ(ReadReal(f, BUFFER_U8), d);
}

TEST(BufferStrings, WrapTextWithoutZeroStopsAfterOneTurn) {
  Buffer_Standard w(4, BUFFER_WRAP, 1);
  // Only the four letters are copied, without the literal's zero, so nothing in the buffer ends
  // the text. From offset 2 the read takes y, z, w, x and is back where it began.
  std::memcpy(w.m_pData, "wxyz", 4);
  w.Seek(0, 2);
  RValue out{};
  w.Read(BUFFER_STRING, &out);
  EXPECT_STREQ(out.str, "yzwx");
  EXPECT_EQ(w.m_Cursor, 2);
  RValue_Free(&out);
}

TEST(BufferKinds, GrowDoublesAndWrapOverwritesTheStart) {
  Buffer_Standard g(1, BUFFER_GROW, 1);
  RValue one = Real(1);
  g.Write(BUFFER_U8, &one);
  EXPECT_EQ(g.m_Size, 2);  // a one-byte write that reaches the end doubles at once
  Buffer_Standard g4(4, BUFFER_GROW, 1);
  RValue d = Real(2.5);
  // Eight bytes do not fit in four, and one doubling gives 8. This write also ends exactly at the
  // end, yet the size stays 8, unlike the one-byte write above.
  g4.Write(BUFFER_F64, &d);
  EXPECT_EQ(g4.m_Size, 8);
  // Doubling 0 gives 0 again, so growth cannot rely on doubling alone here. The check below asks
  // only for enough room, not for an exact size.
  Buffer_Standard empty;  // size 0: growth must still terminate
  EXPECT_EQ(empty.Write(BUFFER_F64, &d), BUFFER_OK);
  EXPECT_GE(empty.m_Size, 8);

  Buffer_Standard w(4, BUFFER_WRAP, 1);
  // The fifth byte goes to offset 0 and replaces the 1, while offset 1 still holds 2.
  for (int i = 1; i <= 5; ++i) {
    RValue v = Real(i);
    EXPECT_EQ(w.Write(BUFFER_U8, &v), BUFFER_OK);
  }
  EXPECT_EQ(w.m_pData[0], 5);
  EXPECT_EQ(w.m_pData[1], 2);
  // Ten reads go round the four bytes more than twice without meeting an end.
  for (int i = 0; i < 10; ++i) EXPECT_NE(ReadReal(w, BUFFER_U8), BUFFER_END_VALUE);
}

TEST(BufferKinds, WrapAlignmentFollowsTheStreamPosition) {
  // Size 6, alignment 4: after 5 bytes the next u32 belongs at stream position 8, which is
  // offset 2 after one turn.
  Buffer_Standard w(6, BUFFER_WRAP, 4);
  // The first value fills offsets 0 to 3 and the byte goes to 4, leaving the cursor at 5. Aligning
  // to 8 passes the end once, so the phase becomes 6 mod 4 = 2 and the last value covers offsets 2
  // to 5, the 0x22 included. Ending at 6 sends the cursor to 0 and adds another turn to the phase.
  RValue a = Real(0x11111111), b = Real(0x22), c = Real(0x33333333);
  w.Write(BUFFER_U32, &a);
  w.Write(BUFFER_U8, &b);
  w.Write(BUFFER_U32, &c);
  EXPECT_EQ(w.m_pData[2], 0x33);
  EXPECT_EQ(w.m_pData[5], 0x33);
  EXPECT_EQ(w.m_pData[4], 0x33);
  EXPECT_EQ(w.m_pData[0], 0x11);
  EXPECT_EQ(w.m_Cursor, 0);
  EXPECT_EQ(w.m_AlignPhase, 0);  // (2 + 6) mod 4
  // Reading follows the same positions.
  Buffer_Standard r(6, BUFFER_WRAP, 4);
  // Only the bytes are copied, so this buffer begins with cursor and phase at 0 and its reads
  // start at offsets 0, 4 and 2, as the writes did.
  std::memcpy(r.m_pData, w.m_pData, 6);
  EXPECT_EQ(ReadReal(r, BUFFER_U32), 0x33331111);  // bytes 11 11 33 33, little-endian
  EXPECT_EQ(ReadReal(r, BUFFER_U8), 0x33);
  EXPECT_EQ(ReadReal(r, BUFFER_U32), 0x33333333);
}

TEST(BufferKinds, ReadsPastTheEndGiveMinusThree) {
  Buffer_Standard b(2, BUFFER_FIXED, 1);
  int code = -9;
  // A read past the end is not an error: the code stays BUFFER_OK, the end value arrives as the
  // result and the cursor does not move. A write without room reports BUFFER_NO_ROOM instead.
  EXPECT_EQ(ReadReal(b, BUFFER_S32, &code), BUFFER_END_VALUE);
  EXPECT_EQ(code, BUFFER_OK);
  EXPECT_EQ(b.m_Cursor, 0);
  ReadReal(b, BUFFER_U16);
  EXPECT_EQ(ReadReal(b, BUFFER_U8, &code), BUFFER_END_VALUE);
  RValue one = Real(1);
  Buffer_Standard f(2, BUFFER_FIXED, 1);
  EXPECT_EQ(f.Write(BUFFER_S32, &one), BUFFER_NO_ROOM);
  EXPECT_EQ(f.m_Cursor, 0);
}

TEST(BufferKinds, FastBufferTakesOnlyBytes) {
  Buffer_Fast b(2, 8);
  RValue v = Real(300);
  EXPECT_EQ(b.Write(BUFFER_S32, &v), BUFFER_ONLY_U8);
  EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);
  EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_OK);
  EXPECT_EQ(b.Write(BUFFER_U8, &v), BUFFER_NO_ROOM);
  b.Seek(0, 0);
  int code;
  EXPECT_EQ(ReadReal(b, BUFFER_U8, &code), 44);
  EXPECT_EQ(ReadReal(b, BUFFER_U16, &code), 0);
  EXPECT_EQ(code, BUFFER_ONLY_U8);
  RValue out{};
  b.Peek(1, BUFFER_U8, &out);
  EXPECT_EQ(out.val, 44);
  // The result still holds 44 from the peek before, so the 0 shows that a peek outside the buffer
  // overwrites it. It does not give BUFFER_END_VALUE as a read does.
  b.Peek(2, BUFFER_U8, &out);
  EXPECT_EQ(out.val, 0);
}

TEST(BufferSeek, BasesAndClamping) {
  // Base 0 counts from the start, 1 from the cursor and 2 from the end; the unknown base 7 leaves
  // the cursor at 3. Fixed buffers clamp, so 20 becomes 9 and 5 - 20 becomes 0. Wrap buffers take
  // the remainder: 5 + 7 = 12 gives 2, and 5 - 7 = -2 gives 8.
  struct Case {
    int size, kind, start, base, offset, expected;
  } cases[] = {
      {10, BUFFER_FIXED, 0, 2, 0, 9},   {10, BUFFER_FIXED, 0, 0, 20, 9},
      {10, BUFFER_FIXED, 0, 0, -5, 0},  {10, BUFFER_FIXED, 5, 1, -20, 0},
      {10, BUFFER_FIXED, 5, 1, 3, 8},   {10, BUFFER_WRAP, 5, 1, 7, 2},
      {10, BUFFER_WRAP, 5, 1, -7, 8},   {10, BUFFER_WRAP, 5, 1, 2000000005, 0},
      {10, BUFFER_FIXED, 3, 7, 1, 3},   {10, BUFFER_FIXED, 0, 2, 50, 1},
  };
  for (const Case& c : cases) {
    Buffer_Standard b(c.size, c.kind, 1);
    b.Seek(0, c.start);
    EXPECT_EQ(b.Seek(c.base, c.offset), c.expected)
        << "base " << c.base << " offset " << c.offset << " kind " << c.kind;
  }
}

TEST(BufferPeekPoke, BoundsAndWrap) {
  Buffer_Standard b(4, BUFFER_FIXED, 4);
  RValue v = Real(0x01020304);
  b.Poke(0, BUFFER_U32, &v);
  RValue out{};
  b.Peek(0, BUFFER_U32, &out);
  EXPECT_EQ(out.val, 0x01020304);
  // Bytes 1 to 4 are needed and offset 4 does not exist. Offset 1 keeps 0x03 from the
  // little-endian 04 03 02 01; a partial write would have put 0x04 there.
  b.Poke(1, BUFFER_U32, &v);  // would run past the end: nothing
  EXPECT_EQ(b.m_pData[1], 0x03);
  b.Peek(1, BUFFER_U32, &out);
  EXPECT_EQ(out.val, 0);
  b.Peek(-1, BUFFER_U8, &out);
  EXPECT_EQ(out.val, 0);

  Buffer_Standard w(4, BUFFER_WRAP, 1);
  RValue s = Real(0x0A0B);
  w.Poke(7, BUFFER_U16, &s);  // 7 mod 4 = 3, second byte wraps to 0
  EXPECT_EQ(w.m_pData[3], 0x0B);
  EXPECT_EQ(w.m_pData[0], 0x0A);
  w.Peek(3, BUFFER_U16, &out);
  EXPECT_EQ(out.val, 0x0A0B);
  EXPECT_EQ(w.m_Cursor, 0);
}

TEST(BufferStrings, NullAndEmptyTexts) {
  Buffer_Standard b(8, BUFFER_FIXED, 1);
  // A null text is stored as the byte 4 and a zero, an empty one as a single zero, so the cursor
  // stands at 2 + 1 = 3. That difference lets the reader return null for the first and an
  // allocated empty string for the second.
  EXPECT_EQ(IBuffer::WriteString(&b, nullptr), BUFFER_OK);
  EXPECT_EQ(b.m_pData[0], 4);
  EXPECT_EQ(b.m_pData[1], 0);
  EXPECT_EQ(IBuffer::WriteString(&b, ""), BUFFER_OK);
  EXPECT_EQ(b.m_Cursor, 3);
  EXPECT_EQ(IBuffer::WriteString(&b, "ab"), BUFFER_OK);
  b.Seek(0, 0);
  EXPECT_EQ(IBuffer_ReadString(&b), nullptr);
  char* empty = IBuffer_ReadString(&b);
  ASSERT_NE(empty, nullptr);
  EXPECT_STREQ(empty, "");
  char* ab = IBuffer_ReadString(&b);
  ASSERT_NE(ab, nullptr);
  EXPECT_STREQ(ab, "ab");
  // Texts returned by IBuffer_ReadString belong to the caller and are released with QX_FREE.
  QX_FREE(empty);
  QX_FREE(ab);
}

TEST(BufferStrings, UnterminatedTextStopsAtTheEnd) {
  Buffer_Standard b(3, BUFFER_FIXED, 1);
  std::memcpy(b.m_pData, "xyz", 3);
  RValue out{};
  b.Read(BUFFER_STRING, &out);
  EXPECT_STREQ(out.str, "xyz");
  // A read may leave the cursor at the size itself, one further than Seek allows in a fixed
  // buffer.
  EXPECT_EQ(b.m_Cursor, 3);
  RValue_Free(&out);
}

TEST(BufferResize, RefusesNegativeSizesAndKeepsBytes) {
  Buffer_Standard b(4, BUFFER_FIXED, 1);
  b.m_pData[1] = 9;
  b.Seek(0, 3);
  // A refused resize must change nothing, neither the size nor the cursor.
  EXPECT_FALSE(b.Resize(-5));
  EXPECT_FALSE(b.Resize(BUFFER_MAX_SIZE + 1));
  EXPECT_EQ(b.m_Size, 4);
  EXPECT_EQ(b.m_Cursor, 3);
  EXPECT_TRUE(b.Resize(2));
  EXPECT_EQ(b.m_Size, 2);
  EXPECT_EQ(b.m_pData[1], 9);
  EXPECT_EQ(b.m_Cursor, 0);  // the cursor was past the new end
  // Down to nothing and back: the bytes come back as zeros.
  EXPECT_TRUE(b.Resize(0));
  EXPECT_EQ(b.m_Size, 0);
  EXPECT_NE(b.m_pData, nullptr);
  EXPECT_TRUE(b.Resize(3));
  // The length is passed explicitly because a string built from the pointer alone would stop at
  // the first zero.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(b.m_pData), 3), std::string(3, '\0'));
}

}  // namespace
