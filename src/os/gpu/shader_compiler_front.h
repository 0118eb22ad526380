// The compiler's front end: glslang turning one stage's HLSL text into SPIR-V words, after the
// checks that keep glslang from texts it reads through null pointers on. It runs in the compiler
// process (shader_compiler_process.h), so a text it still dies or loops on fails alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "os/gpu/gpu.h"

namespace gpu {

struct ShaderFrontEndResult {
  std::vector<uint32_t> spirv;
  std::string errors;  // glslang's messages, or the check's that refused the text
  // The text the preprocessor keeps (directives done, macros expanded) when the text has
  // preprocessor lines; empty when it has none, the text given being the one kept then.
  std::string kept;
};

// Builds glslang's built-in symbol tables of both stages, which every later compile of this
// process (and of processes forked from it) reuses.
void ShaderFrontEnd_Prepare();

// The front end for `length` bytes of text: false with the messages in out->errors (never
// empty) when the text is refused or does not compile.
bool ShaderFrontEnd_Compile(ShaderStage stage, const char* text, size_t length, ShaderFrontEndResult* out);

}  // namespace gpu
