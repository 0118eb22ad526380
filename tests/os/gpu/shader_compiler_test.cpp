// The shader compiler's constant tables and register assignment on real compiles, its failures,
// and the GLSL conventions the GL back end relies on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"
#include "os/gpu/shader_source.h"
#include "os/window/message_pump.h"

namespace {

using namespace gpu;

CompiledShader Compile(ShaderStage stage, const std::string& text) {
  CompiledShader out;
  std::string errors;
  EXPECT_TRUE(Shader_CompileHLSL(stage, text.c_str(), text.size(), &out, &errors)) << errors;
  return out;
}

const ShaderConstant* Find(const CompiledShader& c, const std::string& name) {
  for (const ShaderConstant& k : c.constants)
    if (k.name == name) return &k;
  return nullptr;
}

const char* kVertex = R"(
float4x4 qx_Matrices[5];
float scale;
float unusedOne;
float4 offsets[3];
int count;
float3x3 turn;
struct VSIn { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(VSIn i) {
  VSOut o;
  float3 p = mul(turn, i.pos.xyz) * scale + offsets[2].xyz * count;
  o.pos = mul(qx_Matrices[4], float4(p, 1.0));
  o.col = i.col;
  o.uv = i.uv;
  return o;
}
)";

struct Expected {
  const char* name;
  uint32_t set, index, count, parameterClass, type, rows, columns, elements, bytes;
};

TEST(ShaderCompiler, ConstantTableGivesEachConstantFreshRegistersInDeclarationOrder) {
  CompiledShader c = Compile(STAGE_VERTEX, kVertex);
  const Expected table[] = {
      {"qx_Matrices", REGSET_FLOAT4, 0, 20, PC_MATRIX_COLUMNS, PT_FLOAT, 4, 4, 5, 320},
      {"scale", REGSET_FLOAT4, 20, 1, PC_SCALAR, PT_FLOAT, 1, 1, 1, 4},
      {"offsets", REGSET_FLOAT4, 21, 3, PC_VECTOR, PT_FLOAT, 1, 4, 3, 48},
      {"count", REGSET_INT4, 0, 1, PC_SCALAR, PT_INT, 1, 1, 1, 4},
      {"turn", REGSET_FLOAT4, 24, 3, PC_MATRIX_COLUMNS, PT_FLOAT, 3, 3, 1, 36},
  };
  EXPECT_EQ(c.constants.size(), std::size(table));
  EXPECT_EQ(Find(c, "unusedOne"), nullptr) << "a constant the code never reads is left out";
  for (const Expected& e : table) {
    SCOPED_TRACE(e.name);
    const ShaderConstant* k = Find(c, e.name);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->registerSet, e.set);
    EXPECT_EQ(k->registerIndex, e.index);
    EXPECT_EQ(k->registerCount, e.count);
    EXPECT_EQ(k->parameterClass, e.parameterClass);
    EXPECT_EQ(k->type, e.type);
    EXPECT_EQ(k->rows, e.rows);
    EXPECT_EQ(k->columns, e.columns);
    EXPECT_EQ(k->elements, e.elements);
    EXPECT_EQ(k->bytes, e.bytes);
  }
}

TEST(ShaderCompiler, EveryRegisterLandsInsideTheBlockAndScalarsDoNotShareOne) {
  CompiledShader c = Compile(STAGE_VERTEX, kVertex);
  ASSERT_FALSE(c.blockName.empty());
  uint32_t floatRegisters = 0;
  for (const RegisterCopy& r : c.copies) {
    EXPECT_LE(r.offset + r.bytes, c.blockBytes);
    EXPECT_LE(r.bytes, 16u);
    if (r.set == REGSET_FLOAT4) ++floatRegisters;
  }
  EXPECT_EQ(floatRegisters, 27u);  // 20 + 1 + 3 + 3
  // Register 20 (scale) and register 0 of the integers (count) copy 4 bytes each to places of
  // their own.
  uint32_t scaleAt = ~0u, countAt = ~0u;
  for (const RegisterCopy& r : c.copies) {
    if (r.set == REGSET_FLOAT4 && r.index == 20) scaleAt = r.offset;
    if (r.set == REGSET_INT4 && r.index == 0) countAt = r.offset;
  }
  EXPECT_NE(scaleAt, ~0u);
  EXPECT_NE(countAt, ~0u);
  EXPECT_NE(scaleAt, countAt);
}

