// The shader table: reading the SHDR chunk, compiling each record's HLSL pair, the uniform
// tables, the pending and applied shader and the built-in uniforms set when a shader is applied.
#include "graphics/shader.h"

#include <cstring>

#include "base/console.h"
#include "base/number.h"
#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"
#include "os/window/message_pump.h"
#include "script/error.h"
#include "script/variables/constants.h"
#include "script/vm/vm_links.h"

namespace {

// Loads the game's shaders and carries the chosen one to the device. Shader_CompileAll fills
// g_shaders from the chunk, and Shader_Compile turns each HLSL pair into two device shaders and
// one joint uniform list. Shader_SetCurrent only notes the pending shader; Shader_Apply flushes
// the batch, binds that shader and fills its built-in uniforms. The uniform setters write to the
// applied shader, so a caller must apply a pending one first or the values go to its predecessor.
std::vector<Shader*> g_shaders;
Shader* g_pending = nullptr;
Shader* g_applied = nullptr;
// True exactly while g_pending and g_applied differ. Choosing another shader and then the applied
// one again clears it, so no needless apply follows.
bool g_dirty = false;

// Eleven 32-bit words, 11 * 4 = 44 bytes; the offsets of the attribute names follow directly.
constexpr uint32_t kRecordHeader = 44;  // name, type, eight texts, attribute count

gpu::Device* Device() { return g_D3D.pDevice; }

// The cached built-in indices go together with the uniform list, since they would point into a
// list that no longer exists. Nulling the pointers makes a second call harmless.
void ReleaseCompiled(Shader* s) {
  if (s->vertexShader) s->vertexShader->Release();
  if (s->pixelShader) s->pixelShader->Release();
  s->vertexShader = nullptr;
  s->pixelShader = nullptr;
  s->uniforms.clear();
  s->baseTexture = s->matrices = s->lightsDirection = s->lightsPosRange = s->lightsColour = s->ambientColour =
      s->lightingEnabled = -1;
}

// Compiles one stage: false with the stored message on failure.
bool CompileStage(Shader* s, gpu::ShaderStage stage, gpu::CompiledShader* out) {
  const char* text = s->sources[stage == gpu::STAGE_VERTEX ? 4 : 5];
  std::string errors;
  bool ok = gpu::Shader_CompileHLSL(stage, text, std::strlen(text), out, &errors);
  gpu::Device* d = Device();
  // Without a device the stage still passes when its text compiles; the shader pointer then stays
  // null.
  if (ok && d) {
    gpu::Result r = stage == gpu::STAGE_VERTEX ? d->CreateVertexShader(*out, &s->vertexShader)
                                               : d->CreatePixelShader(*out, &s->pixelShader);
    if (!gpu::Succeeded(r)) {
      ok = false;
      errors = "D3DXCompile failed - result\n";
    }
  }
  if (ok) return true;
  if (errors.empty()) errors = "D3DXCompile failed - result\n";
  if (stage == gpu::STAGE_VERTEX)
    g_pDebugConsole->Output("Error in vertex shader \"%s\":\n\n %s\n", s->name ? s->name : "", errors.c_str());
  else
    g_pDebugConsole->Output("Error in fragment shader \"%s\"\n\n %s\n", s->name ? s->name : "", errors.c_str());
  s->error = errors;
  s->hasError = true;
  s->errorInFragment = stage == gpu::STAGE_PIXEL ? 1 : 0;
  return false;
}

// Called for the vertex stage first, so a uniform's index is its place in the joint list: after
// three vertex constants, the first pixel constant has index 3 but constant 0. The braces fill
// ShaderUniform by position and must follow its field order.
void AddUniforms(Shader* s, const gpu::CompiledShader& code, bool vertex) {
  for (size_t i = 0; i < code.constants.size(); ++i) {
    const gpu::ShaderConstant& c = code.constants[i];
    s->uniforms.push_back({c.name, static_cast<int32_t>(i), static_cast<uint8_t>(vertex ? 1 : 0), c.registerSet,
                           c.registerIndex, c.registerCount, c.parameterClass, c.type, c.bytes, c.columns,
                           c.elements});
  }
}

// Writes `registers` registers of four values (floats or integers, whichever is given) into
// the uniform's registers, and into those of every other entry of the same name (a name used
// by both stages has an entry in each), never past an entry's own registers.
bool WriteUniform(int32_t uniform, const float* f, const int32_t* iv, int registers) {
  Shader* s = g_applied;
  if (uniform < 0 || !s || uniform >= static_cast<int32_t>(s->uniforms.size())) return false;
  gpu::Device* d = Device();
  // With no device or nothing to write, a valid uniform still counts as set.
  if (!d || registers <= 0) return true;
  const std::string name = s->uniforms[static_cast<size_t>(uniform)].name;
  // The values in the other form too, for entries in the other register set.
  size_t values = static_cast<size_t>(registers) * 4;
  std::vector<float> fv;
  std::vector<int32_t> ivv;
  if (!f) {
    fv.assign(iv, iv + values);
    f = fv.data();
  } else {
    ivv.resize(values);
    for (size_t k = 0; k < values; ++k) ivv[k] = Real_ToInt32(f[k]);
    iv = ivv.data();
  }
  for (const ShaderUniform& u : s->uniforms) {
    // A sampler's register is a texture stage, so writing values there would change an unrelated
    // constant.
    if (u.name != name || u.registerSet == gpu::REGSET_SAMPLER) continue;
    // Five matrices make 20 registers; an entry with only 8 takes the first two matrices and
    // leaves its neighbours' registers alone.
    uint32_t n = static_cast<uint32_t>(registers) < u.registerCount ? static_cast<uint32_t>(registers) : u.registerCount;
    uint32_t stage = u.vertex ? gpu::STAGE_VERTEX : gpu::STAGE_PIXEL;
    if (u.registerSet == gpu::REGSET_FLOAT4)
      d->SetShaderConstantF(stage, u.registerIndex, f, n);
    else
      d->SetShaderConstantI(stage, u.registerIndex, iv, n);
  }
  return true;
}

// Transform changes reach qx_Matrices of the applied shader.
void MatricesChanged(const float* view, const float* projection, const float* world, const float* worldView,
                     const float* worldViewProjection) {
  if (!g_applied || g_applied->matrices < 0) return;
  // Five matrices of 16 floats, 64 bytes each. The order must match the one Shader_Apply uses,
  // because both fill the same uniform.
  float m[80];
  const float* parts[5] = {view, projection, world, worldView, worldViewProjection};
  for (int i = 0; i < 5; ++i) std::memcpy(m + i * 16, parts[i], 64);
  Shader_SetUniformMatrix(g_applied->matrices, m, 5);
}

// Shader names read as their index in the game's code.
int ShaderIndexOfName(const char* name) {
  // Empty slots are null and are skipped; of two shaders with the same name, the one with the
  // lower index wins.
  for (const Shader* s : g_shaders)
    if (s && s->name && name && std::strcmp(s->name, name) == 0) return s->index;
  return -1;
}

}  // namespace

