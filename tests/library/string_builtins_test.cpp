// The string built-ins and the UTF-8 routines: code-point positions with non-ASCII and
// four-byte characters, exact results, the two reports and the conversions.
#include <cmath>
#include <cstring>

#include "library/string_ops.h"
#include "library/utf8.h"
#include "library_test_util.h"
#include "base/memory_manager.h"

using namespace libtest;

namespace {

// U+1F600 (four bytes) and U+00E9 (two bytes) and U+20AC (three bytes).
const char kGrin[] = "\xF0\x9F\x98\x80";
// The lead byte 0xC3 carries the bits 3 and the second byte 0xA9 carries 0x29, so 3 << 6 | 0x29
// gives 0xE9.
const char kE[] = "\xC3\xA9";
const char kEuro[] = "\xE2\x82\xAC";

// The arguments again with every string as a shared text (as scripts pass them), released at
// the end: the built-ins measure such a text once and index it without a walk.
struct SharedArgs {
  // Takes the plain arguments of a table row and copies each into `values`, which can then be
  // passed to Num, Str or Call in place of the row's own list. The local v is not freed here; the
  // copy kept in the vector is what the destructor releases.
  explicit SharedArgs(const std::vector<RValue>& args) {
    for (const RValue& a : args) {
      RValue v{};
      RValue_Copy(&v, &a);
      values.push_back(v);
    }
  }
  // Runs at the end of the scope holding the object, so in the loops below the texts outlive the
  // calls that read them and are released before the next row.
  ~SharedArgs() {
    for (RValue& v : values) RValue_Free(&v);
  }
  std::vector<RValue> values;
};

// Round trip through the decoder and the encoder, with one code point for each encoded length from
// one to four bytes.
TEST(UTF8, DecodeEncodeAndCount) {
  struct Case {
    const char* text;
    uint32_t code;
    int bytes;
  } cases[] = {
      {"A", 'A', 1}, {kE, 0xE9, 2}, {kEuro, 0x20AC, 3}, {kGrin, 0x1F600, 4},
  };
  for (const Case& c : cases) {
    const char* p = c.text;
    // The decoder moves p itself, which lets the next check measure how many bytes it took: for
    // kEuro, p ends three bytes on.
    EXPECT_EQ(UTF8_DecodeChar(&p), c.code);
    EXPECT_EQ(p - c.text, c.bytes);
    char out[8] = {};
    char* w = out;
    // The encoder moves w past what it wrote and returns the same count. The text is rebuilt from
    // w - out, so no terminating zero is expected of it.
    EXPECT_EQ(UTF8_EncodeChar(c.code, &w), c.bytes);
    EXPECT_EQ(std::string(out, static_cast<size_t>(w - out)), c.text);
  }
  // Eight bytes (1 + 4 + 1 + 2) holding four characters.
  std::string mixed = std::string("a") + kGrin + "b" + kE;
  EXPECT_EQ(UTF8_Length(mixed.c_str()), 4);  // the four-byte character is one, nothing swallowed
  EXPECT_EQ(UTF8_Length(""), 0);
  EXPECT_EQ(UTF8_Length(nullptr), 0);
  EXPECT_EQ(UTF8_Compare("abc", "abd"), 'c' - 'd');
  // The result is the difference of code points, 233 - 101 = 132. A comparison of raw bytes would
  // give 0xC3 - 'e' = 94.
  EXPECT_EQ(UTF8_Compare(kE, "e"), 0xE9 - 'e');
  // The limit of two characters ends the comparison before X and Y, which differ.
  EXPECT_EQ(UTF8_CompareN("abX", "abY", 2), 0);
  EXPECT_EQ(UTF8_Compare("ab", "ab"), 0);
}

// Each text ends inside a sequence whose lead byte promises more bytes than follow. A decoder that
// trusted the lead byte would step over the terminating zero, and the loop would go on reading
// beyond the array.
TEST(UTF8, TruncatedSequencesStopAtTheEnd) {
  const char* texts[] = {"\xE2\x82", "\xF0\x9F", "\xC3", "x\xF0"};
  for (const char* t : texts) {
    const char* p = t;
    size_t length = strlen(t);
    while (*p != '\0') UTF8_DecodeChar(&p);
    EXPECT_EQ(static_cast<size_t>(p - t), length);  // never past the terminating zero
  }
  // The cut lead byte still counts as one character after the x.
  EXPECT_EQ(UTF8_Length("x\xF0"), 2);
}

// Rows for `string` fix how a real is written: whole values within the signed 32-bit range have no
// decimals, other finite ones have two. So 2147483647 stays as it is, while 2147483648 becomes
// "2147483648.00".
TEST_F(LibraryTest, StringTableOfResults) {
  // Kept in a local so that the c_str() pointers given to T stay valid while the table is in use.
  std::string grinText = std::string("a") + kGrin + "b";
  // Case changes touch ASCII letters only: the two bytes of the last character must come through
  // string_lower unchanged.
  std::string mixedCase = std::string("AbC") + kE;
  // In the string_format rows the padded width is the second argument minus the third, not the
  // second alone. For 7, 7, 2 it is 7 - 2 = 5, giving " 7.00"; for 1234.5678, 10, 3 it is 7, which
  // the eight characters of "1234.568" already exceed, so nothing is padded. The sign of the
  // difference picks the side: -4 - 0 pads "1" on the right to four.
  struct Case {
    const char* name;
    // Positions count from 1. string_copy and string_char_at take 0 as 1, and string_insert clamps
    // at both ends, so 99 appends to "abc" and -5 puts the text in front. string_delete instead
    // leaves the text alone when the position is past the end.
    std::vector<RValue> args;
    // Byte values keep their low eight bits: 0x158 writes 0x58, 'X', and 256 + 66 gives "B". In
    // string_replace_all the inserted text is not searched again, so "aaa" with "a" to "aa" stops
    // at six letters.
    std::string expected;
  } cases[] = {
      {"string", {R(5)}, "5"}, {"string", {R(2.5)}, "2.50"}, {"string", {R(-0.0)}, "0"},
      {"string", {R(0.001)}, "0.00"}, {"string", {R(1.0 / 3)}, "0.33"},
      {"string", {R(3000000000.0)}, "3000000000.00"}, {"string", {R(NAN)}, "NaN"},
      {"string", {R(INFINITY)}, "inf"}, {"string", {R(-INFINITY)}, "-inf"},
      {"string", {R(1e20)}, "100000000000000000000.00"}, {"string", {R(-0.001)}, "-0.00"},
      {"string", {T("t")}, "t"}, {"string", {T("")}, ""},
      {"string", {R(-2147483648.0)}, "-2147483648"}, {"string", {R(2147483647)}, "2147483647"},
      {"string", {R(2147483648.0)}, "2147483648.00"}, {"string", {R(-7)}, "-7"},
      {"string", {R(1e9)}, "1000000000"}, {"string", {R(10)}, "10"},
      {"string_format", {R(3.14159), R(5), R(2)}, "3.14"},
      {"string_format", {R(7), R(7), R(2)}, " 7.00"},
      {"string_format", {R(1234.5678), R(10), R(3)}, "1234.568"},
      {"string_format", {T("s"), R(10), R(3)}, "s"},
      {"string_format", {R(INFINITY), R(6), R(1)}, "  inf"},
      {"string_format", {R(-INFINITY), R(0), R(0)}, "-inf"},
      {"string_format", {R(NAN), R(5), R(0)}, "  NaN"},
      {"string_format", {R(2), R(0), R(3)}, "2.000"},  // negative width left-aligns
      {"string_format", {R(1), R(-4), R(0)}, "1   "},
      // The whole text, however wide or precise: no width or decimals cap of its own.
      {"string_format", {R(1), R(1500), R(0)}, std::string(1499, ' ') + "1"},
      {"string_format", {R(1), R(0), R(200)}, "1." + std::string(200, '0')},
      {"string_format", {R(-2), R(-1500), R(0)}, "-2" + std::string(1498, ' ')},
      {"string_format", {R(0.1), R(0), R(1300)}, String_Printf("%.1300f", 0.1)},
      {"chr", {R(65)}, "A"}, {"chr", {R(233)}, kE}, {"chr", {R(0x20AC)}, kEuro},
      {"chr", {R(0x1F600)}, kGrin}, {"chr", {R(0)}, ""}, {"chr", {R(-191)}, "A"},
      {"ansi_char", {R(65.4)}, "A"}, {"ansi_char", {R(256 + 66)}, "B"},
      {"string_copy", {T("abc"), R(0), R(2)}, "ab"},
      {"string_copy", {T("abc"), R(2), R(10)}, "bc"},
      {"string_copy", {T("abc"), R(4), R(1)}, ""},
      {"string_copy", {T(grinText.c_str()), R(2), R(1)}, kGrin},
      {"string_copy", {T("abc"), R(1)}, ""},
      {"string_char_at", {T("abc"), R(0)}, "a"}, {"string_char_at", {T("abc"), R(1)}, "a"},
      {"string_char_at", {T("abc"), R(4)}, ""},
      {"string_char_at", {T(grinText.c_str()), R(3)}, "b"},
      {"string_set_byte_at", {T("abc"), R(2), R(0x158)}, "aXc"},
      {"string_delete", {T("abcdef"), R(3), R(2)}, "abef"},
      {"string_delete", {T("abcdef"), R(3), R(0)}, "abcdef"},
      {"string_delete", {T("abc"), R(4), R(1)}, "abc"},
      {"string_delete", {T("abc"), R(2), R(99)}, "a"},
      {"string_delete", {T(grinText.c_str()), R(2), R(1)}, "ab"},
      {"string_insert", {T("X"), T("abc"), R(1)}, "Xabc"},
      {"string_insert", {T("X"), T("abc"), R(99)}, "abcX"},
      {"string_insert", {T("X"), T("abc"), R(-5)}, "Xabc"},
      {"string_insert", {T("X"), T(grinText.c_str()), R(3)}, std::string("a") + kGrin + "Xb"},
      {"string_lower", {T(mixedCase.c_str())}, std::string("abc") + kE},
      {"string_upper", {T("h\xC3\xA9llo")}, "H\xC3\xA9LLO"},
      {"string_repeat", {T("ab"), R(3)}, "ababab"}, {"string_repeat", {T("ab"), R(0)}, ""},
      {"string_repeat", {T("x"), R(1)}, "x"}, {"string_upper", {T("")}, ""},
      {"string_lower", {R(3)}, ""}, {"string_upper", {T("a\xC3\xA9z")}, "A\xC3\xA9Z"},
      {"string_letters", {T("a1-B\xC3\xA9z")}, "aBz"},
      {"string_digits", {T("a1-B2\xC3\xA9z3")}, "123"},
      {"string_lettersdigits", {T("a1-B2!")}, "a1B2"},
      {"string_replace", {T("aXbXc"), T("X"), T("--")}, "a--bXc"},
      {"string_replace_all", {T("aXbXc"), T("X"), T("--")}, "a--b--c"},
      {"string_replace_all", {T("aaa"), T("a"), T("aa")}, "aaaaaa"},
      {"string_replace_all", {T("abc"), T(""), T("z")}, "abc"},
      {"string_replace_all", {T(grinText.c_str()), T(kGrin), T(kE)}, std::string("a") + kE + "b"},
      {"string_replace_all", {T("abc"), T(kE), T("z")}, "abc"},
      {"string_replace_all", {T("abcb"), T("b"), T("")}, "ac"},
      {"string_replace", {T("abab"), T("ab"), T(kE)}, std::string(kE) + "ab"},
      {"string_replace_all", {T("xyz"), T("xyz"), T("")}, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Str(c.name, c.args), c.expected) << c.name;
    // Same row with shared texts; the expected result must not depend on how the argument's text
    // is held.
    SharedArgs shared(c.args);
    for (int round = 0; round < 2; ++round)  // measured, then from the kept measure
      EXPECT_EQ(Str(c.name, shared.values), c.expected) << c.name << " (shared texts)";
  }
  // The message is evaluated only when the check fails, so Reports()[0] is not read from an empty
  // list. Passing also shows that the clamped positions above raise no report.
  EXPECT_TRUE(Reports().empty()) << Reports()[0];
}

// Byte reads are signed, so 0xC8 gives 200 - 256 = -56, and string_byte_at clamps: 0 reads the
// first byte and 99 the last. string_count counts overlapping matches: "aa" starts at positions 1,
// 2 and 3 of "aaaa".
TEST_F(LibraryTest, StringNumbersAndPositions) {
  // Eighty digits, a 1 and 79 zeros, make 1e79; the x ends the number.
  const std::string longNumber = "1" + std::string(79, '0') + "x";
  std::string hello = "h\xC3\xA9llo";
  std::string grinText = std::string("a") + kGrin + "b";
  // The `real` rows read the longest number at the front of the text. An exponent without digits
  // is dropped ("+3.5e" is 3.5), "0x10" stops at the x and gives 0, and non-ASCII characters are
  // passed over, so a 4 and a 2 with one between them read as 42.
  struct Case {
    const char* name;
    std::vector<RValue> args;
    double expected;
  } cases[] = {
      {"string_length", {T(hello.c_str())}, 5}, {"string_byte_length", {T(hello.c_str())}, 6},
      {"string_length", {T(grinText.c_str())}, 3}, {"string_byte_length", {T(grinText.c_str())}, 6},
      {"string_length", {T("")}, 0}, {"string_length", {R(5)}, 0},
      {"ord", {T("")}, 0}, {"ord", {T(kE)}, 233}, {"ord", {T(kGrin)}, 0x1F600},
      {"string_pos", {T("b"), T("abc")}, 2}, {"string_pos", {T(""), T("abc")}, 0},
      {"string_pos", {T("z"), T("abc")}, 0}, {"string_pos", {T("b"), T(grinText.c_str())}, 3},
      {"string_pos", {T("llo"), T(hello.c_str())}, 3},
      {"string_count", {T("aa"), T("aaaa")}, 3}, {"string_count", {T(""), T("aaaa")}, 0},
      {"string_byte_at", {T("a\xC8"), R(2)}, -56}, {"string_byte_at", {T("abc"), R(0)}, 'a'},
      {"string_byte_at", {T("abc"), R(99)}, 'c'}, {"string_byte_at", {T(""), R(1)}, 0},
      {"real", {T("  42  ")}, 42}, {"real", {T("4\xC3\xA9" "2")}, 42},
      {"real", {T("12abc")}, 12}, {"real", {T("abc")}, 0}, {"real", {T(" 1e3 ")}, 1000},
      {"real", {T("-2.5e-1x")}, -0.25}, {"real", {T("0x10")}, 0}, {"real", {T("inf")}, 0},
      {"real", {T("")}, 0}, {"real", {R(7.5)}, 7.5}, {"real", {T(".5")}, 0.5},
      {"real", {T("+3.5e")}, 3.5}, {"real", {T("\xC3\xA9-1.5\xE2\x82\xAC ")}, -1.5},
      {"real", {T(longNumber.c_str())}, 1e79},  // longer than a short copy
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Num(c.name, c.args), c.expected) << c.name;
    SharedArgs shared(c.args);
    for (int round = 0; round < 2; ++round)
      EXPECT_EQ(Num(c.name, shared.values), c.expected) << c.name << " (shared texts)";
  }
  EXPECT_TRUE(Reports().empty());
}

