// The shader table over the recording device: reading SHDR records and refusing damaged ones,
// the uniform table, the setters' reach, the built-in uniforms of an applied shader, and the
// screen blit, which draws with no shader; and the reference's example pair, drawn on the
// OpenGL device.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/gr_3d.h"
#include "graphics/graphics_builtins.h"
#include "graphics/shader.h"
#include "graphics/texture_table.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/rvalue.h"
#include "support/captured_messages.h"
#include "support/builtin_call.h"
#include "support/chunk_image.h"
#include "support/source_dir.h"
#include "support/test_values.h"

namespace {

// Two names here matter to later tests. "tint" is declared in the pixel text as well, so one name
// has an entry in both stages. "after" is declared straight after "extra", where a matrix write
// running past the end of "extra" would show.
constexpr const char* kVertex = R"(
float4x4 qx_Matrices[5];
float4 tint;
float4x4 extra;
float4 after;
struct VSOut { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VSOut main(float4 pos : POSITION, float4 col : COLOR0, float2 uv : TEXCOORD0) {
  VSOut o;
  o.pos = mul(qx_Matrices[4], mul(extra, pos)) + after;
  o.col = col * tint;
  o.uv = uv;
  return o;
}
)";
// The base texture is pinned to sampler 2, so a stage taken from the shader can be told apart from
// the default stage 0. The unpinned sampler gets register 0.
constexpr const char* kPixel = R"(
sampler2D other;
sampler2D qx_BaseTexture : register(s2);
float4 tint;
float4 qx_AmbientColour;
int qx_LightingEnabled;
float4 main(float4 col : COLOR0, float2 uv : TEXCOORD0) : COLOR0 {
  return tex2D(qx_BaseTexture, uv) * tex2D(other, uv) * col * tint * qx_AmbientColour * qx_LightingEnabled;
}
)";

// The texts are borrowed pointers and must stay alive until Build has copied them into the image.
// A null vertex or fragment text is written as offset 0, which makes a record without that stage.
struct Record {
  const char* name;
  const char* vertex;
  const char* fragment;
  std::vector<std::string> attributes;
};

// A SHDR payload of the records (null: an empty slot), texts before it.
GameChunk Build(ChunkImage& img, const std::vector<const Record*>& records) {
  // The words of each record are collected first because adding a text writes to the image. Doing
  // so now keeps the texts ahead of the chunk's start. A null record becomes an empty word list.
  std::vector<std::vector<uint32_t>> words;
  for (const Record* r : records) {
    if (!r) {
      words.push_back({});
      continue;
    }
    // The word positions matter to the damaged-record test: 0 is the name, 6 the vertex text, 7
    // the fragment text, 10 the attribute count, and the attribute names follow from 11.
    std::vector<uint32_t> w = {img.Text(r->name), 4, 0, 0, 0, 0, r->vertex ? img.Text(r->vertex) : 0,
                               r->fragment ? img.Text(r->fragment) : 0, 0, 0,
                               static_cast<uint32_t>(r->attributes.size())};
    for (const std::string& a : r->attributes) w.push_back(img.Text(a));
    words.push_back(w);
  }
  uint32_t begin = img.Here();
  uint32_t list = img.List(static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < words.size(); ++i) {
    // The slot keeps the value the list was made with, so the record still counts but has no
    // shader.
    if (words[i].empty()) continue;
    // Records have different lengths, so a slot can be filled in only when the image has reached
    // its record. Slot i lies 4 * i bytes after the first.
    img.Patch(list + 4 * static_cast<uint32_t>(i), img.Here());
    for (uint32_t w : words[i]) img.U32(w);
  }
  return img.Chunk(begin, "SHDR");
}

class ShaderTest : public RecordingFixture {
 protected:
  void TearDown() override {
    // Shaders hold device objects, so they are freed before the base fixture is torn down.
    Shader_FreeAll();
    RecordingFixture::TearDown();
  }
  // Loads a chunk of a single record, which therefore lands in slot 0. A record that fails to
  // compile still yields a shader with its error set, so callers check hasError themselves.
  Shader* LoadOne(const Record& r) {
    chunk = Build(img, {&r});
    EXPECT_TRUE(Shader_CompileAll(chunk)) << GameFile_LastError();
    return Shader_Get(0);
  }
  // A register holds four floats, so register 11 starts at index 44. Stage 0 is the vertex stage
  // and 1 the pixel stage.
  const float* Floats(uint32_t stage, uint32_t reg) const { return &device->floatConstants[stage][reg * 4]; }
  ChunkImage img;
  GameChunk chunk;
};

