// The frame profiler. See profiler.h.
#include "graphics/profiler.h"

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/embedded_images.h"
#include "graphics/texture_table.h"
#include "base/console.h"
#include "base/timing.h"

namespace {

// Times nested sections of a frame into a fixed record array and turns the frame's length into a
// rate and coloured bars. A frame begins with the first open after Profiler_MarkFrameDone, or with
// Profiler_Reset, which empties the records and opens the outermost one. Opens and closes then
// work as a stack whose entries point into that array, and Profiler_EndFrame measures the time
// since the start. Everything lives in this one shared state, and the records stay readable until
// the next reset.
struct ProfilerState {
  ProfilerRecord records[kProfilerRecords];
  int32_t count = 0;
  ProfilerRecord* open[kProfilerDepth];
  int32_t depth = 0;
  bool started = false;
  int64_t frameStart = 0;
  int64_t lastDuration = 0;
  float scale = 66666.664f;  // microseconds across the drawing area
  int32_t frames = 0;
  // The limits start at opposite ends of int32_t, so the first measured rate replaces both.
  int32_t minFps = 2147483647, maxFps = -2147483647 - 1, avgFps = 30;
  int32_t texture = -1;
};
ProfilerState g_p;

}  // namespace

void Profiler_Init() {
  g_p.scale = 66666.664f;
  g_p.depth = 0;
  // A glyph texture that still exists is kept, so a repeated start makes no second one.
  if (g_p.texture < 0 || !GR_Texture_Exists(g_p.texture)) g_p.texture = CreateEmbeddedTexture(kEmbeddedDebugFontImage);
  g_p.started = false;
}

void Profiler_Reset() {
  g_p.depth = 0;
  // Set before the Profiler_Begin call below, which would otherwise call back here without end.
  g_p.started = true;
  g_p.frameStart = Timing_Time();
  g_p.count = 0;
  g_TextureSwaps = 0;
  Profiler_Begin(0xff000080u, "Total");
}

// The name pointer is stored as given, so the text must outlive the records.
void Profiler_Begin(uint32_t colour, const char* name) {
  if (!g_p.started) Profiler_Reset();
  // A full record table or a full open stack ignores the open; its close then closes the
  // enclosing record.
  if (g_p.count >= kProfilerRecords || g_p.depth >= kProfilerDepth) return;
  ProfilerRecord* r = &g_p.records[g_p.count++];
  *r = ProfilerRecord{Timing_Time(), -1, colour, name, g_p.depth};
  g_p.open[g_p.depth++] = r;
}

void Profiler_End() {
  if (g_p.depth <= 0) return;
  g_p.open[--g_p.depth]->end = Timing_Time();
}

int32_t Profiler_EndFrame() {
  if (!g_p.started) Profiler_Reset();
  if (g_p.depth > 0) Profiler_End();
  int64_t duration = Timing_Time() - g_p.frameStart;
  // A frame measured at 0 microseconds counts as 1.
  if (duration < 1) duration = 1;
  g_p.lastDuration = duration;
  // Whole frames per second, rounded down: 16,667 microseconds give 59.
  int32_t fps = static_cast<int32_t>(1000000 / duration);
  if (g_p.frames > 100) {
    if (fps < g_p.minFps) g_p.minFps = fps;
    if (fps > g_p.maxFps) g_p.maxFps = fps;
    // Each new rate weighs half: from 30, two frames at 60 give 45 and then 52.
    g_p.avgFps = static_cast<int32_t>((static_cast<int64_t>(g_p.avgFps) + fps) / 2);
  }
  ++g_p.frames;
  return fps;
}

void Profiler_MarkFrameDone() { g_p.started = false; }

void Profiler_PrintFPS() {
  g_pDebugConsole->Output("---------------------------------------------------------------\n");
  g_pDebugConsole->Output("minFPS, maxFPS, avgFPS\n");
  // The statistics start after the first 100 frames; a shorter run has measured none, and its
  // untouched minimum and maximum would read as nonsense.
  if (g_p.minFps > g_p.maxFps)
    g_pDebugConsole->Output("not measured (the statistics start after 100 frames)\n");
  else
    g_pDebugConsole->Output("%d, %d, %d\n", g_p.minFps, g_p.maxFps, g_p.avgFps);
  g_pDebugConsole->Output("---------------------------------------------------------------\n");
}

void Profiler_Draw(float width) {
  // Record colours are 0xAARRGGBB, the vertex format's own order.
  auto bar = [](float x0, float x1, uint32_t colour) {
    auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleList, nullptr, kStridePCT, 6));
    const float xs[6] = {x0, x1, x1, x1, x0, x0}, ys[6] = {10, 10, 20, 20, 20, 10};
    for (int i = 0; i < 6; ++i) v[i] = VertexPCT{xs[i], ys[i], 0.5f, colour, 0, 0};
  };
  // Pixels per microsecond: a width of 800 gives about 0.012, so a frame of 16,667 microseconds is
  // about 200 pixels long.
  float k = width / g_p.scale;
  bar(0, static_cast<float>(g_p.lastDuration) * k, 0xffffffffu);
  // Records lie in opening order and share one row, so the bar of a nested record is issued after
  // its parent's.
  for (int32_t i = 0; i < g_p.count; ++i) {
    const ProfilerRecord& r = g_p.records[i];
    int64_t end = r.end >= 0 ? r.end : Timing_Time();
    bar(static_cast<float>(r.start - g_p.frameStart) * k, static_cast<float>(end - g_p.frameStart) * k, r.colour);
  }
}

int32_t Profiler_Count() { return g_p.count; }

const ProfilerRecord* Profiler_Record(int32_t index) {
  return index >= 0 && index < g_p.count ? &g_p.records[index] : nullptr;
}

int32_t Profiler_Depth() { return g_p.depth; }
bool Profiler_FrameStarted() { return g_p.started; }
ProfilerStats Profiler_Stats() { return {g_p.frames, g_p.minFps, g_p.maxFps, g_p.avgFps}; }

void Profiler_ResetStats() {
  g_p.frames = 0;
  g_p.minFps = 2147483647;
  g_p.maxFps = -2147483647 - 1;
  g_p.avgFps = 30;
}

int32_t Profiler_OverlayTexture() { return g_p.texture; }

void Profiler_FreeTexture() {
  if (g_p.texture >= 0) GR_Texture_Free(g_p.texture);
  // The -1 turns a second call into a no-op and lets Profiler_Init create a new texture.
  g_p.texture = -1;
}
