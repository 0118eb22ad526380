// Programs that games bring: compiled stages, the programs linked from vertex and pixel pairs,
// and the uniform buffers that their constant registers fill.
#include <cstdio>
#include <cstring>

#include "os/gpu/gl/gl_internal.h"
#include "os/gpu/shader_compiler.h"

namespace gpu::gl {
namespace {

uint32_t g_serial = 0;
std::vector<uint32_t> g_released;

// Uniform buffer binding points of the two stages.
constexpr GLuint kBlockBinding[2] = {1, 2};

}  // namespace

template <typename Base>
GLStageShader<Base>::~GLStageShader() {
  if (name_) glDeleteShader(name_);
  g_released.push_back(serial_);
}
template class GLStageShader<VertexShader>;
template class GLStageShader<PixelShader>;

uint32_t UserShader_NextSerial() { return ++g_serial; }

std::vector<uint32_t> UserShader_TakeReleased() {
  std::vector<uint32_t> out;
  out.swap(g_released);
  return out;
}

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
  glAttachShader(p, ps.Name());
  glLinkProgram(p);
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
  glUseProgram(p);
  out->pixelOffset = glGetUniformLocation(p, kPixelOffsetUniform);
  out->alphaFunc = glGetUniformLocation(p, kAlphaFuncUniform);
  out->alphaRef = glGetUniformLocation(p, kAlphaRefUniform);
  const CompiledShader* stages[2] = {&vs.Code(), &ps.Code()};
  for (int s = 0; s < 2; ++s) {
    for (const auto& sampler : stages[s]->samplers) {
      GLint loc = glGetUniformLocation(p, sampler.first.c_str());
      if (loc >= 0) glUniform1i(loc, static_cast<GLint>(sampler.second));
    }
    if (stages[s]->blockName.empty()) continue;
    GLuint index = glGetUniformBlockIndex(p, stages[s]->blockName.c_str());
    if (index == GL_INVALID_INDEX) continue;
    glUniformBlockBinding(p, index, kBlockBinding[s]);
    glGenBuffers(1, &out->ubo[s]);
    glBindBuffer(GL_UNIFORM_BUFFER, out->ubo[s]);
    glBufferData(GL_UNIFORM_BUFFER, stages[s]->blockBytes, nullptr, GL_DYNAMIC_DRAW);
  }
  return true;
}

void UserProgram_Delete(UserProgram* p) {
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
  glUniform1f(p.alphaRef, static_cast<float>(alphaRef & 0xFF));
  const CompiledShader* stages[2] = {&vs.Code(), &ps.Code()};
  std::vector<uint8_t> block;
  for (int s = 0; s < 2; ++s) {
    if (!p.ubo[s]) continue;
    if (p.uploaded[s] != registers[s].generation) {
      p.uploaded[s] = registers[s].generation;
      block.assign(stages[s]->blockBytes, 0);
      for (const RegisterCopy& c : stages[s]->copies) {
        bool ints = c.set != REGSET_FLOAT4;
        uint32_t limit = ints ? kShaderIntRegisters : kShaderFloatRegisters;
        if (c.index >= limit || c.bytes > 16 || c.offset > block.size() || block.size() - c.offset < c.bytes) continue;
        const void* from = ints ? static_cast<const void*>(&registers[s].i[c.index * 4])
                                : static_cast<const void*>(&registers[s].f[c.index * 4]);
        std::memcpy(block.data() + c.offset, from, c.bytes);
      }
      glBindBuffer(GL_UNIFORM_BUFFER, p.ubo[s]);
      glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(block.size()), block.data(), GL_DYNAMIC_DRAW);
    }
    glBindBufferBase(GL_UNIFORM_BUFFER, kBlockBinding[s], p.ubo[s]);
  }
}

}  // namespace gpu::gl
