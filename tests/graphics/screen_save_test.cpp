// Saving the screen: the drawing area read back from a headless OpenGL window and written as a
// PNG file in the save area, with red and blue in the file's order; an empty name reported.
#include <gtest/gtest.h>

#include <string>

#include "base/memory_manager.h"
#include "graphics/graphics_core.h"
#include "graphics/image_decode.h"
#include "graphics/screen_save.h"
#include "script/builtin_args.h"
#include "support/captured_messages.h"
#include "support/headless_gl.h"
#include "support/temp_game_dirs.h"
#include "support/test_files.h"

namespace {

constexpr int kSize = 16;

class ScreenSaveTest : public TempGameDirsTest {
 protected:
  static void SetUpTestSuite() { ready = HeadlessGL_Start(kSize, kSize); }
  static void TearDownTestSuite() {
    if (ready) HeadlessGL_Stop();
    ready = false;
  }
  void SetUp() override {
    TempGameDirsTest::SetUp();
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    TempGameDirsTest::TearDown();
  }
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
  std::string png = testfiles::ReadFile(data_ + "/data/shots/one.png");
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
