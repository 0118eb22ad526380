// Script vertex buffers: a frozen buffer of 100,000 triangles submitted every frame, beside a
// hand-written OpenGL program drawing the same triangles from one static vertex buffer (both
// wait for the frame to finish, headless, SDL offscreen); and the cost of filling a buffer from a
// script on the virtual machine, 300,000 vertices of position and colour, with the checked and
// with the fast (release-mode) writers.
// Run: SDL_VIDEODRIVER=offscreen build/release/bench/bench_gfx
//        --benchmark_filter='FrozenBuffer|OneStaticVbo|ScriptFill' --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <vector>

#include "graphics/batcher.h"
#include "hand_gl.h"
#include "graphics/graphics_builtins.h"
#include "graphics/vertex_buffer.h"
#include "graphics/vertex_format.h"
#include "library/library_builtins.h"
#include "quad_scene.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/script_links.h"

namespace {

using namespace quad_scene;

// Both sides draw this count: 300,000 vertices of 12 bytes, so 3,600,000 bytes in each buffer.
constexpr int kTriangles = 100000;

// Packed as x at byte 0, y at 4 and argb at 8, 12 bytes in all. The attribute offset of 8 and the
// buffer size computed with 12 are written as literals, so a change of fields must be carried
// there by hand.
struct VertexPC2 {
  float x, y;
  uint32_t argb;
};

std::vector<VertexPC2> Triangles() {
  std::vector<VertexPC2> v;
  v.reserve(kTriangles * 3);
  for (int i = 0; i < kTriangles; ++i) {
    // Each triangle has a right angle at its quad's corner and legs of 4: a corner at (10, 20)
    // gives (10, 20), (14, 20) and (10, 24).
    float x = QuadX(i), y = QuadY(i);
    v.push_back({x, y, 0xFFFFFFFFu});
    v.push_back({x + 4, y, 0xFFFFFFFFu});
    v.push_back({x, y + 4, 0xFFFFFFFFu});
  }
  return v;
}

// The frozen buffer, written through the checked writer once.
ScriptVertexBuffer* FrozenBuffer() {
  // Google Benchmark may call a benchmark function several times to settle its iteration count, so
  // the buffer is built once and reused by later calls.
  static ScriptVertexBuffer* frozen = nullptr;
  if (frozen != nullptr) return frozen;
  VertexFormat_Begin();
  VertexFormat_Add(VET_FLOAT2, VEU_POSITION);
  VertexFormat_Add(VET_COLOUR, VEU_COLOUR);
  auto format = static_cast<uint32_t>(VertexFormat_End());
  ScriptVertexBuffer* b = VertexBuilder_Get(VertexBuilder_Create(kTriangles * 3 * 12));
  VertexBuilder_Begin(b, VertexFormat_Get(format));
  for (const VertexPC2& v : Triangles()) {
    // Position comes before colour, the order in which the format was declared. The pointer to x
    // serves for both floats because y follows it directly.
    VertexBuilder_WriteChecked(b, VEU_POSITION, VET_FLOAT2, &v.x);
    VertexBuilder_WriteChecked(b, VEU_COLOUR, VET_COLOUR, &v.argb);
  }
  VertexBuilder_End(b);
  // On failure the static stays null, so the caller skips its run and the next call builds a new
  // buffer.
  if (!VertexBuilder_Freeze(b)) return nullptr;
  frozen = b;
  return frozen;
}

void BM_FrozenBufferSubmit(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  ScriptVertexBuffer* b = FrozenBuffer();
  if (b == nullptr) {
    state.SkipWithError("the buffer could not be frozen");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    VertexBuilder_Submit(b, kPrimTriangleList, -1);
    GR_Frame_End(false);
    // Waits for the GPU to finish the drawing; without it an iteration could end with the commands
    // merely queued.
    glFinish();
  }
}
BENCHMARK(BM_FrozenBufferSubmit)->Unit(benchmark::kMillisecond);

void BM_HandWrittenGLOneStaticVbo(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  // Maps 0..kSize to clip space with y turned over: with scale 2 / kSize, the point (0, 0) lands
  // at (-1, 1), the top left. Locations 0 and 2 must match the attributes enabled below.
  const char* vs = "#version 330 core\n"
                   "layout(location=0) in vec2 p; layout(location=2) in vec4 c;\n"
                   "uniform vec2 scale; out vec4 vc;\n"
                   "void main() { vc = c; gl_Position = vec4(p.x * scale.x - 1.0, 1.0 - p.y * scale.y, 0.0, 1.0); }\n";
  const char* fs = "#version 330 core\n in vec4 vc; out vec4 o;\n void main() { o = vc; }\n";
  GLuint program = hand_gl::Program(vs, fs);
  GLuint vao = 0, vbo = 0, target = 0, fbo = 0;
  // The vertex array records the attribute layout and the buffer bound when each pointer is set,
  // so the loop only has to bind it again.
  glGenVertexArrays(1, &vao);
  glBindVertexArray(vao);
  glGenBuffers(1, &vbo);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  std::vector<VertexPC2> v = Triangles();
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(v.size() * sizeof(VertexPC2)), v.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(VertexPC2), nullptr);
  glEnableVertexAttribArray(2);
  // On a little-endian machine 0xAARRGGBB lies in memory as B, G, R, A; GL_BGRA puts the channels
  // back in order, and this format requires the normalised flag to be GL_TRUE.
  glVertexAttribPointer(2, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(VertexPC2), reinterpret_cast<void*>(8));
  glGenTextures(1, &target);
  glBindTexture(GL_TEXTURE_2D, target);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kSize, kSize, 0, GL_BGRA, GL_UNSIGNED_BYTE, nullptr);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
  for (auto _ : state) {
    hand_gl::BeginFrame(fbo, kSize);
    glUseProgram(program);
    // Sets the uniform of the program in use, so it must follow glUseProgram. The lookup by name
    // is repeated each frame and counts in the time.
    glUniform2f(glGetUniformLocation(program, "scale"), 2.0f / kSize, 2.0f / kSize);
    glBindVertexArray(vao);
    glDrawArrays(GL_TRIANGLES, 0, kTriangles * 3);
    glFinish();
  }
  glBindVertexArray(0);
  glDeleteVertexArrays(1, &vao);
  glDeleteBuffers(1, &vbo);
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &target);
  glDeleteProgram(program);
}
BENCHMARK(BM_HandWrittenGLOneStaticVbo)->Unit(benchmark::kMillisecond);