TEST_F(ShaderTest, RecordsCompileIntoAUniformTableOfBothStages) {
  Record r{"sh_one", kVertex, kPixel, {"in_Position", "in_Colour"}};
  // The vertex text is good and only the fragment names something undeclared. The shader must
  // still end up with no vertex shader and no uniforms: a pair is kept whole or not at all.
  Record broken{"sh_broken", kVertex, "float4 main() : COLOR0 { return nothing; }", {}};
  chunk = Build(img, {&r, nullptr, &broken});
  ASSERT_TRUE(Shader_CompileAll(chunk)) << GameFile_LastError();
  ASSERT_EQ(Shader_Count(), 3);
  // The empty slot is included in the count of 3 yet does not exist as a shader, so a valid index
  // alone is no proof that a shader is there.
  EXPECT_FALSE(Shader_Exists(1));
  EXPECT_FALSE(Shader_Exists(3));
  EXPECT_FALSE(Shader_Exists(-1));
  Shader* s = Shader_Get(0);
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->hasError) << s->error;
  EXPECT_STREQ(s->name, "sh_one");
  ASSERT_EQ(s->attributes.size(), 2u);
  EXPECT_STREQ(s->attributes[1], "in_Colour");
  ASSERT_NE(s->vertexShader, nullptr);
  ASSERT_NE(s->pixelShader, nullptr);
  // Vertex constants first, then the pixel stage's.
  std::vector<std::pair<std::string, int>> names;
  for (const ShaderUniform& u : s->uniforms) names.emplace_back(u.name, u.vertex);
  const std::vector<std::pair<std::string, int>> want = {
      {"qx_Matrices", 1}, {"tint", 1}, {"extra", 1}, {"after", 1}, {"tint", 0},
      {"qx_AmbientColour", 0}, {"qx_LightingEnabled", 0}, {"other", 0}, {"qx_BaseTexture", 0}};
  EXPECT_EQ(names, want);
  // The matrices, ambient colour and lighting fields are positions in the uniform table listed
  // above, with -1 for a name the shader lacks. The base texture field is a sampler register
  // instead: 2, although its table position is 8.
  EXPECT_EQ(s->matrices, 0);
  EXPECT_EQ(s->baseTexture, 2);
  EXPECT_EQ(Shader_FindSampler(s, "other"), 0);
  EXPECT_EQ(s->ambientColour, 5);
  EXPECT_EQ(s->lightingEnabled, 6);
  EXPECT_EQ(s->lightsColour, -1);
  EXPECT_EQ(Shader_FindUniform(s, "missing"), -1);
  // A fragment stage that fails keeps its message for shader_set; loading goes on.
  Shader* b = Shader_Get(2);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(b->hasError);
  EXPECT_EQ(b->errorInFragment, 1);
  EXPECT_NE(b->error.find("nothing"), std::string::npos) << b->error;
  EXPECT_EQ(b->vertexShader, nullptr);
  EXPECT_TRUE(b->uniforms.empty());
}

TEST_F(ShaderTest, AShaderWithoutItsPairIsAnInvalidShader) {
  // The capture has to start before loading, because the message is written while the record is
  // compiled.
  testvalues::StartCapture(Builtin_SetErrorSink);
  Record r{"sh_half", kVertex, nullptr, {}};
  Shader* s = LoadOne(r);
  testvalues::StopCapture(Builtin_SetErrorSink);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasError);
  EXPECT_EQ(s->error, "Invalid shader");
  std::string log;
  // The captured lines are joined, so the search does not depend on how the message was divided
  // into lines.
  for (const std::string& line : testvalues::CapturedConsoleLines()) log += line;
  EXPECT_NE(log.find("Invalid shader (is it marked as incompatible type for this target?) \"sh_half\""),
            std::string::npos)
      << log;
}

