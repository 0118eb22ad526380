// One-pass readings of a shader's source text: its bounds, and the registers its declarations
// name (see shader_source.h).
#include "os/gpu/shader_source.h"

#include <cstring>
#include <unordered_set>
#include <utility>
#include <vector>


namespace gpu {
namespace {

bool IsWordChar(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

bool IsSpace(unsigned char c) { return c == ' ' || (c >= 9 && c <= 13); }

size_t SkipSpace(const std::string& s, size_t at) {
  while (at < s.size() && IsSpace(static_cast<unsigned char>(s[at]))) ++at;
  return at;
}

size_t WordEnd(const std::string& s, size_t at) {
  while (at < s.size() && IsWordChar(static_cast<unsigned char>(s[at]))) ++at;
  return at;
}

// Reads `[...] : register(xN)` from `at` (just after a name): the letter, lower case, and the
// number (from its first six digits); false when the text there is anything else.
bool ReadRegister(const std::string& s, size_t at, int* letter, int* number) {
  at = SkipSpace(s, at);
  if (at < s.size() && s[at] == '[') {
    size_t close = s.find(']', at + 1);
    if (close == std::string::npos) return false;
    at = SkipSpace(s, close + 1);
  }
  if (at >= s.size() || s[at] != ':') return false;
  at = SkipSpace(s, at + 1);
  if (s.compare(at, 8, "register") != 0) return false;
  at = SkipSpace(s, at + 8);
  if (at >= s.size() || s[at] != '(') return false;
  at = SkipSpace(s, at + 1);
  if (at >= s.size()) return false;
  unsigned char l = static_cast<unsigned char>(s[at]);
  if (l >= 'A' && l <= 'Z') l = static_cast<unsigned char>(l - 'A' + 'a');
  if (l < 'a' || l > 'z') return false;
  size_t digits = ++at;
  int value = 0;
  while (at < s.size() && s[at] >= '0' && s[at] <= '9') {
    if (at - digits < 6) value = value * 10 + (s[at] - '0');
    ++at;
  }
  if (at == digits) return false;
  at = SkipSpace(s, at);
  if (at >= s.size() || s[at] != ')') return false;
  *letter = l - 'a';
  *number = value;
  return true;
}

// The tokens of a text: identifiers and numbers whole, any other byte alone; comments,
// preprocessor lines and string literals left out.
std::vector<std::string> Tokens(const char* text, size_t length) {
  std::vector<std::string> out;
  bool lineStart = true;
  for (size_t i = 0; i < length;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') {
      lineStart = true;
      ++i;
    } else if (IsSpace(c)) {
      ++i;
    } else if (c == '#' && lineStart) {
      while (i < length && text[i] != '\n') ++i;
    } else if (size_t end = ShaderText_CommentEnd(text, length, i); end != i) {
      lineStart = lineStart && text[i + 1] == '/';
      i = end;
    } else if (c == '"') {
      size_t j = i + 1;
      while (j < length && text[j] != '"' && text[j] != '\n') ++j;
      i = j + 1;
      lineStart = false;
    } else {
      size_t j = i + 1;
      if (IsWordChar(c))
        while (j < length && IsWordChar(static_cast<unsigned char>(text[j]))) ++j;
      out.emplace_back(text + i, j - i);
      i = j;
      lineStart = false;
    }
  }
  return out;
}

bool IsName(const std::string& t) {
  unsigned char c = static_cast<unsigned char>(t[0]);
  return IsWordChar(c) && !(c >= '0' && c <= '9');
}

// A modifier in front of a declaration's type.
bool IsModifier(const std::string& t) {
  static const std::unordered_set<std::string> kWords = {
      "static", "const", "uniform", "extern", "shared", "volatile", "row_major", "column_major", "inline", "in",
      "out", "inout", "linear", "centroid", "nointerpolation", "noperspective", "sample", "precise",
      "groupshared", "snorm", "unorm"};
  return kWords.count(t) != 0;
}

// Reads the global declarations of a token list (see ShaderText_RedeclaredGlobal). Every name
// after a declaration's type counts as declared, a type's name too: the front end's recovery
// from a missing comma declares the names after the first as well (`float a b;`,
// `float4 x : S m;`), and takes a type's name in that place for a variable's (`float a uint;`).
class GlobalNames {
 public:
  explicit GlobalNames(std::vector<std::string> tokens) : t_(std::move(tokens)) {}

