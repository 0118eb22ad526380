// Saving the screen: the drawing area read back from a headless OpenGL window and written as a
// PNG file in the save area, with red and blue in the file's order; an empty name reported.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>

#include "app/game_window.h"
#include "base/files.h"
#include "base/game_config.h"
#include "base/memory_manager.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "graphics/screen_save.h"
#include "graphics/texture_table.h"
#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "support/test_files.h"

namespace {

constexpr int kSize = 16;

class ScreenSaveTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!oswin::Window_SelectBackend("sdl2")) return;
    if (!CreateMainWindow(kSize, kSize)) return;
    ready = GR_D3D_Init(nullptr, kSize, kSize, 0) && g_D3D.pDevice != nullptr;
  }
  static void TearDownTestSuite() {
    if (ready) {
      GR_Texture_FreeAll();
      GR_Shutdown();
    }
    ready = false;
  }
  void SetUp() override {
    char templ[] = "/tmp/qx_screen_save_XXXXXX";
    root_ = mkdtemp(templ);
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    GeneralHeader_Reset();
    g_GameFileName = root_ + "/shots.win";
    Files_ResetDirectories();
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    Directory_DeleteTree(root_.c_str());
    g_GameFileName.clear();
    Files_ResetDirectories();
    unsetenv("XDG_DATA_HOME");
  }
  std::string root_;
  static bool ready;
};
bool ScreenSaveTest::ready = false;

TEST_F(ScreenSaveTest, AnEmptyNameIsReportedAndNothingWritten) {
  EXPECT_FALSE(Command_ScreenSave(""));
  EXPECT_FALSE(Command_ScreenSave(nullptr));
  EXPECT_EQ(testvalues::CapturedReports(),
            (std::vector<std::string>{"Trying to save screen to empty image file name.",
                                      "Trying to save screen to empty image file name."}));
}

TEST_F(ScreenSaveTest, TheDrawingAreaBecomesAPng) {
  if (!ready) GTEST_SKIP() << "no headless OpenGL window";
  GR_Frame_Begin();
  GR_Draw_Clear_Alpha(0x336699, 1.0f);  // engine colour: red 0x99, green 0x66, blue 0x33
  ASSERT_TRUE(Command_ScreenSave("shots/one.png"));
  GR_Frame_End(true);
  std::string png = testfiles::ReadFile(root_ + "/shots/shots/one.png");
  ASSERT_FALSE(png.empty());
  int32_t w = 0, h = 0;
  uint32_t* pixels = Image_Decode(reinterpret_cast<const uint8_t*>(png.data()), static_cast<uint32_t>(png.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, kSize);
  EXPECT_EQ(h, kSize);
  EXPECT_EQ(pixels[0], 0xFF996633u);  // read back as 0xAARRGGBB
  QX_FREE(pixels);
}

}  // namespace
