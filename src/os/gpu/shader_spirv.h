// What the shader compiler reads from the SPIR-V words its front end made, before any of it
// reaches the driver: the size of the code once every function call is inlined. A GL driver's
// compiler inlines every call, so a few functions that each call the one before twice make code
// that doubles with each one: 16 of them pass the front end in under a second and then keep the
// driver's compiler busy for many minutes and gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace gpu {

// Instructions one stage's code may come to once every call is inlined. The game tests' shaders
// come to under a hundred, a large hand-written one (lights, a blur of 25 taps, noise of six
// octaves) to about 2,400. Mesa's compiler takes under a second for code of this size, and
// several seconds for four times as much.
constexpr uint64_t kShaderMaxInlinedInstructions = 1u << 15;

// The instructions of the entry point's code (every entry point's, or every function's when the
// module names none) once every call is inlined: each function's own instructions plus, for each
// call it makes, the callee's inlined size. Saturates at kShaderMaxInlinedInstructions + 1; a
// function that calls itself, directly or not, counts as that. 0 for words that are not a
// module (no header, an instruction running past the end).
uint64_t ShaderSpirv_InlinedInstructions(const uint32_t* words, size_t count);

// False with a message ending in a line break when the inlined code passes the bound or the
// words are not a module.
bool ShaderSpirv_InlinedWithinBound(const uint32_t* words, size_t count, std::string* error);

}  // namespace gpu
