// The buffer table and the buffer_* built-ins: slot reuse, results and error texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "script/buffer/buffer.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/test_values.h"

namespace {

// Global because the error sink is a plain function without a context argument. Whoever checks the
// count must clear it first, as SetUp and each table row do.
std::vector<std::string> g_Reports;
// Copies the text into a std::string, so the check does not depend on how long the caller's
// message lives. The flag is ignored.
void Capture(const char* message, bool) { g_Reports.push_back(message); }

RValue R(double d) { return testvalues::Real(d); }
RValue T(const char* s) { return testvalues::BorrowedText(s); }

class BufferBuiltins : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The function table is shared by the whole process, so the built-ins are registered only when
    // the table is empty or does not know buffer_create yet.
    if (Function_Count() == 0 || !Function_Find("buffer_create", &s_Dummy)) Buffer_Register();
  }
  // Emptying the buffer table makes handles start at 0 in each test. Several tests rely on this
  // and use handles such as 0 and 1 directly.
  void SetUp() override {
    Buffer_DeleteAll();
    g_Reports.clear();
    Builtin_SetErrorSink(Capture);
  }
  void TearDown() override {
    // The sink outlives the fixture, so it is unset here. Otherwise later suites would go on
    // reporting into g_Reports.
    Builtin_SetErrorSink(nullptr);
    Buffer_DeleteAll();
  }
  // Calls a registered built-in; the result is kept in `m_Result`.
  RValue& Call(const char* name, std::vector<RValue> args) {
    // The preset shows a built-in that does not set its result.
    return testvalues::CallBuiltin(m_Result, 12345, name, args);
  }
  // There is one result per test, and Call returns a reference to it. The next Call overwrites it,
  // so a value or text needed later must be copied first.
  RValue m_Result{};
  // Only receives the index that Function_Find writes; no test reads it.
  static int s_Dummy;
};
int BufferBuiltins::s_Dummy = 0;

TEST_F(BufferBuiltins, SlotsAreReusedLowestFirst) {
  EXPECT_EQ(Call("buffer_create", {R(8), R(0), R(1)}).val, 0);
  EXPECT_EQ(Call("buffer_create", {R(8), R(0), R(1)}).val, 1);
  EXPECT_EQ(Call("buffer_create", {R(8), R(0), R(1)}).val, 2);
  Call("buffer_delete", {R(1)});
  Call("buffer_delete", {R(1)});  // twice is harmless
  // Slots 0 and 2 are still taken, so the freed slot 1 is handed out again instead of 3.
  EXPECT_EQ(Call("buffer_create", {R(8), R(1), R(1)}).val, 1);
  // Slots 0 to 2 are in use again at this point, so the next handles must run from 3 to 39 without
  // a gap.
  for (int i = 3; i < 40; ++i) EXPECT_EQ(Buffer_Create(4, BUFFER_FIXED, 1), i);  // past 32 slots
  EXPECT_TRUE(g_Reports.empty());
}

TEST_F(BufferBuiltins, CreateMakesTheRequestedKind) {
  int b = static_cast<int>(Call("buffer_create", {R(16), R(0), R(3)}).val);
  ASSERT_NE(Buffer_Get(b), nullptr);
  // An alignment that is not a power of two is rounded up to the next one, here 3 to 4.
  EXPECT_EQ(Buffer_Get(b)->m_Alignment, 4);
  // Requests above 512 and up to 1024 are accepted; their low nine bits choose the alignment.
  const struct {
    // Worked through: 600 keeps 88 in its low nine bits, which rounds up to 128. 513 keeps 1, and
    // 1024 keeps 0, which also gives 1. 512 is not above the limit and stays 512.
    int requested, alignment;
  } wide[] = {{512, 512}, {513, 1}, {600, 128}, {1024, 1}};
  for (const auto& w : wide) {
    int h = static_cast<int>(Call("buffer_create", {R(16), R(0), R(w.requested)}).val);
    ASSERT_NE(Buffer_Get(h), nullptr) << w.requested;
    EXPECT_EQ(Buffer_Get(h)->m_Alignment, w.alignment) << w.requested;
  }
  // Kind 7 is not a known kind and behaves as fixed. Four bytes do not fit into two, where a grow
  // buffer would enlarge itself and a fast one would answer BUFFER_ONLY_U8.
  int odd = static_cast<int>(Call("buffer_create", {R(2), R(7), R(1)}).val);
  EXPECT_EQ(Call("buffer_write", {R(odd), R(BUFFER_S32), R(1)}).val, BUFFER_NO_ROOM);  // fixed
  int fast = static_cast<int>(Call("buffer_create", {R(2), R(3), R(1)}).val);
  // Two bytes would fit, so the refusal comes from the type and not from missing room.
  EXPECT_EQ(Call("buffer_write", {R(fast), R(BUFFER_S16), R(1)}).val, BUFFER_ONLY_U8);
}

