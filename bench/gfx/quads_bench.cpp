// 100,000 textured quads a frame through the engine's batcher to the OpenGL device, beside a
// minimal hand-written OpenGL program that draws the same quads from one vertex buffer. Both
// write every vertex every frame and wait for the frame to finish, headless (SDL offscreen).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/texture_table.h"
#include "app/game_window.h"

namespace {

constexpr int kQuads = 100000;
constexpr int kSize = 256;

bool g_ready = false;
int32_t g_texture = -1;
TexturePageEntry g_entry{};

bool Ready() {
  if (g_ready) return true;
  // The device may have been made by another benchmark of this program.
  if (g_D3D.pDevice == nullptr &&
      (!oswin::Window_SelectBackend("sdl2") || !CreateMainWindow(kSize, kSize) || !GR_D3D_Init(nullptr, kSize, kSize, 0)))
    return false;
  std::vector<uint32_t> px(16, 0xFFFFFFFFu);
  for (int i = 0; i < 16; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x101010);
  g_texture = GR_Texture_CreateFromPixels(4, 4, px.data(), 64);
  g_entry = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(g_texture)};
  g_ready = g_texture >= 0;
  return g_ready;
}

float QuadX(int i) { return static_cast<float>((i * 7) % (kSize - 4)); }
float QuadY(int i) { return static_cast<float>((i * 13) % (kSize - 4)); }

void BM_EngineBatcher(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    for (int i = 0; i < kQuads; ++i) GR_Texture_Draw_Entry(&g_entry, QuadX(i), QuadY(i));
    GR_Frame_End(false);
    glFinish();
  }
}
BENCHMARK(BM_EngineBatcher)->Unit(benchmark::kMillisecond);

// ---- The hand-written program --------------------------------------------------------------

struct HandGL {
  GLuint program = 0, vao = 0, vbo = 0, texture = 0, fbo = 0, target = 0;
};

GLuint Shader(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  return s;
}

HandGL MakeHandGL() {
  HandGL h;
  const char* vs = "#version 330 core\n"
                   "layout(location=0) in vec3 p; layout(location=2) in vec4 c; layout(location=3) in vec2 t;\n"
                   "uniform vec2 scale; out vec4 vc; out vec2 vt;\n"
                   "void main() { vc = c; vt = t; gl_Position = vec4(p.x * scale.x - 1.0, 1.0 - p.y * scale.y, 0.0, 1.0); }\n";
  const char* fs = "#version 330 core\n in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                   "void main() { o = texture(s, vt) * vc; }\n";
  h.program = glCreateProgram();
  glAttachShader(h.program, Shader(GL_VERTEX_SHADER, vs));
  glAttachShader(h.program, Shader(GL_FRAGMENT_SHADER, fs));
  glLinkProgram(h.program);
  glGenVertexArrays(1, &h.vao);
  glBindVertexArray(h.vao);
  glGenBuffers(1, &h.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, h.vbo);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuads) * 6 * sizeof(VertexPCT), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VertexPCT), nullptr);
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VertexPCT), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(VertexPCT), reinterpret_cast<void*>(16));
  std::vector<uint32_t> px(16, 0xFFFFFFFFu);
  glGenTextures(1, &h.texture);
  glBindTexture(GL_TEXTURE_2D, h.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glGenTextures(1, &h.target);
  glBindTexture(GL_TEXTURE_2D, h.target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &h.fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, h.fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, h.target, 0);
  return h;
}

void BM_HandWrittenGL(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  HandGL h = MakeHandGL();
  for (auto _ : state) {
    glBindFramebuffer(GL_FRAMEBUFFER, h.fbo);
    glViewport(0, 0, kSize, kSize);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(h.program);
    glUniform2f(glGetUniformLocation(h.program, "scale"), 2.0f / kSize, 2.0f / kSize);
    glBindVertexArray(h.vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, h.texture);
    glBindBuffer(GL_ARRAY_BUFFER, h.vbo);
    auto* v = static_cast<VertexPCT*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuads) * 6 * sizeof(VertexPCT),
                                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    for (int i = 0; i < kQuads; ++i) {
      float x = QuadX(i), y = QuadY(i);
      VertexPCT* q = v + i * 6;
      q[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
      q[1] = {x + 4, y, 0, 0xFFFFFFFFu, 1, 0};
      q[2] = {x + 4, y + 4, 0, 0xFFFFFFFFu, 1, 1};
      q[3] = q[2];
      q[4] = {x, y + 4, 0, 0xFFFFFFFFu, 0, 1};
      q[5] = q[0];
    }
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    glFinish();
  }
  glBindVertexArray(0);
}
BENCHMARK(BM_HandWrittenGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
