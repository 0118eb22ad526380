/*
 * Compiles short sources and checks the bytecode and line tables generated from them. Most cases
 * compare a disassembled listing with an expected text. Where a listing shows too little, the
 * tests read instruction words and line entries straight from the buffers. In those tests the
 * source is first compiled to a tree, the generator then fills a code buffer and a line buffer,
 * and the test deletes both. Declared globals outlive a single compilation, and one test relies on
 * that by declaring a name in a first program and using it in a second.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "compiler_test_util.h"
#include "script/compiler/codegen.h"
#include "script/compiler/disassembler.h"
#include "script/code.h"
#include "script/vm/instruction.h"
#include "support/test_names.h"

namespace {

// A listing joins the instructions with " | " and shows variables as $name$. It leaves out the
// scope of a variable access: other.a = 1 and a = 1 both end in pop.v.i $a$. Scopes therefore need
// the checks on the instruction words further down.
struct ListingCase {
  const char* source;
  // Branch targets are byte offsets from the start of the code, so a change in the length of one
  // instruction shifts the later ones. In "if a a = 1 else a = 2" the condition and its branch
  // take 16 bytes, the first assignment 12 and the jump over the else part 4, which puts the else
  // part at 0x20 and the end at 0x2c.
  const char* listing;
};

// What the generator emits for each statement kind, as disassembled mnemonics and operands.
const ListingCase kListings[] = {
    {"x = 5",
     "push.e 5 | pop.v.i $x$"},
    {"a = 5",
     "push.e 5 | pop.v.i $a$"},
    {"a = 70000",
     "push.i 70000 | pop.v.i $a$"},
    {"a = 1.5",
     "push.d 1.500000 | pop.v.d $a$"},
    {"a = 10000000000",
     "push.l 10000000000 | pop.v.l $a$"},
    {"a = 'hi'",
     "push.s \"hi\" | pop.v.s $a$"},
    {"a[i, j] = 1",
     "push.e 1 | push.e -6 | push.v $i$ | conv.v.i | break -1 | push.i 32000 | mul.i.i | push.v $j$ | conv.v.i | break -1 | add.i.i | pop.v.i $a$"},
    {"b = a[i, j]",
     "push.e -6 | push.v $i$ | conv.v.i | break -1 | push.i 32000 | mul.i.i | push.v $j$ | conv.v.i | break -1 | add.i.i | push.v $a$ | pop.v.v $b$"},
    {"if not b a = 1",
     "push.v $b$ | conv.v.b | not.b.d | bf 0x00000020 | push.e 1 | pop.v.i $a$"},
    {"if a a = 1 else a = 2",
     "push.v $a$ | conv.v.b | bf 0x00000020 | push.e 1 | pop.v.i $a$ | b 0x0000002c | push.e 2 | pop.v.i $a$"},
    {"switch (a) { case 1: b = 1; case 2: b = 2; break; default: b = 3; }",
     "push.v $a$ | dup.v | push.e 1 | seq.i.v | bt 0x00000030 | dup.v | push.e 2 | seq.i.v | bt 0x0000003c | b 0x0000004c | b 0x00000058 | push.e 1 | pop.v.i $b$ | push.e 2 | pop.v.i $b$ | b 0x00000058 | push.e 3 | pop.v.i $b$ | popz.v"},
    {"switch (a) { case 1: }",
     "push.v $a$ | dup.v | push.e 1 | seq.i.v | bt 0x0000001c | b 0x0000001c | popz.v"},
    {"break",
     ""},
    {"exit",
     "exit.i"},
    {"with (other) { a = 1 }",
     "push.e -2 | pushenv 0x00000014 | push.e 1 | pop.v.i $a$ | popenv 0x00000008"},
    {"with (other) { break }",
     "push.e -2 | pushenv 0x0000000c | b 0x00000014 | popenv 0x00000008 | b 0x00000018 | popenv 0xffc00014"},
    {"while a < 3 a += 1",
     "push.v $a$ | push.e 3 | slt.i.v | bf 0x00000030 | push.v $a$ | push.e 1 | add.i.v | pop.v.v $a$ | b 0x00000000"},
    {"do a += 1 until a > 3",
     "push.v $a$ | push.e 1 | add.i.v | pop.v.v $a$ | push.v $a$ | push.e 3 | sgt.i.v | bf 0x00000000"},
    {"for (i = 0; i < 3; i += 1) { continue }",
     "push.e 0 | pop.v.i $i$ | push.v $i$ | push.e 3 | slt.i.v | bf 0x00000040 | b 0x00000024 | push.v $i$ | push.e 1 | add.i.v | pop.v.v $i$ | b 0x0000000c"},
    {"repeat 3 { if a continue; a = 1 }",
     "push.e 3 | dup.i | push.i 0 | sle.i.i | bt 0x00000050 | push.v $a$ | conv.v.b | bf 0x0000002c | b 0x00000038 | push.e 1 | pop.v.i $a$ | push.i 1 | sub.i.i | dup.i | conv.i.b | bt 0x00000018 | popz.i"},
    {"while 1 { switch a { case 1: continue } }",
     "push.e 1 | conv.i.b | bf 0x00000040 | push.v $a$ | dup.v | push.e 1 | seq.i.v | bt 0x00000028 | b 0x0000002c | b 0x00000034 | popz.v | b 0x0000003c | popz.v | b 0x00000000 | b 0x00000000"},
    {"repeat 2 { return 5 }",
     "push.e 2 | dup.i | push.i 0 | sle.i.i | bt 0x00000050 | push.e 5 | conv.i.v | pop.v.v $$return$ | popz.i | push.v $$return$ | ret.v | push.i 1 | sub.i.i | dup.i | conv.i.b | bt 0x00000018 | popz.i"},
    {"with (other) exit",
     "push.e -2 | pushenv 0x00000010 | popenv 0xffc00008 | exit.i | popenv 0x00000008"},
    {"f2(a, 'x')",
     "push.s \"x\" | conv.s.v | push.v $a$ | call.i f2 | popz.v"},
    {"a = -b; a = ~b; a = !b; a = +b",
     "push.v $b$ | neg.v.d | pop.v.v $a$ | push.v $b$ | conv.v.i | not.i.d | pop.v.i $a$ | push.v $b$ | conv.v.b | not.b.d | pop.v.b $a$ | push.v $b$ | pop.v.v $a$"},
    {"a = b && c; a = b | 1; a = b + (c < 2)",
     "push.v $b$ | conv.v.b | push.v $c$ | conv.v.b | and.b.b | pop.v.b $a$ | push.v $b$ | conv.v.i | push.e 1 | or.i.i | pop.v.i $a$ | push.v $b$ | push.v $c$ | push.e 2 | slt.i.v | conv.b.i | add.i.v | pop.v.v $a$"},
    {"a += 1; a |= 2",
     "push.v $a$ | push.e 1 | add.i.v | pop.v.v $a$ | push.v $a$ | push.e 2 | or.i.v | pop.v.v $a$"},
    {"other.a = 1; (100005).a = 2; (200000).a = 3",
     "push.e 1 | pop.v.i $a$ | push.e 2 | pop.v.i $a$ | push.e 3 | push.i 200000 | pop.v.i $a$"},
    {"var i; i = 1; globalvar g; g = 2",
     "push.e 1 | pop.v.i $i$ | push.e 2 | pop.v.i $g$"},
    {"a = b.c",
     "push.v $b$ | conv.v.i | push.v $c$ | pop.v.v $a$"},
    {"a = -0.0",
     "push.d -0.000000 | pop.v.d $a$"},
};

class Listings : public ::testing::TestWithParam<ListingCase> {};

TEST_P(Listings, Program) {
  EXPECT_EQ(CompilerTest_Listing(GetParam().source), GetParam().listing) << GetParam().source;
}

// Each row becomes a test of its own with a name made from its source, so a failure points to the
// statement concerned.
INSTANTIATE_TEST_SUITE_P(Generator, Listings, ::testing::ValuesIn(kListings),
                         testnames::ForRows(kListings, &ListingCase::source));

TEST(Generator, BitwiseNotOfABoolComplementsAnInteger) {
  EXPECT_EQ(CompilerTest_Listing("a = ~(b && c)"),
            "push.v $b$ | conv.v.b | push.v $c$ | conv.v.b | and.b.b | conv.b.i | not.i.d | "
            "pop.v.i $a$");
}

// A comparison leaves a bool, which is turned into an integer before the sign changes, so a true
// comparison gives -1.
TEST(Generator, MinusOfABoolNegatesAnInteger) {
  EXPECT_EQ(CompilerTest_Listing("a = -(b > c)"),
            "push.v $b$ | push.v $c$ | sgt.v.v | conv.b.i | neg.i.d | pop.v.i $a$");
}

TEST(Generator, ExpressionCodeLeavesAVariableValue) {
  // With the second argument true the source is compiled as an expression, whose value must end up
  // as a variable value. Adding to a variable already leaves one, while the plain integer 2 needs
  // conv.i.v.
  EXPECT_EQ(CompilerTest_Listing("a + 1", true), "push.v $a$ | push.e 1 | add.i.v");
  EXPECT_EQ(CompilerTest_Listing("2", true), "push.e 2 | conv.i.v");
}

TEST(Generator, ShortPushWordAndVariableWord) {
  CompileResult r = CompilerTest_Compile("a = 5");
  ASSERT_TRUE(r.ok);
  VMBuffer* code = nullptr;
  VMBuffer* lines = nullptr;
  CompilerTest_Generate(r.root.get(), false, &code, &lines);
  // The short push holds its value in the low 16 bits of its only word. The pop takes two words,
  // the instruction and the variable, which makes 12 bytes.
  ASSERT_EQ(code->m_size, 12);
  uint32_t words[3];
  std::memcpy(words, code->m_pBuffer, 12);
  EXPECT_EQ(words[0], 0xC00F0005u);                      // push.e 5
  EXPECT_EQ(words[1], VM_Encode(OP_POP, 5, 2, 0xfffa));  // pop.v.i, scope -6
  // The id is taken from the tree, from the target of the first statement, so the test does not
  // depend on which number the name was given.
  const uint32_t id = static_cast<uint32_t>(r.root->children[0].children[0].value);
  EXPECT_EQ(words[2], id | (1u << 29) | (1u << 31));
  // One line entry: the statement at offset 0, position 0.
  ASSERT_NE(lines, nullptr);
  EXPECT_EQ(lines->m_size, 8);
  delete code;
  delete lines;
}

TEST(Generator, LineTableHasOneEntryPerStatementStart) {
  CompileResult r = CompilerTest_Compile("a = 1\nb = 2\n\nc = 3");
  ASSERT_TRUE(r.ok);
  VMBuffer* code = nullptr;
  VMBuffer* lines = nullptr;
  CompilerTest_Generate(r.root.get(), false, &code, &lines);
  ASSERT_NE(lines, nullptr);
  // Three entries of 8 bytes, each a code offset followed by a source position. Every assignment
  // here takes 12 bytes, hence offsets 0, 12 and 24. The positions count the line breaks: the
  // second statement starts at character 6, and the third at 13 because of the blank line.
  ASSERT_EQ(lines->m_size, 24);
  int32_t entries[6];
  std::memcpy(entries, lines->m_pBuffer, 24);
  EXPECT_EQ(entries[0], 0);
  EXPECT_EQ(entries[1], 0);
  EXPECT_EQ(entries[2], 12);
  EXPECT_EQ(entries[3], 6);
  EXPECT_EQ(entries[4], 24);
  EXPECT_EQ(entries[5], 13);
  delete code;
  delete lines;
}

}  // namespace

namespace {

// Source positions in the line table of a compiled program.
std::vector<int32_t> LinePositions(const std::string& text) {
  CompileResult r = CompilerTest_Compile(text);
  EXPECT_TRUE(r.ok) << r.message;
  VMBuffer* code = nullptr;
  VMBuffer* lines = nullptr;
  CompilerTest_Generate(r.root.get(), false, &code, &lines);
  std::vector<int32_t> positions;
  // Takes the second half of each 8-byte entry, the source position. Without a line buffer the
  // loop does not run and the result is empty.
  for (int32_t i = 0; lines != nullptr && i + 8 <= lines->m_size; i += 8) {
    int32_t position;
    std::memcpy(&position, lines->m_pBuffer + i + 4, 4);
    positions.push_back(position);
  }
  delete code;
  delete lines;
  return positions;
}

TEST(Generator, LoopConditionsAfterTheirBodyHaveALineOfTheirOwn) {
  // An error in the until or for condition names the condition's line, not the line of the
  // statement generated just before it.
  const std::string doUntil = "do\n  a = 1\nuntil\n  b > 2";
  // Position 5 is the a of the loop body; the word do gets no entry of its own.
  EXPECT_EQ(LinePositions(doUntil),
            (std::vector<int32_t>{5, static_cast<int32_t>(doUntil.find("b > 2"))}));
  const std::string forLoop = "for (i = 0;\n     i < 3;\n     i += 1) {}";
  // Here 5 is the i of the first assignment. The empty body adds nothing, so the condition and the
  // step follow directly.
  EXPECT_EQ(LinePositions(forLoop),
            (std::vector<int32_t>{5, static_cast<int32_t>(forLoop.find("i < 3")),
                                  static_cast<int32_t>(forLoop.find("i += 1"))}));
}

TEST(Generator, PackedCodeNamesDeclaredGlobalsWithTheGlobalScope) {
  CompileResult declare = CompilerTest_Compile("globalvar gen_g; gen_g = 1");
  ASSERT_TRUE(declare.ok);
  VMBuffer* code = nullptr;
  VMBuffer* lines = nullptr;
  // Has to come before the second program, which uses gen_g without declaring it. The output
  // itself is not needed and is deleted at once.
  CompilerTest_Generate(declare.root.get(), false, &code, &lines);  // declares gen_g
  delete code;
  delete lines;

  CompileResult r = CompilerTest_Compile("gen_g = 2; gen_g[1] = 3; other.gen_g = 4; gen_h = 5");
  ASSERT_TRUE(r.ok);
  VMCodeGen gen;
  VMCodeGen_Init(&gen, 16, 16);
  // Set before VMCodeGen_Program, which is where the scopes are written into the code.
  gen.declaredGlobalsScoped = true;
  VMCodeGen_Program(&gen, r.root.get());
  VMCodeGen_Finish(&gen, &code, &lines);
  // Unscoped accesses of the declared name take scope -5 (in the word, or pushed before an
  // index); a written scope and undeclared names keep theirs.
  EXPECT_EQ(CompilerTest_Compact(VM_DisassembleAllText(code->m_pBuffer, code->m_size)),
            "push.e 2 | pop.v.i $gen_g$ | push.e 3 | push.e -5 | push.e 1 | break -1 | "
            "pop.v.i $gen_g$ | push.e 4 | pop.v.i $gen_g$ | push.e 5 | pop.v.i $gen_h$");
  // The scope is the low half of the instruction word, read as a signed 16-bit number, so 0xfffb
  // comes out as -5.
  auto scopeOfWordAt = [&](int32_t offset) {
    uint32_t w;
    std::memcpy(&w, code->m_pBuffer + offset, 4);
    return static_cast<int16_t>(w & 0xffff);
  };
  EXPECT_EQ(scopeOfWordAt(4), -5);   // gen_g = 2
  // The indexed assignment occupies offsets 12 to 35 and the push of 4 follows at 36, which puts
  // this pop at 40. The written scope other, -2, wins over the declaration.
  EXPECT_EQ(scopeOfWordAt(40), -2);  // other.gen_g = 4
  EXPECT_EQ(scopeOfWordAt(52), -6);  // gen_h = 5
  delete code;
  delete lines;
}

}  // namespace