TEST(ShaderCompiler, ADeclarationsOwnRegisterHoldsAndTheOthersGoAroundIt) {
  CompiledShader c = Compile(STAGE_PIXEL, R"(
float4 fixedAt : register(c4);
float4 first;
float4x4 m;
float4 last;
float4 main(float4 col : COLOR0) : COLOR0 { return mul(m, col) + first + fixedAt + last; }
)");
  const std::pair<const char*, uint32_t> table[] = {{"fixedAt", 4}, {"first", 0}, {"m", 5}, {"last", 9}};
  for (const auto& e : table) {
    SCOPED_TRACE(e.first);
    const ShaderConstant* k = Find(c, e.first);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->registerIndex, e.second);
  }
  // Register 4 goes where fixedAt lies in the block, whatever offset the block gives it.
  uint32_t copies = 0;
  for (const RegisterCopy& r : c.copies) copies += r.index == 4 ? 1u : 0u;
  EXPECT_EQ(copies, 1u);
  CompiledShader out;
  std::string errors;
  const char* overlap = "float4 a : register(c1); float4x4 b : register(c0);\n"
                        "float4 main(float4 col : COLOR0) : COLOR0 { return mul(b, col) + a; }";
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, overlap, std::strlen(overlap), &out, &errors));
  EXPECT_NE(errors.find("overlaps"), std::string::npos) << errors;
}

TEST(ShaderCompiler, SamplersTakeTheirRegisterOrTheLowestFreeOneInDeclarationOrder) {
  CompiledShader c = Compile(STAGE_PIXEL, R"(
sampler2D first;
sampler2D fixedOne : register(s1);
sampler2D third;
sampler2D unusedSampler;
float4 tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(first, uv) * tex2D(fixedOne, uv) * tex2D(third, uv) * col * tint;
}
)");
  const std::pair<const char*, uint32_t> table[] = {{"first", 0}, {"fixedOne", 1}, {"third", 2}};
  for (const auto& e : table) {
    SCOPED_TRACE(e.first);
    const ShaderConstant* k = Find(c, e.first);
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->registerSet, REGSET_SAMPLER);
    EXPECT_EQ(k->registerIndex, e.second);
    EXPECT_EQ(k->type, PT_SAMPLER2D);
  }
  EXPECT_EQ(Find(c, "unusedSampler"), nullptr);
  EXPECT_EQ(c.samplers.size(), 3u);
  ASSERT_NE(Find(c, "tint"), nullptr);
  EXPECT_EQ(Find(c, "tint")->registerIndex, 0u);
}

TEST(ShaderCompiler, StagesNameTheirBlocksApartAndVaryingsBySemantic) {
  CompiledShader v = Compile(STAGE_VERTEX, kVertex);
  CompiledShader p = Compile(STAGE_PIXEL, R"(
float4 tint;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0, float2 at : VPOS) : COLOR0 {
  return col * tint + float4(uv, at);
}
)");
  EXPECT_NE(v.blockName, p.blockName);
  for (const char* varying : {"qx_v_COLOR0", "qx_v_TEXCOORD0"}) {
    EXPECT_NE(v.glsl.find(std::string("out ") + (varying[5] == 'C' ? "vec4 " : "vec2 ") + varying), std::string::npos)
        << varying << "\n" << v.glsl;
    EXPECT_NE(p.glsl.find(varying), std::string::npos) << varying << "\n" << p.glsl;
  }
  EXPECT_NE(v.glsl.find("gl_Position"), std::string::npos);
  EXPECT_NE(v.glsl.find(kPixelOffsetUniform), std::string::npos);
  EXPECT_NE(p.glsl.find("gl_FragCoord"), std::string::npos) << "VPOS reads the pixel position";
}

