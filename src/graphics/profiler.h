// The frame profiler: nested, coloured timing records that the frame loop and text drawing open
// and close, the frame-rate statistics, and the bars the debug overlay draws from them. Times
// are microseconds of Timing_Time.
#pragma once

#include <cstdint>

struct ProfilerRecord {
  int64_t start;
  int64_t end;      // -1 while open
  uint32_t colour;  // 0xAARRGGBB
  const char* name;
  int32_t level;    // open records above it when it was opened (0 for "Total")
};

constexpr int32_t kProfilerRecords = 1024;  // per frame; further opens are ignored
constexpr int32_t kProfilerDepth = 20;      // open at once; deeper opens are ignored

struct ProfilerStats {
  int32_t frames;
  int32_t minFps, maxFps, avgFps;
};

// At graphics start: the scale, no open records, no frame started, and the overlay's glyph
// texture (embedded image 15) when it is not made yet.
void Profiler_Init();
// Starts a profiling frame and opens "Total" (0xff000080).
void Profiler_Reset();
void Profiler_Begin(uint32_t colour, const char* name);
void Profiler_End();
// Closes the frame's open top record and counts the frame: the rate 1,000,000 / its duration in
// microseconds (at least 1), and from the 101st frame on the minimum, maximum and running
// average. Returns the rate.
int32_t Profiler_EndFrame();
// The frame ended: the next Profiler_Begin starts a new one.
void Profiler_MarkFrameDone();
// The statistics on the debug console (graphics shutdown).
void Profiler_PrintFPS();
// The bars of the frame's records over the background bar of the previous frame's duration,
// width pixels for the scale.
void Profiler_Draw(float width);

int32_t Profiler_Count();
const ProfilerRecord* Profiler_Record(int32_t index);
int32_t Profiler_Depth();
bool Profiler_FrameStarted();
ProfilerStats Profiler_Stats();
// Statistics back to their start values (tests).
void Profiler_ResetStats();
// The overlay's glyph texture (a texture id, -1 when none) and its end at shutdown.
int32_t Profiler_OverlayTexture();
void Profiler_FreeTexture();
