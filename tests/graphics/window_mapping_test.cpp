// The table of views through which window (mouse) points become room points and back, over a
// dummy window of 200 x 100 showing a surface of 100 x 50; then the one mapping over windows,
// surfaces, drawing areas and ports of other sizes.
#include <gtest/gtest.h>

#include <string>

#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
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
    GR_Get_Screen_Size(&savedAreaW, &savedAreaH);
    GR_Set_Screen_Size(100, 50);
    GR_Window_Views_ClearAll();
  }
  void TearDown() override {
    GR_Window_Views_ClearAll();
    GR_Window_Set_Room_Size(0, 0);
    GR_Window_Set_GUI_Size(-1, -1);
    GR_Set_Screen_Size(savedAreaW, savedAreaH);
    g_D3D.keepAspectRatio = false;
    g_D3D.backBufferWidth = g_D3D.backBufferHeight = 0;
    g_GameWidth = g_GameHeight = 0;
    Window_SelectBackend(savedBackend.c_str());
  }
  // The window's client size, the application surface's (which a window_set_size reset makes
  // the new size), the drawing area's and the back buffer's (the client size unless given).
  static void Sizes(int32_t clientW, int32_t clientH, int32_t surfaceW, int32_t surfaceH, int32_t areaW, int32_t areaH,
                    int32_t backW = 0, int32_t backH = 0) {
    Window_Backend().SetClientSize(clientW, clientH);
    g_GameWidth = surfaceW;
    g_GameHeight = surfaceH;
    GR_Set_Screen_Size(areaW, areaH);
    g_D3D.backBufferWidth = backW > 0 ? backW : clientW;
    g_D3D.backBufferHeight = backH > 0 ? backH : clientH;
  }
  std::string savedBackend;
  int32_t savedAreaW = 0, savedAreaH = 0;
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
  // The port alone spans 50 x 24: a drawing area of that size leaves it unstretched.
  GR_Set_Screen_Size(50, 24);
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

// The room point under the cursor: without a view the room is stretched over the drawing area,
// with one view of the whole room its port is; either way the surface's picture lies over the
// window less the letterbox bars, and each window point reads the room point drawn under it.
TEST_F(WindowMappingTest, TheRoomPointUnderTheCursorIsRead) {
  struct Case {
    const char* what;
    bool view;  // one view of the whole room (port 640 x 480), else none
    int32_t clientW, clientH, surfaceW, surfaceH, areaW, areaH, backW, backH;
    bool keepAspect;
    int32_t x, y, rx, ry;
  } const cases[] = {
      {"as made", false, 640, 480, 640, 480, 640, 480, 0, 0, false, 320, 240, 320, 240},
      {"resized by the person", false, 1000, 500, 640, 480, 640, 480, 640, 480, false, 500, 250, 320, 240},
      {"resized by the person, view", true, 1000, 500, 640, 480, 640, 480, 640, 480, false, 500, 250, 320, 240},
      {"window_set_size(800, 600)", false, 800, 600, 800, 600, 800, 600, 0, 0, false, 160, 200, 128, 160},
      // The view is drawn filling the new size: the window's centre is the room's.
      {"window_set_size(800, 600), view", true, 800, 600, 800, 600, 800, 600, 0, 0, false, 400, 300, 320, 240},
      {"full screen", false, 1280, 800, 640, 480, 640, 480, 0, 0, false, 640, 400, 320, 240},
      // Bars of 106.67 pixels left and right: the screen's centre is the room's.
      {"full screen, aspect kept", false, 1280, 800, 640, 480, 640, 480, 0, 0, true, 641, 401, 320, 240},
      {"full screen, aspect kept, left edge", false, 1280, 800, 640, 480, 640, 480, 0, 0, true, 107, 0, 0, 0},
      // A resized window shows the whole back buffer: bars in its pixels scale with it.
      {"aspect kept, back buffer stretched", false, 640, 400, 640, 480, 640, 480, 1280, 800, true, 321, 201, 321, 241},
      // Bars of 120 back-buffer rows above and below, 60 in the window: the room's top-left
      // corner lies at the top bar's lower edge.
      {"aspect kept, bars above and below, view", true, 640, 600, 640, 480, 640, 480, 1280, 1200, true, 0, 60, 0, 0},
      // The same back buffer squeezed to half its height only: the bars are halved with the
      // height, not with the width.
      {"aspect kept, back buffer squeezed, view", true, 1280, 600, 640, 480, 640, 480, 1280, 1200, true, 0, 60, 0, 0},
      // A drawing area smaller than the surface covers its top-left part only, and the room is
      // stretched over it.
      {"drawing area in the surface's corner", false, 640, 480, 640, 480, 320, 240, 0, 0, false, 100, 60, 200, 120},
      // window_set_size(1280, 480) on the 1024 x 768 display: the drawing area is held to 1024
      // across and the picture drawn there is stretched over the whole window.
      {"wider than the display", false, 1280, 480, 1280, 480, 1024, 480, 0, 0, false, 1279, 240, 639, 240},
      {"wider than the display, view", true, 1280, 480, 1280, 480, 1024, 480, 0, 0, false, 640, 240, 320, 240},
  };
  GR_Window_Set_Room_Size(640, 480);
  for (const Case& c : cases) {
    GR_Window_Views_ClearAll();
    if (c.view) GR_Window_Views_Set(0, 0, 0, 640, 480, 0, 0, 640, 480, 0, 0);
    Sizes(c.clientW, c.clientH, c.surfaceW, c.surfaceH, c.areaW, c.areaH, c.backW, c.backH);
    g_D3D.keepAspectRatio = c.keepAspect;
    GR_Window_Set_Device_Position(0, c.x, c.y);
    EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), c.rx) << c.what;
    EXPECT_EQ(GR_Window_Views_Mouse_Get_Y(0), c.ry) << c.what;
  }
}