TEST(ShaderCompiler, FailuresGiveTheCompilersMessage) {
  const struct {
    const char* text;
    const char* message;  // a part of the message
  } table[] = {
      {"float4 main(float4 p : POSITION) : POSITION { return undefined_thing * p; }", "undefined_thing"},
      {"float4 main(float4 p : POSITION) : POSITION { return p +; }", "Expected"},
      {"", "empty"},
      // Compiling is with entry "main": a stage without it, or a text of blanks only, has none.
      {"float4 notmain(float4 col : COLOR0) : COLOR0 { return col; }", "main"},
      {" \t\r\n ", "main"},
  };
  for (const auto& row : table) {
    for (ShaderStage stage : {STAGE_VERTEX, STAGE_PIXEL}) {
      SCOPED_TRACE(std::string(stage == STAGE_VERTEX ? "vertex: " : "pixel: ") + row.text);
      CompiledShader out;
      std::string errors;
      EXPECT_FALSE(Shader_CompileHLSL(stage, row.text, std::strlen(row.text), &out, &errors));
      EXPECT_NE(errors.find(row.message), std::string::npos) << errors;
      EXPECT_TRUE(out.glsl.empty()) << out.glsl;
    }
  }
}

// Texts that would overflow the compiler's or the driver's stack, or take gigabytes, are refused
// with a message before any of it reaches them, as any other broken shader is.
TEST(ShaderCompiler, TextsBeyondTheBoundsAreRefusedWithAMessage) {
  std::string nested = "float4 main(float4 p : POSITION) : POSITION { return " + std::string(20000, '(') + "p" +
                       std::string(20000, ')') + "; }";
  auto lines = [](int n) {
    std::string text = "float4 main(float4 p : POSITION) : POSITION {\n  float4 a = p;\n";
    for (int i = 0; i < n; ++i) text += "a+=p;\n";
    return text + "  return a;\n}\n";
  };
  std::string chain = "float4 main(float4 p : POSITION) : POSITION { return p";
  for (int i = 0; i < 20000; ++i) chain += " + p";
  chain += "; }";
  std::string huge = "float4 main(float4 p : POSITION) : POSITION { return p; }\n// " + std::string(2u << 20, 'x');
  auto sines = [](int n) {
    std::string text = "float4 main(float4 p : POSITION) : POSITION {\n  float r = 0.0;\n";
    for (int i = 0; i < n; ++i) text += "  r += sin(p.x * " + std::to_string(i + 1) + ".0);\n";
    return text + "  return p * r;\n}\n";
  };
  std::string fourSums = "float4 v[200];\nfloat4 main(float4 p : POSITION) : POSITION {\n  float4 r = p;\n";
  for (int k = 0; k < 4; ++k) {
    fourSums += "  r += p";
    for (int i = 0; i < 1000; ++i) fourSums += " + v[" + std::to_string(i % 200) + "]";
    fourSums += ";\n";
  }
  fourSums += "  return r;\n}\n";
  auto localArray = [](const char* type, int n) {
    std::string size = std::to_string(n);
    return std::string("float4 main(float4 p : POSITION) : POSITION {\n  ") + type + " a[" + size +
           "];\n  for (int i = 0; i < " + size + "; ++i) a[i] = p.x * i;\n  return p * a[int(p.y) % " + size + "];\n}\n";
  };
  const struct {
    const char* what;
    std::string text;
    const char* message;
  } table[] = {
      {"20,000 nested parentheses", nested, "nests brackets"},
      {"200,000 lines", lines(200000), "too long"},
      {"20,000 lines", lines(20000), "statements"},
      {"a sum of 20,000 terms", chain, "operators"},
      {"a text of 2 MiB", huge, "too long"},
      // Within every bound above, each kept the driver busy for minutes and gigabytes.
      {"1,000 sines", sines(1000), "more than 16384 operations"},
      {"four sums of 1,000 vectors", fourSums, "more than 16384 operations"},
      {"a local array of 4,000,000 values", localArray("float", 4000000), "arrays with every function call inlined hold more than 1024 values"},
      {"a local array of 1,025 values", localArray("float", 1025), "hold more than 1024 values"},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.what);
    CompiledShader out;
    std::string errors;
    EXPECT_FALSE(Shader_CompileHLSL(STAGE_VERTEX, e.text.c_str(), e.text.size(), &out, &errors));
    EXPECT_NE(errors.find(e.message), std::string::npos) << errors;
    EXPECT_TRUE(out.glsl.empty());
  }
}

