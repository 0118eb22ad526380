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

// A pixel stage of `declarations`, then `body` in main, returning `result` (a float).
std::string Stage(const std::string& declarations, const std::string& body, const std::string& result) {
  return declarations + "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {\n" + body +
         "  return c * " + result + ";\n}\n";
}

// `name` of `type` and `size` (with its brackets) filled by a loop; an element read.
std::string Filled(const std::string& name, const std::string& size, int count) {
  std::string n = std::to_string(count);
  return "  for (int i = 0; i < " + n + "; ++i) " + name + "[i]" + (size.find("][") != std::string::npos ? "[1]" : "") +
         " = c.x * i;\n";
}

std::string LocalArray(const char* type, const std::string& size, int count) {
  return Stage("", std::string("  ") + type + " a" + size + ";\n" + Filled("a", size, count),
               "a[int(uv.x * 7.0)]" + std::string(size.find("][") != std::string::npos ? "[1]" : "") +
                   (std::string(type) == "float" ? "" : ".x"));
}

// Functions holding a local array of `size` floats, called `calls` times: each call brings its
// copy into the inlined code.
std::string CalledArray(int size, int calls) {
  std::string n = std::to_string(size);
  std::string f = "float f(float x) {\n  float a[" + n + "];\n  for (int i = 0; i < " + n +
                  "; ++i) a[i] = x * i;\n  return a[int(x) % " + n + "];\n}\n";
  std::string sum = "0.0";
  for (int k = 0; k < calls; ++k) sum += " + f(c.x * " + std::to_string(k + 1) + ".0)";
  return Stage(f, "  float r = " + sum + ";\n", "r");
}

// `n` sines added up, in statements of 10.
std::string Sines(int n) {
  std::string body = "  float r = 0.0;\n";
  for (int i = 0; i < n; ++i)
    body += (i % 10 == 0 ? "  r += " : " + ") + ("sin(uv.x * " + std::to_string(i + 1) + ".0)") + (i % 10 == 9 || i == n - 1 ? ";\n" : "");
  return Stage("", body, "r");
}

