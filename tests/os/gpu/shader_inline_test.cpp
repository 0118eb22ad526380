// What the shader compiler refuses before the driver or glslang's preprocessor spend minutes on
// it: code that grows past the bound once every call is inlined, and macros that expand past the
// bound however the text hides their expansions.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_source.h"
#include "os/gpu/shader_spirv.h"
#include "support/source_dir.h"

namespace {

using namespace gpu;

bool CompileText(ShaderStage stage, const std::string& text, std::string* errors) {
  CompiledShader out;
  return Shader_CompileHLSL(stage, text.c_str(), text.size(), &out, errors);
}

// `levels` functions above f0, each calling the one below twice: the inlined code doubles with
// each one.
std::string Doubling(int levels) {
  std::string t = "float f0(float x) { return sin(x) * 0.5 + x; }\n";
  for (int i = 1; i <= levels; ++i) {
    std::string n = std::to_string(i), p = std::to_string(i - 1);
    t += "float f" + n + "(float x) { return f" + p + "(x) + f" + p + "(x * 2.0); }\n";
  }
  return t + "float4 main(float4 c : COLOR0) : COLOR0 { return float4(f" + std::to_string(levels) + "(c.x), c.yzw); }\n";
}

// A large hand-written pixel shader of the kind games bring: lights, a blur of 25 taps written
// out, noise of several octaves, colour grading, each through helper functions.
const char* kLargeShader = R"(
sampler2D qx_BaseTexture;
float4 qx_Lights_Direction[8];
float4 qx_Lights_PosRange[8];
float4 qx_Lights_Colour[8];
float4 qx_AmbientColour;
float2 texel;
float time;
float3 lift, gamma, gain;
float hash(float2 p) { return frac(sin(dot(p, float2(12.9898, 78.233))) * 43758.5453); }
float noise(float2 p) {
  float2 i = floor(p), f = frac(p);
  float2 u = f * f * (3.0 - 2.0 * f);
  return lerp(lerp(hash(i), hash(i + float2(1, 0)), u.x), lerp(hash(i + float2(0, 1)), hash(i + float2(1, 1)), u.x), u.y);
}
float fbm(float2 p) {
  return 0.5 * noise(p) + 0.25 * noise(p * 2.0) + 0.125 * noise(p * 4.0) + 0.0625 * noise(p * 8.0) +
         0.03125 * noise(p * 16.0) + 0.015625 * noise(p * 32.0);
}
float4 tap(float2 uv, float dx, float dy, float w) { return tex2D(qx_BaseTexture, uv + texel * float2(dx, dy)) * w; }
float4 blurRow(float2 uv, float dy, float w) {
  return tap(uv, -2, dy, w * 0.06) + tap(uv, -1, dy, w * 0.24) + tap(uv, 0, dy, w * 0.4) + tap(uv, 1, dy, w * 0.24) +
         tap(uv, 2, dy, w * 0.06);
}
float4 blur(float2 uv) {
  return blurRow(uv, -2, 0.06) + blurRow(uv, -1, 0.24) + blurRow(uv, 0, 0.4) + blurRow(uv, 1, 0.24) + blurRow(uv, 2, 0.06);
}
float3 light(int k, float3 pos, float3 n) {
  float3 d = qx_Lights_PosRange[k].xyz - pos;
  float range = qx_Lights_PosRange[k].w;
  float att = saturate(1.0 - length(d) / max(range, 0.001));
  float3 dir = qx_Lights_PosRange[k].w > 0 ? normalize(d) : -qx_Lights_Direction[k].xyz;
  return qx_Lights_Colour[k].rgb * saturate(dot(n, dir)) * (range > 0 ? att : 1.0);
}
float3 lighting(float3 pos, float3 n) {
  float3 sum = qx_AmbientColour.rgb;
  for (int k = 0; k < 8; ++k) sum += light(k, pos, n);
  return sum;
}
float3 grade(float3 c) {
  c = pow(saturate(c * gain + lift * (1.0 - c)), 1.0 / max(gamma, 0.01));
  float l = dot(c, float3(0.299, 0.587, 0.114));
  return lerp(float3(l, l, l), c, 1.2);
}
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0, float3 pos : TEXCOORD1, float3 n : TEXCOORD2) : COLOR0 {
  float4 base = blur(uv) * col;
  float2 warp = float2(fbm(uv * 4.0 + time), fbm(uv * 4.0 - time));
  float4 detail = tex2D(qx_BaseTexture, uv + warp * texel * 8.0);
  float3 lit = lighting(pos, normalize(n)) * lerp(base.rgb, detail.rgb, 0.3);
  return float4(grade(lit), base.a);
}
)";

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The driver compiled 12 doublings in 3.3 s and 16 in no reasonable time; they are refused with
// a message before it sees them, while the game tests' shaders and a large real one compile.
TEST(ShaderInlining, CodeDoublingWithEachFunctionIsRefused) {
  for (int levels : {12, 16, 40}) {
    SCOPED_TRACE(levels);
    std::string errors;
    EXPECT_FALSE(CompileText(STAGE_PIXEL, Doubling(levels), &errors));
    EXPECT_EQ(errors, "the shader's code with every function call inlined is more than 32768 instructions\n");
  }
  std::string errors;
  EXPECT_TRUE(CompileText(STAGE_PIXEL, Doubling(4), &errors)) << errors;
  EXPECT_TRUE(CompileText(STAGE_PIXEL, kLargeShader, &errors)) << errors;
  const struct {
    const char* file;
    ShaderStage stage;
  } suite[] = {{"pass_vs.hlsl", STAGE_VERTEX}, {"pass_ps.hlsl", STAGE_PIXEL}, {"second_ps.hlsl", STAGE_PIXEL},
               {"tint_ps.hlsl", STAGE_PIXEL}};
  for (const auto& s : suite) {
    std::string text = ReadFile(std::string(QX_SOURCE_DIR) + "/tests/games/shaders/shaders/" + s.file);
    ASSERT_FALSE(text.empty()) << s.file;
    EXPECT_TRUE(CompileText(s.stage, text, &errors)) << s.file << ": " << errors;
  }
}

