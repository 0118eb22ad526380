// The table of views through which window (mouse) points become room points and back, over a
// dummy window of 200 x 100 showing a surface of 100 x 50.
#include <gtest/gtest.h>

#include <string>

#include "graphics/d3d_device.h"
#include "graphics/window_mapping.h"
#include "os/window/window.h"

namespace {

using namespace oswin;

class WindowMappingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedBackend = Window_Backend().name;
    ASSERT_TRUE(Window_SelectBackend("dummy"));
    Window_Backend().CreateWindow(0, 0, 200, 100, 0);
    g_GameWidth = 100;
    g_GameHeight = 50;
    GR_Window_Views_ClearAll();
  }
  void TearDown() override {
    GR_Window_Views_ClearAll();
    g_GameWidth = g_GameHeight = 0;
    Window_SelectBackend(savedBackend.c_str());
  }
  std::string savedBackend;
};

TEST_F(WindowMappingTest, OverlappingViewsMapThroughTheHighestOne) {
  // Window 200 x 100 over a surface of 100 x 50: window pixels are halved.
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 0, 0);
  GR_Window_Views_Set(1, 0, 0, 100, 50, 1000, 2000, 50, 25, 0, 0);
  int32_t rx = 0, ry = 0;
  GR_Window_Views_Mouse(40, 20, &rx, &ry);
  EXPECT_EQ(rx, 1010);
  EXPECT_EQ(ry, 2005);
  GR_Window_Views_Set(31, 0, 0, 0, 50, 0, 0, 10, 10, 0, 0);  // zero-width port: ignored
  GR_Window_Views_Set(32, 0, 0, 100, 50, 0, 0, 10, 10, 0, 0);  // out of range: ignored
  GR_Window_Views_Mouse(40, 20, &rx, &ry);
  EXPECT_EQ(rx, 1010);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_X(5), 0);
}

TEST_F(WindowMappingTest, ViewAnglesBelowTheThresholdDoNotRotate) {
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 0.005f, 0);
  int32_t rx = 0, ry = 0;
  GR_Window_Mouse_To_View(0, 20, 10, &rx, &ry);
  EXPECT_EQ(rx, 10);
  EXPECT_EQ(ry, 5);
  GR_Window_Views_Set(0, 0, 0, 100, 50, 0, 0, 100, 50, 90, 0);
  // About the view's centre (50, 25) with a = -90 degrees: the offset (-40, -20) becomes
  // (sin(a) * -20, -sin(a) * -40) = (20, -40).
  GR_Window_Mouse_To_View(0, 20, 10, &rx, &ry);
  EXPECT_EQ(rx, 70);
  EXPECT_EQ(ry, -15);
}

TEST_F(WindowMappingTest, RoomPointsMapBackToTheWindowThroughAView) {
  // Window 200 x 100 over a surface of 100 x 50; the view shows room (1000, 2000, 50 x 24) in
  // the port (10, 5, 50 x 24): one room pixel is two window pixels, offset by the port. (Even
  // sides keep the view's centre on a whole pixel, so the rotated way back is exact too.)
  for (float angle : {0.0f, 90.0f}) {
    GR_Window_Views_Set(2, 10, 5, 50, 24, 1000, 2000, 50, 24, angle, 0);
    int32_t x = 0, y = 0;
    GR_Window_View_To_Mouse(2, 1020, 2010, &x, &y);
    if (angle == 0.0f) {
      EXPECT_EQ(x, 60);
      EXPECT_EQ(y, 30);
    }
    int32_t rx = 0, ry = 0;
    GR_Window_Mouse_To_View(2, x, y, &rx, &ry);
    EXPECT_EQ(rx, 1020) << angle;
    EXPECT_EQ(ry, 2010) << angle;
  }
}

}  // namespace
