// Saving the screen with an empty name: reported, nothing written. (The drawing area written as
// a PNG file is tested with the OpenGL device, in gl_frame_test.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "graphics/screen_save.h"
#include "script/builtin_args.h"
#include "support/captured_messages.h"

namespace {

TEST(ScreenSave, AnEmptyNameIsReportedAndNothingWritten) {
  testvalues::StartCapture(Builtin_SetErrorSink);
  EXPECT_FALSE(Command_ScreenSave(""));
  EXPECT_FALSE(Command_ScreenSave(nullptr));
  EXPECT_EQ(testvalues::CapturedReports(),
            (std::vector<std::string>{"Trying to save screen to empty image file name.",
                                      "Trying to save screen to empty image file name."}));
  testvalues::StopCapture(Builtin_SetErrorSink);
}

}  // namespace