// Every character-counting built-in over texts mixing one- to four-byte characters.
TEST_F(LibraryTest, FourByteCharactersCountAsOne) {
  const std::string all = std::string(kGrin) + kE + kEuro + "A";  // 4 characters, 10 bytes
  const std::string two = std::string(kGrin) + kGrin;
  // Characters a, grin, b, grin at positions 1 to 4. The b is the sixth byte, so a search that
  // answered in bytes would give 6 instead of the expected 3.
  const std::string spaced = std::string("a") + kGrin + "b" + kGrin;
  const std::string number = std::string("1") + kGrin + "2";
  // The three chr rows stand at the borders of the encoding: 0xFFFF is the last code point of
  // three bytes, 0x10000 the first of four and 0x10FFFF the last there is.
  struct Case {
    const char* name;
    std::vector<RValue> args;
    std::string expected;
  } texts[] = {
      {"string_copy", {T(all.c_str()), R(2), R(2)}, std::string(kE) + kEuro},
      {"string_copy", {T(all.c_str()), R(1), R(1)}, kGrin},
      {"string_char_at", {T(all.c_str()), R(4)}, "A"},
      {"string_delete", {T(all.c_str()), R(1), R(1)}, std::string(kE) + kEuro + "A"},
      {"string_delete", {T(all.c_str()), R(2), R(2)}, std::string(kGrin) + "A"},
      {"string_insert", {T(kGrin), T(all.c_str()), R(4)}, std::string(kGrin) + kE + kEuro + kGrin + "A"},
      {"string_lower", {T(all.c_str())}, std::string(kGrin) + kE + kEuro + "a"},
      {"string_upper", {T(spaced.c_str())}, std::string("A") + kGrin + "B" + kGrin},
      {"string_repeat", {T(kGrin), R(2)}, two},
      {"string_letters", {T(spaced.c_str())}, "ab"},
      {"string_replace", {T(spaced.c_str()), T(kGrin), T("-")}, std::string("a-b") + kGrin},
      {"chr", {R(0x10FFFF)}, "\xF4\x8F\xBF\xBF"},
      {"chr", {R(0x10000)}, "\xF0\x90\x80\x80"},
      {"chr", {R(0xFFFF)}, "\xEF\xBF\xBF"},
  };
  for (const Case& c : texts) {
    EXPECT_EQ(Str(c.name, c.args), c.expected) << c.name;
    SharedArgs shared(c.args);
    EXPECT_EQ(Str(c.name, shared.values), c.expected) << c.name << " (shared texts)";
  }
  // string_byte_at still counts bytes: the first and fourth bytes of kGrin, 0xF0 and 0x80, read as
  // -16 and -128.
  struct Number {
    const char* name;
    std::vector<RValue> args;
    double expected;
  } numbers[] = {
      {"string_length", {T(all.c_str())}, 4}, {"string_byte_length", {T(all.c_str())}, 10},
      {"string_length", {T("a\xF0\x9F")}, 2},  // a cut sequence ends at the zero
      {"string_pos", {T(kGrin), T(spaced.c_str())}, 2},
      {"string_pos", {T("b"), T(spaced.c_str())}, 3},
      {"string_pos", {T(kEuro), T(all.c_str())}, 3},
      {"string_count", {T(kGrin), T(spaced.c_str())}, 2},
      {"string_byte_at", {T(kGrin), R(1)}, -16}, {"string_byte_at", {T(kGrin), R(4)}, -128},
      {"ord", {T(all.c_str())}, 0x1F600},
      {"ord", {T("\xF4\x8F\xBF\xBF")}, 0x10FFFF},
      {"real", {T(number.c_str())}, 12},
  };
  for (const Number& c : numbers) {
    EXPECT_EQ(Num(c.name, c.args), c.expected) << c.name;
    SharedArgs shared(c.args);
    EXPECT_EQ(Num(c.name, shared.values), c.expected) << c.name << " (shared texts)";
  }
  EXPECT_TRUE(Reports().empty());
}

