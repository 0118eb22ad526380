// HLSL -> SPIR-V (glslang's HLSL front end) -> GLSL 3.30 (SPIRV-Cross), with the constant
// table and register assignment described in shader_compiler.h.
//
// What the translation has to mend:
//   - sampler2D / tex2D need glslang's DX9-compatible mode;
//   - a vertex output of semantic POSITION stays a plain output: it is renamed and copied into
//     gl_Position by a wrapper around main, which also applies the device's clip conversion;
//   - GL 3.3 links varyings by name, so both stages name them after their semantic (kept in
//     SPIR-V by the hlsl_functionality1 decorations);
//   - both stages' globals arrive as a block named `_Global`: each stage gets a block name of its
//     own, or linking the pair fails;
//   - std140 packs scalars together where each takes a register here: the table of register
//     copies says where each register's values go in the block;
//   - samplers without a register all come with binding 0: their registers are assigned here.
#include "os/gpu/shader_compiler.h"

#include "os/gpu/shader_source.h"

#include "os/gpu/shader_compiler_process.h"
#include "os/gpu/shader_spirv.h"

#include <spirv_cross_c.h>

#include <algorithm>
#include <cctype>
#include <set>
#include <vector>

namespace gpu {
namespace {

constexpr SpvDecoration kUserSemantic = static_cast<SpvDecoration>(5635);

struct Semantic {
  int usage = -1;
  uint32_t index = 0;
  std::string text;  // upper case, with its index (COLOR -> COLOR0)
};

Semantic ParseSemantic(const char* raw) {
  Semantic s;
  std::string t;
  for (const char* p = raw ? raw : ""; *p; ++p) t += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  if (t.rfind("SV_", 0) == 0) t = t.substr(3);
  size_t digits = t.size();
  while (digits > 0 && std::isdigit(static_cast<unsigned char>(t[digits - 1]))) --digits;
  std::string base = t.substr(0, digits);
  s.index = digits < t.size() ? static_cast<uint32_t>(std::stoul(t.substr(digits, 3))) : 0;
  static const std::pair<const char*, int> kUsages[] = {
      {"POSITION", DECLUSAGE_POSITION}, {"BLENDWEIGHT", DECLUSAGE_BLENDWEIGHT},
      {"BLENDINDICES", DECLUSAGE_BLENDINDICES}, {"NORMAL", DECLUSAGE_NORMAL}, {"PSIZE", DECLUSAGE_PSIZE},
      {"TEXCOORD", DECLUSAGE_TEXCOORD}, {"TANGENT", DECLUSAGE_TANGENT}, {"BINORMAL", DECLUSAGE_BINORMAL},
      {"TESSFACTOR", DECLUSAGE_TESSFACTOR}, {"POSITIONT", DECLUSAGE_POSITIONT}, {"COLOR", DECLUSAGE_COLOR},
      {"FOG", DECLUSAGE_FOG}, {"DEPTH", DECLUSAGE_DEPTH}, {"VPOS", -2}, {"TARGET", -3}};
  for (const auto& u : kUsages)
    if (base == u.first) s.usage = u.second;
  s.text = base + std::to_string(s.index);
  return s;
}

struct Cross {
  spvc_context context = nullptr;
  spvc_compiler compiler = nullptr;
  std::string error;
  ~Cross() {
    if (context) spvc_context_destroy(context);
  }
};

// One numeric member of the globals block: its table entry (all but the register index) and
// where its registers go in the block.
struct Member {
  ShaderConstant constant;
  int explicitRegister = -1;  // register(cN) / register(iN) of the declaration
  uint32_t offset = 0, arrayStride = 0, matrixStride = 0, vectors = 1, vectorBytes = 0;
};

bool DescribeMember(spvc_compiler c, spvc_type block, spvc_type_id blockId, uint32_t k, Member* m) {
  spvc_type t = spvc_compiler_get_type_handle(c, spvc_type_get_member_type(block, k));
  spvc_basetype base = spvc_type_get_basetype(t);
  ShaderConstant& k2 = m->constant;
  k2.name = spvc_compiler_get_member_name(c, blockId, k);
  if (base == SPVC_BASETYPE_FP32) {
    k2.type = PT_FLOAT;
    k2.registerSet = REGSET_FLOAT4;
  } else if (base == SPVC_BASETYPE_INT32 || base == SPVC_BASETYPE_UINT32 || base == SPVC_BASETYPE_BOOLEAN) {
    k2.type = base == SPVC_BASETYPE_BOOLEAN ? PT_BOOL : PT_INT;
    k2.registerSet = REGSET_INT4;
  } else {
    return false;  // structures and other kinds have no register form here
  }
  uint32_t vec = spvc_type_get_vector_size(t), cols = spvc_type_get_columns(t);
  uint32_t dims = spvc_type_get_num_array_dimensions(t);
  k2.elements = dims ? spvc_type_get_array_dimension(t, 0) : 1;
  if (dims > 1 || k2.elements == 0) return false;
  unsigned offset = 0, arrayStride = 0, matrixStride = 16;
  spvc_compiler_type_struct_member_offset(c, block, k, &offset);
  if (dims) spvc_compiler_type_struct_member_array_stride(c, block, k, &arrayStride);
  bool matrix = cols > 1;
  bool rowMajor = matrix && spvc_compiler_has_member_decoration(c, blockId, k, SpvDecorationRowMajor);
  if (matrix) spvc_compiler_type_struct_member_matrix_stride(c, block, k, &matrixStride);
  // The SPIR-V matrix is the HLSL one transposed: its columns are HLSL rows.
  k2.rows = matrix ? cols : 1;
  k2.columns = vec;
  k2.parameterClass = !matrix ? (vec == 1 ? PC_SCALAR : PC_VECTOR) : rowMajor ? PC_MATRIX_COLUMNS : PC_MATRIX_ROWS;
  k2.bytes = k2.rows * k2.columns * 4 * k2.elements;
  m->vectors = !matrix ? 1 : rowMajor ? vec : cols;
  m->vectorBytes = (!matrix ? vec : rowMajor ? cols : vec) * 4;
  k2.registerCount = m->vectors * k2.elements;
  m->offset = offset;
  m->matrixStride = matrix ? matrixStride : 0;
  m->arrayStride = dims ? arrayStride : m->vectors * matrixStride;
  return true;
}

// Registers for the members in declaration order: a declaration's own register(cN) first, the
// others each from the next register that starts a free run long enough. The copies follow.
bool AssignRegisters(std::vector<Member>& members, CompiledShader* out, std::string* errors) {
  std::vector<bool> taken[2] = {std::vector<bool>(kShaderFloatRegisters), std::vector<bool>(kShaderIntRegisters)};
  uint32_t next[2] = {0, 0};
  auto fits = [&](int set, uint32_t at, uint32_t n) {
    if (at + n > taken[set].size()) return false;
    for (uint32_t r = at; r < at + n; ++r)
      if (taken[set][r]) return false;
    return true;
  };
  auto take = [&](int set, uint32_t at, uint32_t n) {
    for (uint32_t r = at; r < at + n; ++r) taken[set][r] = true;
  };
  for (Member& m : members) {
    int set = m.constant.registerSet == REGSET_FLOAT4 ? 0 : 1;
    if (m.explicitRegister < 0) continue;
    uint32_t at = static_cast<uint32_t>(m.explicitRegister);
    if (!fits(set, at, m.constant.registerCount)) {
      *errors = "constant " + m.constant.name + " overlaps another register or the last one\n";
      return false;
    }
    m.constant.registerIndex = at;
    take(set, at, m.constant.registerCount);
  }
  for (Member& m : members) {
    int set = m.constant.registerSet == REGSET_FLOAT4 ? 0 : 1;
    if (m.explicitRegister >= 0) continue;
    uint32_t at = next[set];
    while (at < taken[set].size() && !fits(set, at, m.constant.registerCount)) ++at;
    if (!fits(set, at, m.constant.registerCount)) {
      *errors = "too many constant registers (constant " + m.constant.name + ")\n";
      return false;
    }
    m.constant.registerIndex = at;
    take(set, at, m.constant.registerCount);
    next[set] = at + m.constant.registerCount;
  }
  for (Member& m : members) {
    const ShaderConstant& k = m.constant;
    for (uint32_t e = 0; e < k.elements; ++e)
      for (uint32_t v = 0; v < m.vectors; ++v)
        out->copies.push_back({k.registerSet, k.registerIndex + e * m.vectors + v,
                               m.offset + e * m.arrayStride + v * m.matrixStride, m.vectorBytes});
    out->constants.push_back(k);
  }
  return true;
}

// The SPIR-V cannot tell a declaration's own register: every sampler without one carries binding
// 0 there too, and constants only an offset. Those come from the source text.
bool Reflect(spvc_compiler c, ShaderStage stage, const ShaderSourceIndex& source, CompiledShader* out,
             std::string* errors) {
  spvc_set active = nullptr;
  spvc_resources res = nullptr;
  if (spvc_compiler_get_active_interface_variables(c, &active) != SPVC_SUCCESS ||
      spvc_compiler_create_shader_resources_for_active_variables(c, &res, active) != SPVC_SUCCESS) {
    *errors = "shader reflection failed\n";
    return false;
  }
  const spvc_reflected_resource* list = nullptr;
  size_t count = 0;
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) continue;  // every global of one stage lands in one block
    spvc_type block = spvc_compiler_get_type_handle(c, list[i].base_type_id);
    const spvc_buffer_range* ranges = nullptr;
    size_t rangeCount = 0;
    spvc_compiler_get_active_buffer_ranges(c, list[i].id, &ranges, &rangeCount);
    std::set<unsigned> used;
    for (size_t r = 0; r < rangeCount; ++r) used.insert(ranges[r].index);
    unsigned memberCount = spvc_type_get_num_member_types(block);
    std::vector<Member> members;
    for (unsigned k = 0; k < memberCount; ++k) {
      Member m;
      if (!used.count(k) || !DescribeMember(c, block, list[i].base_type_id, k, &m)) continue;
      m.explicitRegister = source.ExplicitRegister(m.constant.name, m.constant.registerSet == REGSET_FLOAT4 ? "cC" : "iIbB");
      members.push_back(std::move(m));
    }
    if (!AssignRegisters(members, out, errors)) return false;
    size_t size = 0;
    spvc_compiler_get_declared_struct_size(c, block, &size);
    out->blockBytes = static_cast<uint32_t>(size);
    out->blockName = stage == STAGE_VERTEX ? "qx_VertexGlobals" : "qx_PixelGlobals";
    spvc_compiler_set_name(c, list[i].base_type_id, out->blockName.c_str());
    spvc_compiler_set_name(c, list[i].id, stage == STAGE_VERTEX ? "qx_vg" : "qx_pg");
  }
  // Samplers in declaration order (SPIR-V numbers them in the order of first use).
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list, &count);
  std::vector<spvc_reflected_resource> samplers(list, list + count);
  std::stable_sort(samplers.begin(), samplers.end(), [&source](const auto& a, const auto& b) {
    return source.SamplerDeclaration(a.name) < source.SamplerDeclaration(b.name);
  });
  std::set<uint32_t> taken;
  std::vector<int> reg(samplers.size(), -1);
  for (size_t i = 0; i < samplers.size(); ++i) {
    int explicitRegister = source.ExplicitRegister(samplers[i].name, "sS");
    if (explicitRegister >= 0) {
      uint32_t b = static_cast<uint32_t>(explicitRegister);
      if (b >= kShaderSamplers) {
        *errors = std::string("sampler register out of range: ") + samplers[i].name + "\n";
        return false;
      }
      reg[i] = static_cast<int>(b);
      taken.insert(b);
    }
  }
  uint32_t free = 0;
  for (size_t i = 0; i < samplers.size(); ++i) {
    if (reg[i] < 0) {
      while (taken.count(free)) ++free;
      if (free >= kShaderSamplers) {
        *errors = "too many samplers\n";
        return false;
      }
      reg[i] = static_cast<int>(free);
      taken.insert(free);
    }
    spvc_compiler_unset_decoration(c, samplers[i].id, SpvDecorationBinding);
    std::string glslName = std::string(stage == STAGE_VERTEX ? "qx_vs_" : "qx_ps_") + samplers[i].name;
    spvc_compiler_set_name(c, samplers[i].id, glslName.c_str());
    out->samplers.emplace_back(glslName, static_cast<uint32_t>(reg[i]));
    ShaderConstant k;
    k.name = samplers[i].name;
    k.registerSet = REGSET_SAMPLER;
    k.registerIndex = static_cast<uint32_t>(reg[i]);
    k.registerCount = 1;
    k.parameterClass = PC_OBJECT;
    k.type = PT_SAMPLER2D;
    k.bytes = 4;
    out->constants.push_back(std::move(k));
  }
  // Varyings by semantic; vertex inputs at the location of their semantic.
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list, &count);
  std::vector<int> inputLocations;
  std::vector<spvc_variable_id> unplaced;
  for (size_t i = 0; i < count; ++i) {
    Semantic s = ParseSemantic(spvc_compiler_get_decoration_string(c, list[i].id, kUserSemantic));
    if (stage == STAGE_PIXEL) {
      spvc_compiler_set_name(c, list[i].id, s.usage == -2 ? "qx_gpu_vpos" : ("qx_v_" + s.text).c_str());
      continue;
    }
    int loc = s.usage >= 0 ? Shader_InputLocation(static_cast<uint32_t>(s.usage), s.index) : -1;
    if (loc < 0 || std::count(inputLocations.begin(), inputLocations.end(), loc)) {
      unplaced.push_back(list[i].id);
      continue;
    }
    inputLocations.push_back(loc);
    spvc_compiler_set_decoration(c, list[i].id, SpvDecorationLocation, static_cast<unsigned>(loc));
  }
  for (spvc_variable_id id : unplaced) {
    int loc = 0;
    while (std::count(inputLocations.begin(), inputLocations.end(), loc)) ++loc;
    inputLocations.push_back(loc);
    spvc_compiler_set_decoration(c, id, SpvDecorationLocation, static_cast<unsigned>(loc));
  }
  spvc_resources_get_resource_list_for_type(res, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list, &count);
  for (size_t i = 0; i < count; ++i) {
    Semantic s = ParseSemantic(spvc_compiler_get_decoration_string(c, list[i].id, kUserSemantic));
    if (stage == STAGE_PIXEL) {
      // The first colour output, which the alpha test reads.
      if ((s.usage == DECLUSAGE_COLOR || s.usage == -3) && s.index == 0)
        spvc_compiler_set_name(c, list[i].id, "qx_gpu_colour0");
      continue;
    }
    bool position = s.usage == DECLUSAGE_POSITION && s.index == 0;
    spvc_compiler_set_name(c, list[i].id, position ? "qx_gpu_position" : ("qx_v_" + s.text).c_str());
    spvc_compiler_unset_decoration(c, list[i].id, SpvDecorationLocation);
  }
  return true;
}

