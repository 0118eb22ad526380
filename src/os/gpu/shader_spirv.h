// What the shader compiler reads from the SPIR-V words its front end made, before any of it
// reaches the driver: the size of the code once every function call is inlined. A GL driver's
// compiler inlines every call, so a few functions that each call the one before twice make code
// that doubles with each one: 16 of them pass the front end in under a second and then keep the
// driver's compiler busy for many minutes and gigabytes. The driver's time grows faster than the
// code (a software renderer makes all of a stage's code into one machine function), a texture
// read or a function such as sin makes many times the code of an addition, and each value of an
// array the code keeps (a local array, a static global) costs the software renderer's code
// generator about as much as a few hundred additions, whatever reads it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gpu {

// What one stage's code may come to once every call is inlined: instructions, operations and
// the values of its arrays.
//
// Instructions: a bound on the code's size whatever its instructions. The game tests' shaders
// come to under a hundred, a large hand-written one (lights, a blur of 25 taps, noise of six
// octaves) to about 2,400. Mesa's compiler takes under a second for code of this size, and
// several seconds for four times as much.
constexpr uint64_t kShaderMaxInlinedInstructions = 1u << 15;
// Operations: every instruction 1, a texture read or an extended instruction (sin, pow, ...)
// kShaderHeavyWork.
constexpr uint64_t kShaderHeavyWork = 16;
constexpr uint64_t kShaderMaxInlinedWork = 1u << 14;
// Array values: every scalar of the arrays in the function variables the code keeps (a local
// array, the copy of an array argument; a structure or matrix holding an array counts whole),
// once for each call that brings it, and of its private globals (`static` ones). Uniform arrays
// are not counted: they are bounded by the constant registers.
constexpr uint64_t kShaderMaxArrayValues = 1u << 10;

enum ShaderSpirvCount { kShaderSpirvInstructions, kShaderSpirvWork, kShaderSpirvArrayValues, kShaderSpirvCounts };

// The counts above, each saturating at its bound + 1; all 0 for words that are not a module.
struct ShaderSpirvSize {
  uint64_t count[kShaderSpirvCounts] = {};
};

// The entry point's counts (the largest of every entry point's, or of every function's when the
// module names none) once every call is inlined: each function's own plus, for each call it
// makes, the callee's inlined counts; a function that calls itself, directly or not, counts as
// past every bound.
ShaderSpirvSize ShaderSpirv_InlinedSize(const uint32_t* words, size_t count);

// The instructions of the entry point's code (every entry point's, or every function's when the
// module names none) once every call is inlined: each function's own instructions plus, for each
// call it makes, the callee's inlined size. Saturates at kShaderMaxInlinedInstructions + 1; a
// function that calls itself, directly or not, counts as that. 0 for words that are not a
// module (no header, an instruction running past the end).
uint64_t ShaderSpirv_InlinedInstructions(const uint32_t* words, size_t count);

// False with a message ending in a line break, naming the bound, when the inlined code passes a
// bound above or the words are not a module (all its counts 0).
bool ShaderSpirv_SizeWithinBound(const ShaderSpirvSize& size, std::string* error);
// The same of the words' ShaderSpirv_InlinedSize.
bool ShaderSpirv_InlinedWithinBound(const uint32_t* words, size_t count, std::string* error);

}  // namespace gpu