  std::string FirstRedeclared() {
    while (at_ < t_.size()) {
      std::string name = Statement();
      if (!name.empty()) return name;
    }
    return "";
  }

 private:
  bool Is(size_t i, const char* s) const { return i < t_.size() && t_[i] == s; }

  // From an opening bracket to just after its match (or the end).
  void SkipGroup(const char* open, const char* close) {
    int depth = 0;
    for (; at_ < t_.size(); ++at_) {
      if (t_[at_] == open) ++depth;
      if (t_[at_] == close && --depth == 0) {
        ++at_;
        return;
      }
    }
  }

  // The next global statement; a name declared before when one is met again.
  std::string Statement() {
    if (Is(at_, ";") || Is(at_, "}")) {
      ++at_;
      return "";
    }
    if (Is(at_, "cbuffer") || Is(at_, "tbuffer")) {
      // Its members are globals; its own name and register are not.
      while (at_ < t_.size() && !Is(at_, "{") && !Is(at_, ";")) ++at_;
      if (!Is(at_, "{")) return "";
      ++at_;
      while (at_ < t_.size() && !Is(at_, "}")) {
        std::string name = Statement();
        if (!name.empty()) return name;
      }
      ++at_;
      return "";
    }
    bool function = false, typeSeen = false;
    if (Is(at_, "struct") || Is(at_, "typedef")) {
      // A structure's members and a typedef's names are no globals.
      bool typedefs = Is(at_, "typedef");
      while (at_ < t_.size() && !Is(at_, ";") && !Is(at_, "{")) ++at_;
      if (Is(at_, "{")) SkipGroup("{", "}");
      if (typedefs || Is(at_, ";")) return "";
      // `struct S { ... } a, b;` declares a and b.
      typeSeen = true;
    }
    while (at_ < t_.size()) {
      const std::string& tok = t_[at_];
      if (tok == ";") {
        ++at_;
        return "";
      }
      if (tok == "{") {
        SkipGroup("{", "}");  // a function's body, a technique
        if (function) return "";
        continue;
      }
      if (tok == "(") {
        SkipGroup("(", ")");
        continue;
      }
      if (tok == "<" || tok == "[") {  // template arguments, an annotation, array sizes
        SkipGroup(tok == "<" ? "<" : "[", tok == "<" ? ">" : "]");
        continue;
      }
      if (tok == "=" || tok == ":") {
        // To the next declarator or the end: initialisers and registers name no variable, and
        // a semantic's name is none; after a function's semantic comes its body.
        bool semantic = tok == ":";
        bool first = true;
        for (++at_; at_ < t_.size() && !Is(at_, ",") && !Is(at_, ";");) {
          if (Is(at_, "(")) {
            SkipGroup("(", ")");
          } else if (Is(at_, "{")) {
            SkipGroup("{", "}");
            if (function) return "";
          } else if (semantic && Is(at_, "<")) {
            SkipGroup("<", ">");
          } else if (semantic && Is(at_, "[")) {
            SkipGroup("[", "]");
          } else if (semantic && Is(at_, ":")) {
            first = true;
            ++at_;
          } else {
            if (semantic && !first && IsName(t_[at_]) && !Is(at_ + 1, "(") && !Declare(t_[at_])) return t_[at_];
            if (IsName(t_[at_])) first = false;
            ++at_;
          }
        }
        continue;
      }
      if (IsName(tok)) {
        if (Is(at_ + 1, "(")) {
          function = true;  // a function's name is no variable
        } else if (!typeSeen) {
          typeSeen = !IsModifier(tok);
        } else if (!Declare(tok)) {
          return tok;
        }
      }
      ++at_;
    }
    return "";
  }