// ---- Filling from a script -----------------------------------------------------------------

constexpr int kFilled = 300000;

// The loop's literal 300000 must equal kFilled, which divides the time: a 30 ms run reports 100 ns
// per vertex. Creating and deleting the buffer is timed too.
const char* kFillScript =
    "vertex_format_begin(); vertex_format_add_position(); vertex_format_add_colour();\n"
    "f = vertex_format_end(); b = vertex_create_buffer(); vertex_begin(b, f);\n"
    "for (i = 0; i < 300000; i += 1) { vertex_position(b, i mod 252, i mod 248); vertex_colour(b, c_white, 1); }\n"
    "vertex_end(b); vertex_delete_buffer(b);\n";
// The same loop and arguments given to a trivial built-in instead: what the script engine alone
// costs.
const char* kLoopScript =
    "f = 0; b = 0;\n"
    "for (i = 0; i < 300000; i += 1) { max(b, i mod 252, i mod 248); max(b, c_white, 1); }\n";

void ScriptFill(benchmark::State& state, const char* script, bool checked) {
  static CInstance* self = nullptr;
  // Set-up runs once per process, and the three script benchmarks share the one instance.
  if (self == nullptr) {
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Code_Constant_Init();
    Variable_Global_Init();
    int id;
    // One name stands for its whole group: the built-ins are registered only if it is not found
    // yet.
    if (!Function_Find("vertex_begin", &id)) Vertex_RegisterBuiltins();
    if (!Function_Find("max", &id)) Math_RegisterMath();
    g_ShowErrorForm = false;
    self = new CInstance(0, 0, 100001, -1, false);
    Instance_Hash_Add(self);
  }
  // Compiled before the loop, so iterations time execution alone.
  CCode code(script, 0);
  if (!code.Compile("fill")) {
    state.SkipWithError("the script does not compile");
    return;
  }
  VertexBuilder_SetChecked(checked);
  for (auto _ : state) {
    RValue result{};
    Code_Execute(self, self, &code, &result);
    RValue_Free(&result);
  }
  // The checked setting outlives this call, so it is put back for whatever runs next.
  VertexBuilder_SetChecked(true);
  // Seconds of CPU per vertex (shown with an SI prefix: n for nanoseconds).
  state.counters["per_vertex"] =
      benchmark::Counter(kFilled, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
void BM_ScriptFillChecked(benchmark::State& state) { ScriptFill(state, kFillScript, true); }
void BM_ScriptFillFast(benchmark::State& state) { ScriptFill(state, kFillScript, false); }
// This script writes no vertices; taking its time per pass from the other two leaves roughly the
// cost of the vertex calls.
void BM_ScriptFillLoopAlone(benchmark::State& state) { ScriptFill(state, kLoopScript, true); }
BENCHMARK(BM_ScriptFillChecked)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFillFast)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptFillLoopAlone)->Unit(benchmark::kMillisecond);

}  // namespace
