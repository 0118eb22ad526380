// The end of every frame: the profiler's frame, the overlay's input (the banner's CLOSE and FPS
// labels and two tap sequences that show the banner and offer the frame-rate switch), and the
// overlay's drawing. See debug_overlay.h.
#include "graphics/debug_overlay.h"

#include <cstdio>

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/profiler.h"
#include "graphics/window_mapping.h"
#include "base/game_config.h"
#include "base/game_file.h"
#include "base/memory_manager.h"

namespace {

// A sequence of taps on a 10 x 10 grid over the drawing area: each step is a cell and how far
// a release may lie from it in both directions.
struct TapStep {
  // The tolerance applies to column and row separately, so 1 accepts the cell and its neighbours,
  // diagonal ones included.
  int32_t column, row, tolerance;
};
struct TapSequence {
  const TapStep* steps;
  int32_t count;
  // Index of the step expected next; it is the only progress kept between releases.
  int32_t next = 0;
};
constexpr TapStep kBannerTaps[7] = {{0, 0, 1}, {9, 0, 1}, {9, 9, 1}, {0, 9, 1}, {5, 5, 1}, {0, 0, 1}, {9, 9, 1}};
constexpr TapStep kSwitchTaps[8] = {{0, 0, 1}, {0, 9, 1}, {9, 9, 1}, {9, 0, 1}, {5, 5, 1}, {9, 0, 1}, {0, 9, 1}, {5, 5, 1}};
TapSequence g_banner{kBannerTaps, 7};
TapSequence g_switch{kSwitchTaps, 8};
OverlayReleaseHook g_release = nullptr;
// Bytes that the full width of the memory bar stands for, 24 MB at first. Debug_DrawFrameBar
// raises it and nothing lowers it.
float g_memoryScale = 25165824.0f;

// True when the release completes the sequence.
bool Tap(TapSequence& s, float x, float y, float w, float h) {
  if (x < 0 || y < 0 || x >= w || y >= h) return false;  // outside the grid: ignored
  // The test above keeps both cells in 0 to 9, as x = 799 of 800 gives 9, and also returns before
  // the division when the area has no size.
  int32_t column = static_cast<int32_t>(x / w * 10), row = static_cast<int32_t>(y / h * 10);
  const TapStep& step = s.steps[s.next];
  int32_t dc = column - step.column, dr = row - step.row;
  // A miss starts the sequence over and is not itself tried as the first step.
  if (dc < -step.tolerance || dc > step.tolerance || dr < -step.tolerance || dr > step.tolerance) {
    s.next = 0;
    return false;
  }
  if (++s.next < s.count) return false;
  s.next = 0;
  return true;
}

// Two triangles that share the diagonal from (x0, y0) to (x1, y1).
void Quad(float x0, float y0, float x1, float y1, uint32_t colour, float z) {
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleList, nullptr, kStridePCT, 6));
  const float xs[6] = {x0, x1, x1, x1, x0, x0}, ys[6] = {y0, y0, y1, y1, y1, y0};
  for (int i = 0; i < 6; ++i) v[i] = VertexPCT{xs[i], ys[i], z, colour, 0, 0};
}

#ifdef NDEBUG
constexpr char kBuildTag = 'r';
#else
constexpr char kBuildTag = 'd';
#endif

}  // namespace

void Debug_SetOverlayReleaseHook(OverlayReleaseHook hook) { g_release = hook; }

void Debug_ResetTapSequences() { g_banner.next = g_switch.next = 0; }

// Each release serves at most one purpose. With the banner hidden it only feeds the banner's
// sequence; otherwise CLOSE is tested first, then the FPS label if it is offered, or else the
// sequence that offers it.
void Debug_OverlayInput(float x, float y) {
  uint32_t& flags = g_CommandLineFlags.debugOverlayFlags;
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  float fw = static_cast<float>(w), fh = static_cast<float>(h);
  if (!(flags & kOverlayBanner)) {
    if (Tap(g_banner, x, y, fw, fh)) flags |= kOverlayBanner;
    return;
  }
  // This box lies over the CLOSE label that Debug_DrawVersionInfo prints at (fw - 80, 80), so the
  // two have to move together. Closing also withdraws the FPS label but leaves kOverlayFps as it
  // is, so a frame rate that is showing stays on.
  if (x > fw - 80 && x < fw - 16 && y >= 81 && y <= 95) {
    flags &= ~(kOverlayBanner | kOverlayFpsSwitch);
    return;
  }
  if (flags & kOverlayFpsSwitch) {
    // Matches the label printed at (10, 10); each release inside it flips the display.
    if (x >= 11 && x <= 73 && y >= 11 && y <= 25) flags ^= kOverlayFps;
  } else if (Tap(g_switch, x, y, fw, fh)) {
    flags |= kOverlayFpsSwitch;
  }
}