// SPIR-V words by hand: the header, then instructions of (opcode, operands).
std::vector<uint32_t> Module(const std::vector<std::vector<uint32_t>>& instructions) {
  std::vector<uint32_t> w = {0x07230203, 0x10000, 0, 100, 0};
  for (const auto& i : instructions) {
    w.push_back(static_cast<uint32_t>(i.size()) << 16 | i[0]);
    w.insert(w.end(), i.begin() + 1, i.end());
  }
  return w;
}

// OpFunction (54) with result id `id`, OpFunctionCall (57) of `callee`, OpFunctionEnd (56), a
// plain instruction (OpNop, 0), OpEntryPoint (15) of `id`.
std::vector<uint32_t> Function(uint32_t id) { return {54, 1, id, 0, 2}; }
std::vector<uint32_t> Call(uint32_t callee) { return {57, 1, 90, callee}; }
const std::vector<uint32_t> kEnd = {56}, kNop = {0};
std::vector<uint32_t> Entry(uint32_t id) { return {15, 4, id, 0x6e69616d, 0}; }

TEST(ShaderInlining, InlinedSizeOfTheCallGraph) {
  const uint64_t past = kShaderMaxInlinedInstructions + 1;
  // A chain of 40 functions each calling the one below twice.
  std::vector<std::vector<uint32_t>> doubling = {Entry(40), Function(0), kNop, kEnd};
  for (uint32_t f = 1; f <= 40; ++f) {
    for (const auto& i : {Function(f), Call(f - 1), Call(f - 1), kEnd}) doubling.push_back(i);
  }
  std::vector<uint32_t> truncated = Module({Entry(1), Function(1), kNop, kEnd});
  truncated.back() = 5u << 16;  // runs past the end
  std::vector<uint32_t> zeroLength = Module({Entry(1), Function(1), kNop, kEnd});
  zeroLength[15] = 0;  // the nop after the header, the entry point and the function
  const struct {
    const char* what;
    std::vector<uint32_t> words;
    uint64_t inlined;
  } table[] = {
      {"one function", Module({Entry(1), Function(1), kNop, kNop, kEnd}), 4},
      // main (5 own) calls g twice and h once; g (4) calls h; h (4): 5 + 2 * (4 + 4) + 4
      {"calls counted each time",
       Module({Entry(1), Function(1), Call(2), Call(2), Call(3), kEnd, Function(2), kNop, Call(3), kEnd, Function(3),
               kNop, kNop, kEnd}),
       25},
      {"only what the entry point reaches", Module({Entry(1), Function(1), kNop, kEnd, Function(2), kNop, kNop, kNop, kEnd}),
       3},
      {"no entry point: the largest function", Module({Function(1), kNop, kEnd, Function(2), kNop, kNop, kEnd}), 4},
      {"a call of no function of the module", Module({Entry(1), Function(1), Call(7), kEnd}), 3},
      {"doubling saturates", Module(doubling), past},
      {"a function calling itself", Module({Entry(1), Function(1), Call(2), kEnd, Function(2), Call(1), kEnd}), past},
      {"no header", {1, 2, 3}, 0},
      {"wrong magic", {0x01020304, 0, 0, 0, 0}, 0},
      {"an instruction past the end", truncated, 0},
      {"an instruction of no words", zeroLength, 0},
      {"a function never ended", Module({Entry(1), Function(1), kNop}), 0},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.what);
    EXPECT_EQ(ShaderSpirv_InlinedInstructions(e.words.data(), e.words.size()), e.inlined);
    std::string error;
    EXPECT_EQ(ShaderSpirv_InlinedWithinBound(e.words.data(), e.words.size(), &error), e.inlined != 0 && e.inlined != past);
  }
}