bool ReplaceOnce(std::string* text, const std::string& from, const std::string& to) {
  size_t at = text->find(from);
  if (at == std::string::npos) return false;
  text->replace(at, from.size(), to);
  return true;
}

// The wrapper around main: VPOS from the pixel position, the clip position converted.
bool Finish(ShaderStage stage, std::string glsl, CompiledShader* out, std::string* errors) {
  if (!ReplaceOnce(&glsl, "\nvoid main()\n", "\nvoid qx_gpu_main()\n")) {
    *errors = "shader translation has no main\n";
    return false;
  }
  if (stage == STAGE_PIXEL) {
    ReplaceOnce(&glsl, "\nin vec2 qx_gpu_vpos;", "\n#define qx_gpu_vpos (gl_FragCoord.xy - vec2(0.5))");
    ReplaceOnce(&glsl, "\nin vec4 qx_gpu_vpos;", "\n#define qx_gpu_vpos vec4(gl_FragCoord.xy - vec2(0.5), 0.0, 1.0)");
    // The device's alpha test applies to programs too: the function (0 for no test) and the
    // reference byte come in uniforms.
    glsl += "\nuniform int " + std::string(kAlphaFuncUniform) + ";\nuniform float " + kAlphaRefUniform +
            ";\nvoid main()\n{\n    qx_gpu_main();\n";
    if (glsl.find(" qx_gpu_colour0;") != std::string::npos)
      glsl += "    int f = " + std::string(kAlphaFuncUniform) +
              ";\n    float a = floor(qx_gpu_colour0.a * 255.0 + 0.5), r = " + kAlphaRefUniform +
              ";\n    bool pass = f == 2 ? a < r : f == 3 ? a == r : f == 4 ? a <= r : f == 5 ? a > r"
              " : f == 6 ? a != r : f == 7 ? a >= r : f != 1;\n    if (f != 0 && !pass) discard;\n";
    glsl += "}\n";
  } else {
    bool named = glsl.find(" qx_gpu_position;") != std::string::npos;
    glsl += "\nuniform vec2 " + std::string(kPixelOffsetUniform) + ";\nvoid main()\n{\n    qx_gpu_main();\n";
    glsl += named ? "    vec4 p = qx_gpu_position;\n" : "    vec4 p = gl_Position;\n";
    glsl += "    gl_Position = vec4(p.x + " + std::string(kPixelOffsetUniform) + ".x * p.w, -p.y + " +
            kPixelOffsetUniform + ".y * p.w, 2.0 * p.z - p.w, p.w);\n}\n";
  }
  // The translation can fold a run of statements into one deep expression: what reaches the
  // driver keeps the same bounds.
  std::string bound;
  if (!ShaderText_WithinBounds(glsl.data(), glsl.size(), &bound)) {
    *errors = "translated " + bound;
    return false;
  }
  out->glsl = std::move(glsl);
  return true;
}

}  // namespace

