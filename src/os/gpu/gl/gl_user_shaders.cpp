// Programs that games bring: compiled stages, the programs linked from vertex and pixel pairs,
// and the uniform buffers that their constant registers fill.
#include <cstdio>
#include <cstring>

#include "os/gpu/gl/gl_internal.h"
#include "os/gpu/shader_compiler.h"

namespace gpu::gl {
namespace {

// Counted up before use, so the first serial is 1. GL may give a deleted shader's name to a new
// one, while serials do not repeat until the counter wraps.
uint32_t g_serial = 0;
// Serials of destroyed shaders, kept until UserShader_TakeReleased collects them.
std::vector<uint32_t> g_released;

// Uniform buffer binding points of the two stages.
constexpr GLuint kBlockBinding[2] = {1, 2};

// Components of a varying's type; 0 for types that are left as they are.
int Components(const std::string& type) {
  if (type == "float") return 1;
  // "vec3" gives 3; "mat4" and "ivec2" give 0.
  if (type.size() == 4 && type.compare(0, 3, "vec") == 0 && type[3] >= '2' && type[3] <= '4') return type[3] - '0';
  return 0;
}

// The type of `out <type> <name>;` in a stage's text, "" when it has no such output.
std::string OutputType(const std::string& glsl, const std::string& name) {
  // The match is exact, from the line start to the semicolon, so an output with a qualifier before
  // "out" is not found.
  for (const char* type : {"float", "vec2", "vec3", "vec4"})
    if (glsl.find(std::string("\nout ") + type + " " + name + ";") != std::string::npos) return type;
  return "";
}

// The pixel stage's text fitted to the vertex stage's outputs, as the older device matches
// stages by semantic: an input the vertex stage does not write reads 0, and one written with
// fewer or more components is filled up (0, and 1 for w) or cut. Empty when nothing needs
// fitting.
std::string FitInputs(const std::string& vs, const std::string& ps) {
  std::string fitted = ps, prologue;
  bool changed = false;
  size_t at = 0;
  while ((at = fitted.find("\nin ", at)) != std::string::npos) {
    size_t end = fitted.find(';', at);
    size_t space = fitted.find(' ', at + 4);
    if (end == std::string::npos || space == std::string::npos || space > end) break;
    std::string type = fitted.substr(at + 4, space - at - 4), name = fitted.substr(space + 1, end - space - 1);
    int want = Components(type);
    std::string given = OutputType(vs, name);
    // Only inputs with the qx_v_ prefix and a float or vec type are fitted, and only when the
    // vertex stage's type differs.
    if (want == 0 || name.compare(0, 5, "qx_v_") != 0 || given == type) {
      at = end;
      continue;
    }
    std::string line;
    if (given.empty()) {
      line = "\n" + type + " " + name + " = " + type + "(0.0);";
    } else {
      // The input keeps its name (stages link by name); the code reads a fitted copy.
      std::string copy = "qx_fit_" + name.substr(5);
      std::string value = name;
      // Indexed by component: a vec2 read as vec4 becomes vec4(name, 0.0, 1.0).
      const char* fill[4] = {"", "0.0", "0.0", "1.0"};
      int have = Components(given);
      // A vec4 cut to a vec2 goes through the constructor, which drops the rest; a float takes x.
      if (have > want) value = want == 1 ? value + ".x" : type + "(" + value + ")";
      for (int c = have; c < want; ++c) value += std::string(", ") + fill[c];
      if (have < want) value = type + "(" + value + ")";
      // The order matters: the _read function stands before the #define, so its body still names
      // the real input, while all later code gets the copy.
      line = "\nin " + given + " " + name + ";\n" + type + " " + copy + "_read() { return " + value + "; }\n" + type +
             " " + copy + ";\n#define " + name + " " + copy;
      prologue += "    " + copy + " = " + copy + "_read();\n";
    }
    fitted.replace(at, end + 1 - at, line);
    // Skips the new text, so the "in" line just written is not fitted again.
    at += line.size();
    changed = true;
  }
  if (!changed) return "";
  // Must match the generated text exactly; without it the copies could not be filled, so the
  // result is empty and the unfitted stage is used.
  const std::string entry = "\nvoid main()\n{\n";
  size_t main = fitted.rfind(entry);
  if (main == std::string::npos) return "";
  fitted.insert(main + entry.size(), prologue);
  return fitted;
}

}  // namespace

template <typename Base>
GLStageShader<Base>::~GLStageShader() {
  if (name_) glDeleteShader(name_);
  g_released.push_back(serial_);
}
// The destructor's body is only visible here, so both kinds are instantiated here for other files
// to link against.
template class GLStageShader<VertexShader>;
template class GLStageShader<PixelShader>;

uint32_t UserShader_NextSerial() { return ++g_serial; }

// The swap empties the list, so each serial is handed over once.
std::vector<uint32_t> UserShader_TakeReleased() {
  std::vector<uint32_t> out;
  out.swap(g_released);
  return out;
}

// Returns 0 on failure and writes *log only then; a log longer than 4095 characters is cut.
GLuint GLSL_Compile(GLenum type, const std::string& glsl, std::string* log) {
  GLuint s = glCreateShader(type);
  const char* src = glsl.c_str();
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char text[4096] = {};
    glGetShaderInfoLog(s, sizeof text, nullptr, text);
    *log = text;
    glDeleteShader(s);
    return 0;
  }
  return s;
}