// A text past the compiler's bounds is a broken shader like any other: loading goes on, the
// shader is not compiled and the log names it.
TEST_F(ShaderTest, ATextTooDeepForTheCompilerLoadsAsNotCompiled) {
  // The string needs a name of its own: the record keeps only its pointer, and Build reads through
  // it later.
  const std::string deep = "float4 main(float4 p : POSITION) : POSITION { return " + std::string(20000, '(') + "p" +
                           std::string(20000, ')') + "; }";
  testvalues::StartCapture(Builtin_SetErrorSink);
  Record r{"sh_deep", deep.c_str(), kPixel, {}};
  Shader* s = LoadOne(r);
  testvalues::StopCapture(Builtin_SetErrorSink);
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(s->hasError);
  // 0 places the failure in the vertex stage, where the earlier broken fragment gave 1.
  EXPECT_EQ(s->errorInFragment, 0);
  EXPECT_EQ(s->vertexShader, nullptr);
  std::string log;
  for (const std::string& line : testvalues::CapturedConsoleLines()) log += line;
  EXPECT_NE(log.find("Error in vertex shader \"sh_deep\""), std::string::npos) << log;
  EXPECT_NE(log.find("nests brackets"), std::string::npos) << log;
}

TEST_F(ShaderTest, DamagedRecordsEndLoadingNamingTheChunk) {
  struct Case {
    const char* what;
    uint32_t word;   // index of the record word to replace
    uint32_t value;  // its new value
  };
  // Each row damages a single word of an otherwise good record, so a refusal can come only from
  // that word. The count 0x40000000 would need four times as many bytes for its names, which no
  // longer fits in 32 bits: a bounds check that multiplies first would see 0.
  const Case table[] = {
      {"name outside the image", 0, 0x7FFFFFF0u},
      {"text outside the image", 6, 0x7FFFFFF0u},
      {"attribute count past the chunk", 10, 0x40000000u},
      {"attribute name outside the image", 11, 0xFFFFFFF0u},
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.what);
    ChunkImage image;
    Record r{"sh", "float4 main() : POSITION { return 0; }", "float4 main() : COLOR0 { return 1; }", {"a"}};
    GameChunk built = Build(image, {&r});
    uint32_t record = 0;
    // The payload starts with the record count, so the first slot, holding the record's offset, is
    // 4 bytes in. Word 10 of the record is then patched at that offset plus 40.
    built.payload.ReadU32(built.payload.Begin() + 4, &record);
    image.Patch(record + 4 * c.word, c.value);
    built = image.Chunk(built.payload.Begin(), "SHDR");
    // Cleared for each row, so that the chunk name found below comes from this row's failure and
    // not from an earlier one.
    GameFile_ClearError();
    EXPECT_FALSE(Shader_CompileAll(built));
    EXPECT_NE(std::string(GameFile_LastError()).find("SHDR"), std::string::npos) << GameFile_LastError();
    Shader_FreeAll();
  }
  // A record that starts past the chunk's end.
  ChunkImage image;
  uint32_t begin = image.Here();
  uint32_t list = image.List(1);
  // Nothing is written after the list, so the current position is the chunk's end and the slot
  // points 4 bytes beyond it.
  image.Patch(list, image.Here() + 4);
  GameFile_ClearError();
  EXPECT_FALSE(Shader_CompileAll(image.Chunk(begin, "SHDR")));
  GameFile_ClearError();
}

TEST_F(ShaderTest, SettersWriteEveryEntryOfTheNameAndStayInsideItsRegisters) {
  Shader* s = LoadOne({"sh", kVertex, kPixel, {}});
  ASSERT_NE(s, nullptr);
  Shader_SetCurrent(s);
  // The setters write to the applied shader, so choosing it as current is not enough. The last
  // check of this test shows the same from the other side.
  Shader_Apply();
  int32_t tint = Shader_FindUniform(s, "tint");
  const float value[4] = {0.25f, 0.5f, 0.75f, 1.0f};
  // Only three of the four values are given. The 1.0 in the last place must not be read, and the
  // fourth component becomes 0.
  EXPECT_TRUE(Shader_SetUniformF(tint, value, 3));
  for (const ShaderUniform& u : s->uniforms) {
    if (u.name != "tint") continue;
    // One index was passed, yet the entries of that name in both stages must hold the value, each
    // in its own register.
    const float* r = Floats(u.vertex ? 0 : 1, u.registerIndex);
    EXPECT_EQ(r[0], 0.25f);
    EXPECT_EQ(r[2], 0.75f);
    EXPECT_EQ(r[3], 0.0f) << "a missing component is 0";
  }
  // Two matrices given to a single matrix: only its own four registers change.
  const ShaderUniform& extra = s->uniforms[static_cast<size_t>(Shader_FindUniform(s, "extra"))];
  const ShaderUniform& after = s->uniforms[static_cast<size_t>(Shader_FindUniform(s, "after"))];
  // 32 floats are two matrices, or eight registers, while "extra" has four. Its last register must
  // be written, and the first register of "after" must keep its 0.
  std::vector<float> two(32, 7.0f);
  EXPECT_TRUE(Shader_SetUniformMatrix(Shader_FindUniform(s, "extra"), two.data(), 2));
  EXPECT_EQ(Floats(0, extra.registerIndex + 3)[3], 7.0f);
  EXPECT_EQ(Floats(0, after.registerIndex)[0], 0.0f);
  // Indices out of range set nothing.
  int32_t count = static_cast<int32_t>(s->uniforms.size());
  EXPECT_FALSE(Shader_SetUniformF(count, value, 4));
  EXPECT_FALSE(Shader_SetUniformF(-1, value, 4));
  Shader_SetCurrent(nullptr);
  Shader_Apply();
  EXPECT_FALSE(Shader_SetUniformF(tint, value, 4)) << "no applied shader";
}

