// The input recording (-record) and its playback (-playback): the record's bytes at their
// offsets, a recording replayed step by step, and damaged or short recordings.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "input/input_fixture.h"
#include "os/window/main_window.h"
#include "support/test_files.h"

namespace {

constexpr size_t kRecord = 2939;
// Field offsets within a record.
enum : size_t {
  kLastChar = 0, kText = 2, kLastKey = 2052, kCurrentKey = 2056, kKeyDown = 2060, kKeyReleased = 2316,
  kKeyPressed = 2572, kLastButton = 2828, kCurrentButton = 2848, kButtonDown = 2868, kButtonReleased = 2883,
  kButtonPressed = 2898, kWheelUp = 2913, kWheelDown = 2918, kCursor = 2923, kMouseX = 2931, kMouseY = 2935,
};

int32_t I32At(const std::string& b, size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(b[at + i])) << (8 * i);
  return static_cast<int32_t>(v);
}
uint16_t U16At(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}
void PutI32(std::string* b, size_t at, int32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}
void PutU16(std::string* b, size_t at, uint16_t v) {
  (*b)[at] = static_cast<char>(v);
  (*b)[at + 1] = static_cast<char>(v >> 8);
}

long FileSize(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

// Everything the step side shows, as one text to compare.
std::string Snapshot() {
  std::ostringstream s;
  for (int k = 0; k < 256; ++k)
    if (IO_Key_Down(k) || IO_Key_Pressed(k) || IO_Key_Released(k))
      s << 'k' << k << (IO_Key_Down(k) ? "D" : "") << (IO_Key_Pressed(k) ? "P" : "") << (IO_Key_Released(k) ? "R" : "")
        << ' ';
  for (int b = 1; b <= 3; ++b)
    s << IO_Mouse_Button_Down(b, 0) << IO_Mouse_Button_Pressed(b, 0) << IO_Mouse_Button_Released(b, 0);
  s << " w" << IO_Wheel_Up(0) << IO_Wheel_Down(0) << " key" << IO_Get_CurrentKey() << '/' << IO_Get_LastKey()
    << " button" << IO_Get_Button(0) << '/' << IO_Get_LastButton(0) << " char" << IO_Get_LastChar() << " text["
    << IO_Get_InputString() << "] mouse" << GR_Window_Mouse_Get_X() << ',' << GR_Window_Mouse_Get_Y();
  return s.str();
}

class InputRecordTest : public InputTest {
 protected:
  void StartRecording(const std::string& path) {
    g_CommandLineFlags.record = 1;
    g_CommandLineFlags.recordFile = path;
    Restart();
  }
  void StartPlayback(const std::string& path) {
    g_CommandLineFlags.record = 0;
    g_CommandLineFlags.playback = 1;
    g_CommandLineFlags.recordFile = path;
    IO_Shutdown();
    IO_Init();
  }
};

TEST_F(InputRecordTest, EachStepIsOneRecordWithItsFieldsInPlace) {
  std::string path = testfiles::TempPath("record_fields.bin");
  StartRecording(path);  // step 1: nothing
  EXPECT_EQ(FileSize(path), static_cast<long>(kRecord));  // written through at once
  IO_OnKeyDown('A', false);
  IO_OnKeyUp('Q');
  IO_OnChar('x');
  IO_OnChar(0x0410);
  IO_OnMouseButton(3, true);
  IO_OnWheel(true);
  IO_OnMouseMove(-5, 300);
  IO_Update();  // step 2
  EXPECT_EQ(FileSize(path), static_cast<long>(2 * kRecord));
  IO_Shutdown();
  std::string all = testfiles::ReadFile(path);
  ASSERT_EQ(all.size(), 2 * kRecord);
  std::string r = all.substr(kRecord);
  EXPECT_EQ(U16At(r, kLastChar), 0x0410);
  EXPECT_EQ(U16At(r, kText), 'x');
  EXPECT_EQ(U16At(r, kText + 2), 0x0410);
  EXPECT_EQ(U16At(r, kText + 4), 0);
  EXPECT_EQ(I32At(r, kLastKey), 'A');
  EXPECT_EQ(I32At(r, kCurrentKey), 'A');
  EXPECT_EQ(r[kKeyDown + 'A'], 1);
  EXPECT_EQ(r[kKeyPressed + 'A'], 1);
  EXPECT_EQ(r[kKeyReleased + 'Q'], 1);
  EXPECT_EQ(r[kKeyDown + 'Q'], 0);
  EXPECT_EQ(I32At(r, kLastButton), 3);
  EXPECT_EQ(I32At(r, kCurrentButton), 3);
  EXPECT_EQ(I32At(r, kCurrentButton + 4), 0);
  EXPECT_EQ(r[kButtonDown + 2], 1);
  EXPECT_EQ(r[kButtonPressed + 2], 1);
  EXPECT_EQ(r[kButtonReleased + 2], 0);
  EXPECT_EQ(r[kWheelUp], 1);
  EXPECT_EQ(r[kWheelDown], 0);
  EXPECT_EQ(I32At(r, kMouseX), -5);
  EXPECT_EQ(I32At(r, kMouseY), 300);
  // The first record: nothing down.
  EXPECT_EQ(all.substr(kKeyDown, 256), std::string(256, '\0'));
}

// A run recorded with -record and replayed with -playback shows the same state every step; at
// the end of the recording whatever was held is released and then nothing is held.
TEST_F(InputRecordTest, APlaybackRepeatsTheRecordedSteps) {
  std::string path = testfiles::TempPath("record_replay.bin");
  StartRecording(path);
  std::vector<std::string> seen{Snapshot()};
  auto step = [&] {
    IO_Update();
    seen.push_back(Snapshot());
  };
  IO_OnKeyDown(oswin::VK_LEFT, false);
  IO_OnMouseMove(10, 20);
  step();
  IO_OnKeyDown(oswin::VK_LEFT, true);
  IO_OnChar('h');
  IO_OnChar('i');
  IO_OnMouseButton(1, true);
  step();
  IO_OnKeyUp(oswin::VK_LEFT);
  IO_OnKeyDown('Z', false);
  IO_OnWheel(false);
  IO_OnMouseButton(1, false);
  IO_OnMouseMove(11, 22);
  step();
  IO_OnMouseButton(2, true);
  step();  // Z and the right button stay held to the end
  StartPlayback(path);
  for (size_t i = 0; i < seen.size(); ++i) {
    IO_OnKeyDown('X', false);  // real input is not consulted
    IO_Update();
    EXPECT_EQ(Snapshot(), seen[i]) << "step " << i + 1;
  }
  IO_Update();
  EXPECT_TRUE(IO_Key_Released('Z'));
  EXPECT_FALSE(IO_Key_Down('Z'));
  EXPECT_TRUE(IO_Mouse_Button_Released(2, 0));
  EXPECT_FALSE(IO_Mouse_Button_Down(2, 0));
  IO_Update();
  for (int k = 0; k < 256; ++k) ASSERT_FALSE(IO_Key_Down(k) || IO_Key_Released(k) || IO_Key_Pressed(k)) << k;
  EXPECT_FALSE(IO_Mouse_Button_Down(2, 0));
}

TEST_F(InputRecordTest, DamagedRecordsReadSafely) {
  std::string r(kRecord, '\0');
  PutU16(&r, kLastChar, 'a');
  for (size_t u = 0; u < 1025; ++u) PutU16(&r, kText + 2 * u, 'a');  // no terminator at all
  PutI32(&r, kLastKey, 300);
  PutI32(&r, kCurrentKey, -1);
  r[kKeyDown + 'M'] = 7;  // any non-zero byte is held
  PutI32(&r, kLastButton, 9);
  PutI32(&r, kCurrentButton, -2);
  PutI32(&r, kCurrentButton + 4, 2);
  PutI32(&r, kMouseX, 123);
  std::string path = testfiles::TempPath("record_damaged.bin");
  WriteFile(path, r + std::string(100, '\x01'));  // then a short last record
  StartPlayback(path);
  IO_Update();
  EXPECT_EQ(std::string(IO_Get_InputString()), std::string(1024, 'a'));
  EXPECT_EQ(IO_Get_LastKey(), 0);
  EXPECT_EQ(IO_Get_CurrentKey(), 0);
  EXPECT_TRUE(IO_Key_Down('M'));
  EXPECT_EQ(IO_Get_LastButton(0), 0);
  EXPECT_EQ(IO_Get_Button(0), 0);
  EXPECT_EQ(IO_Get_Button(1), 2);
  EXPECT_EQ(GR_Window_Mouse_Get_X(), 123);
  IO_Update();  // the short record ends the playback
  EXPECT_FALSE(IO_Key_Down('M'));
  EXPECT_TRUE(IO_Key_Released('M'));
  EXPECT_FALSE(IO_Key_Pressed(1));
}

// Given both, playback wins and the file is only read: it keeps its bytes.
TEST_F(InputRecordTest, RecordAndPlaybackTogetherOnlyRead) {
  std::string r(kRecord, '\0');
  r[kKeyPressed + 'P'] = 1;
  std::string path = testfiles::TempPath("record_both.bin");
  WriteFile(path, r + r);
  g_CommandLineFlags.record = 1;
  g_CommandLineFlags.playback = 1;
  g_CommandLineFlags.recordFile = path;
  IO_Shutdown();
  IO_Init();
  IO_Update();
  EXPECT_TRUE(IO_Key_Pressed('P'));
  EXPECT_EQ(FileSize(path), static_cast<long>(2 * kRecord));
}

// A file that cannot be opened leaves both modes off: the real input goes on.
TEST_F(InputRecordTest, AFileThatCannotBeOpenedLeavesTheModesOff) {
  std::string path = testfiles::TempPath("no_such_dir/record.bin");
  StartPlayback(path);
  IO_Update();
  IO_OnKeyDown('R', false);
  IO_Update();
  EXPECT_TRUE(IO_Key_Pressed('R'));
  StartRecording(path);
  EXPECT_EQ(FileSize(path), -1);
}

// A playback that plays nothing, or not all of its file, says so on standard error, naming the
// file and the reason; a whole recording plays without a word.
TEST_F(InputRecordTest, APlaybackThatCannotPlayItsFileSaysWhy) {
  const std::string dir = testfiles::TempPath("record_notice");
  mkdir(dir.c_str(), 0700);
  WriteFile(dir + "/short.bin", "7 bytes");
  WriteFile(dir + "/whole.bin", std::string(2 * kRecord, '\0'));
  WriteFile(dir + "/one.bin", std::string(kRecord, '\0'));
  WriteFile(dir + "/ragged.bin", std::string(kRecord + 100, '\0'));
  struct Case {
    std::string file, notice;
  } cases[] = {
      {dir + "/missing.bin", "-playback " + dir + "/missing.bin: No such file or directory: the game takes the real input\n"},
      {dir, "-playback " + dir + ": Is a directory: the game takes the real input\n"},
      {dir + "/short.bin",
       "-playback " + dir + "/short.bin: 7 bytes, less than one step of a recording (2939 bytes): no input is played back\n"},
      {dir + "/ragged.bin", "-playback " + dir +
                                "/ragged.bin: the last 100 bytes are no whole step of a recording (2939 bytes a step): "
                                "they are not played back\n"},
      {dir + "/whole.bin", ""},
      {dir + "/one.bin", ""},  // exactly one step
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    StartPlayback(c.file);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.notice) << c.file;
  }
  // A recording says nothing: its file is made.
  g_CommandLineFlags.playback = 0;
  testing::internal::CaptureStderr();
  StartRecording(dir + "/new.bin");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