TEST_F(LibraryTest, StringReports) {
  // Position 5 is reported, while position 4, just past the last character, gives an empty result
  // without a report in the table above.
  EXPECT_EQ(Str("string_copy", {T("abc"), R(5), R(1)}), "");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "string_copy(abc, 5, 1): Index is out of bounds");
  Reports().clear();
  // A long string is named whole in the report.
  const std::string longText(300, 'q');
  EXPECT_EQ(Str("string_copy", {T(longText.c_str()), R(400), R(2)}), "");
  ASSERT_EQ(Reports().size(), 1u);
  EXPECT_EQ(Reports()[0], "string_copy(" + longText + ", 400, 2): Index is out of bounds");
  Reports().clear();
  // Writing does not clamp as string_byte_at does: 4 and 0 both lie outside "abc", so each call
  // returns the text unchanged and adds a report.
  EXPECT_EQ(Str("string_set_byte_at", {T("abc"), R(4), R(65)}), "abc");
  EXPECT_EQ(Str("string_set_byte_at", {T("abc"), R(0), R(65)}), "abc");
  ASSERT_EQ(Reports().size(), 2u);
  EXPECT_EQ(Reports()[0], "string_set_byte_at : index beyond end of string");
  // A result too long for one block is refused with a console line instead of allocating it:
  // a repeat, and a format whose width or decimals pass the same bound.
  const struct {
    const char* name;
    std::vector<RValue> args;
    // The line names the full size that was asked for. Three bytes repeated 2e9 times make
    // 6000000000, which would wrap to 1705032704 in 32 bits; 1 with 1.5e9 decimals needs two more
    // bytes for "1.".
    const char* line;
  } tooLong[] = {
      {"string_repeat", {T("abc"), R(2e9)},
       "string_repeat: result of 6000000000 bytes is too long\n"},
      {"string_format", {R(1), R(0), R(1.5e9)},
       "string_format: result of 1500000002 bytes is too long\n"},
      {"string_format", {R(1), R(2e9), R(0)},
       "string_format: result of 2000000000 bytes is too long\n"},
      {"string_format", {R(1), R(-2e9), R(0)},
       "string_format: result of 2000000000 bytes is too long\n"},
  };
  for (const auto& c : tooLong) {
    // Emptied for each row so that the count of one below belongs to this call.
    ConsoleLines().clear();
    EXPECT_EQ(Str(c.name, c.args), "") << c.name;
    ASSERT_EQ(ConsoleLines().size(), 1u) << c.name;
    EXPECT_EQ(ConsoleLines()[0], c.line);
  }
  EXPECT_EQ(Reports().size(), 2u);  // only the two above: a refusal is no run-time error
}