TEST_F(ShaderTest, ApplyingSetsTheBuiltInUniformsAndTheDrawingStage) {
  Shader* s = LoadOne({"sh", kVertex, kPixel, {}});
  ASSERT_NE(s, nullptr);
  // Red is the low byte, so the colour splits into red 0x00, green 0x40, blue 0xFF and alpha 0x80,
  // giving 0, 64/255, 1 and 128/255 below.
  GR_3D_Light_DefineAmbient(0x80FF4000u);
  GR_3D_SetLighting(true);
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  GR_D3D_Set_Transform(2, world);
  Shader_SetCurrent(s);
  EXPECT_TRUE(Shader_Dirty());
  Shader_Apply();
  EXPECT_FALSE(Shader_Dirty());
  EXPECT_EQ(device->vertexShader, s->vertexShader);
  EXPECT_EQ(device->pixelShader, s->pixelShader);
  EXPECT_EQ(g_BaseTextureStage, 2u);
  // qx_Matrices: view, projection, world, ...: the world matrix's last row in register 11.
  EXPECT_EQ(Floats(0, 11)[0], 5.0f);
  EXPECT_EQ(Floats(0, 11)[2], 7.0f);
  const ShaderUniform& ambient = s->uniforms[static_cast<size_t>(s->ambientColour)];
  EXPECT_FLOAT_EQ(Floats(1, ambient.registerIndex)[0], 0.0f);
  EXPECT_FLOAT_EQ(Floats(1, ambient.registerIndex)[1], 64.0f / 255.0f);
  EXPECT_FLOAT_EQ(Floats(1, ambient.registerIndex)[2], 1.0f);
  EXPECT_FLOAT_EQ(Floats(1, ambient.registerIndex)[3], 128.0f / 255.0f);
  // qx_LightingEnabled is an integer constant: the integer registers hold the switch.
  const ShaderUniform& lighting = s->uniforms[static_cast<size_t>(s->lightingEnabled)];
  EXPECT_EQ(lighting.registerSet, static_cast<uint32_t>(gpu::REGSET_INT4));
  // The integer registers are laid out in fours like the float ones, and the switch is the first
  // of its four.
  EXPECT_EQ(device->intConstants[1][lighting.registerIndex * 4], 1);
  GR_3D_SetLighting(false);
  // A transform changed while the shader is applied reaches qx_Matrices.
  const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 9, 6, 7, 1};
  // There is no second Shader_Apply here: the transform call itself has to refresh the constants
  // of the applied shader.
  GR_D3D_Set_Transform(2, moved);
  EXPECT_EQ(Floats(0, 11)[0], 9.0f);
  // Setting none goes back to the fixed-function pipeline and stage 0.
  Shader_SetCurrent(nullptr);
  Shader_Apply();
  EXPECT_EQ(device->vertexShader, nullptr);
  EXPECT_EQ(g_BaseTextureStage, 0u);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  GR_D3D_Set_Transform(2, identity);
}

// The result of a shader built-in (registered at the first call).
double CallShader(const char* name, std::vector<RValue> args) {
  int id = -1;
  // Looking up one known name tells whether the group is registered already, so repeated calls do
  // not register it again.
  if (!Function_Find("shader_set", &id)) Gfx_RegisterShaders();
  RValue result{};
  double value = testvalues::CallBuiltin(result, 0, name, args).val;
  RValue_Free(&result);
  return value;
}

