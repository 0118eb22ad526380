// The bound on a shader text's macro expansion (see shader_source.h). The text is split into
// tokens and lines as the preprocessor splits it (names of letters, digits and `_`; a number is
// not a name, so `1.X0` and `X0.X0` hold names to expand); #define and #undef lines keep a table
// of macros, and the code between directives and the tokens of every directive but #define,
// #undef, #ifdef and #ifndef are expanded through it, the way glslang's preprocessor does: a macro
// is not expanded again within its own expansion, a function-like macro's arguments are expanded
// before they replace its parameters (but for one beside `##`), and `##` joins the tokens on its
// sides into one, which is then expanded again. Only counts are kept.
//
// Conditions are not evaluated: every branch counts as if taken. So that no branch hides a larger
// expansion, a macro defined again (in another branch) expands to all its definitions, object-like
// and function-like, and an #undef inside a conditional is not applied (glslang skips the one of
// a branch not taken).
#include "os/gpu/shader_source.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gpu {
namespace {

bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
bool IsWordByte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_'; }
bool IsNameStart(unsigned char c) { return IsWordByte(c) && !IsDigit(c); }

// Where the token that starts at `i` (not a space or comment) ends: a name; a number (digits, a
// `.` and digits; letters after it start a name of their own, which counts a macro the
// preprocessor might not expand, never the reverse); `##`; or one other byte.
size_t TokenEnd(const char* text, size_t length, size_t i) {
  auto at = [&](size_t k) { return k < length ? static_cast<unsigned char>(text[k]) : 0; };
  size_t j = i + 1;
  if (IsNameStart(at(i))) {
    while (IsWordByte(at(j))) ++j;
  } else if (IsDigit(at(i)) || (at(i) == '.' && IsDigit(at(j)))) {
    bool point = at(i) == '.';
    while (IsDigit(at(j)) || (at(j) == '.' && !point)) point |= at(j++) == '.';
  } else if (at(i) == '#' && at(j) == '#') {
    ++j;
  }
  return j;
}

struct Token {
  std::string text;
  bool spaceBefore = false;  // a `(` right after a #define's name makes a function-like macro
};

struct Line {
  bool directive = false;
  std::vector<Token> tokens;  // a directive's without its `#`
};

// The text's logical lines (continued lines joined) as tokens; comments are spaces, and a
// comment across lines still ends the line it started on.
std::vector<Line> Lines(const char* text, size_t length) {
  std::vector<Line> lines(1);
  bool space = true;
  for (size_t i = 0; i < length;) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < length && text[i + 1] == '\n') {
      i += 2;
    } else if (c == '\n') {
      lines.emplace_back();
      space = true;
      ++i;
    } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
    } else if (size_t end = ShaderText_CommentEnd(text, length, i); end != i) {
      space = true;
      i = end;
    } else if (c == '#' && lines.back().tokens.empty() && !lines.back().directive) {
      lines.back().directive = true;
      space = true;
      ++i;
    } else {
      size_t j = TokenEnd(text, length, i);
      lines.back().tokens.push_back({std::string(text + i, j - i), space});
      space = false;
      i = j;
    }
  }
  return lines;
}

using Tokens = std::vector<std::string>;

// glslang's preprocessor spends about twenty times as long on a token an argument brings into a
// function-like macro's body (collected, expanded, then copied in at every level) as on one of
// an object-like body: such a token counts as this many, so that what the bound lets through
// expands in a few seconds whatever its shape.
constexpr size_t kArgumentTokenCost = 4;

class Expander {
 public:
  explicit Expander(std::string* error) : error_(error) {}