void Debug_EndFrame() {
  int32_t fps = Profiler_EndFrame();
  if (g_release != nullptr && g_release())
    Debug_OverlayInput(static_cast<float>(GR_Window_Views_Mouse_Get_X(0)), static_cast<float>(GR_Window_Views_Mouse_Get_Y(0)));
  // Read after the input step, so a release that changes the overlay takes effect in the same
  // frame.
  uint32_t flags = g_CommandLineFlags.debugOverlayFlags;
  if (flags & (kOverlayFps | kOverlayBanner)) {
    Debug_BeginOverlay();
    if (flags & kOverlayFps) Debug_DrawFPS(fps);
    if (flags & kOverlayBanner) Debug_DrawVersionInfo();
    Debug_EndOverlay();
  }
  Profiler_MarkFrameDone();
}

void Debug_DrawFPS(int32_t fps) {
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  Profiler_Draw(static_cast<float>(w));
  Debug_PrintOutlined(0, 0, 0xff000000u, 0xffffffffu, "%dfps\t\t(%d)(%d)", fps, static_cast<int32_t>(g_TextureSwaps),
                      static_cast<int32_t>(GR_D3D_Batch_Stats().drawCalls));
}

void Debug_DrawFrameBar() {
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  float inUse = static_cast<float>(MemoryManager::BytesInUse());
  // Triples the scale until the memory in use fits: 100 MB takes it from 24 to 72 to 216 MB. The
  // count of 64 bounds the loop.
  for (int i = 0; i < 64 && g_memoryScale < inUse; ++i) g_memoryScale *= 3;
  float image = static_cast<float>(GameFile_Image().ImageSize());
  // Held at 0 so that the second bar cannot run backwards when the image is larger than the memory
  // in use.
  float rest = inUse > image ? inUse - image : 0;
  float x1 = image / g_memoryScale * static_cast<float>(w);
  // The two bars lie end to end on one scale, the image's size first and the remaining memory
  // after it.
  Quad(0, 30, x1, 40, 0xffff0000u, 0.5f);
  Quad(x1, 30, x1 + rest / g_memoryScale * static_cast<float>(w), 40, 0xff00ff00u, 0.5f);
}

void Debug_DrawVersionInfo() {
  int32_t w, h;
  Debug_OverlaySize(&w, &h);
  float fw = static_cast<float>(w);
  Quad(0, 0, fw, 100, 0xc0000000u, 0.6f);
  char line[256];
  std::snprintf(line, sizeof line, "Brindle Games Velmor v%d.%d(%d)[%s]%c", 1, 2, 0, "r0", kBuildTag);
  Debug_PrintCentredLine(40, 0xff000000u, 0xffffffffu, line);
  // The game line appears only when a header is present, and a null name prints as empty text.
  if (g_GeneralHeader.present) {
    std::snprintf(line, sizeof line, "Game : %s v%d.%d", g_GeneralHeader.gameName ? g_GeneralHeader.gameName : "",
                  g_GameOptions.versionMajor, g_GameOptions.versionMinor);
    Debug_PrintCentredLine(54, 0xff000000u, 0xffffffffu, line);
  }
  Debug_PrintOutlined(fw - 80, 80, 0xff000000u, 0xffffffffu, "CLOSE");
  uint32_t flags = g_CommandLineFlags.debugOverlayFlags;
  // Drawn under the same flag that lets Debug_OverlayInput react to it, so the label is visible
  // exactly when it can be used.
  if (flags & kOverlayFpsSwitch)
    Debug_PrintOutlined(10, 10, 0xff000000u, 0xffffffffu, (flags & kOverlayFps) ? "FPS : ON" : "FPS : OFF");
}