// The matrix built-ins write the applied shader's qx_Matrices from its first register, whatever
// uniform they name: the world matrix as one matrix, or the array's whole matrices.
TEST_F(ShaderTest, MatrixBuiltinsWriteQxMatrices) {
  auto call = [](const char* name, std::vector<RValue> args) { EXPECT_EQ(CallShader(name, args), -1) << name; };
  Shader* s = LoadOne({"sh", kVertex, kPixel, {}});
  ASSERT_NE(s, nullptr);
  const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  float view[16];
  GR_D3D_Get_Transform(0, view);
  // With an identity view the last row of the first matrix starts with 0. The world matrix has 5
  // there, so the check after the built-in call shows which of the two was written.
  GR_D3D_Set_Transform(0, identity);
  const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 6, 7, 1};
  GR_D3D_Set_Transform(2, world);
  Shader_SetCurrent(s);
  Shader_Apply();
  const uint32_t matrices = s->uniforms[static_cast<size_t>(s->matrices)].registerIndex;
  const int32_t extra = Shader_FindUniform(s, "extra");
  const uint32_t extraRegister = s->uniforms[static_cast<size_t>(extra)].registerIndex;
  EXPECT_EQ(Floats(0, matrices + 3)[0], 0.0f) << "the view matrix first";

  call("shader_set_uniform_matrix", {RValue_MakeReal(extra)});
  EXPECT_EQ(Floats(0, matrices + 3)[0], 5.0f);
  EXPECT_EQ(Floats(0, matrices + 3)[2], 7.0f);
  EXPECT_EQ(Floats(0, extraRegister + 3)[0], 0.0f) << "the uniform named is not written";

  // 20 values: one whole matrix (the last 4 are dropped), 16 + k in place k.
  RValue array{};
  array.pArray = ValueArray_Create(&array);
  array.kind = VALUE_ARRAY;
  for (int k = 0; k < 20; ++k) {
    RValue v = RValue_MakeReal(16 + k);
    RValue_SetArrayElementAt(&array, &v, 0, k);
  }
  // Value 16 of the array, 32, would land here if the incomplete second matrix were written. The
  // old number is kept to show that it was not.
  const float projection = Floats(0, matrices + 4)[0];
  call("shader_set_uniform_matrix_array", {RValue_MakeReal(extra), array});
  RValue_Free(&array);
  EXPECT_EQ(Floats(0, matrices)[0], 16.0f);
  // Place 15 holds 16 + 15 = 31, the last number of the one whole matrix.
  EXPECT_EQ(Floats(0, matrices + 3)[3], 31.0f);
  EXPECT_EQ(Floats(0, matrices + 4)[0], projection) << "only one matrix was given";
  EXPECT_EQ(Floats(0, extraRegister)[0], 0.0f);

  Shader_SetCurrent(nullptr);
  Shader_Apply();
  GR_D3D_Set_Transform(2, identity);
  GR_D3D_Set_Transform(0, view);
}

TEST_F(ShaderTest, TheScreenBlitDrawsWithNoShaderAndBindsTheGamesOneAgain) {
  Shader* s = LoadOne({"sh", kVertex, kPixel, {}});
  ASSERT_NE(s, nullptr);
  ASSERT_NE(g_D3D.pScreenTexture, nullptr);
  Shader_SetCurrent(s);
  Shader_Apply();
  device->ClearCalls();
  GR_D3D_Blit_Screen();
  // Starts as the game's shader, because that was bound before the call list was cleared. A blit
  // that drew without unbinding it would record no SetVertexShader call and must still fail here.
  const void* boundAtDraw = s->vertexShader;
  bool drew = false;
  // The calls are walked in order, so at each draw the variable holds the shader bound at that
  // moment. The device's final state could not show this, as the shader is bound again afterwards.
  for (const gpu::RecordedCall& c : device->calls) {
    if (c.name == "SetVertexShader") boundAtDraw = c.object;
    if (c.name == "DrawPrimitive") {
      drew = true;
      EXPECT_EQ(boundAtDraw, nullptr);
    }
  }
  EXPECT_TRUE(drew);
  EXPECT_EQ(device->vertexShader, s->vertexShader);
  EXPECT_EQ(g_BaseTextureStage, 2u);
}