TEST_F(LibraryTest, StringResultsNeverChangeTheArgument) {
  // A writable array, so a built-in that worked in place would show up in the check of `text` and
  // would also spoil the later calls, which reuse arg.
  char text[] = "aXbX";
  RValue arg = T(text);
  EXPECT_EQ(Str("string_replace_all", {arg, T("X"), T("")}), "ab");
  EXPECT_EQ(Str("string_set_byte_at", {arg, R(1), R('Z')}), "ZXbX");
  EXPECT_EQ(Str("string_upper", {arg}), "AXBX");
  EXPECT_STREQ(text, "aXbX");
  // An argument whose text other values share keeps it too.
  RValue shared{}, holder{};
  RValue_Copy(&shared, &arg);
  // A second holder of the same text: if string_set_byte_at wrote through shared, the change would
  // be visible here.
  RValue_Copy(&holder, &shared);
  EXPECT_EQ(Str("string_set_byte_at", {shared, R(2), R('Y')}), "aYbX");
  EXPECT_STREQ(holder.str, "aXbX");
  EXPECT_EQ(holder.str, shared.str);
  RValue_Free(&shared);
  RValue_Free(&holder);
}

// Characters of one byte come from the shared table, a whole copy shares the argument's text:
// the common results make no block. Writing such a result copies it first.
TEST_F(LibraryTest, CharacterResultsShareTheirTexts) {
  SharedArgs text({T("the quick"), T("h\xC3\xA9llo")});
  const RValue& ascii = text.values[0];
  // Taken after the arguments are built, so that their own blocks are not counted as results.
  const int64_t blocks = MemoryManager::BlocksInUse();
  for (int i = 1; i <= 9; ++i) {
    // Both sides are pointers, so this compares addresses: equal text in a separate block would
    // fail.
    EXPECT_EQ(Call("string_char_at", {ascii, R(i)}).str,
              SharedText_OneByte(static_cast<unsigned char>("the quick"[i - 1]))) << i;
    EXPECT_EQ(Call("string_copy", {ascii, R(i), R(1)}).str,
              SharedText_OneByte(static_cast<unsigned char>("the quick"[i - 1]))) << i;
  }
  EXPECT_EQ(Call("string_char_at", {ascii, R(10)}).str, SharedText_OneByte(0));
  EXPECT_EQ(Call("string_copy", {ascii, R(1), R(9)}).str, ascii.str);
  EXPECT_EQ(Call("string_copy", {ascii, R(0), R(99)}).str, ascii.str);
  EXPECT_EQ(Call("chr", {R('A')}).str, SharedText_OneByte('A'));
  EXPECT_EQ(Call("chr", {R(0)}).str, SharedText_OneByte(0));
  EXPECT_EQ(Call("string_char_at", {text.values[1], R(1)}).str, SharedText_OneByte('h'));
  // The std::string on the right makes this a comparison of contents, as this result has a block
  // of its own.
  EXPECT_EQ(Call("string_copy", {text.values[1], R(3), R(3)}).str, std::string("llo"));
  // Must stay ahead of the calls below, since some of them build new texts.
  EXPECT_EQ(MemoryManager::BlocksInUse(), blocks + 1);  // only the last, "llo"
  // Results equal to a shared argument share its text.
  EXPECT_EQ(Call("string", {ascii}).str, ascii.str);
  EXPECT_EQ(Call("string_delete", {ascii, R(99), R(1)}).str, ascii.str);
  EXPECT_EQ(Call("string_insert", {T(""), ascii, R(1)}).str, ascii.str);
  // Position 4 is the space, and six characters from there reach the end.
  EXPECT_EQ(Str("string_delete", {ascii, R(4), R(6)}), "the");
  EXPECT_EQ(Str("string_insert", {T("-"), ascii, R(4)}), "the- quick");
  // A byte of 128 or more is no character on its own: its own text, not the table's.
  EXPECT_EQ(Str("ansi_char", {R(200)}), "\xC8");
  EXPECT_EQ(Str("string_set_byte_at", {T("a"), R(1), R('b')}), "b");
  EXPECT_EQ(Str("string_set_byte_at", {ascii, R(1), R('T')}), "The quick");
  // Checked after the writes above: one made in place on a table text would have changed what
  // later results of "a" share.
  EXPECT_STREQ(SharedText_OneByte('a'), "a");
  EXPECT_STREQ(ascii.str, "the quick");
  EXPECT_EQ(Num("string_length", {ascii}), 9);
  EXPECT_TRUE(Reports().empty());
}

