/*
 * Checks the text made from hand-built instruction words, and the mapping from a code offset back
 * to a source line. The disassembler tests encode words into bytes and compare whole lines or the
 * part from column 36 on, with one case going through the full compiler. The line table tests go
 * in two steps, offset to entry and entry to line number or line text, and cover positions before,
 * between and past the known ones.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "compiler_test_util.h"
#include "base/memory_manager.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/line_table.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

// Copies each word in the machine's own byte order. The expected dumps assume little-endian:
// 0xC00F0005 prints as 05000fc0.
std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
  std::vector<uint8_t> out(words.size() * 4);
  size_t i = 0;
  for (uint32_t w : words) {
    std::memcpy(out.data() + i, &w, 4);
    i += 4;
  }
  return out;
}

// Disassembles the single instruction at offset; next, when given, receives the offset of the
// following one.
std::string One(const std::vector<uint8_t>& code, int32_t offset = 0, int32_t* next = nullptr) {
  return VM_DisassembleText(code.data(), static_cast<int32_t>(code.size()), offset, next);
}

TEST(Disassembler, ShortPushExactLine) {
  int32_t next = 0;
  EXPECT_EQ(One(Bytes({0xC00F0005u}), 0, &next),
            "00000000 : 05000fc0                 push.e    5\n");
  EXPECT_EQ(next, 4);
  // The low 16 bits are a signed value, so 0xFFFF prints as -1 and not 65535.
  EXPECT_EQ(One(Bytes({0xC00FFFFFu})), "00000000 : ffff0fc0                 push.e    -1\n");
}

TEST(Disassembler, OperandColumnCountsTwoCharactersPerSuffix) {
  // A type code without a suffix still takes its two columns: the line is two shorter.
  EXPECT_EQ(One(Bytes({VM_Encode(OP_ADD, 7, VMT_DOUBLE)})),
            "00000000 : 00000708                 add.d   \n");
  EXPECT_EQ(One(Bytes({VM_Encode(OP_ADD, VMT_INT, VMT_DOUBLE)})),
            "00000000 : 00000208                 add.i.d   \n");
}

TEST(Disassembler, BranchTargetIsOffsetPlusFourTimesField) {
  std::vector<uint8_t> code(0x44, 0);
  // The field counts words from the branch itself, not from the instruction after it: 0x40 + 4 *
  // -2 = 0x38.
  const uint32_t w = VM_EncodeBranch(OP_B, -2);
  std::memcpy(code.data() + 0x40, &w, 4);
  const std::string line = One(code, 0x40);
  EXPECT_NE(line.find("b         0x00000038"), std::string::npos) << line;
}

TEST(Disassembler, OperandsByType) {
  struct Case {
    std::vector<uint8_t> code;
    const char* tail;  // the text from column 36 on
  };
  double d = 1.5;
  int64_t l = 10000000000LL;
  // An 8-byte immediate follows its instruction as two words in memory order, so the value is
  // split by copying its bytes.
  uint32_t dw[2];
  std::memcpy(dw, &d, 8);
  uint32_t lw[2];
  std::memcpy(lw, &l, 8);
  // The operand of a string push is the number returned here, and the disassembler looks the text
  // up by it.
  const uint32_t text = VM_StringConstant_Add("hi");
  const Case cases[] = {
      {Bytes({VM_Encode(OP_PUSH, VMT_DOUBLE, 0), dw[0], dw[1]}), "push.d    1.500000\n"},
      {Bytes({VM_Encode(OP_PUSH, VMT_LONG, 0), lw[0], lw[1]}), "push.l    10000000000\n"},
      {Bytes({VM_Encode(OP_PUSH, VMT_INT, 0), 70000}), "push.i    70000\n"},
      {Bytes({VM_Encode(OP_PUSH, VMT_BOOL, 0), 1}), "push.b    true\n"},
      {Bytes({VM_Encode(OP_PUSH, VMT_BOOL, 0), 0}), "push.b    false\n"},
      {Bytes({VM_Encode(OP_PUSH, VMT_STRING, 0), text}), "push.s    \"hi\"\n"},
      {Bytes({VM_Encode(OP_ADD, VMT_INT, VMT_DOUBLE)}), "add.i.d\n"},
      {Bytes({VM_Encode(OP_CONV, VMT_VAR, VMT_BOOL)}), "conv.v.b\n"},
      {Bytes({VM_Encode(OP_POPZ, VMT_VAR)}), "popz.v\n"},
      {Bytes({VM_Encode(OP_CALL, VMT_INT, 0, 2), 123456}), "call.i    123456\n"},
      {Bytes({0x01000000u}), "unknown.d.d\n"},
  };
  for (const Case& c : cases) {
    const std::string line = One(c.code);
    // substr(36) throws on a shorter line, so stop here first.
    ASSERT_GE(line.size(), 36u);
    std::string tail = line.substr(36);
    // Trailing blanks of the padding are part of lines without an operand.
    while (tail.size() > 1 && tail[tail.size() - 2] == ' ') tail.erase(tail.size() - 2, 1);
    EXPECT_EQ(tail, c.tail);
  }
}

TEST(Disassembler, BuiltInCallPrintsTheName) {
  CompilerTest_RegisterFunctions();
  // Arguments are pushed last to first, each converted to a variable, and popz drops the unused
  // result. A registered function prints its name, where the unregistered 123456 above stays a
  // number.
  EXPECT_EQ(CompilerTest_Listing("f2(1, 2)"),
            "push.e 2 | conv.i.v | push.e 1 | conv.i.v | call.i f2 | popz.v");
}

TEST(Disassembler, TruncatedImmediateStopsAtTheEnd) {
  std::vector<uint8_t> code = Bytes({VM_Encode(OP_PUSH, VMT_DOUBLE, 0), 0});  // 4 of 8 bytes
  int32_t next = 0;
  const std::string line = One(code, 0, &next);
  // A whole instruction would end at 12; next stops at the 8 bytes there are.
  EXPECT_EQ(next, 8);
  // 27 columns are the 11 of offset and separator plus 16 hex digits for the 8 bytes.
  EXPECT_EQ(line.substr(0, 27), "00000000 : 000000c000000000");
  // Three bytes are less than one instruction word, so nothing is printed.
  EXPECT_EQ(VM_DisassembleAllText(code.data(), 3), "");
}

TEST(LineTable, FindLine) {
  // Pairs of code offset and source position; the count passed along is in pairs, not in integers.
  const int32_t table[] = {0, 100, 8, 200, 20, 300};
  EXPECT_EQ(VM_FindLine(table, 3, 0)->position, 100);
  // An entry covers the offsets from its own up to the next entry's, so 8 to 19 all give 200.
  for (int32_t offset = 8; offset < 20; ++offset) EXPECT_EQ(VM_FindLine(table, 3, offset)->position, 200);
  EXPECT_EQ(VM_FindLine(table, 3, 5000)->position, 300);
  const int32_t late[] = {8, 1};
  // Offset 4 lies before the first entry at 8, so there is no line to report.
  EXPECT_EQ(VM_FindLine(late, 1, 4), nullptr);
  EXPECT_EQ(VM_FindLine(table, 0, 4), nullptr);
  EXPECT_EQ(VM_FindLine(nullptr, 3, 4), nullptr);
}

TEST(LineTable, SourceLineNumbers) {
  const char* text = "a = 1\nb = 2\r\nc = 3";
  struct {
    int32_t position;
    int32_t line;
  } cases[] = {{0, 1}, {4, 1}, {5, 1}, {6, 2}, {12, 2}, {13, 3}, {99, 3}, {-1, -1}};
  for (const auto& c : cases) {
    VMLineEntry entry{0, c.position};
    EXPECT_EQ(VM_SourceLine(&entry, text, nullptr), c.line) << c.position;
  }
  EXPECT_EQ(VM_SourceLine(nullptr, text, nullptr), -1);
}

TEST(LineTable, LineDirectiveNamesTheSource) {
  const char* text = "#line first 1\na = 1\n#line qxl_Object_7 10\nb = 2\nc = 3";
  VMLineEntry onB{0, static_cast<int32_t>(std::strstr(text, "b = 2") - text)};
  char* name = nullptr;
  // The directive gives the number of the line after it, so "b = 2" is 10 and "c = 3" is 11.
  EXPECT_EQ(VM_SourceLine(&onB, text, &name), 10);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "qxl_Object_7");
  // The name is a fresh allocation that the caller must free.
  QX_FREE(name);
  VMLineEntry onC{0, static_cast<int32_t>(std::strstr(text, "c = 3") - text)};
  EXPECT_EQ(VM_SourceLine(&onC, text, nullptr), 11);
  // A directive without a number: the next line is line 0; the name ends at the line's end.
  const char* bare = "a = 1\n#line scr_b\nb = 2";
  VMLineEntry onBare{0, static_cast<int32_t>(std::strstr(bare, "b = 2") - bare)};
  EXPECT_EQ(VM_SourceLine(&onBare, bare, &name), 0);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "scr_b");
  QX_FREE(name);
  // A directive on the first line has no line feed before it and is never seen.
  VMLineEntry onA{0, static_cast<int32_t>(std::strstr(text, "a = 1") - text)};
  name = nullptr;
  EXPECT_EQ(VM_SourceLine(&onA, text, &name), 2);
  EXPECT_EQ(name, nullptr);
}

TEST(LineTable, SourceLineTextEndsAtCarriageReturnOrLineFeed) {
  const char* text = "first\nsecond\r\nthird\nlast";
  // Position 8 is inside "second", yet the text returned starts at the beginning of that line.
  VMLineEntry e{0, 8};
  EXPECT_STREQ(VM_SourceLineText(&e, text), "second");
  e.position = 15;
  EXPECT_STREQ(VM_SourceLineText(&e, text), "third");
  e.position = 1000;
  EXPECT_STREQ(VM_SourceLineText(&e, text), "last");
  EXPECT_STREQ(VM_SourceLineText(nullptr, text), "<unknown source line>");
}

TEST(LineTable, SourceLineTextCountsCharactersAndCapsLength) {
  // Two-byte characters: position 3 counts characters, so it lies on the second line.
  const char* text = "\xC3\xA9\xC3\xA9\nab";
  // The characters are two accented letters, the line feed and then "a" as number 3. Counted in
  // bytes, 3 would still be on the first line.
  VMLineEntry e{0, 3};
  EXPECT_STREQ(VM_SourceLineText(&e, text), "ab");
  std::string longLine(600, 'x');
  e.position = 0;
  EXPECT_EQ(std::strlen(VM_SourceLineText(&e, longLine.c_str())), 255u);
}

}  // namespace
