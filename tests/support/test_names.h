// Names for the cases of parameterised tests: words that say what a table row is about, valid as
// test names (letters, digits and underscores only) and the same at every listing, so that a
// failure names its case and two listings of an executable agree.
//
//   INSTANTIATE_TEST_SUITE_P(Lexer, LexTable, ::testing::ValuesIn(kLexCases),
//                            testnames::ForRows(kLexCases, &LexCase::source));
//   INSTANTIATE_TEST_SUITE_P(Layouts, LoaderFastPaths, ::testing::ValuesIn(kLayouts),
//                            testnames::RowName<Layout>);
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace testnames {

// How long a name made from free text may grow; a longer text is cut between two words.
inline constexpr size_t kMaxLength = 60;

// `text` as a test name: letters and digits stay, operator signs become words ("a <= b" gives
// a_le_b, "-7" minus_7), anything else separates words. A text with no word at all has its
// punctuation spelt out (";" gives semicolon); an empty one gives "empty", a bare number n
// number_n (not to be taken for an index). Names are cut to `maxLength` characters.
std::string FromText(std::string_view text, size_t maxLength = kMaxLength);

// `text` with every sign spelt out, punctuation too ("f(1, 2" gives f_open_1_comma_2): for
// tables about syntax, where the brackets and separators tell cases apart.
std::string Spelt(std::string_view text);

// `names` made unique in their order: a name met before gets _case2, _case3, ... after it.
std::vector<std::string> Unique(std::vector<std::string> names);

// A name generator over the table `rows` that ValuesIn was given: row i is named
// FromText(describe(rows[i])), made unique across the table. `describe` is a function of a row or
// a pointer to the row's member that says what it is about. The generator is made afresh for
// each row it names, so the table is read only while the name is made.
template <class Rows, class Describe>
auto ForRows(const Rows& rows, Describe describe) {
  return [&rows, describe](const auto& info) {
    std::vector<std::string> names;
    for (const auto& row : rows) names.push_back(FromText(std::invoke(describe, row)));
    if (info.index >= names.size()) {
      std::fprintf(stderr, "testnames::ForRows: case %zu of a table of %zu rows\n", info.index,
                   names.size());
      std::abort();
    }
    return Unique(std::move(names))[info.index];
  };
}

// A name generator for rows that carry a `name` of their own; the name is kept whole.
template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return FromText(info.param.name, std::string_view::npos);
}

}  // namespace testnames