  // Records a declared name; false when it was declared before.
  bool Declare(const std::string& name) { return names_.insert(name).second; }

  std::vector<std::string> t_;
  size_t at_ = 0;
  std::unordered_set<std::string> names_;
};

}  // namespace

size_t ShaderText_CommentEnd(const char* text, size_t length, size_t at) {
  if (at + 1 >= length || text[at] != '/') return at;
  size_t j = at + 2;
  if (text[at + 1] == '/') {
    while (j < length && text[j] != '\n') ++j;
    return j;
  }
  if (text[at + 1] != '*') return at;
  while (j + 1 < length && !(text[j] == '*' && text[j + 1] == '/')) ++j;
  return j + 2 < length ? j + 2 : length;
}

std::string ShaderText_RedeclaredGlobal(const char* text, size_t length) {
  return GlobalNames(Tokens(text, length)).FirstRedeclared();
}

namespace {

// Calls `each(i)` for every function declarator at global level (t[i] its name, t[i + 1] its
// opening parenthesis) until one answers false.
template <typename Each>
bool EachGlobalFunction(const std::vector<std::string>& t, Each each) {
  int braces = 0;
  for (size_t i = 0; i + 1 < t.size(); ++i) {
    if (t[i] == "{") ++braces;
    if (t[i] == "}" && braces > 0) --braces;
    if (braces == 0 && IsName(t[i]) && t[i + 1] == "(" && !each(i)) return false;
  }
  return true;
}

}  // namespace

bool ShaderText_EntryParametersNamed(const char* text, size_t length) {
  std::vector<std::string> t = Tokens(text, length);
  return EachGlobalFunction(t, [&t](size_t i) {
    if (t[i] != "main") return true;
    // Each parameter: the names before its semantic or default, modifiers aside; a type alone
    // is one name. `main(void)` has none.
    int depth = 0, names = 0, parameters = 0;
    bool semantic = false;
    for (size_t j = i + 1; j < t.size(); ++j) {
      const std::string& tok = t[j];
      if (tok == "(" || tok == "[" || tok == "<") ++depth;
      if (tok == ")" || tok == "]" || tok == ">") --depth;
      if (depth == 0 || (depth == 1 && tok == ",")) {
        if (names == 1 && !(parameters == 0 && depth == 0 && t[j - 1] == "void")) return false;
        if (depth == 0) break;
        ++parameters;
        names = 0;
        semantic = false;
        continue;
      }
      if (depth == 1 && (tok == ":" || tok == "=")) semantic = true;
      if (depth == 1 && !semantic && IsName(tok) && !IsModifier(tok)) ++names;
    }
    return true;
  });
}

bool ShaderText_ArraySizesClosed(const char* text, size_t length) {
  std::vector<std::string> t = Tokens(text, length);
  int braces = 0;
  for (size_t i = 0; i < t.size(); ++i) {
    if (t[i] == "{") ++braces;
    if (t[i] == "}" && braces > 0) --braces;
    if (braces > 0 || t[i] != "[") continue;
    int parens = 0;
    size_t k = i + 1;
    for (; k < t.size() && t[k] != "]"; ++k) {
      const std::string& tok = t[k];
      if (tok == "(") ++parens;
      if (tok == ")" && --parens < 0) return false;
      if (tok == ":" || tok == ";" || tok == "," || tok == "{" || tok == "}" || tok == "[") return false;
    }
    if (k == t.size()) return false;
    i = k;
  }
  return true;
}

bool ShaderText_GlobalsWithoutParameterModifiers(const char* text, size_t length) {
  std::vector<std::string> t = Tokens(text, length);
  int depth = 0;
  bool start = true;
  for (const std::string& tok : t) {
    if (depth == 0 && start && (tok == "in" || tok == "out" || tok == "inout")) return false;
    if (tok == "{" || tok == "(" || tok == "[") ++depth;
    if ((tok == "}" || tok == ")" || tok == "]") && depth > 0) --depth;
    start = depth == 0 && (tok == ";" || tok == "}");
  }
  return true;
}

bool ShaderText_WithinBounds(const char* text, size_t length, std::string* error) {
  if (length > kShaderMaxTextBytes) {
    *error = "shader text too long: " + std::to_string(length) + " bytes (at most " +
             std::to_string(kShaderMaxTextBytes) + ")\n";
    return false;
  }
  int depth = 0, statements = 0, chain = 0;
  for (size_t i = 0; i < length; ++i) {
    char c = text[i];
    if (c == '/' && i + 1 < length && text[i + 1] == '/') {
      while (i < length && text[i] != '\n') ++i;
      continue;
    }
    if (c == '/' && i + 1 < length && text[i + 1] == '*') {
      // To the "*/", or to the end of the text when the comment is never closed.
      size_t j = i + 2;
      while (j + 1 < length && !(text[j] == '*' && text[j + 1] == '/')) ++j;
      i = j + 1;
      continue;
    }
    switch (c) {
      case '(':
      case '[':
      case '{':
        if (++depth > kShaderMaxNesting) {
          *error = "shader nests brackets more than " + std::to_string(kShaderMaxNesting) + " deep\n";
          return false;
        }
        if (c == '{') chain = 0;
        break;
      case ')':
      case ']':
      case '}':
        if (depth > 0) --depth;
        if (c == '}') chain = 0;
        break;
      case ';':
        if (++statements > kShaderMaxStatements) {
          *error = "shader has more than " + std::to_string(kShaderMaxStatements) + " statements\n";
          return false;
        }
        chain = 0;
        break;
      case '+': case '-': case '*': case '/': case '%': case '&': case '|': case '^':
      case '<': case '>': case '=': case '?': case ',':
        if (++chain > kShaderMaxChain) {
          *error = "shader has a statement of more than " + std::to_string(kShaderMaxChain) + " operators\n";
          return false;
        }
        break;
      default:
        break;
    }
  }
  return true;
}

ShaderSourceIndex::ShaderSourceIndex(const std::string& s) : length_(s.size()) {
  size_t at = 0;
  while (at < s.size()) {
    if (!IsWordChar(static_cast<unsigned char>(s[at]))) {
      ++at;
      continue;
    }
    size_t end = WordEnd(s, at);
    int letter = 0, number = 0;
    if (ReadRegister(s, end, &letter, &number)) {
      auto [it, fresh] = registers_.try_emplace(s.substr(at, end - at));
      if (fresh)
        for (int l = 0; l < 26; ++l) it->second.number[l] = -1;
      if (it->second.number[letter] < 0) {
        it->second.number[letter] = number;
        it->second.at[letter] = at;
      }
    }
    // `sampler... name`: at least one space, then the name as a whole word.
    if (s.compare(at, 7, "sampler") == 0) {
      size_t name = SkipSpace(s, end);
      if (name > end && name < s.size() && IsWordChar(static_cast<unsigned char>(s[name])))
        samplers_.try_emplace(s.substr(name, WordEnd(s, name) - name), at);
    }
    at = end;
  }
}

int ShaderSourceIndex::ExplicitRegister(const std::string& name, const char* letters) const {
  auto it = registers_.find(name);
  if (it == registers_.end()) return -1;
  int best = -1;
  size_t bestAt = 0;
  for (const char* p = letters; *p; ++p) {
    char l = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p - 'A' + 'a') : *p;
    if (l < 'a' || l > 'z') continue;
    int n = it->second.number[l - 'a'];
    if (n >= 0 && (best < 0 || it->second.at[l - 'a'] < bestAt)) {
      best = n;
      bestAt = it->second.at[l - 'a'];
    }
  }
  return best;
}

size_t ShaderSourceIndex::SamplerDeclaration(const std::string& name) const {
  auto it = samplers_.find(name);
  return it == samplers_.end() ? length_ : it->second;
}

}  // namespace gpu
