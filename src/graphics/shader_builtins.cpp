// The shader built-ins, and the texture-stage built-ins that go with them. Argument errors are
// reported as not fatal and leave the default result.
#include <cstdio>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_builtins.h"
#include "graphics/shader.h"
#include "graphics/texture_table.h"

using namespace builtin_args;

namespace {

// Gives scripts access to the shader table, the uniforms and the texture stages. A built-in first
// stores its default result, then checks its arguments, and only then touches graphics state, so a
// rejected call changes nothing but the result. The uniform setters apply a pending shader before
// they write, because the Shader_ functions reach the applied shader only. The table at the end
// ties script names to these functions for registration.
constexpr const char* kIllegalShader = "Illegal shader handle";
constexpr const char* kIllegalArrayCount = "Illegal array count";

void Report(const char* message) { Builtin_ReportRuntime(message, false); }

void ReportCount(const char* name) {
  char text[96];
  std::snprintf(text, sizeof text, "%s: %s", name, kIllegalArgumentCount);
  Report(text);
}

bool AllReal(int argc, const RValue* arg) {
  for (int i = 0; i < argc; ++i)
    if (!IsReal(arg[i])) return false;
  return true;
}

// The shader of argument 0, after the count and kind checks; -1 gives *none. False after a
// report.
bool ShaderArg(const char* name, int argc, const RValue* arg, int expected, Shader** out) {
  *out = nullptr;
  // Report and ReportCount return nothing, so the comma lets a single return both report and
  // answer false.
  if (argc != expected) return ReportCount(name), false;
  if (!IsReal(arg[0])) return Report(kIllegalArgumentType), false;
  int32_t index = Nearest(arg[0]);
  // Accepted before the existence test, which would refuse -1; *out is still null, and shader_set
  // takes that as no shader.
  if (index == -1) return true;
  if (!Shader_Exists(index)) return Report(kIllegalShader), false;
  *out = Shader_Get(index);
  return true;
}

// The values of an array argument's first row; false when the value is no array.
bool ArrayValues(const RValue& value, std::vector<double>* out) {
  out->clear();
  if (RValue_GetKind(&value) != VALUE_ARRAY) return false;
  const ValueArray* a = value.pArray;
  // An empty array is still an array: it passes with no values, so SetArray complains about the
  // count and not about the type.
  if (a == nullptr || a->rowCount < 1 || a->rows == nullptr || a->rows[0].items == nullptr) return true;
  for (int32_t i = 0; i < a->rows[0].length; ++i) out->push_back(Real(a->rows[0].items[i]));
  return true;
}

// Uniform built-ins see the shader that shader_set chose.
void ApplyWhenDirty() {
  if (Shader_Dirty()) Shader_Apply();
}

// The matrix built-ins write the applied shader's qx_Matrices, whatever uniform they are given
// (-1, which sets nothing, when no shader is applied or it has no qx_Matrices).
int32_t MatricesUniform() {
  const Shader* applied = Shader_Applied();
  return applied != nullptr ? applied->matrices : -1;
}

// A script texture value: a texture id, -1 for none, or a texture-page entry's handle (2048 and
// above) whose texture is used when it exists. Any other value below 2048 is a sprite or
// background index given by mistake: false then.
bool TextureArg(double value, GR_D3D_Texture** out) {
  *out = nullptr;
  if (value == -1) return true;
  TexturePageEntry* entry = nullptr;
  int32_t id = -1;
  if (GR_Texture_ResolveValue(static_cast<int64_t>(value), &entry, &id)) {
    *out = GR_Texture_GetBackend(entry ? entry->texture : id);
    return true;
  }
  // A value of 2048 or more that resolves to nothing passes as no texture, while an unresolved 37
  // is refused.
  return value >= 2048;
}

BUILTIN(shader_set) {
  SetReal(Result, -1);
  Shader* s = nullptr;
  if (!ShaderArg("shader_set", argc, arg, 1, &s)) return;
  // Choosing the shader that is already applied leaves the dirty flag false, so repeated calls
  // cause no flush and no new binding.
  Shader_SetCurrent(s);
  if (Shader_Dirty()) Shader_Apply();
}

BUILTIN(shader_reset) {
  SetReal(Result, -1);
  if (argc != 0) return ReportCount("shader_set");
  // Flushes even if no shader is applied, when Shader_Apply and its own flush would not run.
  GR_D3D_Flush_Batch();
  Shader_SetCurrent(nullptr);
  if (Shader_Dirty()) Shader_Apply();
}

BUILTIN(shader_is_compiled) {
  SetReal(Result, 0);
  Shader* s = nullptr;
  // A handle of -1 passes the check with a null shader, and the answer stays 0.
  if (!ShaderArg("shader_set", argc, arg, 1, &s) || !s) return;
  SetReal(Result, s->hasError ? 0 : 1);
}

// Unlike shader_set, this refuses -1, since Shader_Get has no shader for it. A name that is not
// found gives -1 as well, and the uniform setters ignore that index.
void FindBuiltin(RValue& Result, const char* name, int argc, RValue* arg, int32_t (*find)(const Shader*, const char*)) {
  SetReal(Result, -1);
  if (argc != 2) return ReportCount(name);
  if (!IsReal(arg[0])) return Report(kIllegalArgumentType);
  Shader* s = Shader_Get(Nearest(arg[0]));
  if (!s) return Report(kIllegalShader);
  if (!IsString(arg[1])) return Report(kIllegalArgumentType);
  SetReal(Result, find(s, Text(arg[1])));
}

BUILTIN(shader_get_uniform) { FindBuiltin(Result, "shader_get_uniform", argc, arg, Shader_FindUniform); }
BUILTIN(shader_get_sampler_index) {
  FindBuiltin(Result, "shader_get_sampler_index", argc, arg, Shader_FindSampler);
}

// shader_set_uniform_i / _f: a uniform and 1 to 4 values.
void SetValues(const char* name, int argc, RValue* arg, bool integers) {
  // The uniform itself counts as an argument, so 2 to 5 arguments carry 1 to 4 values.
  if (argc < 2 || argc > 5) return ReportCount(name);
  if (!AllReal(argc, arg)) return Report(kIllegalArgumentType);
  // Comes after the checks, so a faulty call does not switch shaders, and before the write, which
  // goes to the applied shader.
  ApplyWhenDirty();
  int32_t iv[4] = {};
  float fv[4] = {};
  // Argument 0 is the uniform, so value i lands in slot i - 1. Both forms are filled, and the flag
  // below picks the one to send.
  for (int i = 1; i < argc; ++i) {
    iv[i - 1] = Trunc(arg[i]);
    fv[i - 1] = static_cast<float>(Real(arg[i]));
  }
  int32_t uniform = Nearest(arg[0]);
  if (integers)
    Shader_SetUniformI(uniform, iv, argc - 1);
  else
    Shader_SetUniformF(uniform, fv, argc - 1);
}

BUILTIN(shader_set_uniform_i) {
  SetReal(Result, -1);
  SetValues("shader_set_uniform_i", argc, arg, true);
}
BUILTIN(shader_set_uniform_f) {
  SetReal(Result, -1);
  SetValues("shader_set_uniform_f", argc, arg, false);
}

// The array forms: `group` values a register or matrix; the length rounded down to it.
enum class ArrayKind { Integers, Floats, Matrices };
// Only whole groups are sent: ten floats make two registers, the last two values are dropped, and
// three floats are an error. For matrices the group is 16, so 40 values make two matrices.
void SetArray(const char* name, int argc, RValue* arg, ArrayKind kind) {
  if (argc != 2) return ReportCount(name);
  std::vector<double> values;
  if (!IsReal(arg[0]) || !ArrayValues(arg[1], &values)) return Report(kIllegalArgumentType);
  size_t group = kind == ArrayKind::Matrices ? 16 : 4;
  if (values.size() < group) return Report(kIllegalArrayCount);
  ApplyWhenDirty();
  size_t n = values.size() / group;
  // MatricesUniform reads the applied shader, so this has to follow ApplyWhenDirty, or the index
  // could belong to the previous shader.
  int32_t uniform = kind == ArrayKind::Matrices ? MatricesUniform() : Nearest(arg[0]);
  if (kind == ArrayKind::Integers) {
    std::vector<int32_t> iv(n * group);
    // The loop runs to the size of iv, not of values, which leaves out the incomplete group at the
    // end.
    for (size_t i = 0; i < iv.size(); ++i) iv[i] = Real_ToInt32(values[i]);
    Shader_SetUniformIArray(uniform, iv.data(), static_cast<int>(n));
    return;
  }
  std::vector<float> fv(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n * group));
  if (kind == ArrayKind::Floats)
    Shader_SetUniformFArray(uniform, fv.data(), static_cast<int>(n));
  else
    Shader_SetUniformMatrix(uniform, fv.data(), static_cast<int>(n));
}

