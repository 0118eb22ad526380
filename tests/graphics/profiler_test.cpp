// The profiler and the debug overlay: the record and nesting limits, the frame statistics, the
// statistics printed at shutdown, debug text (tab stops, bytes without glyphs) on the recording
// device, and the overlay's input (tap sequences, the banner's labels).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gfx_fixture.h"
#include "graphics/debug_overlay.h"
#include "graphics/embedded_images.h"
#include "graphics/profiler.h"
#include "graphics/texture_table.h"
#include "base/game_config.h"
#include "support/capture_console.h"

namespace {

TEST(Profiler, RecordsBeyondTheTableAreIgnoredAndTheirCloseEndsTheEnclosingOne) {
  Profiler_Reset();
  for (int i = 1; i < kProfilerRecords; ++i) {
    Profiler_Begin(0xff00ff00u, "step");
    Profiler_End();
  }
  ASSERT_EQ(Profiler_Count(), kProfilerRecords);
  Profiler_Begin(0xffff0000u, "one too many");
  EXPECT_EQ(Profiler_Count(), kProfilerRecords);
  EXPECT_EQ(Profiler_Depth(), 1);
  Profiler_End();  // closes "Total"
  EXPECT_EQ(Profiler_Depth(), 0);
  EXPECT_GE(Profiler_Record(0)->end, Profiler_Record(0)->start);
  Profiler_End();  // nothing open: nothing happens
  EXPECT_EQ(Profiler_Depth(), 0);
  Profiler_MarkFrameDone();
}

TEST(Profiler, OpensDeeperThanTheStackAreIgnored) {
  Profiler_Reset();
  for (int i = 1; i < kProfilerDepth; ++i) Profiler_Begin(0xff0000ffu, "nested");
  ASSERT_EQ(Profiler_Depth(), kProfilerDepth);
  int count = Profiler_Count();
  Profiler_Begin(0xff0000ffu, "too deep");
  EXPECT_EQ(Profiler_Count(), count);
  EXPECT_EQ(Profiler_Depth(), kProfilerDepth);
  Profiler_End();
  EXPECT_GE(Profiler_Record(count - 1)->end, 0);  // the deepest real record closed
  EXPECT_EQ(Profiler_Record(count - 1)->level, kProfilerDepth - 1);
  Profiler_MarkFrameDone();
}

TEST(Profiler, TheFirstOpenOfAFrameStartsItWithTotal) {
  Profiler_MarkFrameDone();
  Profiler_Begin(0xff00ff00u, "IO");
  ASSERT_TRUE(Profiler_FrameStarted());
  ASSERT_EQ(Profiler_Count(), 2);
  EXPECT_STREQ(Profiler_Record(0)->name, "Total");
  EXPECT_EQ(Profiler_Record(0)->colour, 0xff000080u);
  EXPECT_EQ(Profiler_Record(1)->level, 1);
  Profiler_MarkFrameDone();
}

TEST(Profiler, StatisticsWaitForTheFirstHundredFramesAndNeverDivideByZero) {
  Profiler_ResetStats();
  for (int i = 0; i < 101; ++i) {
    Profiler_Reset();
    int32_t fps = Profiler_EndFrame();
    // A frame measured at 0 microseconds counts as one.
    EXPECT_GE(fps, 1);
    EXPECT_LE(fps, 1000000);
  }
  ProfilerStats s = Profiler_Stats();
  EXPECT_EQ((std::vector<int>{s.frames, s.minFps, s.maxFps, s.avgFps}), (std::vector<int>{101, 2147483647, -2147483647 - 1, 30}));
  {
    // Nothing measured yet: the log says so instead of printing the untouched extremes.
    DebugConsoleCapture capture;
    Profiler_PrintFPS();
    EXPECT_NE(capture.console.text.find("\nnot measured (the statistics start after 100 frames)\n"), std::string::npos)
        << capture.console.text;
    EXPECT_EQ(capture.console.text.find("2147483647"), std::string::npos);
  }
  Profiler_Reset();
  Profiler_EndFrame();
  s = Profiler_Stats();
  EXPECT_LT(s.minFps, 2147483647);
  EXPECT_EQ(s.minFps, s.maxFps);
  {
    DebugConsoleCapture capture;
    Profiler_PrintFPS();
    std::string line = "---------------------------------------------------------------\n";
    EXPECT_EQ(capture.console.text, line + "minFPS, maxFPS, avgFPS\n" + std::to_string(s.minFps) + ", " +
                                        std::to_string(s.maxFps) + ", " + std::to_string(s.avgFps) + "\n" + line);
  }
  Profiler_ResetStats();
  Profiler_MarkFrameDone();
}

class DebugOverlayTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    Profiler_FreeTexture();
    Profiler_Init();
    ASSERT_GE(Profiler_OverlayTexture(), 0);
    saved = g_CommandLineFlags.debugOverlayFlags;
    Debug_ResetTapSequences();
  }
  void TearDown() override {
    g_CommandLineFlags.debugOverlayFlags = saved;
    Profiler_FreeTexture();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // The left edges of the glyph quads drawn.
  std::vector<float> QuadLefts() {
    GR_D3D_Flush_Batch();
    std::vector<float> out;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i) {
      std::vector<VertexPCT> v = Drawn(i);
      for (size_t k = 0; k + 5 < v.size(); k += 6) out.push_back(v[k].x);
    }
    device->drawnVertices.clear();
    return out;
  }
  // A release in the middle of grid cell (column, row) of the 64 x 64 surface.
  static void Tap(int column, int row) { Debug_OverlayInput(column * 6.4f + 3, row * 6.4f + 3); }
  uint32_t saved = 0;
};