TEST_F(ShaderTest, AClearDrawnAsAQuadSelectsNoShader) {
  Shader* s = LoadOne({"sh", kVertex, kPixel, {}});
  ASSERT_NE(s, nullptr);
  Shader_SetCurrent(s);
  Shader_Apply();
  // Makes the clear draw a quad instead of using the device's own clear, which is why one
  // DrawPrimitive call is expected below.
  g_D3D.manualClears = true;
  device->ClearCalls();
  GR_D3D_Clear(0x000000, 1.0f, 0, 1);
  // Unlike the blit, the clear leaves no shader applied when it returns.
  EXPECT_EQ(Shader_Applied(), nullptr);
  EXPECT_EQ(device->vertexShader, nullptr);
  EXPECT_EQ(Calls("DrawPrimitive").size(), 1u);
}

// The indented block that follows the line of docs/scripting.md ending in `label`, its indent
// removed; "" when there is none.
std::string ReferenceBlock(const std::string& label) {
  std::ifstream file(std::string(QX_SOURCE_DIR) + "/docs/scripting.md");
  std::string line, block;
  bool found = false;
  while (std::getline(file, line)) {
    if (!found) {
      // The length check comes first, since a line shorter than the label would make the
      // subtraction wrap around.
      found = line.size() >= label.size() && line.compare(line.size() - label.size(), label.size(), label) == 0;
    } else if (line.rfind("    ", 0) == 0) {
      block += line.substr(4) + "\n";
    } else if (!line.empty() || !block.empty()) {
      // Blank lines between the label and the block are passed over. Once the block has begun, an
      // empty line or one without the indent ends it; ordinary text before any indented line ends
      // the search with "".
      break;
    }
  }
  return block;
}

class ShaderReference : public GLScreenFixture<16> {
 protected:
  void TearDown() override {
    Shader_FreeAll();
    GLScreenFixture::TearDown();
  }
};

// The pair the reference gives shader authors compiles and draws a texture tinted: half the
// green and none of the blue of a texel of red 0x40, green 0x80, blue 0xC0.
TEST_F(ShaderReference, TheExamplePairDrawsASpriteTinted) {
  // A missing file or label gives an empty text. The two assertions below then stop the test with
  // a plain message before anything is compiled.
  const std::string vertex = ReferenceBlock("`tint_vs.hlsl`:"), fragment = ReferenceBlock("`tint_ps.hlsl`:");
  ASSERT_NE(vertex.find("main"), std::string::npos) << "no vertex stage in the reference";
  ASSERT_NE(fragment.find("main"), std::string::npos) << "no fragment stage in the reference";
  ChunkImage img;
  Record r{"sh_tint", vertex.c_str(), fragment.c_str(), {}};
  GameChunk chunk = Build(img, {&r});
  ASSERT_TRUE(Shader_CompileAll(chunk)) << GameFile_LastError();
  Shader* s = Shader_Get(0);
  ASSERT_NE(s, nullptr);
  ASSERT_FALSE(s->hasError) << s->error;
  const std::vector<uint32_t> texels(16, 0xFF4080C0u);
  int32_t id = GR_Texture_CreateFromPixels(4, 4, texels.data(), static_cast<uint32_t>(texels.size() * 4));
  // The entry covers the whole 4 x 4 texture with no offset, so drawing at (2, 2) fills x and y
  // from 2 to 5.
  TexturePageEntry e{0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(id)};
  EXPECT_EQ(CallShader("shader_set", {testvalues::Real(0)}), -1);
  const double tint = CallShader("shader_get_uniform", {testvalues::Real(0), testvalues::BorrowedText("tint")});
  ASSERT_GE(tint, 0);
  // The factors are red 1, green 0.5, blue 0 and alpha 1. Red stays 0x40, green 0x80 halves to
  // 0x40 and blue 0xC0 vanishes, hence 0xFF404000 inside the square.
  CallShader("shader_set_uniform_f", {testvalues::Real(tint), testvalues::Real(1), testvalues::Real(0.5),
                                      testvalues::Real(0), testvalues::Real(1)});
  ASSERT_TRUE(GR_Texture_Draw_Entry(&e, 2, 2));
  // The shader is put back before the screen is read, so reading it does not run with the tint
  // still selected.
  CallShader("shader_reset", {});
  auto screen = Screen();
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      EXPECT_EQ(At(screen, x, y), inside ? 0xFF404000u : 0xFF000000u) << x << "," << y;
    }
  GR_Texture_Free(id);
}

}  // namespace
