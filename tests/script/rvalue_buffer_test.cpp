// The byte form of values inside a byte buffer: round trips, the exact bytes, and refusal of
// truncated or hostile data.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/rvalue.h"
#include "support/test_values.h"

namespace {

using testvalues::Real;

RValue String(const char* text) { return testvalues::OwnedText(text); }

// Takes the bytes from the start up to the cursor, not the whole allocation, so it has to run
// before Seek(0, 0); after that it would give an empty vector.
std::vector<uint8_t> Bytes(const IBuffer& b) {
  return std::vector<uint8_t>(b.m_pData, b.m_pData + b.m_Cursor);
}

void Put32(std::vector<uint8_t>* out, int32_t n) {
  // Low byte first, whatever the host's order. Going through uint32_t keeps the shift of a
  // negative number well defined: -5 becomes FB FF FF FF.
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(static_cast<uint32_t>(n) >> (8 * i)));
}

// A fixed buffer over a copy of `bytes`, cursor at 0.
IBuffer* Over(const std::vector<uint8_t>& bytes) {
  // The caller deletes the buffer.
  auto* b = new Buffer_Standard(static_cast<int>(bytes.size()), BUFFER_FIXED, 1);
  // data() of an empty vector may be null, which memcpy must not be given even for zero bytes.
  if (!bytes.empty()) memcpy(b->m_pData, bytes.data(), bytes.size());
  return b;
}

}  // namespace

TEST(RValueBufferTest, RealIsKindNumberAndEmptyText) {
  Buffer_Standard b(1, BUFFER_GROW, 1);
  RValue v = Real(2.5);
  RValue_WriteToBuffer(&v, &b);
  std::vector<uint8_t> expect;
  Put32(&expect, 0);
  const double d = 2.5;
  uint64_t bits;
  // Copying the object representation avoids an aliasing violation. For 2.5 the bits are
  // 0x4004000000000000, so the loop below pushes six zero bytes, then 04 and 40.
  memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) expect.push_back(static_cast<uint8_t>(bits >> (8 * i)));
  expect.push_back(0x04);
  expect.push_back(0x00);
  // 14 bytes in all: 4 of kind, 8 of number and the final 2.
  EXPECT_EQ(Bytes(b), expect);

  b.Seek(0, 0);
  RValue back{};
  ASSERT_TRUE(RValue_ReadFromBuffer(&back, &b));
  EXPECT_EQ(back.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(back.val, 2.5);
}

TEST(RValueBufferTest, RoundTripOfStringsArraysAndMarks) {
  RValue inner{};
  RValue s = String("two");
  // Writing index 1 first leaves element 0 as a filler real 0, which shows up as "0,two" in the
  // text below.
  RValue_SetArrayElement(&inner, &s, 1);
  RValue outer{};
  RValue one = Real(1), none = String(nullptr);
  RValue_SetArrayElement(&outer, &one, 0);
  // One index holds row and column as row * 32000 + column: this is row 1, column 0, and 32002 is
  // row 1, column 2. Column 1 is a gap filled with 0.
  RValue_SetArrayElement(&outer, &inner, 32000);
  RValue_SetArrayElement(&outer, &none, 32002);
  RValue marked = Real(7);
  marked.kind = KIND_MAP_MARK;

  Buffer_Standard b(1, BUFFER_GROW, 1);
  RValue_WriteToBuffer(&s, &b);
  RValue_WriteToBuffer(&outer, &b);
  RValue_WriteToBuffer(&marked, &b);
  int end = b.m_Cursor;
  b.Seek(0, 0);

  RValue r1{}, r2{}, r3{};
  ASSERT_TRUE(RValue_ReadFromBuffer(&r1, &b));
  ASSERT_TRUE(RValue_ReadFromBuffer(&r2, &b));
  ASSERT_TRUE(RValue_ReadFromBuffer(&r3, &b));
  // Three reads must use up exactly what three writes produced; a reader that took a byte too many
  // or too few would put every later value out of step.
  EXPECT_EQ(b.m_Cursor, end);

  ASSERT_EQ(r1.kind, static_cast<uint32_t>(VALUE_STRING));
  EXPECT_STREQ(r1.str, "two");

  ASSERT_EQ(RValue_GetKind(&r2), VALUE_ARRAY);
  // The owner may write its block in place, so an array that was read must name the variable it
  // was read into.
  EXPECT_EQ(r2.pArray->owner, &r2);
  char* text = RValue_ToText(&r2);
  // Row 0 gives "1"; row 1 follows with the nested array, the filler 0 and the string without
  // text, which adds nothing after its comma.
  EXPECT_STREQ(text, "{ 1{ 0,two },0, }");
  MemoryManager::Free(text);
  RValue* noText = RValue_IsValidIndex(&r2, 32002);
  ASSERT_NE(noText, nullptr);
  EXPECT_EQ(noText->kind, static_cast<uint32_t>(VALUE_STRING));
  // A missing text stays null and does not turn into an empty string.
  EXPECT_EQ(noText->str, nullptr);

  // A value marked as a map index comes back as the plain real.
  EXPECT_EQ(r3.kind, static_cast<uint32_t>(VALUE_REAL));
  EXPECT_EQ(r3.val, 7.0);

  for (RValue* v : {&inner, &s, &outer, &r1, &r2}) RValue_Free(v);
}