// A stage at each new bound compiles; one past it is refused as not compiled, with a message
// naming the bound. Each was loaded before, and the one past kept the driver busy for seconds to
// minutes (a local array of 4,000,000 values for minutes and gigabytes).
TEST(ShaderInlining, ArraysAndOperationsPastTheirBoundsAreRefused) {
  const std::string values = "the shader's arrays with every function call inlined hold more than 1024 values\n";
  const std::string operations =
      "the shader's code with every function call inlined is more than 16384 operations (a texture read or a "
      "function such as sin 16)\n";
  const struct {
    const char* what;
    std::string at, past;
    const std::string& message;
  } table[] = {
      {"a local array", LocalArray("float", "[1024]", 1024), LocalArray("float", "[1025]", 1025), values},
      {"a local array of vectors", LocalArray("float4", "[256]", 256), LocalArray("float4", "[257]", 257), values},
      {"a local array of arrays", LocalArray("float", "[32][32]", 32), LocalArray("float", "[32][33]", 32), values},
      {"a local structure holding an array",
       Stage("struct S { float4 a[255]; float4 b; };\n", "  S s;\n" + Filled("s.a", "[255]", 255), "s.a[int(uv.x)].x + s.b.y"),
       Stage("struct S { float4 a[255]; float4 b; float c; };\n", "  S s;\n" + Filled("s.a", "[255]", 255),
             "s.a[int(uv.x)].x + s.b.y + s.c"),
       values},
      {"a static global array", Stage("static float g[1024];\n", Filled("g", "[1024]", 1024), "g[int(uv.x * 7.0)]"),
       Stage("static float g[1025];\n", Filled("g", "[1025]", 1025), "g[int(uv.x * 7.0)]"), values},
      {"a local array in a function, once for each call", CalledArray(512, 2), CalledArray(512, 3), values},
      {"sines", Sines(100), Sines(1000), operations},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.what);
    std::string errors;
    EXPECT_TRUE(CompileText(STAGE_PIXEL, e.at, &errors)) << errors << e.at;
    errors.clear();
    EXPECT_FALSE(CompileText(STAGE_PIXEL, e.past, &errors)) << e.past;
    EXPECT_EQ(errors, e.message);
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

// The operations and array values of modules by hand, at each bound and past it: an instruction
// counts once for each value of its result, a texture read or an extended instruction 16 times
// that, a product over rows and columns 4 times; arrays in function variables once for each call,
// private globals once.
TEST(ShaderInlining, InlinedOperationsAndArrayValues) {
  // float (2), float4 (3), int (4), the constants 1024 (5), 1025 (6) and 512 (13); float[1024]
  // (7), float[1025] (8), float[512] (14), float[length 99, no constant] (15); pointers to them:
  // function float[1024] (9), float[1025] (10), private float[1024] (11), function float[512]
  // (16), function float[99?] (17), function float4 (18); a structure of float4[256] and a
  // float4 (19), function pointer to it (20).
  const std::vector<std::vector<uint32_t>> types = {
      {22, 2, 32}, {23, 3, 2, 4}, {21, 4, 32, 0}, {43, 4, 5, 1024}, {43, 4, 6, 1025}, {43, 4, 13, 512},
      {28, 7, 2, 5}, {28, 8, 2, 6}, {28, 14, 2, 13}, {28, 15, 2, 99}, {32, 9, 7, 7}, {32, 10, 7, 8},
      {32, 11, 6, 7}, {32, 16, 7, 14}, {32, 17, 7, 15}, {32, 18, 7, 3}, {43, 4, 21, 256}, {28, 22, 3, 21},
      {30, 19, 22, 3}, {32, 20, 7, 19}};
  auto module = [&types](std::vector<std::vector<uint32_t>> body) {
    std::vector<std::vector<uint32_t>> all = {Entry(1)};
    all.insert(all.end(), types.begin(), types.end());
    all.insert(all.end(), body.begin(), body.end());
    return Module(all);
  };
  auto nops = [](uint32_t n) {
    std::vector<std::vector<uint32_t>> body = {Function(1)};
    for (uint32_t i = 0; i < n; ++i) body.push_back(kNop);
    body.push_back(kEnd);
    return body;
  };
  auto variable = [](uint32_t pointer, uint32_t storage) { return std::vector<uint32_t>{59, pointer, 80 + pointer, storage}; };
  std::vector<std::vector<uint32_t>> privateArray = {variable(11, 6), Function(1), variable(16, 7), variable(16, 7), kEnd};
  const uint64_t work = kShaderMaxInlinedWork, values = kShaderMaxArrayValues;
  const struct {
    const char* what;
    std::vector<uint32_t> words;
    uint64_t operations, arrayValues;
  } table[] = {
      {"plain instructions at the operations bound", module(nops(work - 2)), work, 0},
      {"one past it", module(nops(work - 1)), work + 1, 0},
      {"a texture read of a vector", module({Function(1), {87, 3, 30, 31, 32}, kEnd}), 2 + 4 * 16, 0},
      {"sin of a float", module({Function(1), {12, 2, 30, 1, 13, 31}, kEnd}), 2 + 16, 0},
      {"a matrix times a vector", module({Function(1), {145, 3, 30, 31, 32}, kEnd}), 2 + 4 * 4, 0},
      {"an addition of vectors", module({Function(1), {129, 3, 30, 31, 32}, kEnd}), 2 + 4, 0},
      {"a local array at the bound", module({Function(1), variable(9, 7), kEnd}), 3, values},
      {"a local array past it", module({Function(1), variable(10, 7), kEnd}), 3, values + 1},
      {"a local structure holding an array", module({Function(1), variable(20, 7), kEnd}), 3, values + 1},
      {"a local vector", module({Function(1), variable(18, 7), kEnd}), 3, 0},
      {"an array of a length that is no constant", module({Function(1), variable(17, 7), kEnd}), 3, values + 1},
      {"a local array in a function called twice",
       module({Function(1), Call(2), Call(2), kEnd, Function(2), variable(16, 7), kEnd}), 4 + 3 * 2, values},
      {"called three times", module({Function(1), Call(2), Call(2), Call(2), kEnd, Function(2), variable(16, 7), kEnd}),
       5 + 3 * 3, values + 1},
      {"a private array and two local ones", module(privateArray), 4, values + 1},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.what);
    ShaderSpirvSize size = ShaderSpirv_InlinedSize(e.words.data(), e.words.size());
    EXPECT_EQ(size.count[kShaderSpirvWork], e.operations);
    EXPECT_EQ(size.count[kShaderSpirvArrayValues], e.arrayValues);
    std::string error;
    bool within = e.operations <= work && e.arrayValues <= values;
    EXPECT_EQ(ShaderSpirv_InlinedWithinBound(e.words.data(), e.words.size(), &error), within) << error;
    if (!within) {
      EXPECT_NE(error.find(e.operations > work ? "16384 operations" : "1024 values"), std::string::npos) << error;
    }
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
