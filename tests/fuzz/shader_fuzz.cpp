// Fuzz target: any byte string as a shader's source text (byte 0 chooses the stage), compiled
// as at load. The compiler must translate it or refuse it with a message, never crash, hang or
// exhaust the stack or the memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/gpu/shader_compiler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (64u << 10)) return 0;
  gpu::ShaderStage stage = data[0] & 1 ? gpu::STAGE_PIXEL : gpu::STAGE_VERTEX;
  // The load hands the compiler a terminated text, up to its first zero byte.
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  gpu::CompiledShader out;
  std::string errors;
  bool ok = gpu::Shader_CompileHLSL(stage, text.c_str(), std::strlen(text.c_str()), &out, &errors);
  if (ok != errors.empty()) std::abort();  // a success has no message, a failure one
  return 0;
}