// Each row: call, arguments, expected result, expected report ("" for none).
TEST_F(BufferBuiltins, ErrorTextsAndPresets) {
  int b = Buffer_Create(8, BUFFER_FIXED, 1);
  Buffer_Create(8, BUFFER_GROW, 1);
  // Slot 1 has been used and freed, so rows with index 1 test a deleted buffer, while 99 and -1
  // test indices that were never handed out. Slot 0 stays alive as b.
  Buffer_Delete(1);
  struct Case {
    const char* name;
    std::vector<RValue> args;
    // The value left after a failure depends on the built-in: buffer_read, buffer_poke,
    // buffer_copy and buffer_resize give 0, buffer_write and buffer_seek give -1. A 0 alone
    // therefore does not prove success, and the report has to be checked too.
    double result;
    const char* report;
  } cases[] = {
      {"buffer_create", {R(0), R(0), R(1)}, -1, "buffer_create: Illegal size"},
      {"buffer_create", {R(2147483647.0), R(0), R(8)}, -1, "buffer_create: Illegal size"},
      {"buffer_create", {R(8), R(0), R(0)}, -1, "buffer_create: Illegal alignment size"},
      {"buffer_create", {R(8), R(0), R(1025)}, -1, "buffer_create: Illegal alignment size"},
      {"buffer_create", {T("8"), R(0), R(1)}, -1, "buffer_create: Illegal argument type"},
      {"buffer_create", {R(8), R(0)}, -1, "Illegal argument count"},
      {"buffer_write", {R(b), R(BUFFER_STRING), R(5)}, -1, "Wrong qxl type for buffer type"},
      {"buffer_write", {R(b), R(BUFFER_U8), T("x")}, -1, "Wrong qxl type for buffer type"},
      {"buffer_write", {R(1), R(BUFFER_U8), R(1)}, -1, "Illegal Buffer Index"},
      {"buffer_read", {R(1), R(BUFFER_U8)}, 0, "Illegal Buffer Index"},
      {"buffer_read", {R(b), T("1")}, 0, "Illegal argument type"},
      {"buffer_poke", {R(b), R(0), R(BUFFER_U8), T("x")}, 0, "Illegal argument type"},
      {"buffer_seek", {R(-1), R(0), R(0)}, -1, "Illegal Buffer Index"},
      {"buffer_get_size", {R(99)}, -1, "Illegal Buffer Index"},
      {"buffer_tell", {R(99)}, -1, "Illegal Buffer Index"},
      {"buffer_load", {T("http://example.com/x")}, -1, "Cannot load buffer file"},
      {"buffer_copy", {R(b), R(0), R(1), R(1), R(0)}, 0, "Illegal Source Buffer Index"},
      {"buffer_copy", {R(b), R(0), R(1), R(b), R(0)}, 0,
       "Source and Destination buffers can't be the same"},
      {"buffer_sizeof", {R(BUFFER_STRING)}, 0, ""},
      {"buffer_sizeof", {R(BUFFER_F64)}, 8, ""},
      {"buffer_get_address", {T("0")}, 0, "buffer_get_address: Illegal argument type"},
      {"buffer_get_address", {R(1)}, 0, "buffer_get_address: Illegal Buffer Index"},
      {"buffer_get_surface", {R(0), R(0), R(0), R(0), R(0)}, -1,
       "Error in buffer_get_surface(): Not yet implemented."},
      {"buffer_set_surface", {R(0), R(0), R(0), R(0), R(0)}, -1,
       "Error in buffer_set_surface(): Not yet implemented."},
      {"buffer_base64_encode", {R(1), R(0), R(-1)}, -1, "Illegal Buffer Index"},
      {"buffer_delete", {R(1)}, 0, ""},
      // A size a buffer cannot have is refused; the buffer stays as it was (checked below).
      {"buffer_resize", {R(b), R(-5)}, 0, "buffer_resize: Illegal size"},
      {"buffer_resize", {R(b), R(2147483646.0)}, 0, "buffer_resize: Illegal size"},
      {"buffer_resize", {R(b), R(1e12)}, 0, "buffer_resize: Illegal size"},
  };
  for (const Case& c : cases) {
    g_Reports.clear();
    RValue& r = Call(c.name, c.args);
    // The kind is checked as well because val is only meaningful for a real.
    EXPECT_EQ(RValue_GetKind(&r), VALUE_REAL) << c.name;
    EXPECT_EQ(r.val, c.result) << c.name;
    if (c.report[0] == 0) {
      EXPECT_TRUE(g_Reports.empty()) << c.name;
    } else {
      // An assertion, not an expectation: it ends the test before the next line would index an
      // empty vector.
      ASSERT_EQ(g_Reports.size(), 1u) << c.name;
      EXPECT_EQ(g_Reports[0], c.report) << c.name;
    }
  }
  // One check after the whole table covers the three refused resizes together. The size 1e12 does
  // not even fit an int.
  EXPECT_EQ(Buffer_Get(b)->m_Size, 8);
  g_Reports.clear();
  // Kept out of the table because its failure value is a string, while the table compares reals.
  RValue& md5 = Call("buffer_md5", {R(1), R(0), R(-1)});
  EXPECT_EQ(RValue_GetKind(&md5), VALUE_STRING);  // preset: a string without text
  EXPECT_EQ(md5.str, nullptr);
}

