// The shader compiler: HLSL text of one stage (shader model 2/3 style, entry "main") compiled to
// GLSL 3.30 for the GL back end, with a constant table in the register numbering that games
// see. A declaration's own `register(cN)` (`iN`, `bN` for integers and booleans) holds; the other
// numeric constants are assigned in declaration order, each from a fresh register of its set
// (floats in the float registers, integers and booleans in the integer registers) that starts a
// free run, one register per array element or matrix row; samplers take the register named by
// `register(sN)`, the others the lowest free ones in declaration order. Constants the code never
// reads are left out of the table.
//
// The GLSL keeps the device's conventions: the clip position a vertex stage writes goes through
// the same final conversion as the fixed-function programs (y flip, depth 0..1 onto -1..1, the
// half-pixel offset, from the uniform `kPixelOffsetUniform`), the pixel stage's first colour
// meets the alpha test (`kAlphaFuncUniform`, `kAlphaRefUniform`), varyings are named by semantic so
// the stages link by semantic, vertex inputs sit at the attribute location of their semantic
// (Shader_InputLocation), and VPOS reads the pixel position.
#pragma once

#include <cstddef>
#include <string>

#include "os/gpu/gpu.h"

namespace gpu {

constexpr const char* kPixelOffsetUniform = "qx_gpu_pixelOffset";
constexpr const char* kAlphaFuncUniform = "qx_gpu_alphaFunc";
constexpr const char* kAlphaRefUniform = "qx_gpu_alphaRef";

// Compiles `length` bytes of HLSL. On failure answers false with the compiler's messages in
// *errors (never empty).
bool Shader_CompileHLSL(ShaderStage stage, const char* text, size_t length, CompiledShader* out,
                        std::string* errors);

// The vertex attribute location of the input of semantic (usage, index), -1 for a semantic with
// no fixed location. Locations 0 to 3 are the position, normal, first colour and first texture
// coordinates that the fixed-function programs read.
int Shader_InputLocation(uint32_t usage, uint32_t usageIndex);

}  // namespace gpu
