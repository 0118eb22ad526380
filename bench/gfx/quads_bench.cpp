// 100,000 textured quads a frame through the engine's batcher to the OpenGL device, beside a
// minimal hand-written OpenGL program that draws the same quads from one vertex buffer. Both
// write every vertex every frame and wait for the frame to finish, headless (SDL offscreen).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "hand_gl.h"
#include "quad_scene.h"

namespace {

using namespace quad_scene;

void BM_EngineBatcher(benchmark::State& state) {
  // Ready() keeps its window and device for later calls, so whichever benchmark runs first pays
  // for the setup, outside the timed loop.
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    DrawQuads();
    GR_Frame_End(false);
    // OpenGL may return before the drawing is done; waiting here puts the whole cost of the frame
    // inside its own iteration.
    glFinish();
  }
}
BENCHMARK(BM_EngineBatcher)->Unit(benchmark::kMillisecond);

// ---- The hand-written program --------------------------------------------------------------

struct HandGL {
  // The program samples `texture` and draws into `target`, which is the colour attachment of
  // `fbo`.
  GLuint program = 0, vao = 0, vbo = 0, texture = 0, fbo = 0, target = 0;
};

// Needs a current OpenGL context, so Ready() must have succeeded first. The order of binding
// matters: each attribute pointer records the buffer bound at that moment into the bound vertex
// array.
HandGL MakeHandGL() {
  HandGL h;
  const char* vs = "#version 330 core\n"
                   "layout(location=0) in vec3 p; layout(location=2) in vec4 c; layout(location=3) in vec2 t;\n"
                   "uniform vec2 scale; out vec4 vc; out vec2 vt;\n"
                   "void main() { vc = c; vt = t; gl_Position = vec4(p.x * scale.x - 1.0, 1.0 - p.y * scale.y, 0.0, 1.0); }\n";
  const char* fs = "#version 330 core\n in vec4 vc; in vec2 vt; uniform sampler2D s; out vec4 o;\n"
                   "void main() { o = texture(s, vt) * vc; }\n";
  h.program = hand_gl::Program(vs, fs);
  glGenVertexArrays(1, &h.vao);
  glBindVertexArray(h.vao);
  glGenBuffers(1, &h.vbo);
  glBindBuffer(GL_ARRAY_BUFFER, h.vbo);
  // Reserves room for six vertices per quad without filling it; the frame loop writes them.
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(kQuads) * 6 * sizeof(VertexPCT), nullptr, GL_STREAM_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(VertexPCT), nullptr);
  glEnableVertexAttribArray(2);
  // The colour follows three floats, hence offset 12. A 32-bit 0xAARRGGBB value lies in
  // little-endian memory as B, G, R, A, which GL_BGRA reads back in the right order, and
  // normalising maps 0..255 to 0..1.
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VertexPCT), reinterpret_cast<void*>(12));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(VertexPCT), reinterpret_cast<void*>(16));
  std::vector<uint32_t> px(16, 0xFFFFFFFFu);
  glGenTextures(1, &h.texture);
  glBindTexture(GL_TEXTURE_2D, h.texture);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 4, 4, 0, GL_BGRA, GL_UNSIGNED_BYTE, px.data());
  // The default minifying filter expects mipmaps; with only level 0 supplied, the texture would be
  // incomplete without this setting.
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
    hand_gl::BeginFrame(h.fbo, kSize);
    glUseProgram(h.program);
    // Scales pixels to clip space: with a side of 256 the factor is 0.0078125, so x = 0 becomes -1
    // and x = 256 becomes 1. The shader flips y, which puts row 0 at the top.
    glUniform2f(glGetUniformLocation(h.program, "scale"), 2.0f / kSize, 2.0f / kSize);
    glBindVertexArray(h.vao);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, h.texture);
    glBindBuffer(GL_ARRAY_BUFFER, h.vbo);
    // Invalidating the buffer lets the driver hand out new memory instead of waiting for the
    // previous contents. Those contents are lost, so the loop must fill all the vertices again.
    auto* v = static_cast<VertexPCT*>(glMapBufferRange(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(kQuads) * 6 * sizeof(VertexPCT),
                                                       GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT));
    for (int i = 0; i < kQuads; ++i) {
      float x = QuadX(i), y = QuadY(i);
      // Two triangles per quad, with the shared corners repeated because there is no index buffer.
      // Quad 2 starts at vertex 12 and covers (14, 26) to (18, 30).
      VertexPCT* q = v + i * 6;
      q[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
      q[1] = {x + 4, y, 0, 0xFFFFFFFFu, 1, 0};
      q[2] = {x + 4, y + 4, 0, 0xFFFFFFFFu, 1, 1};
      q[3] = q[2];
      q[4] = {x, y + 4, 0, 0xFFFFFFFFu, 0, 1};
      q[5] = q[0];
    }
    // The buffer must be unmapped before the draw, since OpenGL rejects drawing from a buffer
    // mapped this way.
    glUnmapBuffer(GL_ARRAY_BUFFER);
    glDrawArrays(GL_TRIANGLES, 0, kQuads * 6);
    glFinish();
  }
  // Unbinds the vertex array so that later attribute calls cannot change it.
  glBindVertexArray(0);
}
BENCHMARK(BM_HandWrittenGL)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