TEST(ShaderCompiler, BoundsCountCodeButNotComments) {
  auto nest = [](int n) { return std::string(static_cast<size_t>(n), '(') + std::string(static_cast<size_t>(n), ')'); };
  auto statements = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "a;";
    return s;
  };
  const struct {
    std::string text;
    bool within;
  } table[] = {
      {nest(kShaderMaxNesting), true},
      {nest(kShaderMaxNesting + 1), false},
      {"// " + nest(kShaderMaxNesting + 1) + "\nx;", true},
      {"/* " + nest(kShaderMaxNesting + 1) + " */ x;", true},
      {"/* " + nest(kShaderMaxNesting + 1), true},  // a comment never closed runs to the end
      {"{[(" + nest(kShaderMaxNesting - 3) + ")]}", true},
      {"{[(" + nest(kShaderMaxNesting - 2) + ")]}", false},
      {std::string(200, ')') + nest(kShaderMaxNesting), true},  // closing more than opened
      {statements(kShaderMaxStatements), true},
      {statements(kShaderMaxStatements + 1), false},
      {"a = b" + std::string(kShaderMaxChain - 1, '+') + ";" + std::string(kShaderMaxChain, '+'), true},
      {"a = b" + std::string(kShaderMaxChain, '+') + ";", false},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.text.substr(0, 60));
    std::string error;
    EXPECT_EQ(ShaderText_WithinBounds(e.text.c_str(), e.text.size(), &error), e.within) << error;
    EXPECT_EQ(error.empty(), e.within);
  }
}

// Each uniform's own register is found in one pass over the text: 5,000 uniforms load at once.
TEST(ShaderCompiler, ManyUniformsAreRefusedAtOnceWhenTheRegistersRunOut) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "float u" + std::to_string(i) + ";\n";
  text += "float4 main(float4 col : COLOR0) : COLOR0 {\n  float s = 0.0;\n";
  for (int i = 0; i < 5000; ++i) text += "  s += u" + std::to_string(i) + ";\n";
  text += "  return col * s;\n}\n";
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, text.c_str(), text.size(), &out, &errors));
  EXPECT_NE(errors.find("too many constant registers"), std::string::npos) << errors;
}

TEST(ShaderCompiler, OwnRegistersAreReadFromTheWholeNameOnly) {
  ShaderSourceIndex index(
      "float4 scale2 : register(c7);\n"
      "float4 scale;\n"
      "float4 xscale : register(c9);\n"
      "float4 arr [3] : register( C12 );\n"
      "bool flag : register(b3); int flag2 : register(i2);\n"
      "int both : register(i5); bool both_ : register(b1);\n"
      "sampler2D  tex : register(s2);\n"
      "float4 later : register(c1234567);\n"
      "float4 broken : register(c);\n");
  const struct {
    const char* name;
    const char* letters;
    int expected;
  } table[] = {{"scale2", "cC", 7}, {"scale", "cC", -1}, {"xscale", "cC", 9},  {"arr", "cC", 12},
               {"flag", "iIbB", 3}, {"flag2", "iIbB", 2}, {"both", "iIbB", 5}, {"tex", "sS", 2},
               {"tex", "cC", -1},   {"later", "cC", 123456}, {"broken", "cC", -1}};
  for (const auto& e : table) EXPECT_EQ(index.ExplicitRegister(e.name, e.letters), e.expected) << e.name;
  ShaderSourceIndex samplers("sampler2D b; float4 main() : COLOR0 {}\nsampler a;\nsamplerCUBE c;\nmysampler d;\n");
  EXPECT_LT(samplers.SamplerDeclaration("b"), samplers.SamplerDeclaration("a"));
  EXPECT_LT(samplers.SamplerDeclaration("a"), samplers.SamplerDeclaration("c"));
  EXPECT_EQ(samplers.SamplerDeclaration("d"), std::strlen("sampler2D b; float4 main() : COLOR0 {}\nsampler a;\nsamplerCUBE c;\nmysampler d;\n"));
}

