// What the shader compiler reads from a stage's source text itself, each in one pass over the
// text: the bounds a text must keep before it reaches the compiler and the driver (both recurse
// on nesting and grow with the statements), and the declarations' own registers.
#pragma once

#include <cstddef>
#include <string>
#include <unordered_map>

namespace gpu {

// Bounds of one stage's text. A game's shaders are a few hundred lines; these leave room for
// generated ones many times larger while keeping the compiler's and the driver's recursion and
// memory small.
constexpr size_t kShaderMaxTextBytes = 1u << 20;
constexpr int kShaderMaxNesting = 128;     // brackets of any kind inside one another
constexpr int kShaderMaxStatements = 16384;  // semicolons
constexpr int kShaderMaxChain = 4096;      // operators within one statement

// Where the comment that starts at `at` ends: just past its `*/` (the text's end when never
// closed), or at the line break of a `//` comment; `at` when no comment starts there.
size_t ShaderText_CommentEnd(const char* text, size_t length, size_t at);

// Bounds of what a text's macros may expand to before the preprocessor expands them: the tokens
// all the expansions make together (a macro doubling the one before it reaches any size in a few
// dozen lines; a token a function-like macro's argument brings into its body counts 4 times, the
// preprocessor taking that much longer over it) and expansions within one another (each macro
// argument's expansion among them).
constexpr size_t kShaderMaxExpandedTokens = 1u << 20;
constexpr int kShaderMaxMacroDepth = 128;

// Expands the macros of the text's code and of its directives (#if and #elif conditions among
// them) as the preprocessor would, counting tokens, and stops at the first bound passed: false
// with a message ending in a line break then. Every branch of a conditional counts, a macro
// defined again (in another branch) expands to all its bodies, and an #undef inside a conditional
// is not applied, so no branch hides a larger expansion.
bool ShaderText_MacrosWithinBounds(const char* text, size_t length, std::string* error);

// Checks `length` bytes of shader text (HLSL, or the GLSL made from it) against the bounds
// above; comments are skipped. False with a message ending in a line break when one is passed.
bool ShaderText_WithinBounds(const char* text, size_t length, std::string* error);

// The first name declared twice among the text's globals (outside functions and structures;
// cbuffer and tbuffer members are globals), "" when there is none. The compiler's front end
// fails on such a text without a message (it reads through a null symbol), so it is refused
// first. Preprocessor lines are not expanded: the compiler hands it the text its preprocessor
// keeps.
std::string ShaderText_RedeclaredGlobal(const char* text, size_t length);

// False when a global function `main` (the entry point) has a parameter without a name: the
// front end reads through a null variable when it maps such a parameter to an input.
bool ShaderText_EntryParametersNamed(const char* text, size_t length);

// False when an array size outside function bodies (a global's, a parameter's) ends in anything
// but `]` or holds another `[` (`float4 p[: POSITION`, `float a[b c[5] d;`): the front end
// reads through a null type or symbol then.
bool ShaderText_ArraySizesClosed(const char* text, size_t length);

// False when a global declaration starts with `in`, `out` or `inout`, which only parameters
// take: the front end reads through a null symbol for some of them (a text that is just `in`).
bool ShaderText_GlobalsWithoutParameterModifiers(const char* text, size_t length);

// The declarations' own registers (`name [array] : register(xN)`) and where each sampler is
// declared (`sampler... name`), found in one pass over the text.
class ShaderSourceIndex {
 public:
  explicit ShaderSourceIndex(const std::string& source);
  // The register of the first `register(<letter>N)` after `name` whose letter is one of
  // `letters`, -1 when there is none.
  int ExplicitRegister(const std::string& name, const char* letters) const;
  // Where the first `sampler... name` declaration starts, the text's length when there is none.
  size_t SamplerDeclaration(const std::string& name) const;

 private:
  // The first `register(xN)` per letter (by its lower-case form, a..z): where it stands in the
  // text and its number; the number is -1 when there is none.
  struct Registers {
    size_t at[26];
    int number[26];
  };
  std::unordered_map<std::string, Registers> registers_;
  std::unordered_map<std::string, size_t> samplers_;
  size_t length_;
};

}  // namespace gpu