bool Shader_CompileAll(const GameChunk& chunk) {
  // Starting from an empty table makes each record's position in the list its index.
  Shader_FreeAll();
  GR_D3D_SetShaderMatricesHook(MatricesChanged);
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_SHADER, ShaderIndexOfName);
  // The game's shaders together may take so much of the compiler's time; the ones after are
  // refused.
  struct Budget {
    Budget() { gpu::ShaderCompilerProcess_SetBudget(gpu::kShaderGameCompileSeconds); }
    // The destructor sets the budget back to 0 on every way out, the error returns included.
    ~Budget() { gpu::ShaderCompilerProcess_SetBudget(0); }
  } budget;
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list)) return GameFile_Error(chunk, "bad shader list");
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad shader list entry %u", i);
    if (rec == 0) {
      // An empty entry keeps its place, or all later shaders would move down by one and no longer
      // match their list index.
      g_shaders.push_back(nullptr);
      continue;
    }
    uint32_t words[11];
    // This one check covers all eleven words, so the reads below need no checks of their own.
    if (!chunk.payload.Contains(rec, kRecordHeader)) return GameFile_Error(chunk, "shader %u: record outside the chunk", i);
    for (uint32_t k = 0; k < 11; ++k) chunk.payload.ReadU32(rec + k * 4, &words[k]);
    auto* s = new Shader();
    // The table owns the shader from here on, so an error return below leaves it to Shader_FreeAll
    // instead of leaking it.
    g_shaders.push_back(s);
    s->index = static_cast<int32_t>(i);
    s->type = words[1];
    if (!chunk.image.ReadText(words[0], &s->name)) return GameFile_Error(chunk, "shader %u: bad name", i);
    for (int k = 0; k < 8; ++k)
      if (!chunk.image.ReadText(words[2 + k], &s->sources[k]))
        return GameFile_Error(chunk, "shader %u: bad source text %d", i, k);
    uint32_t count = words[10];
    // The 64-bit product cannot wrap: a count of 0x40000000 times 4 would be 0 in 32 bits and
    // pass. Checking before the resize also keeps a damaged count from asking for a huge
    // allocation.
    if (!chunk.payload.Contains(rec + kRecordHeader, static_cast<uint64_t>(count) * 4))
      return GameFile_Error(chunk, "shader %u: attribute count %u past the chunk", i, count);
    s->attributes.resize(count);
    for (uint32_t k = 0; k < count; ++k) {
      uint32_t at = 0;
      chunk.payload.ReadU32(rec + kRecordHeader + k * 4, &at);
      // An attribute name must be present, whereas a null shader name or source text is accepted
      // here and tested where it is used.
      if (!chunk.image.ReadText(at, &s->attributes[k]) || !s->attributes[k])
        return GameFile_Error(chunk, "shader %u: bad attribute name %u", i, k);
    }
    // Failing without hasError means that the HLSL pair is absent or empty, as CompileStage stores
    // a message of its own. The general message fills that gap, so Shader_Set has something to
    // report.
    if (!Shader_Compile(s) && !s->hasError) {
      g_pDebugConsole->Output("Invalid shader (is it marked as incompatible type for this target?) \"%s\":\n",
                              s->name ? s->name : "");
      s->error = "Invalid shader";
      s->hasError = true;
    }
    // A stop signal during the compiles ended the compiler; it ends the player as it does in
    // running code (the game shut down first).
    if (Window_StopRequested() && g_VMLinks.processMessages) g_VMLinks.processMessages();
  }
  return true;
}

