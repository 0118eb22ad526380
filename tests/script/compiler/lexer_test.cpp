#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "compiler_test_util.h"
#include "script/compiler/compile_report.h"
#include "script/compiler/lexer.h"
#include "support/test_names.h"

namespace {

struct LexCase {
  const char* source;
  const char* tokens;
};

// Kinds: 0 identifier, 1 number, 2 string, 11-30 keywords, 101-116 and 201-222 operators,
// -2 the end token.
const LexCase kLexCases[] = {
    {"x:=3", "0:x 101 1:3 -2"},
    {"x = 3", "0:x 101 1:3 -2"},
    {"$ff $FF $Ff", "1:$ff 1:$FF 1:$Ff -2"},
    {"$fg", "1:$f 0:g -2"},
    {"$", "1:$ -2"},
    {"a.b", "0:a 112 0:b -2"},
    {".5", "1:.5 -2"},
    {"1.2.3", "1:1.2 1:.3 -2"},
    {"3.", "1:3. -2"},
    {"IF if", "0:IF 13 -2"},
    {"globalvar globalvarx", "30 0:globalvarx -2"},
    {"begin end { }", "11 12 11 12 -2"},
    {"and or not div mod xor", "201 202 203 214 215 216 -2"},
    {"&& || ! % ^^", "201 202 203 215 216 -2"},
    {"'it''s'", "2:it 2:s -2"},
    {"'a\"b' \"c'd\"", "2:a\"b 2:c'd -2"},
    {"'two\nlines'", "2:two\nlines -2"},
    {"x = 1 // note", "0:x 101 1:1 -2"},
    {"/*/ x", "0:x -2"},
    {"/* a */ b /* unclosed", "0:b -2"},
    {"// one\r\ny", "0:y -2"},
    {"a\xC3\xA9" "b", "0:a 0:b -2"},
    {"=<", "101 204 -2"},
    {"<> != == <= >= << >> < >", "207 207 206 205 208 221 222 204 209 -2"},
    {"+= -= *= /= |= &= ^=", "102 103 104 105 114 115 116 -2"},
    {"( ) ; , [ ] : | & ^ ~ + - * /", "106 107 108 109 110 111 113 217 218 219 220 210 211 212 213 -2"},
    {"_a1 b_2", "0:_a1 0:b_2 -2"},
    {"", "-2"},
    {"#", "error@0"},
    {"x = @", "error@4"},
    {"x = 'abc", "0:x 101 2:abc   -2"},  // unclosed: the rest of the text and two blanks
    {"'a\n;b", "2:a\n;b   -2"},
    {"''", "2: -2"},
    {"'", "2:   -2"},
    // Tokens that end the text: the scanner stops at the terminating zero.
    {"a<", "0:a 204 -2"},
    {"x/", "0:x 213 -2"},
    {"x //", "0:x -2"},
    {"x /*", "0:x -2"},
    {"$f", "1:$f -2"},
    {"'a'", "2:a -2"},
    {"!", "203 -2"},
};

class LexTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexTable, Tokens) {
  EXPECT_EQ(CompilerTest_Tokens(GetParam().source), GetParam().tokens) << GetParam().source;
}

INSTANTIATE_TEST_SUITE_P(Lexer, LexTable, ::testing::ValuesIn(kLexCases),
                         testnames::ForRows(kLexCases, [](const LexCase& c) {
                           return testnames::Spelt(c.source);
                         }));

// The lexer reads the source in place: in a block of exactly the text and its zero it reads no
// further (the address sanitizer catches a byte more) and finds the same tokens, each inside
// the text.
TEST(Lexer, ReadsTheTextInPlaceUpToItsZero) {
  for (const LexCase& c : kLexCases) {
    const size_t length = std::strlen(c.source);
    std::unique_ptr<char[]> exact(new char[length + 1]);
    std::memcpy(exact.get(), c.source, length + 1);
    CodeTokenList tokens;
    CodeTokenList literal;
    Phase1_LexText(nullptr, exact.get(), &tokens);
    Phase1_LexText(nullptr, c.source, &literal);
    ASSERT_EQ(tokens.count(), literal.count()) << c.source;
    for (int i = 0; i < tokens.count(); ++i) {
      const CodeToken& t = tokens.tokens[static_cast<size_t>(i)];
      const CodeToken& u = literal.tokens[static_cast<size_t>(i)];
      EXPECT_EQ(t.kind, u.kind) << c.source;
      EXPECT_EQ(t.position, u.position) << c.source;
      EXPECT_EQ(t.length, u.length) << c.source;
      EXPECT_LE(static_cast<size_t>(t.position) + static_cast<size_t>(t.length), length) << c.source;
    }
  }
}

TEST(Lexer, ErrorTextsAndPositions) {
  CodeTokenList tokens;
  EXPECT_FALSE(Phase1_LexText(nullptr, "a = #", &tokens));
  EXPECT_STREQ(Compile_LastMessage(), "Unexpected symbol.");
  EXPECT_EQ(Compile_LastPosition(), 4);
  // An unclosed string is no error: it takes the rest of the text.
  EXPECT_TRUE(Phase1_LexText(nullptr, "s = \"abc", &tokens));
  ASSERT_EQ(tokens.count(), 4);
  EXPECT_EQ(tokens.tokens[2].kind, TOKEN_STRING);
  EXPECT_EQ(tokens.tokens[2].position, 5);
  EXPECT_EQ(tokens.tokens[2].length, 3);
  EXPECT_EQ(tokens.tokens[3].position, 8);
}

TEST(Lexer, PositionsAreByteOffsets) {
  CodeTokenList tokens;
  ASSERT_TRUE(Phase1_LexText(nullptr, "ab  'cd' 12", &tokens));
  ASSERT_EQ(tokens.count(), 4);
  EXPECT_EQ(tokens.tokens[0].position, 0);
  EXPECT_EQ(tokens.tokens[1].position, 5);  // the first character after the quote
  EXPECT_EQ(tokens.tokens[2].position, 9);
}

TEST(Lexer, NoTextGivesAnEmptyList) {
  CodeTokenList tokens;
  EXPECT_TRUE(Phase1_LexText(nullptr, nullptr, &tokens));
  EXPECT_EQ(tokens.count(), 0);
}

}  // namespace