int Shader_InputLocation(uint32_t usage, uint32_t usageIndex) {
  switch (usage) {
    case DECLUSAGE_POSITION:
    case DECLUSAGE_POSITIONT: return usageIndex == 0 ? 0 : -1;
    case DECLUSAGE_NORMAL: return usageIndex == 0 ? 1 : -1;
    case DECLUSAGE_COLOR: return usageIndex == 0 ? 2 : usageIndex == 1 ? 4 : -1;
    case DECLUSAGE_TEXCOORD: return usageIndex == 0 ? 3 : usageIndex < 8 ? static_cast<int>(4 + usageIndex) : -1;
    case DECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 12 : -1;
    case DECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 13 : -1;
    case DECLUSAGE_TANGENT: return usageIndex == 0 ? 14 : -1;
    case DECLUSAGE_BINORMAL: return usageIndex == 0 ? 15 : -1;
    default: return -1;
  }
}

bool Shader_CompileHLSL(ShaderStage stage, const char* text, size_t length, CompiledShader* out,
                        std::string* errors) {
  *out = CompiledShader{};
  out->stage = stage;
  errors->clear();
  if (length == 0) {
    *errors = "empty shader text\n";
    return false;
  }
  // Very long texts are not even sent to the compiler.
  if (!ShaderText_WithinBounds(text, length, errors)) return false;
  ShaderFrontEndResult front;
  if (!ShaderCompilerProcess_Compile(stage, text, length, &front)) {
    *errors = front.errors;
    return false;
  }
  const std::vector<uint32_t>& spirv = front.spirv;
  // The driver inlines every call: code that doubles with each function never reaches it, nor
  // the reflection below, which walks every call as often as it is made.
  const ShaderSpirvSize inlined = ShaderSpirv_InlinedSize(spirv.data(), spirv.size());
  const uint64_t instructions = inlined.count[kShaderSpirvInstructions];
  if ((instructions == 0 || instructions > kShaderMaxInlinedInstructions) && !ShaderSpirv_SizeWithinBound(inlined, errors))
    return false;
  Cross x;
  spvc_parsed_ir ir = nullptr;
  spvc_compiler_options options = nullptr;
  const char* glsl = nullptr;
  bool ok = spvc_context_create(&x.context) == SPVC_SUCCESS &&
            spvc_context_parse_spirv(x.context, spirv.data(), spirv.size(), &ir) == SPVC_SUCCESS &&
            spvc_context_create_compiler(x.context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                         &x.compiler) == SPVC_SUCCESS &&
            spvc_compiler_create_compiler_options(x.compiler, &options) == SPVC_SUCCESS;
  if (ok) {
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 330);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION, SPVC_FALSE);
    ok = spvc_compiler_install_compiler_options(x.compiler, options) == SPVC_SUCCESS;
  }
  if (!ok) {
    *errors = std::string("shader translation failed: ") + (x.context ? spvc_context_get_last_error_string(x.context) : "") + "\n";
    return false;
  }
  // Own registers and sampler declarations are read from the text the preprocessor keeps.
  ShaderSourceIndex source(front.kept.empty() ? std::string(text, length) : front.kept);
  if (!Reflect(x.compiler, stage, source, out, errors)) return false;
  // Nor does code of more operations or array values than the driver takes in seconds; checked
  // after the constants, so that a text with too many of them is told so.
  if (!ShaderSpirv_SizeWithinBound(inlined, errors)) return false;
  if (spvc_compiler_compile(x.compiler, &glsl) != SPVC_SUCCESS) {
    *errors = std::string("shader translation failed: ") + spvc_context_get_last_error_string(x.context) + "\n";
    return false;
  }
  return Finish(stage, glsl, out, errors);
}

}  // namespace gpu