TEST_F(DebugOverlayTest, TabsMoveToTheNextMultipleOf64) {
  struct Case {
    float x;
    float quad;
  };
  for (Case c : {Case{1, 64}, Case{64, 64}, Case{65, 128}, Case{0, 0}}) {
    Debug_DrawText(c.x, 0, 1, 1, 0xffffffffu, "\t!", 100);
    std::vector<float> lefts = QuadLefts();
    ASSERT_EQ(lefts.size(), 1u) << c.x;
    EXPECT_EQ(lefts[0], c.quad) << c.x;
  }
}

TEST_F(DebugOverlayTest, BytesWithoutGlyphsAdvanceLikeASpace) {
  const float space = kDebugGlyphs[0].w, bang = kDebugGlyphs[1].w;
  Debug_DrawText(0, 0, 1, 1, 0xffffffffu, "\x01!\xC8!\x89!", 100);
  std::vector<float> lefts = QuadLefts();
  ASSERT_EQ(lefts.size(), 3u);
  EXPECT_EQ(lefts[0], space);
  EXPECT_EQ(lefts[1], 2 * space + bang);
  EXPECT_EQ(lefts[2], 3 * space + 2 * bang);
  Debug_DrawText(0, 0, 2, 2, 0xffffffffu, "!!!", 2);  // at most two characters, scaled
  lefts = QuadLefts();
  EXPECT_EQ(lefts, (std::vector<float>{0, 2 * bang}));
}

TEST_F(DebugOverlayTest, TapSequencesShowTheBannerAndOfferTheSwitch) {
  uint32_t& flags = g_CommandLineFlags.debugOverlayFlags;
  flags = 0;
  // A wrong release midway sets the sequence back to its first step.
  Tap(0, 0);
  Tap(9, 0);
  Tap(5, 0);
  for (auto [c, r] : {std::pair{9, 9}, {0, 9}, {5, 5}, {0, 0}, {9, 9}}) Tap(c, r);
  EXPECT_EQ(flags, 0u);
  // Outside the grid: ignored, the sequence goes on.
  for (auto [c, r] : {std::pair{0, 0}, {9, 0}, {9, 9}}) Tap(c, r);
  Debug_OverlayInput(-5, 3);
  for (auto [c, r] : {std::pair{0, 9}, {5, 5}, {0, 0}, {9, 9}}) Tap(c, r);
  EXPECT_EQ(flags, kOverlayBanner);
  for (auto [c, r] : {std::pair{0, 0}, {0, 9}, {9, 9}, {9, 0}, {5, 5}, {9, 0}, {0, 9}, {5, 5}}) Tap(c, r);
  EXPECT_EQ(flags, kOverlayBanner | kOverlayFpsSwitch);
  Debug_OverlayInput(20, 20);  // the FPS label
  EXPECT_EQ(flags, kOverlayBanner | kOverlayFpsSwitch | kOverlayFps);
  Debug_OverlayInput(20, 20);
  EXPECT_EQ(flags, kOverlayBanner | kOverlayFpsSwitch);
  flags |= kOverlayFps;
  Debug_OverlayInput(0, 90);  // CLOSE: between 64 - 80 and 64 - 16
  EXPECT_EQ(flags, kOverlayFps);
}