// A global declared twice with another type made the compiler's front end read through a null
// symbol; any global declared twice is refused first, and nothing else is taken for one.
TEST(ShaderCompiler, AGlobalDeclaredTwiceIsRefusedBeforeTheCompiler) {
  const char* body = "\nfloat4 main(float4 p : POSITION) : POSITION { return p; }\n";
  const struct {
    const char* globals;
    const char* twice;
  } table[] = {
      {"float a; int a;", "a"},
      {"float a, b; int b;", "b"},
      {"float a[2]; float a[3];", "a"},
      {"static int a; float a;", "a"},
      {"float a : register(c1); float2 a : register(c2);", "a"},
      {"cbuffer c : register(b0) { float a; }; int a;", "a"},
      {"sampler2D a; float a;", "a"},
      {"struct S { float x; }; S a; float a;", "a"},
      {"float4 f(float4 x) { float a; return x; }\nfloat a; int a;", "a"},
      {"float4 f(float4 x) : COLOR0 { return x; }\nfloat a; int a;", "a"},
      // the front end's recovery from a missing comma declares the names after the first too
      {"float a t; int a;", "a"},
      {"float4 x : S m; int m;", "m"},
      {"float4x4 m[5]t; float4 x : S m[5]t;", "m"},
      {"float1 x uint; float2 uint;", "uint"},
      // through the preprocessor (the text alone shows one declaration)
      {"#define X(t) t a;\nX(float) X(int)", ""},
      {"#define A float a;\nA int a;", ""},
      // one declaration each
      {"float a; int b; float4 c[2], d : register(c9);", ""},
      {"vector<float, 4> v; matrix<float, 4, 4> m; float x;", ""},
      {"float a < string name = \"a\"; int n = 1; >; float b : COLOR < string name = \"b\"; int n = 2; >;", ""},
      {"struct S { float a; float b; }; S s; struct T { float a; }; T t; S u;", ""},
      {"typedef float4 colour; colour a; colour b; row_major float4x4 m; row_major float4x4 n;", ""},
      {"struct V { float4 p : POSITION; }; V f(V v) { return v; } V g(V v) { return v; }", ""},
      {"float f(float a); float f(float2 a); float f(float a) { float b = a; return b; }", ""},
      {"cbuffer c { float a; }; cbuffer d { float b; };", ""},
      {"static const float w[3] = { 1, 2, 3 }, x = 1 < 2; float y;", ""},
      {"sampler2D s = sampler_state { Texture = <t>; }; texture t;", ""},
      {"// float a; float a;\n/* int a; */ float a;\n#define X float a;\n", ""},
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.globals);
    EXPECT_EQ(ShaderText_RedeclaredGlobal(e.globals, std::strlen(e.globals)), e.twice);
    if (*e.twice == '\0' && e.globals[0] != '#') continue;
    std::string text = std::string(e.globals) + body;
    CompiledShader out;
    std::string errors;
    EXPECT_FALSE(Shader_CompileHLSL(STAGE_VERTEX, text.c_str(), text.size(), &out, &errors));
    EXPECT_NE(errors.find(std::string("redefinition of '") + (*e.twice ? e.twice : "a") + "'"), std::string::npos)
        << errors;
  }
  // Preprocessor lines that declare each global once compile as before.
  Compile(STAGE_VERTEX, "#define SCALE 2\n#define DECLARE(t, n) t n;\nDECLARE(float, a)\n#if SCALE > 1\nfloat b;\n#endif\n"
                        "float4 main(float4 p : POSITION) : POSITION { return p * SCALE * a * b; }\n");
}