// The ports of the shown views together are stretched over the drawing area: a window point is
// divided by that port scale before it goes through a view.
TEST_F(WindowMappingTest, StretchedPortsMapThroughThePortScale) {
  // A 640 x 240 game whose two ports cover 480 x 240 once the second is narrowed to 160.
  Sizes(640, 240, 640, 240, 640, 240);
  GR_Window_Views_Set(0, 0, 0, 320, 240, 0, 0, 320, 240, 0, 0);
  GR_Window_Views_Set(1, 320, 0, 160, 240, 320, 0, 320, 240, 0, 0);
  float sx = 0, sy = 0;
  GR_Window_Port_Scale(&sx, &sy);
  EXPECT_FLOAT_EQ(sx, 640.0f / 480.0f);
  EXPECT_FLOAT_EQ(sy, 1.0f);
  // Each mapping's point against the one wanted.
  auto expect = [](void (*map)(int32_t, int32_t, int32_t*, int32_t*), int32_t x, int32_t y, int32_t wantX,
                   int32_t wantY) {
    int32_t gotX = 0, gotY = 0;
    map(x, y, &gotX, &gotY);
    EXPECT_EQ(gotX, wantX) << x << "," << y;
    EXPECT_EQ(gotY, wantY) << x << "," << y;
  };
  auto toView0 = [](int32_t x, int32_t y, int32_t* rx, int32_t* ry) { GR_Window_Mouse_To_View(0, x, y, rx, ry); };
  auto surfaceOf0 = [](int32_t x, int32_t y, int32_t* sx, int32_t* sy) { GR_Window_View_To_Surface(0, x, y, sx, sy); };
  auto windowOf0 = [](int32_t x, int32_t y, int32_t* wx, int32_t* wy) { GR_Window_View_To_Mouse(0, x, y, wx, wy); };
  expect(toView0, 200, 100, 150, 100);
  expect(GR_Window_Views_Mouse, 200, 100, 150, 100);
  // The second port starts at window x 320 * 4/3: its room point there is 320.
  expect(GR_Window_Views_Mouse, 427, 100, 320, 100);
  // And room points go the other way onto the surface, where they are drawn.
  expect(surfaceOf0, 150, 100, 200, 100);
  expect(windowOf0, 150, 100, 200, 100);
  // window_set_size(960, 480) in a 480 x 240 game with one port over the whole of it: surface,
  // drawing area and window all double, and room (100, 50) is drawn at (200, 100). (The
  // drawing area is held within the display's 1024 x 768.)
  Sizes(960, 480, 960, 480, 960, 480);
  GR_Window_Views_Clear(1);
  GR_Window_Views_Set(0, 0, 0, 480, 240, 0, 0, 480, 240, 0, 0);
  expect(surfaceOf0, 100, 50, 200, 100);
  expect(GR_Window_Views_Mouse, 200, 100, 100, 50);
}