TEST_F(DebugOverlayTest, TheFrameEndDrawsWhatTheFlagsAsk) {
  g_CommandLineFlags.debugOverlayFlags = 0;
  Profiler_Reset();
  Debug_EndFrame();
  EXPECT_TRUE(QuadLefts().empty());
  EXPECT_FALSE(Profiler_FrameStarted());
  g_CommandLineFlags.debugOverlayFlags = kOverlayFps;
  Profiler_Reset();
  Debug_EndFrame();
  std::vector<float> lefts = QuadLefts();
  // The background bar, the record of "Total", and the outlined frame-rate text.
  EXPECT_GT(lefts.size(), 10u);
}

}  // namespace

namespace {

class DebugOverlayPicture : public GLScreenFixture<256> {
 protected:
  void SetUp() override {
    GLScreenFixture<256>::SetUp();
    if (IsSkipped()) return;
    Profiler_FreeTexture();
    Profiler_Init();
    ASSERT_GE(Profiler_OverlayTexture(), 0);
  }
  void TearDown() override {
    if (ready) Profiler_FreeTexture();
    GLScreenFixture<256>::TearDown();
  }
};

// The frame-rate line as a person sees it on a grey room: white text, outlined in black a pixel
// left, right and above and two below. Text that ends on a tab stop ("1503fps" is 64 pixels wide)
// keeps its outline after the tab: no black copy of the numbers stands apart from the white ones.
TEST_F(DebugOverlayPicture, TheOutlineLiesAroundTheTextAfterATabStop) {
  ASSERT_EQ(Debug_TextWidth("1503fps"), 64.0f);
  GR_Draw_Clear_Alpha(0x808080, 1.0f);
  Debug_BeginOverlay();
  Debug_PrintOutlined(0, 0, 0xff000000u, 0xffffffffu, "%dfps\t\t(%d)(%d)", 1503, 1, 2);
  Debug_EndOverlay();
  const std::vector<uint32_t> s = Screen();
  auto white = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && At(s, x, y) == 0xFFFFFFFFu; };
  auto black = [&](int x, int y) { return x >= 0 && y >= 0 && x < kSize && y < kSize && At(s, x, y) == 0xFF000000u; };
  int whites = 0, whitesAfterTab = 0, blacks = 0;
  std::vector<std::string> bare, stray;  // text sides without outline; outline away from the text
  for (int y = 0; y < 24; ++y) {
    for (int x = 0; x < kSize; ++x) {
      const std::string at = std::to_string(x) + "," + std::to_string(y);
      if (white(x, y)) {
        ++whites;
        whitesAfterTab += x >= 64 ? 1 : 0;
        // Each side of the text is outlined: what lies there is the text or its outline.
        for (auto [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 2}})
          if (y + dy >= 0 && x + dx >= 0 && !white(x + dx, y + dy) && !black(x + dx, y + dy)) bare.push_back(at);
      } else if (black(x, y)) {
        ++blacks;
        bool nearText = false;
        for (int dy = -2; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) nearText = nearText || white(x + dx, y + dy);
        if (!nearText) stray.push_back(at);
      }
    }
  }
  EXPECT_TRUE(bare.empty()) << bare.size() << " sides of the text without outline, first at " << bare.front();
  EXPECT_TRUE(stray.empty()) << stray.size() << " outline pixels away from the text, first at " << stray.front();
  EXPECT_GT(whitesAfterTab, 20);  // "(1)(2)" at the tab stop
  EXPECT_GT(whites, whitesAfterTab);
  EXPECT_GT(blacks, whites / 2);
}

}  // namespace
