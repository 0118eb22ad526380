// The drawing of shown virtual buttons over the game's image, on the recording device.
#include <gtest/gtest.h>

#include <algorithm>

#include "graphics/gfx_fixture.h"
#include "input/virtual_keys.h"

namespace {

class VirtualKeysDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    IO_VirtualKeys_Reset();
    g_GameWidth = g_GameHeight = g_WindowWidth = g_WindowHeight = 64;
  }
  void TearDown() override {
    IO_VirtualKeys_Reset();
    RecordingFixture::TearDown();
  }
  static void Set(int i, uint16_t used, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    VirtualKey* k = IO_VirtualKey_Get(i);
    k->used = used;
    k->x1 = x1, k->y1 = y1, k->x2 = x2, k->y2 = y2;
  }
};

// Only records marked shown (bit 2) are drawn: one translucent quad each, covering the rectangle
// from its left and top edge to just short of its right and bottom one.
TEST_F(VirtualKeysDrawTest, ShownButtonsAreQuadsOverTheImage) {
  Set(0, 1, 0, 0, 64, 64);  // used, not shown
  IO_VirtualKeys_Draw();
  GR_D3D_Flush_Batch();
  EXPECT_TRUE(device->drawnVertices.empty());
  Set(1, 1 | 4, 8, 4, 24, 16);
  IO_VirtualKeys_Draw();
  GR_D3D_Flush_Batch();
  ASSERT_EQ(device->drawnVertices.size(), 1u);
  std::vector<VertexPCT> v = Drawn(0);
  ASSERT_EQ(v.size(), 5u);
  float minX = 1e9f, maxX = -1e9f, minY = 1e9f, maxY = -1e9f;
  for (const VertexPCT& p : v) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
    EXPECT_EQ(p.colour >> 24, 0x80u);  // half transparent
  }
  EXPECT_EQ(minX, 8);
  EXPECT_EQ(minY, 4);
  EXPECT_GT(maxX, 23);
  EXPECT_LE(maxX, 24.5f);
  EXPECT_GT(maxY, 15);
  EXPECT_LE(maxY, 16.5f);
}

}  // namespace
