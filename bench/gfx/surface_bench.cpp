// Drawing through a surface: 1,000 sprites (4 x 4 texture-page entries) a frame drawn into a
// 256 x 256 surface that is then drawn on the screen, beside the same sprites drawn straight on
// the screen, headless (SDL offscreen), waiting for each frame to finish. The ratio of their CPU
// times is the cost of the surface (the target switch, the view saved and restored, the extra
// quad). BM_SurfaceGetPixel counts surface_getpixel calls a second (each reads one pixel back
// from the device).
#include <benchmark/benchmark.h>

#define GL_GLEXT_PROTOTYPES 1
#include <GL/glcorearb.h>

#include <vector>

#include "graphics/graphics_builtins.h"
#include "graphics/surface.h"
#include "quad_scene.h"

namespace {

using namespace quad_scene;

constexpr int kSprites = 1000;

void DrawSprites() {
  for (int i = 0; i < kSprites; ++i) GR_Texture_Draw_Entry(&g_entry, QuadX(i), QuadY(i));
}

int32_t Surface() {
  static int32_t surface = -1;
  if (!GR_Surface_Exists(surface)) surface = GR_Surface_Create(kSize, kSize);
  return surface;
}

void BM_SpritesToScreen(benchmark::State& state) {
  if (!Ready()) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  for (auto _ : state) {
    GR_Frame_Begin();
    DrawSprites();
    GR_Frame_End(false);
    glFinish();
  }
}
BENCHMARK(BM_SpritesToScreen)->Unit(benchmark::kMicrosecond);

void BM_SpritesThroughSurface(benchmark::State& state) {
  if (!Ready() || Surface() < 0) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  int32_t surface = Surface();
  for (auto _ : state) {
    GR_Frame_Begin();
    GR_Surface_Set_Target_Simple(surface);
    DrawSprites();
    GR_Surface_Reset_Target();
    GR_Surface_Draw(surface, 0, 0);
    GR_Frame_End(false);
    glFinish();
  }
}
BENCHMARK(BM_SpritesThroughSurface)->Unit(benchmark::kMicrosecond);

void BM_SurfaceGetPixel(benchmark::State& state) {
  if (!Ready() || Surface() < 0) {
    state.SkipWithError("no headless OpenGL window");
    return;
  }
  std::vector<RValue> args(3);
  for (RValue& a : args) a.kind = VALUE_REAL;
  args[0].val = Surface();
  RValue result{};
  int i = 0;
  for (auto _ : state) {
    args[1].val = i % kSize;
    args[2].val = (i / kSize) % kSize;
    F_surface_getpixel(result, nullptr, nullptr, 3, args.data());
    benchmark::DoNotOptimize(result.val);
    ++i;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SurfaceGetPixel)->Unit(benchmark::kMicrosecond);

}  // namespace