// The checks read the text the preprocessor keeps: a global declared once in each branch of an
// #if compiles, and its own register is the kept branch's; one truly declared twice is refused.
TEST(ShaderCompiler, AGlobalDeclaredOnceInEachBranchCompiles) {
  const std::string branches =
      "#if STRONG\nstatic const float STRENGTH = 1.0;\nfloat4 tint;\n#else\n"
      "static const float STRENGTH = 0.5;\nfloat4 tint : register(c4);\n#endif\n"
      "float4 main(float4 c : COLOR0) : COLOR0 { return c * tint * STRENGTH; }\n";
  const struct {
    const char* strong;
    uint32_t tintRegister;
  } table[] = {{"#define STRONG 1\n", 0}, {"#define STRONG 0\n", 4}};
  for (const auto& e : table) {
    SCOPED_TRACE(e.strong);
    CompiledShader c = Compile(STAGE_PIXEL, e.strong + branches);
    const ShaderConstant* tint = Find(c, "tint");
    ASSERT_NE(tint, nullptr);
    EXPECT_EQ(tint->registerIndex, e.tintRegister);
  }
  const char* twice = "#if 1\nfloat4 tint;\n#endif\nfloat4 tint : register(c4);\n"
                      "float4 main(float4 c : COLOR0) : COLOR0 { return c * tint; }\n";
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, twice, std::strlen(twice), &out, &errors));
  EXPECT_EQ(errors, "redefinition of 'tint'\n");
}

// The front end read through a null variable for an entry parameter without a name, through a
// null type or symbol for an array size that ends in no `]`, and through a null symbol for a
// text that is just `in`.
TEST(ShaderCompiler, ParametersTheFrontEndCannotReadAreRefused) {
  const char* unnamed = "a parameter of main has no name";
  const char* open = "an array size is not closed";
  const char* global = "in, out and inout are for parameters only";
  const struct {
    const char* text;
    const char* refusal;  // null: taken
  } table[] = {
      {"float4 main(float, float2 at : VPOS) : COLOR0 { return at.xyxy; }", unnamed},
      {"float4 main(float2 at : VPOS, in float4) : COLOR0 { return at.xyxy; }", unnamed},
      {"float4 main(float4 : COLOR0) : COLOR0 { return 1; }", unnamed},
      {"float4 main(float4 pos [: POSITION) : POSITION { return pos; }", open},
      {"float4 f(float4 pos[2 : X]) { return 1; }\nfloat4 main() : COLOR0 { return 1; }", open},
      {"float4 f(float4 pos[;]) { return 1; }", open},
      {"float4 f(float4 pos[) { return 1; }", open},
      {"float4 f(float4 pos[", open},
      {"float4x4 m[a m[5]t;\nfloat4 t5]t;", open},
      {"float4 a[2; float4 b;", open},
      {"float4x4 m[2][3]; static const float w[(1 + 2)] = { 1, 2, 3 }; float4 main() : COLOR0 { return w[m[0][0]]; }",
       nullptr},
      {"in", global},
      {"in float", global},
      {"float4 a; out float4 b;", global},
      {"struct S { float x; };\ninout S s;", global},
      {"float4 main(float4 c : COLOR0, uniform float2 at : VPOS) : COLOR0 { return c; }", nullptr},
      {"float4 main(vector<float, 4> c : COLOR0, float k[2] : TEXCOORD0) : COLOR0 { return c * k[0]; }", nullptr},
      {"float4 f(float) { return 1; }\nfloat4 main() : COLOR0 { return f(1); }", nullptr},
      {"float4 main(void) : COLOR0 { return 1; }", nullptr},
      {"float4 f(float4 pos[2], float k[(1 + 1)]) { return pos[0] * k[1]; }", nullptr},
      {"float4 f(float4 pos[]) { float4 local[; return pos[0]; }", nullptr},  // bodies are the compiler's
  };
  for (const auto& e : table) {
    SCOPED_TRACE(e.text);
    const size_t n = std::strlen(e.text);
    EXPECT_EQ(ShaderText_EntryParametersNamed(e.text, n), e.refusal != unnamed);
    EXPECT_EQ(ShaderText_ArraySizesClosed(e.text, n), e.refusal != open);
    EXPECT_EQ(ShaderText_GlobalsWithoutParameterModifiers(e.text, n), e.refusal != global);
    if (e.refusal == nullptr) continue;
    CompiledShader out;
    std::string errors;
    EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, e.text, n, &out, &errors));
    EXPECT_NE(errors.find(e.refusal), std::string::npos) << errors;
  }
}