// A 21-level chain of doubling macros expands to about 2 million tokens. Each text hides its uses
// from a counter that does not expand as the preprocessor does, or costs the preprocessor more per
// token than it counted; all are refused by the bound before glslang's preprocessor spends its
// 20 s on them.
TEST(ShaderInlining, MacroExpansionsHiddenFromTheCounterAreCounted) {
  std::string chain = "#define A0 1+\n";
  for (int i = 1; i <= 21; ++i)
    chain += "#define A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1) + "\n";
  const std::string body = "float4 main() : COLOR0 { return 0; }\n";
  // 8,000 tokens through 100 calls: 800,000 tokens brought in by arguments, over which glslang's
  // preprocessor spent 6.5 s.
  std::string passed = "1";
  for (int i = 0; i < 4000; ++i) passed += "+1";
  for (int i = 0; i < 100; ++i) passed = "F(" + passed + ")";
  const struct {
    const char* what;
    std::string text;
  } table[] = {
      {"a long argument through many calls", "#define F(x) x\n#if " + passed + "\n#endif\n" + body},
      {"names joined by a dot", chain + "float4 main() : COLOR0 { float4 c; c.x = A21.A21; return 0; }\n"},
      {"a name after a number", chain + "#if 1.A21\n#endif\n" + body},
      {"an #undef in a branch not taken", chain + "#define X A21\n#if 0\n#undef X\n#endif\n#if X\n#endif\n" + body},
      {"a function-like definition in a branch not taken",
       chain + "#define X A21\n#ifdef NONE\n#define X(a) a\n#endif\n#if X\n#endif\n" + body},
      {"a name made by ##", chain + "#define CAT(a, b) a ## b\n#if CAT(A, 21)\n#endif\n" + body},
      {"a name made by ## in an object-like macro", chain + "#define B A ## 21\n#if B\n#endif\n" + body},
      {"a #line expanding a macro", chain + "#line A21\n" + body},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.what);
    std::string error;
    EXPECT_FALSE(ShaderText_MacrosWithinBounds(e.text.c_str(), e.text.size(), &error));
    EXPECT_EQ(error, "shader macros expand to more than 1048576 tokens\n");
  }
  // The same shapes with small expansions compile; an #undef outside any branch still ends a
  // macro.
  std::string errors;
  EXPECT_TRUE(CompileText(STAGE_PIXEL,
                          "#define CAT(a, b) a ## b\n#define X0 1\n#define Y 2.5\n#if X0 > 0\n"
                          "float4 main() : COLOR0 { float4 c = float4(CAT(X, 0), Y, 0, 1); return c * 0.5; }\n#endif\n",
                          &errors))
      << errors;
  std::string undone = chain + "#define X A21\n#undef X\n#if X\n#endif\n" + body;
  std::string error;
  EXPECT_TRUE(ShaderText_MacrosWithinBounds(undone.c_str(), undone.size(), &error)) << error;
}

}  // namespace
