// A game's shaders compiled at load: 1, 100 and 300 ordinary shaders (a lit vertex text and a
// two-sampler pixel text each, every one a little different) through the compiler as the load
// does, with a fresh compiler process for each game, against the same texts compiled in the
// player's own process. The time reported (manual time) is the processor time of the player and
// of its compiler process together; a game's load in the player costs the same plus its start.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"

namespace {

std::string VertexText(int n) {
  return "float4x4 qx_Matrices[5];\nfloat4 qx_Lights_Direction[8];\nfloat4 qx_Lights_Colour[8];\n"
         "float4 qx_AmbientColour;\nint qx_LightingEnabled;\n"
         "struct VSIn { float4 pos : POSITION; float3 normal : NORMAL; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
         "struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };\n"
         "VSOut main(VSIn i) {\n  VSOut o;\n  o.pos = mul(qx_Matrices[4], float4(i.pos.xyz, 1.0));\n"
         "  float3 n = normalize(mul((float3x3)qx_Matrices[2], i.normal));\n  float4 light = qx_AmbientColour;\n"
         "  for (int k = 0; k < 8; ++k) light += qx_Lights_Colour[k] * max(0.0, dot(n, -qx_Lights_Direction[k].xyz));\n"
         "  o.col = qx_LightingEnabled > 0 ? i.col * saturate(light) : i.col;\n  o.uv = i.uv * " +
         std::to_string(1 + n) + ".0;\n  return o;\n}\n";
}

std::string PixelText(int n) {
  return "sampler2D qx_BaseTexture;\nsampler2D detail;\nfloat4 tint;\nfloat mixAmount;\n"
         "float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n"
         "  float4 base = tex2D(qx_BaseTexture, uv) * col;\n"
         "  return lerp(base, base * tex2D(detail, uv * " +
         std::to_string(2 + n) + ".0), mixAmount) * tint;\n}\n";
}

double Seconds(clockid_t clock) {
  timespec t{};
  clock_gettime(clock, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double ChildrenSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

// One game's load per iteration: a fresh compiler process (or none), then every shader's pair.
void LoadGame(benchmark::State& state, bool inPlayer) {
  int shaders = static_cast<int>(state.range(0));
  std::vector<std::string> vertex, pixel;
  for (int i = 0; i < shaders; ++i) {
    vertex.push_back(VertexText(i));
    pixel.push_back(PixelText(i));
  }
  gpu::ShaderCompilerProcess_RunInPlayer(inPlayer);
  gpu::CompiledShader vs, ps;
  std::string errors;
  for (auto _ : state) {
    gpu::ShaderCompilerProcess_End();
    double start = Seconds(CLOCK_PROCESS_CPUTIME_ID) + ChildrenSeconds();
    for (int i = 0; i < shaders; ++i) {
      bool ok = gpu::Shader_CompileHLSL(gpu::STAGE_VERTEX, vertex[i].data(), vertex[i].size(), &vs, &errors) &&
                gpu::Shader_CompileHLSL(gpu::STAGE_PIXEL, pixel[i].data(), pixel[i].size(), &ps, &errors);
      if (!ok) {
        state.SkipWithError(errors.c_str());
        return;
      }
    }
    gpu::ShaderCompilerProcess_End();  // its processor time is counted once it is reaped
    state.SetIterationTime(Seconds(CLOCK_PROCESS_CPUTIME_ID) + ChildrenSeconds() - start);
  }
  gpu::ShaderCompilerProcess_RunInPlayer(false);
}

void BM_GameShadersInCompilerProcess(benchmark::State& state) { LoadGame(state, false); }
void BM_GameShadersInPlayer(benchmark::State& state) { LoadGame(state, true); }

BENCHMARK(BM_GameShadersInCompilerProcess)->Arg(1)->Arg(100)->Arg(300)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GameShadersInPlayer)->Arg(1)->Arg(100)->Arg(300)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