// glslang's front end reads through a null pointer on this body; it runs in a child process, so
// the text fails to compile and the program goes on.
TEST(ShaderCompiler, ATextThatStopsTheCompilerFailsToCompile) {
  const char* text = "float4 main() : COLOR0 { float4 c = abs(x ++i); return c; }";
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, text, std::strlen(text), &out, &errors));
  EXPECT_NE(errors.find("the shader compiler stopped on this text"), std::string::npos) << errors;
  // The next text compiles as ever.
  Compile(STAGE_PIXEL, "float4 main(float4 c : COLOR0) : COLOR0 { return abs(c); }");
}

// One compiler process compiles text after text; one that dies on a text is replaced by a new
// one for the next text.
TEST(ShaderCompiler, OneCompilerProcessCompilesEveryTextUntilItDies) {
  const char* plain = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
  Compile(STAGE_PIXEL, plain);
  int first = ShaderCompilerProcess_Id();
  ASSERT_GT(first, 0);
  Compile(STAGE_VERTEX, "float4 main(float4 p : POSITION) : POSITION { return p; }");
  Compile(STAGE_PIXEL, plain);
  EXPECT_EQ(ShaderCompilerProcess_Id(), first);
  const char* fatal = "float4 main() : COLOR0 { float4 c = abs(x ++i); return c; }";
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, fatal, std::strlen(fatal), &out, &errors));
  EXPECT_EQ(errors, "the shader compiler stopped on this text\n");
  EXPECT_EQ(ShaderCompilerProcess_Id(), 0);
  Compile(STAGE_PIXEL, plain);
  EXPECT_GT(ShaderCompilerProcess_Id(), 0);
  EXPECT_NE(ShaderCompilerProcess_Id(), first);
}

// A text the compiler works on for long (here 4,000 statements) is ended once the compiles'
// budget is spent, and refused; with the budget lifted the next text compiles.
TEST(ShaderCompiler, ACompileBeyondTheBudgetEndsTheCompilerAndIsRefused) {
  std::string slow = "float4 main(float4 c : COLOR0) : COLOR0 {\n  float4 a = c;\n";
  for (int i = 0; i < 4000; ++i) slow += "  a = a * c.x + sin(a.yzwx) * " + std::to_string(i) + ".5;\n";
  slow += "  return a;\n}\n";
  CompiledShader out;
  std::string errors;
  ShaderCompilerProcess_SetBudget(1e-3);
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, slow.c_str(), slow.size(), &out, &errors));
  EXPECT_EQ(errors, "the game's shaders took more than 0.001 s to compile; this one is not compiled\n");
  EXPECT_EQ(ShaderCompilerProcess_Id(), 0);
  // Once spent, no text is compiled.
  const char* plain = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, plain, std::strlen(plain), &out, &errors));
  ShaderCompilerProcess_SetBudget(0);
  Compile(STAGE_PIXEL, plain);
}

// A stop request (a stop signal, the window's close button) ends the compiler process and the
// compile at once; the caller ends the player.
TEST(ShaderCompiler, AStopRequestEndsTheCompile) {
  const char* plain = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
  Compile(STAGE_PIXEL, plain);
  Window_NoteCloseRequest();
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, plain, std::strlen(plain), &out, &errors));
  Window_ResetStopRequests();
  EXPECT_EQ(errors, kShaderCompileStoppedMessage);
  EXPECT_EQ(ShaderCompilerProcess_Id(), 0);
  Compile(STAGE_PIXEL, plain);
}

