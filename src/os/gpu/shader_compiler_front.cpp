// glslang's half of the compile (see shader_compiler_front.h).
#include "os/gpu/shader_compiler_front.h"

#include "os/gpu/shader_source.h"

#include <glslang/MachineIndependent/localintermediate.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>

#include <cstring>
#include <mutex>

namespace gpu {
namespace {

std::once_flag g_init;

constexpr auto kMessages = static_cast<EShMessages>(EShMsgReadHlsl | EShMsgHlslDX9Compatible | EShMsgHlslLegalization);

// A glslang shader of one stage's text, set up for HLSL.
void SetUp(glslang::TShader* shader, EShLanguage language, const char* const* text, const int* length) {
  std::call_once(g_init, [] { glslang::InitializeProcess(); });
  shader->setStringsWithLengths(text, length, 1);
  shader->setEntryPoint("main");
  shader->setEnvInput(glslang::EShSourceHlsl, language, glslang::EShClientOpenGL, 100);
  shader->setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
  shader->setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
  shader->setEnvTargetHlslFunctionality1();
  shader->setAutoMapLocations(true);
}

// What the front end may not see: texts past the bounds, and the shapes it reads through a
// null pointer on (globals declared twice among them).
bool CheckText(const char* text, size_t length, std::string* errors) {
  if (!ShaderText_WithinBounds(text, length, errors)) return false;
  if (!ShaderText_EntryParametersNamed(text, length)) {
    *errors = "a parameter of main has no name\n";
    return false;
  }
  if (!ShaderText_GlobalsWithoutParameterModifiers(text, length)) {
    *errors = "in, out and inout are for parameters only\n";
    return false;
  }
  if (!ShaderText_ArraySizesClosed(text, length)) {
    *errors = "an array size is not closed\n";
    return false;
  }
  std::string twice = ShaderText_RedeclaredGlobal(text, length);
  if (twice.empty()) return true;
  *errors = "redefinition of '" + twice + "'\n";
  return false;
}

// The checks read the text the preprocessor keeps: of an #if only the branch taken, with the
// macros expanded (they can make the same declarations and nesting). A text without preprocessor
// lines is kept as it is. The text compiled is still the one given.
bool CheckPreprocessed(ShaderStage stage, const char* text, size_t length, std::string* kept, std::string* errors) {
  if (std::memchr(text, '#', length) == nullptr) return CheckText(text, length, errors);
  // glslang's preprocessor would expand a doubling macro chain for minutes.
  if (!ShaderText_MacrosWithinBounds(text, length, errors)) return false;
  EShLanguage language = stage == STAGE_VERTEX ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* strings[1] = {text};
  const int lengths[1] = {static_cast<int>(length)};
  SetUp(&shader, language, strings, lengths);
  glslang::TShader::ForbidIncluder includer;
  if (!shader.preprocess(GetDefaultResources(), 110, ENoProfile, false, false, kMessages, kept, includer)) {
    *errors = shader.getInfoLog();
    return false;
  }
  return CheckText(kept->data(), kept->size(), errors);
}

// HLSL text to SPIR-V words.
bool ToSpirv(ShaderStage stage, const char* text, size_t length, std::vector<uint32_t>* spirv, std::string* errors) {
  EShLanguage language = stage == STAGE_VERTEX ? EShLangVertex : EShLangFragment;
  glslang::TShader shader(language);
  const char* strings[1] = {text};
  const int lengths[1] = {static_cast<int>(length)};
  SetUp(&shader, language, strings, lengths);
  auto messages = kMessages;
  if (!shader.parse(GetDefaultResources(), 110, false, messages)) {
    *errors = shader.getInfoLog();
    return false;
  }
  glslang::TProgram program;
  program.addShader(&shader);
  if (!program.link(messages)) {
    *errors = program.getInfoLog();
    return false;
  }
  // Of a text without a function `main` (a text of blanks only among them) glslang's HLSL front
  // end only warns, and makes a program of an empty main that draws nothing.
  if (program.getIntermediate(language)->getNumEntryPoints() < 1) {
    *errors = "entry point 'main' not found: the stage has no function main\n";
    return false;
  }
  glslang::SpvOptions options;
  glslang::GlslangToSpv(*program.getIntermediate(language), *spirv, &options);
  return true;
}

}  // namespace

void ShaderFrontEnd_Prepare() {
  static std::once_flag prepared;
  std::call_once(prepared, [] {
    ShaderFrontEndResult unused;
    const char* vertex = "float4 main(float4 p : POSITION) : POSITION { return p; }";
    const char* pixel = "float4 main() : COLOR0 { return 0; }";
    ShaderFrontEnd_Compile(STAGE_VERTEX, vertex, std::strlen(vertex), &unused);
    ShaderFrontEnd_Compile(STAGE_PIXEL, pixel, std::strlen(pixel), &unused);
  });
}

bool ShaderFrontEnd_Compile(ShaderStage stage, const char* text, size_t length, ShaderFrontEndResult* out) {
  *out = ShaderFrontEndResult{};
  bool ok = CheckPreprocessed(stage, text, length, &out->kept, &out->errors) &&
            ToSpirv(stage, text, length, &out->spirv, &out->errors);
  if (!ok) {
    out->spirv.clear();
    if (out->errors.empty()) out->errors = "shader compilation failed\n";
  }
  return ok;
}

}  // namespace gpu