BUILTIN(shader_set_uniform_i_array) {
  SetReal(Result, -1);
  SetArray("shader_set_uniform_i_array", argc, arg, ArrayKind::Integers);
}
BUILTIN(shader_set_uniform_f_array) {
  SetReal(Result, -1);
  SetArray("shader_set_uniform_f_array", argc, arg, ArrayKind::Floats);
}
BUILTIN(shader_set_uniform_matrix_array) {
  SetReal(Result, -1);
  SetArray("shader_set_uniform_matrix", argc, arg, ArrayKind::Matrices);
}

// The world matrix, as one matrix into qx_Matrices.
BUILTIN(shader_set_uniform_matrix) {
  SetReal(Result, -1);
  if (argc != 1) return ReportCount("shader_set_uniform_matrix");
  if (!IsReal(arg[0])) return Report(kIllegalArgumentType);
  // Applying a shader writes all of qx_Matrices, so a pending one must be applied first or it
  // would overwrite the matrix set below.
  ApplyWhenDirty();
  float world[16];
  GR_D3D_Get_Transform(2, world);
  Shader_SetUniformMatrix(MatricesUniform(), world, 1);
}

BUILTIN(texture_set_stage) {
  SetReal(Result, -1);
  if (argc != 2) return ReportCount("texture_set_stage");
  if (!AllReal(argc, arg)) return Report(kIllegalArgumentType);
  GR_D3D_Texture* t = nullptr;
  if (!TextureArg(Real(arg[1]), &t))
    return Report("texture_set_stage: illegal texture provided, This looks like a sprite or background ID.");
  int32_t stage = Nearest(arg[0]);
  // Draws already batched must go out with the textures they were queued with.
  GR_D3D_Flush_Batch();
  // The range is tested while the stage is still signed, since a negative one would turn into a
  // huge number in the cast. Stages outside 0 to 8 are ignored without a report, and a null
  // texture is passed on for -1.
  if (stage >= 0 && stage <= 8) GR_D3D_Set_Texture(static_cast<uint32_t>(stage), t);
}