TEST_F(BufferBuiltins, WriteReadAndStringsThroughTheTable) {
  int b = static_cast<int>(Call("buffer_create", {R(1), R(BUFFER_GROW), R(1)}).val);
  EXPECT_EQ(Call("buffer_write", {R(b), R(BUFFER_STRING), T("hi")}).val, 0);
  EXPECT_EQ(Call("buffer_write", {R(b), R(BUFFER_S16), R(-2)}).val, 0);
  // The string takes three bytes with its terminator and the S16 two. Alignment 1 adds no gap, so
  // the cursor stands at 5.
  EXPECT_EQ(Call("buffer_tell", {R(b)}).val, 5);
  // Reads and writes share one cursor, so it must go back to the start before reading.
  EXPECT_EQ(Call("buffer_seek", {R(b), R(0), R(0)}).val, 0);
  RValue& s = Call("buffer_read", {R(b), R(BUFFER_STRING)});
  ASSERT_EQ(RValue_GetKind(&s), VALUE_STRING);
  // This must come before the next Call, since s refers to m_Result.
  EXPECT_STREQ(s.str, "hi");
  // Gives -2 only if the string read stopped just behind the terminator, at offset 3, and the two
  // bytes are read as signed.
  EXPECT_EQ(Call("buffer_read", {R(b), R(BUFFER_S16)}).val, -2);
  EXPECT_TRUE(g_Reports.empty());
}

