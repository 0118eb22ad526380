// The bound on a shader text's macro expansion (see shader_source.h). The text is split into
// tokens and lines; #define and #undef lines keep a table of macros, and the code between
// directives and every #if and #elif condition are expanded through it, the way glslang's
// preprocessor does: a macro is not expanded again within its own expansion, and a function-like
// macro's arguments are expanded before they replace its parameters. Only counts are kept.
#include "os/gpu/shader_source.h"

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace gpu {
namespace {

bool IsWordByte(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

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
      size_t j = i + 1;
      if (IsWordByte(c) || c == '.')
        while (j < length && (IsWordByte(static_cast<unsigned char>(text[j])) || text[j] == '.')) ++j;
      lines.back().tokens.push_back({std::string(text + i, j - i), space});
      space = false;
      i = j;
    }
  }
  return lines;
}

class Expander {
 public:
  explicit Expander(std::string* error) : error_(error) {}

  void Define(const std::vector<Token>& t) {
    if (t.size() < 2 || !IsWordByte(static_cast<unsigned char>(t[1].text[0]))) return;
    struct {
      bool function = false;
      std::vector<std::string> params, body;
    } m;
    size_t at = 2;
    if (at < t.size() && t[at].text == "(" && !t[at].spaceBefore) {
      m.function = true;
      for (++at; at < t.size() && t[at].text != ")"; ++at)
        if (t[at].text != ",") m.params.push_back(t[at].text);
      ++at;
    }
    for (; at < t.size(); ++at) m.body.push_back(t[at].text);
    // Defined again without an #undef: in another branch of a conditional (or the same
    // definition). The expansion counts every definition, so none hides another.
    Macro& known = macros_[t[1].text];
    for (const Body& b : known.bodies)
      if (b.params == m.params && b.tokens == m.body) return;
    known.function = m.function;
    known.bodies.push_back({std::move(m.params), std::move(m.body)});
  }

  void Undefine(const std::vector<Token>& t) {
    if (t.size() >= 2) macros_.erase(t[1].text);
  }

  // Expands tokens, keeping the expansion in *out when out is not null; false past a bound.
  bool Expand(std::vector<std::string> in, std::vector<std::string>* out, int depth) {
    std::vector<Frame> frames;
    frames.push_back({std::move(in), 0, nullptr});
    std::string t;
    while (Next(frames, &t)) {
      auto found = macros_.find(t);
      Macro* m = found == macros_.end() ? nullptr : &found->second;
      if (m == nullptr || m->busy || (m->function && !NextIs(frames, "("))) {
        if (out) out->push_back(t);
        continue;
      }
      std::vector<std::string> body;
      if (!m->function) {
        for (const Body& b : m->bodies) {
          if (!Made(b.tokens.size())) return false;
          body.insert(body.end(), b.tokens.begin(), b.tokens.end());
        }
      } else {
        Next(frames, &t);  // the `(`
        std::vector<std::vector<std::string>> args(1);
        int level = 0;
        bool closed = false;
        while (Next(frames, &t)) {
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
        for (auto& a : args) {
          std::vector<std::string> expanded;
          if (!Expand(std::move(a), &expanded, depth + static_cast<int>(frames.size()))) return false;
          a = std::move(expanded);
        }
        for (const Body& d : m->bodies) {
          for (const std::string& b : d.tokens) {
            size_t p = 0;
            while (p < d.params.size() && d.params[p] != b) ++p;
            if (p < d.params.size() && p < args.size()) {
              if (!Made(args[p].size())) return false;
              body.insert(body.end(), args[p].begin(), args[p].end());
            } else {
              if (!Made(1)) return false;
              body.push_back(b);
            }
          }
        }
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
    std::vector<std::string> params, tokens;
  };
  struct Macro {
    bool function = false;  // as its last definition says
    bool busy = false;      // being expanded: not expanded again inside
    std::vector<Body> bodies;
  };
  struct Frame {
    std::vector<std::string> tokens;
    size_t at;
    Macro* macro;
  };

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
    if (name == "define") expander.Define(line.tokens);
    if (name == "undef") expander.Undefine(line.tokens);
    if ((name == "if" || name == "elif") && !expander.Expand(Condition(line.tokens), nullptr, 0)) return false;
  }
  return expander.Expand(std::move(code), nullptr, 0);
}

}  // namespace gpu
