#include "support/test_names.h"

#include <set>

namespace testnames {
namespace {

struct Sign {
  std::string_view text;
  const char* word;
};

// Operator signs, the two-character ones first: read as words wherever they stand.
constexpr Sign kOperators[] = {
    {":=", "assign"}, {"==", "eq"}, {"!=", "ne"}, {"<>", "ne"}, {"<=", "le"}, {">=", "ge"},
    {"<<", "shl"}, {">>", "shr"}, {"&&", "and"}, {"||", "or"}, {"^^", "xor"},
    {"//", "line_comment"}, {"/*", "block_comment"}, {"*/", "block_comment_end"},
    {"=", "is"}, {"<", "lt"}, {">", "gt"}, {"+", "plus"}, {"-", "minus"}, {"*", "times"},
    {"/", "slash"}, {"%", "percent"}, {"!", "not"}, {"&", "amp"}, {"|", "bar"}, {"^", "caret"},
    {"~", "tilde"}, {"$", "dollar"}, {"#", "hash"}, {"@", "at"}, {"?", "query"},
};

// Punctuation: spelt out by Spelt, and where a text has no other word.
constexpr Sign kPunctuation[] = {
    {";", "semicolon"}, {",", "comma"}, {".", "dot"}, {":", "colon"}, {"(", "open"},
    {")", "close"}, {"[", "open_index"}, {"]", "close_index"}, {"{", "begin"}, {"}", "end"},
    {"'", "quote"}, {"\"", "quote"},
};

bool IsWordCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

const Sign* SignAt(std::string_view text, size_t at, bool punctuation) {
  for (const Sign& s : kOperators)
    if (text.substr(at, s.text.size()) == s.text) return &s;
  if (punctuation)
    for (const Sign& s : kPunctuation)
      if (text.substr(at, s.text.size()) == s.text) return &s;
  return nullptr;
}

// The words of `text` joined by single underscores.
std::string Words(std::string_view text, bool punctuation) {
  std::string out;
  bool gap = false;  // a separator stands between the last word and what comes next
  auto append = [&](std::string_view piece) {
    if (gap && !out.empty()) out += '_';
    out += piece;
    gap = false;
  };
  for (size_t i = 0; i < text.size();) {
    if (IsWordCharacter(text[i])) {
      append(text.substr(i, 1));
      ++i;
    } else if (const Sign* s = SignAt(text, i, punctuation)) {
      gap = true;
      append(s->word);
      gap = true;
      i += s->text.size();
    } else {
      gap = true;
      ++i;
    }
  }
  return out;
}

}  // namespace

std::string Spelt(std::string_view text) { return Words(text, true); }

std::string FromText(std::string_view text, size_t maxLength) {
  std::string name = Words(text, false);
  if (name.empty()) name = Words(text, true);
  if (name.empty()) name = "empty";
  // A bare number would read as the index of the case.
  if (name.find_first_not_of("0123456789") == std::string::npos) name = "number_" + name;
  if (name.size() > maxLength) {
    // Between two words where one ends in the second half, else just at the length.
    const size_t cut = name.rfind('_', maxLength);
    name.resize(cut != std::string::npos && cut >= maxLength / 2 ? cut : maxLength);
  }
  return name;
}

std::vector<std::string> Unique(std::vector<std::string> names) {
  std::set<std::string> used;
  for (std::string& name : names) {
    std::string candidate = name;
    for (int k = 2; !used.insert(candidate).second; ++k)
      candidate = name + "_case" + std::to_string(k);
    name = std::move(candidate);
  }
  return names;
}

}  // namespace testnames