// A buffer resized to 0 is an empty buffer of its kind, which every call then handles. Each
// row runs on a fresh one of each kind (fixed, grow, wrap, fast) and gives that kind's result
// and size afterwards. kThis stands for the empty buffer, kOther for a 4-byte fixed "WXYZ".
TEST_F(BufferBuiltins, EveryCallHandlesABufferResizedToZero) {
  // Handles are known only once a row runs, so the table holds markers that are swapped for them.
  // No row may use these two numbers as an ordinary argument.
  constexpr double kThis = -1000, kOther = -1001;
  const char* const kNoText = "s:<no text>";  // a string value without text (the preset)
  // The order fixes the columns of result and size below: index k selects the kind and its
  // expectations together.
  const int kinds[] = {BUFFER_FIXED, BUFFER_GROW, BUFFER_WRAP, BUFFER_FAST};
  struct Case {
    const char* name;
    std::vector<RValue> args;
    const char* result[4];  // a real as "%g", a string as "s:" and its text
    int size[4];
  } cases[] = {
      {"buffer_get_size", {R(kThis)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_tell", {R(kThis)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      // Only a grow buffer takes a value: it grows from nothing.
      {"buffer_write", {R(kThis), R(BUFFER_U8), R(5)}, {"-2", "0", "-2", "-2"}, {0, 2, 0, 0}},
      {"buffer_write", {R(kThis), R(BUFFER_S32), R(5)}, {"-2", "0", "-2", "-4"}, {0, 4, 0, 0}},
      {"buffer_write", {R(kThis), R(BUFFER_STRING), T("ab")}, {"-2", "0", "-2", "-4"},
       {0, 4, 0, 0}},
      {"buffer_read", {R(kThis), R(BUFFER_U8)}, {"-3", "-3", "-3", "0"}, {0, 0, 0, 0}},
      {"buffer_read", {R(kThis), R(BUFFER_STRING)}, {"-3", "-3", "-3", "0"}, {0, 0, 0, 0}},
      {"buffer_seek", {R(kThis), R(0), R(5)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_seek", {R(kThis), R(1), R(-3)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_seek", {R(kThis), R(1), R(7)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_seek", {R(kThis), R(2), R(0)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_peek", {R(kThis), R(0), R(BUFFER_U8)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_peek", {R(kThis), R(3), R(BUFFER_U16)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_poke", {R(kThis), R(0), R(BUFFER_U8), R(7)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_poke", {R(kThis), R(5), R(BUFFER_U16), R(7)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_fill", {R(kThis), R(0), R(BUFFER_U8), R(1), R(-1)}, {"0", "0", "0", "0"},
       {0, 0, 0, 0}},
      {"buffer_fill", {R(kThis), R(-2), R(BUFFER_U8), R(1), R(9)}, {"0", "0", "0", "0"},
       {0, 0, 0, 0}},
      {"buffer_md5", {R(kThis), R(0), R(-1)}, {kNoText, kNoText, kNoText, kNoText}, {0, 0, 0, 0}},
      {"buffer_sha1", {R(kThis), R(3), R(2)}, {kNoText, kNoText, kNoText, kNoText}, {0, 0, 0, 0}},
      {"buffer_base64_encode", {R(kThis), R(0), R(-1)}, {"s:", "s:", "s:", "s:"}, {0, 0, 0, 0}},
      {"buffer_base64_encode", {R(kThis), R(-4), R(9)}, {"s:", "s:", "s:", "s:"}, {0, 0, 0, 0}},
      // Nothing to copy out of it; a copy into it (of any kind) makes room.
      {"buffer_copy", {R(kThis), R(0), R(-1), R(kOther), R(0)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
      {"buffer_copy", {R(kOther), R(1), R(2), R(kThis), R(3)}, {"0", "0", "0", "0"}, {5, 5, 5, 5}},
      {"buffer_base64_decode_ext", {R(kThis), T("SEVMTE8="), R(0)}, {"0", "0", "0", "0"},
       {5, 5, 5, 5}},
      {"buffer_resize", {R(kThis), R(8)}, {"0", "0", "0", "0"}, {8, 8, 8, 8}},
      {"buffer_resize", {R(kThis), R(0)}, {"0", "0", "0", "0"}, {0, 0, 0, 0}},
  };
  // Turns reals and strings into one text form, so a single column can hold both. A result that
  // was never set shows as 12345, which no row expects.
  auto shown = [](const RValue& r) {
    if (RValue_GetKind(&r) == VALUE_STRING) return "s:" + testvalues::ResultText(r);
    char text[32];
    std::snprintf(text, sizeof text, "%g", r.val);
    return std::string(text);
  };
  for (const Case& c : cases) {
    for (int k = 0; k < 4; ++k) {
      // Every row and kind starts from an empty table, so a buffer changed by one row cannot
      // affect the next.
      Buffer_DeleteAll();
      int other = Buffer_Create(4, BUFFER_FIXED, 1);
      std::memcpy(Buffer_Get(other)->m_pData, "WXYZ", 4);
      int b = static_cast<int>(Call("buffer_create", {R(16), R(kinds[k]), R(4)}).val);
      // Moves the cursor off the start, so that the check after the resize proves it was pulled
      // back from 9 to 0.
      Call("buffer_seek", {R(b), R(0), R(9)});
      Call("buffer_resize", {R(b), R(0)});
      ASSERT_EQ(Buffer_Get(b)->m_Size, 0) << "kind " << kinds[k];
      ASSERT_EQ(Buffer_Get(b)->m_Cursor, 0) << "kind " << kinds[k];
      // Works on a copy, because the markers in the table are needed again for the next kind.
      std::vector<RValue> args = c.args;
      for (RValue& a : args)
        if (RValue_GetKind(&a) == VALUE_REAL && (a.val == kThis || a.val == kOther))
          a.val = a.val == kThis ? b : other;
      g_Reports.clear();
      EXPECT_EQ(shown(Call(c.name, args)), c.result[k]) << c.name << " kind " << kinds[k];
      EXPECT_EQ(Buffer_Get(b)->m_Size, c.size[k]) << c.name << " kind " << kinds[k];
      EXPECT_LE(Buffer_Get(b)->m_Cursor, Buffer_Get(b)->m_Size) << c.name << " kind " << kinds[k];
      // The other buffer is a source in one row and a destination in another, yet its bytes must
      // stay the same: copying from an empty buffer writes nothing.
      EXPECT_EQ(std::memcmp(Buffer_Get(other)->m_pData, "WXYZ", 4), 0) << c.name;
      // Even a buffer of size 0 must have a data address that is not null. This call overwrites
      // m_Result, so it has to follow the check of the row's own result.
      EXPECT_NE(Call("buffer_get_address", {R(b)}).val, 0) << c.name;
      // The streamed g_Reports[0] is evaluated only when the check fails, and then the vector has
      // an element.
      EXPECT_TRUE(g_Reports.empty()) << c.name << ": " << g_Reports[0];
    }
  }
}

TEST_F(BufferBuiltins, CopyIntoGrowEnlargesAndBase64DecodeMakesABuffer) {
  int src = Buffer_Create(4, BUFFER_FIXED, 1);
  std::memcpy(Buffer_Get(src)->m_pData, "WXYZ", 4);
  int dst = Buffer_Create(1, BUFFER_GROW, 1);
  Call("buffer_copy", {R(src), R(0), R(4), R(dst), R(3)});
  // Four bytes written at offset 3 end at 7, and the buffer grows from 1 to exactly that size.
  EXPECT_EQ(Buffer_Get(dst)->m_Size, 7);
  RValue& text = Call("buffer_base64_encode", {R(src), R(0), R(-1)});
  ASSERT_EQ(RValue_GetKind(&text), VALUE_STRING);
  // Copied because the decode call below stores its handle in the same m_Result that holds this
  // text.
  std::string encoded = text.str;
  int back = static_cast<int>(Call("buffer_base64_decode", {T(encoded.c_str())}).val);
  ASSERT_NE(Buffer_Get(back), nullptr);
  // Four bytes encode to eight characters including padding; the padding must not count towards
  // the decoded size.
  EXPECT_EQ(Buffer_Get(back)->m_Size, 4);
  EXPECT_EQ(std::memcmp(Buffer_Get(back)->m_pData, "WXYZ", 4), 0);
  RValue& sha = Call("buffer_sha1", {R(src), R(0), R(-1)});
  ASSERT_EQ(RValue_GetKind(&sha), VALUE_STRING);
  // A SHA-1 digest has 20 bytes, written as two hex digits each.
  EXPECT_EQ(std::strlen(sha.str), 40u);
  // The whole address of the data, which turns back into the pointer.
  double address = Call("buffer_get_address", {R(src)}).val;
  // A double holds whole numbers exactly up to 2^53, so an address below that limit survives the
  // trip through a real.
  EXPECT_EQ(reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(address)), Buffer_Get(src)->m_pData);
}

}  // namespace