// A texel is one divided by the texture's size, so a width of 256 gives 0.00390625. With no
// texture the result stays 1.
void TexelSize(RValue& Result, const char* name, int argc, RValue* arg, bool width) {
  SetReal(Result, 1);
  GR_D3D_Texture* t = nullptr;
  if (!TextureArg(Real(argc, arg, 0), &t)) {
    char text[128];
    std::snprintf(text, sizeof text, "%s: illegal texture provided, This looks like a sprite or background ID.", name);
    return Report(text);
  }
  if (t) SetReal(Result, 1.0 / static_cast<double>(width ? Texture_Width(t) : Texture_Height(t)));
}

BUILTIN(texture_get_texel_width) { TexelSize(Result, "texture_get_texel_width", argc, arg, true); }
BUILTIN(texture_get_texel_height) { TexelSize(Result, "texture_get_texel_height", argc, arg, false); }

BUILTIN(shaders_are_supported) {
  SetReal(Result, 0);
  if (argc != 0) return ReportCount("shaders_are_supported");
  SetReal(Result, GR_D3D_Shaders_Supported() ? 1 : 0);
}

// The last number is the argument count. It is -1 for the two setters whose count varies, and
// SetValues checks their range itself.
const BuiltinSpec kShaderBuiltins[] = {
    {"shader_set", F_shader_set, 1},
    {"shader_reset", F_shader_reset, 0},
    {"shader_is_compiled", F_shader_is_compiled, 1},
    {"shader_get_uniform", F_shader_get_uniform, 2},
    {"shader_get_sampler_index", F_shader_get_sampler_index, 2},
    {"shader_set_uniform_i", F_shader_set_uniform_i, -1},
    {"shader_set_uniform_f", F_shader_set_uniform_f, -1},
    {"shader_set_uniform_i_array", F_shader_set_uniform_i_array, 2},
    {"shader_set_uniform_f_array", F_shader_set_uniform_f_array, 2},
    {"shader_set_uniform_matrix", F_shader_set_uniform_matrix, 1},
    {"shader_set_uniform_matrix_array", F_shader_set_uniform_matrix_array, 2},
    {"texture_set_stage", F_texture_set_stage, 2},
    {"texture_get_texel_width", F_texture_get_texel_width, 1},
    {"texture_get_texel_height", F_texture_get_texel_height, 1},
    {"shaders_are_supported", F_shaders_are_supported, 0},
};

}  // namespace

void Gfx_RegisterShaders() { Function_AddAll(kShaderBuiltins); }
