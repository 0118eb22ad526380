// One-pass readings of a shader's source text: its bounds, and the registers its declarations
// name (see shader_source.h).
#include "os/gpu/shader_source.h"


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

}  // namespace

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