  void Define(const std::vector<Token>& t) {
    if (t.size() < 2 || !IsNameStart(static_cast<unsigned char>(t[1].text[0]))) return;
    Body m;
    size_t at = 2;
    if (at < t.size() && t[at].text == "(" && !t[at].spaceBefore) {
      m.function = true;
      for (++at; at < t.size() && t[at].text != ")"; ++at)
        if (t[at].text != ",") m.params.push_back(t[at].text);
      ++at;
    }
    for (; at < t.size(); ++at) m.tokens.push_back(t[at].text);
    // Defined again without an #undef: in another branch of a conditional (or the same
    // definition). The expansion counts every definition, so none hides another.
    Macro& known = macros_[t[1].text];
    for (const Body& b : known.bodies)
      if (b.function == m.function && b.params == m.params && b.tokens == m.tokens) return;
    (m.function ? known.functions : known.objects) = true;
    known.bodies.push_back(std::move(m));
  }

  void Undefine(const std::vector<Token>& t) {
    if (t.size() >= 2) macros_.erase(t[1].text);
  }

  // Expands tokens, keeping the expansion in *out when out is not null; false past a bound.
  bool Expand(Tokens in, Tokens* out, int depth) {
    std::vector<Frame> frames;
    frames.push_back({std::move(in), 0, nullptr});
    std::string t;
    while (Next(frames, &t)) {
      auto found = macros_.find(t);
      Macro* m = found == macros_.end() ? nullptr : &found->second;
      bool call = m != nullptr && m->functions && NextIs(frames, "(");
      if (m == nullptr || m->busy || (!m->objects && !call)) {
        if (out) out->push_back(t);
        continue;
      }
      Tokens body;
      for (const Body& b : m->bodies)
        if (!b.function && !Substitute(b, {}, {}, &body)) return false;
      if (call) {
        Next(frames, &t);  // the `(`
        Tokens written{"("};
        std::vector<Tokens> args(1);
        int level = 0;
        bool closed = false;
        while (Next(frames, &t)) {
          written.push_back(t);
          if (t == ")" && level == 0) {
            closed = true;
            break;
          }
          if (t == "(") ++level;
          if (t == ")") --level;
          if (t == "," && level == 0) {
            args.emplace_back();
          } else {
            args.back().push_back(t);
          }
        }
        if (!closed) break;  // the preprocessor reports the unclosed call
        // An object-like definition beside the function-like one leaves the call's tokens after
        // its body, for the rescan.
        if (m->objects) {
          if (!Made(written.size())) return false;
          body.insert(body.end(), written.begin(), written.end());
        }
        std::vector<Tokens> expanded(args.size());
        for (size_t a = 0; a < args.size(); ++a)
          if (!Expand(args[a], &expanded[a], depth + static_cast<int>(frames.size()))) return false;
        for (const Body& b : m->bodies)
          if (b.function && !Substitute(b, args, expanded, &body)) return false;
      }
      if (depth + static_cast<int>(frames.size()) >= kShaderMaxMacroDepth) {
        *error_ = "shader macros expand within one another more than " + std::to_string(kShaderMaxMacroDepth) +
                  " deep\n";
        return false;
      }
      m->busy = true;
      frames.push_back({std::move(body), 0, m});
    }
    for (Frame& f : frames)
      if (f.macro) f.macro->busy = false;
    return true;
  }

 private:
  struct Body {
    bool function = false;
    Tokens params, tokens;
  };
  struct Macro {
    bool objects = false, functions = false;  // the kinds of its definitions
    bool busy = false;                        // being expanded: not expanded again inside
    std::vector<Body> bodies;
  };
  struct Frame {
    Tokens tokens;
    size_t at;
    Macro* macro;
  };

