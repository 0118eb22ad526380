// A shader compiled: the vertex and the pixel text of a typical pair (lights, a matrix array, a
// tint and two samplers) through the HLSL compiler as the game's load does, without a device.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "os/gpu/shader_compiler.h"

namespace {

constexpr const char* kVertex = R"(
float4x4 qx_Matrices[5];
float4 qx_Lights_Direction[8];
float4 qx_Lights_Colour[8];
float4 qx_AmbientColour;
int qx_LightingEnabled;
struct VSIn { float4 pos : POSITION; float3 normal : NORMAL; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
  VSOut o;
  o.pos = mul(qx_Matrices[4], float4(i.pos.xyz, 1.0));
  float3 n = normalize(mul((float3x3)qx_Matrices[2], i.normal));
  float4 light = qx_AmbientColour;
  for (int k = 0; k < 8; ++k) light += qx_Lights_Colour[k] * max(0.0, dot(n, -qx_Lights_Direction[k].xyz));
  o.col = qx_LightingEnabled > 0 ? i.col * saturate(light) : i.col;
  o.uv = i.uv;
  return o;
}
)";

constexpr const char* kPixel = R"(
sampler2D qx_BaseTexture;
sampler2D detail;
float4 tint;
float mixAmount;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  float4 base = tex2D(qx_BaseTexture, uv) * col;
  return lerp(base, base * tex2D(detail, uv * 4.0), mixAmount) * tint;
}
)";

void BM_ShaderPairCompiled(benchmark::State& state) {
  gpu::CompiledShader vs, ps;
  std::string errors;
  for (auto _ : state) {
    bool ok = gpu::Shader_CompileHLSL(gpu::STAGE_VERTEX, kVertex, std::strlen(kVertex), &vs, &errors) &&
              gpu::Shader_CompileHLSL(gpu::STAGE_PIXEL, kPixel, std::strlen(kPixel), &ps, &errors);
    if (!ok) {
      state.SkipWithError(errors.c_str());
      break;
    }
    benchmark::DoNotOptimize(ps.glsl.data());
  }
}
BENCHMARK(BM_ShaderPairCompiled)->Unit(benchmark::kMillisecond);

}  // namespace