// Texts whose macros expand past the bound are refused by it before glslang's preprocessor
// expands them (which took 20 s of processor time for the 28-level chain of `#if`, and took
// memory without end for the others); macros that expand within it compile.
TEST(ShaderCompiler, MacrosExpandingPastTheBoundAreRefused) {
  auto chain = [](const char* first, const char* each, int levels) {
    std::string t = std::string("#define A0") + first + "\n";
    for (int i = 1; i <= levels; ++i) {
      std::string n = std::to_string(i), p = std::to_string(i - 1);
      std::string line = each;
      for (size_t at; (at = line.find('@')) != std::string::npos;) line.replace(at, 1, p);
      t += "#define A" + n + line + "\n";
    }
    return t;
  };
  const char* body = "float4 main() : COLOR0 { return 0; }\n";
  const std::string table[] = {
      chain(" 1+", " A@ A@", 28) + "#if A28 1\n#endif\n" + body,
      chain("(x) x x", "(x) A@(x) A@(x)", 39) + "float4 main() : COLOR0 { float a = A39(1+); return a; }\n",
      // arguments are expanded before they replace a parameter
      "#define F(x) x x x x\n#define G(x) F(F(F(F(x))))\n#define H(x) G(G(G(G(x))))\n#if H(H(1)) 1\n#endif\n" +
          std::string(body),
      // a name expanded into a function-like macro's takes its arguments from the text after it
      chain(" 1+", " A@ A@", 22) + "#define F(x) x x x x x x\n#define G F\n#if G(G(A22)) 1\n#endif\n" + body,
      // a smaller body defined again does not hide the larger one of another branch
      chain(" 1+", " A@ A@", 28) + "#ifdef NONE\n#define B A28\n#else\n#define B 1\n#endif\n#if B\n#endif\n" + body,
  };
  for (const std::string& text : table) {
    SCOPED_TRACE(text.substr(text.size() - 60));
    CompiledShader out;
    std::string errors;
    EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, text.c_str(), text.size(), &out, &errors));
    EXPECT_EQ(errors, "shader macros expand to more than 1048576 tokens\n");
  }
  std::string deep = "#define B0 1\n";
  for (int i = 1; i <= 200; ++i) deep += "#define B" + std::to_string(i) + " B" + std::to_string(i - 1) + "\n";
  deep += "#if B200\n#endif\n" + std::string(body);
  CompiledShader out;
  std::string errors;
  EXPECT_FALSE(Shader_CompileHLSL(STAGE_PIXEL, deep.c_str(), deep.size(), &out, &errors));
  EXPECT_EQ(errors, "shader macros expand within one another more than 128 deep\n");
  // A chain of 12 doublings (4,096 tokens), a recursive name and calls in arguments compile.
  Compile(STAGE_PIXEL, chain(" 1+", " A@ A@", 12) + "#define X X\n#define F(x, y) (x + y)\n#if A12 1 > 0\n"
                       "float4 main() : COLOR0 { return F(F(1, 2), F(3, 4)) * 0; }\n#endif\n");
}

TEST(ShaderCompiler, InputLocationsFollowTheSemantic) {
  const struct {
    uint32_t usage, index;
    int location;
  } table[] = {{DECLUSAGE_POSITION, 0, 0}, {DECLUSAGE_POSITIONT, 0, 0}, {DECLUSAGE_NORMAL, 0, 1},
               {DECLUSAGE_COLOR, 0, 2},    {DECLUSAGE_TEXCOORD, 0, 3},  {DECLUSAGE_COLOR, 1, 4},
               {DECLUSAGE_TEXCOORD, 1, 5}, {DECLUSAGE_TEXCOORD, 7, 11}, {DECLUSAGE_TEXCOORD, 8, -1},
               {DECLUSAGE_TANGENT, 0, 14}, {DECLUSAGE_FOG, 0, -1}};
  for (const auto& e : table) EXPECT_EQ(Shader_InputLocation(e.usage, e.index), e.location) << e.usage << "/" << e.index;
}

}  // namespace