// A zoomed view (160 x 120 of the room in a 320 x 240 port): room points map to surface pixels
// past the view's own size; without a view, through the room stretched over the drawing area.
TEST_F(WindowMappingTest, RoomPointsMapToTheSurfacePixelsTheyAreDrawnAt) {
  Sizes(320, 240, 320, 240, 320, 240);
  GR_Window_Views_Set(0, 0, 0, 320, 240, 0, 0, 160, 120, 0, 0);
  struct Case {
    int32_t rx, ry, x, y;
  } const cases[] = {{50, 25, 100, 50}, {100, 50, 200, 100}, {150, 110, 300, 220}};
  for (const Case& c : cases) {
    int32_t x = 0, y = 0;
    GR_Window_View_To_Surface(0, c.rx, c.ry, &x, &y);
    EXPECT_EQ(x, c.x) << c.rx;
    EXPECT_EQ(y, c.y) << c.ry;
  }
  // View 1 is not shown while view 0 is: the point is left as it is.
  int32_t x = 0, y = 0;
  GR_Window_View_To_Surface(1, 7, 9, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 9);
  // No view: a 640 x 480 room drawn over an 800 x 600 drawing area.
  GR_Window_Views_ClearAll();
  GR_Window_Set_Room_Size(640, 480);
  Sizes(800, 600, 800, 600, 800, 600);
  GR_Window_View_To_Surface(0, 320, 240, &x, &y);
  EXPECT_EQ(x, 400);
  EXPECT_EQ(y, 300);
}

// The GUI layer is the game size until one is set, drawn over the drawing area, and window
// points map into it.
TEST_F(WindowMappingTest, TheGUILayerIsTheGameSizeOverTheDrawingArea) {
  struct Case {
    const char* what;
    int32_t clientW, clientH, surfaceW, surfaceH, areaW, areaH, setW, setH;
    int32_t guiW, guiH, x, y, gx, gy;
  } const cases[] = {
      {"as made", 640, 480, 640, 480, 640, 480, -1, -1, 640, 480, 200, 100, 200, 100},
      // A room whose port covers the top half: the GUI is squeezed into it.
      {"drawing area of half the height", 640, 480, 640, 480, 640, 240, -1, -1, 640, 480, 200, 100, 200, 200},
      {"width set", 640, 480, 640, 480, 640, 240, 320, -1, 320, 480, 200, 100, 100, 200},
      // window_set_size(1280, 480) on the 1024 x 768 display: the picture of the drawing area
      // held to 1024 across is stretched over the window, and the GUI with it.
      {"wider than the display", 1280, 480, 1280, 480, 1024, 480, -1, -1, 1280, 480, 1279, 240, 1279, 240},
  };
  for (const Case& c : cases) {
    Sizes(c.clientW, c.clientH, c.surfaceW, c.surfaceH, c.areaW, c.areaH);
    g_WindowWidth = c.clientW;
    g_WindowHeight = c.clientH;
    GR_Window_Set_GUI_Size(c.setW, c.setH);
    int32_t w = 0, h = 0;
    GR_Window_Get_GUI_Size(&w, &h);
    EXPECT_EQ(w, c.guiW) << c.what;
    EXPECT_EQ(h, c.guiH) << c.what;
    int32_t x = 0, y = 0;
    GR_Window_To_GUI(c.x, c.y, &x, &y);
    EXPECT_EQ(x, c.gx) << c.what;
    EXPECT_EQ(y, c.gy) << c.what;
  }
  g_WindowWidth = g_WindowHeight = 0;
}

}  // namespace