bool UserProgram_Link(const GLVertexShader& vs, const GLPixelShader& ps, UserProgram* out) {
  *out = UserProgram{};
  GLuint p = glCreateProgram();
  glAttachShader(p, vs.Name());
  std::string fitted = FitInputs(vs.Code().glsl, ps.Code().glsl), log;
  GLuint fittedPs = fitted.empty() ? 0 : GLSL_Compile(GL_FRAGMENT_SHADER, fitted, &log);
  // If the fitted text does not compile, the original stage is linked instead. Only the fitted
  // shader is deleted afterwards; the other belongs to ps.
  glAttachShader(p, fittedPs ? fittedPs : ps.Name());
  glLinkProgram(p);
  if (fittedPs) glDeleteShader(fittedPs);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[4096] = {};
    glGetProgramInfoLog(p, sizeof text, nullptr, text);
    std::fprintf(stderr, "gpu: shader pair failed to link: %s\n", text);
    glDeleteProgram(p);
    return false;
  }
  out->program = p;
  // Setting a sampler acts on the current program, so this one is made current, and it stays so on
  // return.
  glUseProgram(p);
  out->pixelOffset = glGetUniformLocation(p, kPixelOffsetUniform);
  out->alphaFunc = glGetUniformLocation(p, kAlphaFuncUniform);
  out->alphaRef = glGetUniformLocation(p, kAlphaRefUniform);
  const CompiledShader* stages[2] = {&vs.Code(), &ps.Code()};
  for (int s = 0; s < 2; ++s) {
    for (const auto& sampler : stages[s]->samplers) {
      GLint loc = glGetUniformLocation(p, sampler.first.c_str());
      // Texture units are stored in the program, so setting them once at link time is enough.
      if (loc >= 0) glUniform1i(loc, static_cast<GLint>(sampler.second));
    }
    if (stages[s]->blockName.empty()) continue;
    GLuint index = glGetUniformBlockIndex(p, stages[s]->blockName.c_str());
    // The linker dropped the unused block; ubo stays 0 and UserProgram_Use skips the stage.
    if (index == GL_INVALID_INDEX) continue;
    glUniformBlockBinding(p, index, kBlockBinding[s]);
    glGenBuffers(1, &out->ubo[s]);
    glBindBuffer(GL_UNIFORM_BUFFER, out->ubo[s]);
    glBufferData(GL_UNIFORM_BUFFER, stages[s]->blockBytes, nullptr, GL_DYNAMIC_DRAW);
  }
  return true;
}

void UserProgram_Delete(UserProgram* p) {
  // GL ignores zero names, so stages without a buffer need no test.
  glDeleteBuffers(2, p->ubo);
  if (p->program) glDeleteProgram(p->program);
  *p = UserProgram{};
}

void UserProgram_Use(UserProgram& p, const GLVertexShader& vs, const GLPixelShader& ps,
                     const ShaderRegisters registers[2], float pixelOffsetX, float pixelOffsetY,
                     uint32_t alphaFunc, uint32_t alphaRef) {
  glUseProgram(p.program);
  glUniform2f(p.pixelOffset, pixelOffsetX, pixelOffsetY);
  glUniform1i(p.alphaFunc, static_cast<GLint>(alphaFunc));
  // Only the low byte counts: 0x180 becomes 128.
  glUniform1f(p.alphaRef, static_cast<float>(alphaRef & 0xFF));
  const CompiledShader* stages[2] = {&vs.Code(), &ps.Code()};
  std::vector<uint8_t> block;
  for (int s = 0; s < 2; ++s) {
    if (!p.ubo[s]) continue;
    // Each program has its own buffers, so it remembers the generation it last uploaded; unchanged
    // registers cost only the bind below.
    if (p.uploaded[s] != registers[s].generation) {
      p.uploaded[s] = registers[s].generation;
      block.assign(stages[s]->blockBytes, 0);
      for (const RegisterCopy& c : stages[s]->copies) {
        bool ints = c.set != REGSET_FLOAT4;
        uint32_t limit = ints ? kShaderIntRegisters : kShaderFloatRegisters;
        // Copies that do not fit are skipped and their bytes stay 0. A copy is at most one
        // register, four 4-byte values. Testing the offset first keeps the subtraction from
        // wrapping.
        if (c.index >= limit || c.bytes > 16 || c.offset > block.size() || block.size() - c.offset < c.bytes) continue;
        const void* from = ints ? static_cast<const void*>(&registers[s].i[c.index * 4])
                                : static_cast<const void*>(&registers[s].f[c.index * 4]);
        std::memcpy(block.data() + c.offset, from, c.bytes);
      }
      glBindBuffer(GL_UNIFORM_BUFFER, p.ubo[s]);
      // Replacing the whole storage lets the driver keep the old contents for draws still under
      // way.
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block.size()), block.data(), GL_DYNAMIC_DRAW);
    }
    // Done on every use, because all programs share these two binding points.
    glBindBufferBase(GL_UNIFORM_BUFFER, kBlockBinding[s], p.ubo[s]);
  }
}

}  // namespace gpu::gl