bool Shader_Compile(Shader* s) {
  ReleaseCompiled(s);
  if (!s->sources[4] || !s->sources[4][0] || !s->sources[5] || !s->sources[5][0]) return false;
  gpu::CompiledShader vs, ps;
  // A failing fragment stage keeps its message like a failing vertex stage: it is reported
  // when the shader is set, not while the game loads.
  if (!CompileStage(s, gpu::STAGE_VERTEX, &vs) || !CompileStage(s, gpu::STAGE_PIXEL, &ps)) {
    // The vertex shader may already exist when the pixel stage fails; releasing it leaves no half
    // pair behind.
    ReleaseCompiled(s);
    return false;
  }
  AddUniforms(s, vs, true);
  AddUniforms(s, ps, false);
  // The lookups need the list of both stages, so they come after AddUniforms. This one yields a
  // sampler register, the ones below yield list indices.
  s->baseTexture = Shader_FindSampler(s, "qx_BaseTexture");
  s->matrices = Shader_FindUniform(s, "qx_Matrices");
  s->lightsDirection = Shader_FindUniform(s, "qx_Lights_Direction");
  s->lightsPosRange = Shader_FindUniform(s, "qx_Lights_PosRange");
  s->lightsColour = Shader_FindUniform(s, "qx_Lights_Colour");
  s->ambientColour = Shader_FindUniform(s, "qx_AmbientColour");
  s->lightingEnabled = Shader_FindUniform(s, "qx_LightingEnabled");
  return true;
}

void Shader_FreeAll() {
  // The device lets go of the shaders before they are released below.
  if (g_applied && Device()) {
    Device()->SetVertexShader(nullptr);
    Device()->SetPixelShader(nullptr);
  }
  for (Shader* s : g_shaders) {
    if (!s) continue;
    ReleaseCompiled(s);
    delete s;
  }
  g_shaders.clear();
  g_pending = g_applied = nullptr;
  g_dirty = false;
  g_BaseTextureStage = 0;
}

int32_t Shader_Count() { return static_cast<int32_t>(g_shaders.size()); }
Shader* Shader_Get(int32_t index) {
  return index >= 0 && index < Shader_Count() ? g_shaders[static_cast<size_t>(index)] : nullptr;
}
bool Shader_Exists(int32_t index) { return Shader_Get(index) != nullptr; }

void Shader_SetCurrent(Shader* shader) {
  if (shader == g_pending) return;
  g_pending = shader;
  g_dirty = g_applied != shader;
}
Shader* Shader_Pending() { return g_pending; }
Shader* Shader_Applied() { return g_applied; }
bool Shader_Dirty() { return g_dirty; }

// A shader with an error binds null for both stages, the same as no shader, and its stored message
// is shown only after that.
void Shader_Set(Shader* shader) {
  gpu::Device* d = Device();
  bool bind = shader && !shader->hasError;
  if (d) {
    d->SetVertexShader(bind ? shader->vertexShader : nullptr);
    d->SetPixelShader(bind ? shader->pixelShader : nullptr);
  }
  if (shader && shader->hasError) Error_Show_Shader(shader->name, shader->errorInFragment != 0, shader->error.c_str());
}