  // Appends a body with its parameters replaced (the argument as written beside `##`, else as
  // expanded) and its `##` done, counting the tokens made.
  bool Substitute(const Body& b, const std::vector<Tokens>& raw, const std::vector<Tokens>& expanded, Tokens* out) {
    size_t start = out->size();
    bool paste = false;
    for (size_t i = 0; i < b.tokens.size(); ++i) {
      const std::string& token = b.tokens[i];
      if (token == "##" && i > 0 && i + 1 < b.tokens.size()) {
        paste = true;
        continue;
      }
      size_t p = 0;
      while (p < b.params.size() && b.params[p] != token) ++p;
      bool beside = paste || (i + 1 < b.tokens.size() && b.tokens[i + 1] == "##");
      Tokens single{token};
      bool argument = p < b.params.size() && p < raw.size();
      const Tokens& piece = argument ? (beside ? raw[p] : expanded[p]) : single;
      if (!Made(piece.size() * (argument ? kArgumentTokenCost : 1))) return false;
      size_t from = 0;
      if (paste && out->size() > start && !piece.empty()) {
        std::string joined = out->back() + piece.front();
        out->pop_back();
        for (size_t k = 0; k < joined.size(); k = TokenEnd(joined.data(), joined.size(), k))
          out->push_back(joined.substr(k, TokenEnd(joined.data(), joined.size(), k) - k));
        from = 1;
      }
      out->insert(out->end(), piece.begin() + static_cast<std::ptrdiff_t>(from), piece.end());
      paste = false;
    }
    return true;
  }

  // Counts n more tokens made by expansion; false past the bound.
  bool Made(size_t n) {
    made_ += n;
    if (made_ <= kShaderMaxExpandedTokens) return true;
    *error_ = "shader macros expand to more than " + std::to_string(kShaderMaxExpandedTokens) + " tokens\n";
    return false;
  }

  // The next token; an expansion's macro can be expanded again once its tokens are all read
  // and the next one is asked for.
  static bool Next(std::vector<Frame>& frames, std::string* t) {
    while (!frames.empty() && frames.back().at == frames.back().tokens.size()) {
      if (frames.back().macro) frames.back().macro->busy = false;
      frames.pop_back();
    }
    if (frames.empty()) return false;
    *t = frames.back().tokens[frames.back().at++];
    return true;
  }

  static bool NextIs(const std::vector<Frame>& frames, const char* t) {
    for (size_t f = frames.size(); f-- > 0;)
      if (frames[f].at < frames[f].tokens.size()) return frames[f].tokens[frames[f].at] == t;
    return false;
  }

  std::unordered_map<std::string, Macro> macros_;
  size_t made_ = 0;
  std::string* error_;
};

// A condition's tokens without `defined NAME` and `defined ( NAME )`, whose name is not expanded.
std::vector<std::string> Condition(const std::vector<Token>& t) {
  std::vector<std::string> out;
  for (size_t i = 1; i < t.size(); ++i) {
    if (t[i].text != "defined") {
      out.push_back(t[i].text);
      continue;
    }
    if (i + 1 < t.size() && t[i + 1].text == "(") i += 2;
    else ++i;
    if (i + 1 < t.size() && t[i + 1].text == ")") ++i;
  }
  return out;
}

}  // namespace

bool ShaderText_MacrosWithinBounds(const char* text, size_t length, std::string* error) {
  Expander expander(error);
  std::vector<std::string> code;
  int conditionals = 0;  // #if, #ifdef and #ifndef open around the line
  for (const Line& line : Lines(text, length)) {
    if (!line.directive) {
      for (const Token& t : line.tokens) code.push_back(t.text);
      continue;
    }
    // Code runs up to a directive, which may change the macros.
    if (!expander.Expand(std::move(code), nullptr, 0)) return false;
    code.clear();
    if (line.tokens.empty()) continue;
    const std::string& name = line.tokens[0].text;
    if (name == "if" || name == "ifdef" || name == "ifndef") ++conditionals;
    if (name == "endif" && conditionals > 0) --conditionals;
    if (name == "define") {
      expander.Define(line.tokens);
    } else if (name == "undef") {
      if (conditionals == 0) expander.Undefine(line.tokens);
    } else if (name != "ifdef" && name != "ifndef") {
      // #if, #elif and #line expand their tokens; the others are counted as if they did.
      if (!expander.Expand(Condition(line.tokens), nullptr, 0)) return false;
    }
  }
  return expander.Expand(std::move(code), nullptr, 0);
}

}  // namespace gpu
