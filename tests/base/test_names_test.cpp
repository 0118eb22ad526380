// The names parameterised tests give their cases (tests/support/test_names): words from what a
// row is about, valid as test names, never a bare number, unique within a table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_names.h"

namespace {

TEST(TestNames, FromTextSpellsOperatorsAndSeparatesTheRest) {
  const struct {
    const char* text;
    const char* name;
  } cases[] = {
      {"a <= b", "a_le_b"},
      {"x:=3", "x_assign_3"},  // the longer sign first
      {"x = 3", "x_is_3"},
      {"-7 div 2", "minus_7_div_2"},
      {"out(1 + 2, 'ab')", "out_1_plus_2_ab"},
      {"_a1  b_2\n", "a1_b_2"},
      {"a\xC3\xA9" "b", "a_b"},
      {"x // note", "x_line_comment_note"},
      {";;", "semicolon_semicolon"},  // no word: the punctuation is spelt
      {"", "empty"},
      {" \t", "empty"},
      {"12", "number_12"},  // not to be taken for the case's index
      {"1 2", "1_2"},
  };
  for (const auto& c : cases) EXPECT_EQ(testnames::FromText(c.text), c.name) << c.text;
}

TEST(TestNames, LongTextsAreCutBetweenWords) {
  std::string words;
  std::string first20;
  for (int i = 0; i < 30; ++i) {
    words += "ab ";
    if (i < 20) first20 += i == 0 ? "ab" : "_ab";
  }
  EXPECT_EQ(testnames::FromText(words), first20);  // 59 characters: the next word would pass 60
  EXPECT_EQ(testnames::FromText(std::string(80, 'x')), std::string(60, 'x'));
  EXPECT_EQ(testnames::FromText(words, 8), "ab_ab_ab");
  EXPECT_EQ(testnames::FromText(words, 7), "ab_ab");
}

TEST(TestNames, SpeltSpellsPunctuationToo) {
  EXPECT_EQ(testnames::Spelt("f(1, 2"), "f_open_1_comma_2");
  EXPECT_EQ(testnames::Spelt("'it''s'"), "quote_it_quote_quote_s_quote");
  EXPECT_EQ(testnames::Spelt("{ a[i] }"), "begin_a_open_index_i_close_index_end");
}

TEST(TestNames, UniqueSuffixesRepeatsInOrder) {
  EXPECT_EQ(testnames::Unique({"a", "a", "a_case2", "b", "a"}),
            (std::vector<std::string>{"a", "a_case2", "a_case2_case2", "b", "a_case3"}));
}

struct Row {
  const char* name;
  const char* text;
};

TEST(TestNames, GeneratorsNameEachRowOfTheTable) {
  const Row rows[] = {{"First", "x + 1"}, {"Second", "x+1"}, {"Third", "y"}};
  const std::vector<std::string> derived = {"x_plus_1", "x_plus_1_case2", "y"};
  for (size_t i = 0; i < 3; ++i) {
    const ::testing::TestParamInfo<Row> info(rows[i], i);
    EXPECT_EQ(testnames::ForRows(rows, &Row::text)(info), derived[i]);
    EXPECT_EQ(testnames::RowName<Row>(info), rows[i].name);
  }
  // A name of the row's own is kept whole, however long.
  const std::string longName(70, 'n');
  const Row named{longName.c_str(), ""};
  EXPECT_EQ(testnames::RowName<Row>(::testing::TestParamInfo<Row>(named, 0)), longName);
}

}  // namespace