// A lone # becomes a carriage return, while a backslash before # is dropped and the # kept, so the
// result can be shorter than the original.
TEST(StringOps, HashToNewlineWorksOnACopy) {
  const char original[] = "a#b\\#c";
  char* copy = String_HashToNewlineCopy(original);
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy, "a\rb#c");
  EXPECT_STREQ(original, "a#b\\#c");
  // The copy belongs to the caller and goes back through MemoryManager.
  MemoryManager::Free(copy);
  EXPECT_EQ(String_HashToNewlineCopy(nullptr), nullptr);
}

TEST(StringOps, FormatIsMeasuredBeforeItIsBuilt) {
  // A width of a billion is measured, not built.
  FormattedReal wide = String_FormatReal(1, 1e9, 2);
  // The width is 1e9 - 2 = 999999998, the second argument less the decimals; `digits` holds just
  // the four characters to be padded.
  EXPECT_EQ(wide.Length(), 999999998u);
  EXPECT_EQ(wide.digits, "1.00");
  // Decimals past those a double holds are counted as zeros, never printed.
  FormattedReal precise = String_FormatReal(1, 0, 2e9);
  // "1." and two thousand million zeros. The width of 0 - 2e9 is shorter than that and adds
  // nothing.
  EXPECT_EQ(precise.Length(), 2000000002u);
  EXPECT_LE(precise.digits.size(), 2u + FormattedReal::kExactDecimals);
  EXPECT_EQ(String_FormatReal(1, 500, 500).Text(), "1." + std::string(500, '0'));
  std::string big = String_FormatReal(1.7976931348623157e308, 0, 100).Text();
  // The largest double has 309 digits before the point, then the point and 100 decimals.
  EXPECT_EQ(big.size(), 309u + 1 + 100);
  // NaN counts as 0 for width and decimals, and 2.5 without decimals rounds half to even, giving
  // 2.
  EXPECT_EQ(String_FormatReal(2.5, NAN, NAN).Text(), "2");
  // The smallest double is exact with 1074 decimals; the ones past them are zeros.
  EXPECT_EQ(String_FormatReal(4.9406564584124654e-324, 0, 1200).Text(),
            String_Printf("%.1200f", 4.9406564584124654e-324));
}

}  // namespace