void Shader_Apply() {
  // What is already batched belongs to the previous shader and must be drawn before the binding
  // changes.
  GR_D3D_Flush_Batch();
  g_dirty = false;
  g_applied = g_pending;
  Shader_Set(g_applied);
  Shader* s = g_applied;
  if (!s) {
    g_BaseTextureStage = 0;
    return;
  }
  float m[80];
  for (int k = 0; k < 3; ++k) GR_D3D_Get_Transform(k, m + k * 16);
  std::memcpy(m + 48, GR_D3D_WorldView(), 64);
  std::memcpy(m + 64, GR_D3D_WorldViewProjection(), 64);
  // Here and below, a built-in the shader lacks has index -1, which WriteUniform turns away, so no
  // test is needed.
  Shader_SetUniformMatrix(s->matrices, m, 5);
  // A shader without a base-texture sampler gets the batches' textures on stage 0.
  g_BaseTextureStage = s->baseTexture >= 0 ? static_cast<uint32_t>(s->baseTexture) : 0;
  // The lowest byte comes first: 0xFF0080FF gives 1, 0.502, 0 and 1.
  uint32_t a = GR_3D_Light_Ambient();
  float ambient[4] = {static_cast<float>(a & 0xFF) / 255.0f, static_cast<float>((a >> 8) & 0xFF) / 255.0f,
                      static_cast<float>((a >> 16) & 0xFF) / 255.0f, static_cast<float>(a >> 24) / 255.0f};
  Shader_SetUniformF(s->ambientColour, ambient, 4);
  const GR_3D_Light* lights = GR_3D_Lights();
  float direction[32], colour[32], posRange[32];
  for (int i = 0; i < 8; ++i) {
    std::memcpy(direction + i * 4, lights[i].direction, 16);
    std::memcpy(posRange + i * 4, lights[i].positionRange, 16);
    // Scaling by enabled sends a light that is off, with 0 there, as black, so it adds nothing in
    // the shader.
    for (int k = 0; k < 4; ++k) colour[i * 4 + k] = lights[i].colour[k] * lights[i].enabled;
  }
  Shader_SetUniformFArray(s->lightsDirection, direction, 8);
  Shader_SetUniformFArray(s->lightsColour, colour, 8);
  Shader_SetUniformFArray(s->lightsPosRange, posRange, 8);
  int32_t lighting[4] = {GR_3D_GetLighting() ? 1 : 0, 0, 0, 0};
  Shader_SetUniformI(s->lightingEnabled, lighting, 1);
}

// g_applied is left as it is, which is how Shader_ResumeDevice knows what to bind again.
void Shader_SuspendDevice() {
  if (!g_applied || !Device()) return;
  Device()->SetVertexShader(nullptr);
  Device()->SetPixelShader(nullptr);
}

void Shader_ResumeDevice() {
  if (!g_applied || g_applied->hasError || !Device()) return;
  Device()->SetVertexShader(g_applied->vertexShader);
  Device()->SetPixelShader(g_applied->pixelShader);
}

// Writes one whole register and pads it with zeros: two values 3 and 7 go out as 3, 7, 0, 0.
// Values past the fourth are dropped.
bool Shader_SetUniformI(int32_t uniform, const int32_t* values, int count) {
  int32_t v[4] = {};
  for (int i = 0; i < count && i < 4; ++i) v[i] = values[i];
  return WriteUniform(uniform, nullptr, v, 1);
}
// The array must hold registers * 4 values, since WriteUniform reads that many whatever the
// uniform's own size.
bool Shader_SetUniformIArray(int32_t uniform, const int32_t* values, int registers) {
  return WriteUniform(uniform, nullptr, values, registers);
}
bool Shader_SetUniformF(int32_t uniform, const float* values, int count) {
  float v[4] = {};
  for (int i = 0; i < count && i < 4; ++i) v[i] = values[i];
  return WriteUniform(uniform, v, nullptr, 1);
}
bool Shader_SetUniformFArray(int32_t uniform, const float* values, int registers) {
  return WriteUniform(uniform, values, nullptr, registers);
}
// A matrix takes four registers of four floats, so a count of 5 writes 20 registers and needs 80
// floats.
bool Shader_SetUniformMatrix(int32_t uniform, const float* matrices, int count) {
  return WriteUniform(uniform, matrices, nullptr, count * 4);
}

namespace {

// The whole list is searched for the name with a leading underscore before the plain name gets its
// turn. Vertex entries come first in the list, so a name in both stages answers with the vertex
// one, and WriteUniform reaches the other by name.
template <typename Answer>
int32_t FindByName(const Shader* shader, const char* name, Answer answer) {
  if (!shader || !name) return -1;
  const std::string names[2] = {std::string("_") + name, name};
  for (const std::string& n : names)
    for (size_t i = 0; i < shader->uniforms.size(); ++i)
      if (shader->uniforms[i].name == n) return answer(i);
  return -1;
}

}  // namespace

int32_t Shader_FindUniform(const Shader* shader, const char* name) {
  return FindByName(shader, name, [](size_t i) { return static_cast<int32_t>(i); });
}

int32_t Shader_FindSampler(const Shader* shader, const char* name) {
  return FindByName(shader, name, [shader](size_t i) { return static_cast<int32_t>(shader->uniforms[i].registerIndex); });
}