TEST(RValueBufferTest, MarkedOrUnknownKindWordsReadAsPlainZero) {
  // Kind words our writer never produces: a real marked as a map or list index, and kinds
  // outside 0..2. None of them may come back carrying a mark or an unknown kind.
  for (uint32_t kindWord : {KIND_MAP_MARK, KIND_LIST_MARK, KIND_MAP_MARK | KIND_LIST_MARK, 5u, 0x00FFFFFFu}) {
    std::vector<uint8_t> bytes;
    Put32(&bytes, static_cast<int32_t>(kindWord));
    IBuffer* b = Over(bytes);
    RValue r{};
    // A value other than 0 beforehand proves that the reader itself stores the zero.
    r.val = 9.0;
    ASSERT_TRUE(RValue_ReadFromBuffer(&r, b)) << kindWord;
    EXPECT_EQ(r.kind, static_cast<uint32_t>(VALUE_REAL)) << kindWord;
    EXPECT_EQ(r.val, 0.0) << kindWord;
    // The buffer ends after the kind word, so success also shows that no number or text is
    // expected behind such a kind.
    EXPECT_EQ(b->m_Cursor, 4) << kindWord;
    delete b;
  }
}

TEST(RValueBufferTest, TruncatedOrHostileDataIsRefused) {
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  std::vector<Case> cases;
  {
    Case c{"empty buffer", {}};
    cases.push_back(c);
  }
  {
    Case c{"kind only", {}};
    Put32(&c.bytes, 0);
    cases.push_back(c);
  }
  {
    Case c{"real cut short", {}};
    Put32(&c.bytes, 0);
    c.bytes.push_back(1);
    cases.push_back(c);
  }
  {
    Case c{"text without its zero byte", {}};
    Put32(&c.bytes, 1);
    // The number field comes before the text; filling it leaves the missing terminator as the
    // reason for refusal.
    for (int i = 0; i < 8; ++i) c.bytes.push_back(0);
    for (char ch : std::string("cut")) c.bytes.push_back(static_cast<uint8_t>(ch));
    cases.push_back(c);
  }
  {
    Case c{"huge row count", {}};
    Put32(&c.bytes, 2);
    // The count must be refused from the few bytes present, not after trying to allocate two
    // billion rows.
    Put32(&c.bytes, 2000000000);
    cases.push_back(c);
  }
  {
    Case c{"negative row length", {}};
    Put32(&c.bytes, 2);
    Put32(&c.bytes, 1);
    Put32(&c.bytes, -5);
    cases.push_back(c);
  }
  {
    Case c{"row longer than the data", {}};
    Put32(&c.bytes, 2);
    Put32(&c.bytes, 1);
    // 30000 is below the column limit of 32000, so a check against that limit would let it pass;
    // the data left, 4 bytes, is what rules it out.
    Put32(&c.bytes, 30000);
    Put32(&c.bytes, 0);
    cases.push_back(c);
  }
  {
    // Arrays nested far deeper than any game builds: refused without deep recursion.
    Case c{"deep nesting", {}};
    for (int i = 0; i < 5000; ++i) {
      // Each turn adds 12 bytes: an array of one row with one element, that element being the next
      // turn's array.
      Put32(&c.bytes, 2);
      Put32(&c.bytes, 1);
      Put32(&c.bytes, 1);
    }
    cases.push_back(c);
  }
  int64_t blocks = MemoryManager::BlocksInUse();
  for (const Case& c : cases) {
    IBuffer* b = Over(c.bytes);
    RValue v{};
    EXPECT_FALSE(RValue_ReadFromBuffer(&v, b)) << c.what;
    // A refused read leaves a plain real 0, which owns nothing, so the loop has no value to free.
    // The block count after it would reveal a half-built array left behind.
    EXPECT_EQ(v.kind, static_cast<uint32_t>(VALUE_REAL)) << c.what;
    EXPECT_EQ(v.val, 0.0) << c.what;
    delete b;
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}

TEST(RValueBufferTest, AnArrayHoldingItselfWritesAFiniteForm) {
  // The creator writes in place, so a[0] = a puts the block inside itself.
  RValue a{};
  RValue one = Real(1);
  // Storing at index 1 first makes a an array that owns its block, which the next store then puts
  // into itself.
  RValue_SetArrayElement(&a, &one, 1);
  RValue_SetArrayElement(&a, &a, 0);
  ASSERT_EQ(a.pArray->rows[0].items[0].pArray, a.pArray);

  Buffer_Standard b(1, BUFFER_GROW, 1);
  RValue_WriteToBuffer(&a, &b);
  b.Seek(0, 0);
  RValue back{};
  EXPECT_TRUE(RValue_ReadFromBuffer(&back, &b));
  EXPECT_EQ(RValue_GetKind(&back), VALUE_ARRAY);

  char* text = RValue_ToText(&a);
  EXPECT_NE(strstr(text, "{ ... }"), nullptr);
  MemoryManager::Free(text);

  // Break the cycle so that the block can be freed.
  RValue_Free(&a.pArray->rows[0].items[0]);
  RValue_Free(&a);
  RValue_Free(&back);
}

TEST(RValueBufferTest, RandomBytesNeverCrashOrLeak) {
  // Mutations of a valid form and plain noise: every read either succeeds or refuses cleanly.
  RValue a{};
  RValue s = String("abc");
  RValue one = Real(1);
  RValue_SetArrayElement(&a, &s, 0);
  RValue_SetArrayElement(&a, &one, 32001);
  Buffer_Standard valid(1, BUFFER_GROW, 1);
  RValue_WriteToBuffer(&a, &valid);
  std::vector<uint8_t> base(valid.m_pData, valid.m_pData + valid.m_Cursor);
  RValue_Free(&a);
  RValue_Free(&s);

  int64_t blocks = MemoryManager::BlocksInUse();
  uint32_t seed = 12345;
  auto next = [&seed]() {
    // A fixed seed and unsigned wraparound give the same sequence on each run, so a failing round
    // can be repeated. The shift drops the low bits, which repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    return seed >> 8;
  };
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bytes = base;
    // Rounds 0, 3, 6 and so on use noise of 0 to 63 bytes; the others change 1 to 4 bytes of the
    // valid form, and every third round also cuts it, anywhere from nothing left to full length.
    if (round % 3 == 0) {
      bytes.resize(next() % 64);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(next());
    } else {
      int flips = 1 + static_cast<int>(next() % 4);
      for (int f = 0; f < flips; ++f) bytes[next() % bytes.size()] = static_cast<uint8_t>(next());
      if (round % 3 == 2) bytes.resize(next() % (bytes.size() + 1));
    }
    IBuffer* b = Over(bytes);
    RValue v{};
    RValue_ReadFromBuffer(&v, b);
    // Damaged bytes can still form a valid value that owns blocks, so it is freed whatever the
    // read returned.
    RValue_Free(&v);
    delete b;
  }
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks);
}
