// The controller records: values with threshold and dead zone, index flags, the constant maps,
// the poll with its probe, and SDL virtual pads end to end.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/game_config.h"
#include "input/fake_pads.h"
#include "input/gamepad.h"
#include "script/builtin_args.h"
#include "support/virtual_pad.h"

namespace {

// The vectors come by value and are padded with zeros to 16 buttons and 4 axes, so a case lists
// only its leading values. SetValues runs once here; a test that wants a press or release calls it
// again, and the values given here then become the previous ones.
CGamepad PadWith(std::vector<float> buttons, std::vector<float> axes) {
  CGamepad p(16, 4);
  p.connected = true;
  buttons.resize(16);
  axes.resize(4);
  p.SetValues(buttons.data(), 16, axes.data(), 4);
  return p;
}

TEST(GamepadRecord, AxisValuesWithTheDeadZone) {
  struct Case {
    float deadzone, value;
    int32_t index;
    float want;
  };
  // Outside the dead zone the rest of the range is stretched back to 0..1 and the sign kept: 0.6
  // with a dead zone of 0.2 gives (0.6 - 0.2) / (1 - 0.2) = 0.5. A value equal to the dead zone
  // still reads 0, and so does an index outside the four axes.
  const Case cases[] = {
      {0, 0.5f, 0, 0.5f},   {0, -1, 0, -1},       {0.2f, 0.1f, 0, 0},  {0.2f, 0.6f, 0, 0.5f},
      {0.2f, -0.6f, 0, -0.5f}, {0.2f, 0.2f, 0, 0}, {1, 1, 0, 0},       {1, -1, 0, 0},
      {0.2f, 0.6f, 0 | GAMEPAD_NEGATE, -0.5f},  // up reads negative through the vertical constants
      {0, 0.5f, 4, 0},      {0, 0.5f, -1, 0},     {0, 0.5f, 0 | GAMEPAD_IGNORED, 0.5f},
  };
  for (const Case& c : cases) {
    CGamepad p = PadWith({}, {c.value});
    p.axisDeadzone = c.deadzone;
    float got = p.AxisValue(c.index);
    // With a dead zone of 1 and the stick at its end, the stretching would come to 0 / 0, so those
    // cases must give a plain 0 and no NaN.
    EXPECT_FALSE(std::isnan(got)) << c.deadzone << " " << c.value;
    EXPECT_NEAR(got, c.want, 1e-6) << "dead zone " << c.deadzone << ", value " << c.value << ", index " << c.index;
  }
}

TEST(GamepadRecord, ButtonsAgainstTheThreshold) {
  // These are the previous readings, those below the current ones. Button 0 goes from 0.4 to 0.6
  // and so crosses the default threshold of 0.5 upwards, button 1 falls from 1 to 0, and axis 0
  // drops from 0.7 to 0.1.
  CGamepad p = PadWith({0.4f, 1}, {0.7f, -0.7f});
  std::vector<float> now = {0.6f, 0}, axes = {0.1f, -0.9f};
  now.resize(16);
  axes.resize(4);
  p.SetValues(now.data(), 16, axes.data(), 4);
  p.axisDeadzone = 0.2f;
  EXPECT_TRUE(p.ButtonPressed(0));
  EXPECT_TRUE(p.ButtonDown(0));
  EXPECT_TRUE(p.ButtonReleased(1));
  EXPECT_FALSE(p.ButtonDown(1));
  EXPECT_FLOAT_EQ(p.ButtonValue(0), 0.6f);
  // Axes as buttons, positive and negative direction, against their previous values.
  EXPECT_TRUE(p.ButtonReleased(GAMEPAD_AXIS_AS_BUTTON | 0));
  // The negative direction flips the sign, and the dead zone is left out: with it, 0.9 would read
  // (0.9 - 0.2) / 0.8 = 0.875. The positive direction of the same axis reads 0, not -0.9.
  EXPECT_FLOAT_EQ(p.ButtonValue(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_NEGATIVE | 1), 0.9f);
  EXPECT_FLOAT_EQ(p.ButtonValue(GAMEPAD_AXIS_AS_BUTTON | 1), 0);
  EXPECT_TRUE(p.ButtonDown(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_NEGATIVE | 1));
  // The axis went from -0.7 to -0.9, past the threshold both times, so it is down without being
  // newly pressed.
  EXPECT_FALSE(p.ButtonPressed(GAMEPAD_AXIS_AS_BUTTON | GAMEPAD_NEGATIVE | 1));
  EXPECT_FLOAT_EQ(p.AxisValue(GAMEPAD_AXIS_AS_BUTTON | 0), 0.6f);  // the button of that index
  // Out-of-range indices are never down, even with a threshold of 0.
  p.buttonThreshold = 0;
  // These indices read 0, which equals the threshold set above, so the answer has to come from the
  // range check and not from comparing values. 16 and axis 4 are the first ones past the end.
  for (int32_t i : {-1, 16, 400, GAMEPAD_AXIS_AS_BUTTON | 4, GAMEPAD_AXIS_AS_BUTTON | 0x0FFF}) {
    EXPECT_FALSE(p.ButtonDown(i)) << i;
    EXPECT_FALSE(p.ButtonPressed(i)) << i;
    EXPECT_FALSE(p.ButtonReleased(i)) << i;
    EXPECT_EQ(p.ButtonValue(i), 0) << i;
  }
  p.SetConnected(false);
  EXPECT_EQ(p.ButtonCount(), 0);
  EXPECT_EQ(p.AxisCount(), 0);
  // Writing the field directly goes round SetConnected, so a value that was merely hidden while
  // disconnected would show up again here.
  p.connected = true;
  EXPECT_EQ(p.ButtonValue(0), 0);  // the disconnection cleared the values
}

TEST(GamepadRecord, VibrationAndDescription) {
  CGamepad p(16, 4);
  struct Case {
    float in, out;
  };
  // Vibration is clamped to 0..1. NaN needs its own case because it compares false with both
  // limits, and it must come out as 0.
  for (Case c : {Case{2, 1}, Case{-1, 0}, Case{0.25f, 0.25f}, Case{NAN, 0}}) {
    p.SetVibration(c.in, c.in);
    EXPECT_EQ(p.VibrationLeft(), c.out) << c.in;
    EXPECT_EQ(p.VibrationRight(), c.out) << c.in;
  }
  // Long text is cut to 511 characters, which with the closing zero makes 512 bytes; a null
  // pointer gives an empty text.
  p.SetDescription(std::string(600, 'd').c_str());
  EXPECT_EQ(std::string(p.Description()).size(), 511u);
  p.SetDescription(nullptr);
  EXPECT_STREQ(p.Description(), "");
}

TEST(GamepadConstants, MapToIndices) {
  // Constants 32769 to 32784 cover the 16 buttons. Small numbers, negative ones too, pass through
  // as plain indices, while constants just outside the button range, such as the axis constant
  // 32785, fall back to 0.
  const int32_t buttons[][2] = {{32769, 12}, {32770, 13}, {32771, 14}, {32772, 15}, {32773, 8},  {32774, 9},
                                {32775, 10}, {32776, 11}, {32777, 5},  {32778, 4},  {32779, 6},  {32780, 7},
                                {32781, 0},  {32782, 1},  {32783, 2},  {32784, 3},  {5, 5},      {-3, -3},
                                {32768, 0},  {32785, 0},  {70000, 0}};
  for (auto& b : buttons) EXPECT_EQ(Gamepad_MapButton(b[0]), b[1]) << b[0];
  // The two vertical constants carry GAMEPAD_NEGATE, and a button constant given as an axis falls
  // back to 0.
  const int32_t axes[][2] = {{32785, 0}, {32786, 1 | GAMEPAD_NEGATE}, {32787, 2}, {32788, 3 | GAMEPAD_NEGATE},
                             {2, 2},     {32784, 0},                  {32789, 0}};
  for (auto& a : axes) EXPECT_EQ(Gamepad_MapAxis(a[0]), a[1]) << a[0];
}

// Gamepad_Init is left to each test because it already polls once: the fake's slots and the
// functionUse bits must be set before it. TearDown stops the pads before it takes the fake away,
// and restores functionUse, which is global.
class GamepadPollTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GeneralHeader.functionUse = ~0ull;
    pads_ = &FakePads::Install();
  }
  void TearDown() override {
    Gamepad_Quit();
    ospad::Pad_UseBackend(nullptr);
    g_GeneralHeader.functionUse = ~0ull;
  }
  void Poll(int times) {
    for (int i = 0; i < times; ++i) {
      Gamepad_UpdateDevices();
      Gamepad_Poll();
    }
  }
  FakePads* pads_;
};

// An empty slot is asked once in four polls; a pad plugged in is seen within four, with its
// description, and read every poll from then on; unplugged, it is empty and cleared.
TEST_F(GamepadPollTest, ProbesEmptySlotsInTurnAndFollowsPlugging) {
  Gamepad_Init();  // polls once
  Poll(7);
  // The poll in Gamepad_Init and these seven make eight, with one empty slot asked in each, so
  // every slot has had 8 / 4 = 2 questions.
  for (int s = 0; s < 4; ++s) EXPECT_EQ(pads_->asked[s], 2) << s;
  pads_->present[2] = true;
  pads_->kind[2] = ospad::PAD_KIND_GUITAR;
  pads_->state[2].buttons = ospad::PAD_A | ospad::PAD_DPAD_LEFT;
  pads_->state[2].rightTrigger = 255;
  pads_->state[2].leftY = -32768;
  int polls = 0;
  while (!Gamepad_Get(2)->connected && polls < 4) Poll(1), ++polls;
  ASSERT_TRUE(Gamepad_Get(2)->connected);
  CGamepad* p = Gamepad_Get(2);
  EXPECT_STREQ(p->Description(), "Xbox 360 Controller (XInput GUITAR)");
  EXPECT_EQ(p->ButtonValue(Gamepad_MapButton(32769)), 1);  // A
  EXPECT_EQ(p->ButtonValue(Gamepad_MapButton(32783)), 1);  // dpad left
  // The trigger byte is divided by 256, so a full pull of 255 reads just under 1.
  EXPECT_EQ(p->ButtonValue(11), 255.0f / 256.0f);
  EXPECT_EQ(p->AxisValue(1), -1.0f);
  EXPECT_EQ(p->AxisValue(Gamepad_MapAxis(32786)), 1.0f);  // stick down reads positive
  int before = pads_->asked[2];
  Poll(3);
  EXPECT_EQ(pads_->asked[2], before + 3);
  p->SetVibration(0.5f, 1);
  Poll(1);
  // A strength is scaled by 65535 and truncated: 0.5 gives 32767.5 and so 32767. SetVibration is
  // followed by a poll, which has brought the values to the motors.
  EXPECT_EQ(pads_->motors[2][0], 32767);
  EXPECT_EQ(pads_->motors[2][1], 65535);
  pads_->present[2] = false;
  // One poll is enough here, since a connected slot is asked every time and does not wait for its
  // turn.
  Poll(1);
  EXPECT_FALSE(p->connected);
  EXPECT_STREQ(p->Description(), "");
  EXPECT_EQ(p->ButtonCount(), 0);
}

// A game whose header says it uses no pads never asks for them.
TEST_F(GamepadPollTest, TheFunctionUseBitOffLeavesThePadsAlone) {
  g_GeneralHeader.functionUse = ~0ull & ~HEADER_USES_GAMEPADS;
  pads_->present[0] = true;
  Gamepad_Init();
  Poll(8);
  EXPECT_FALSE(Gamepad_Get(0)->connected);
  for (int s = 0; s < 4; ++s) EXPECT_EQ(pads_->asked[s], 0) << s;
}

TEST(GamepadDummy, ReportsTheMissingLayerOnce) {
  // The sink is a lambda without captures, so it can only reach a static list; the list is cleared
  // because it outlives a single run of the test.
  static std::vector<std::string> reports;
  reports.clear();
  Builtin_SetErrorSink([](const char* m, bool fatal) { reports.push_back(std::string(fatal ? "FATAL:" : "") + m); });
  ASSERT_TRUE(ospad::Pad_SelectBackend("dummy"));
  Gamepad_Init();
  EXPECT_FALSE(XInput_IsLoaded());
  XInput_WarnMissing();
  XInput_WarnMissing();
  EXPECT_EQ(reports, std::vector<std::string>{"xinput1_3.dll not found. Gamepad support disabled"});
  EXPECT_EQ(Gamepad_Count(), 4);
  EXPECT_FALSE(Gamepad_Get(0)->connected);
  Builtin_SetErrorSink(nullptr);
  Gamepad_Quit();
  ospad::Pad_Shutdown();
}

// End to end over SDL: a virtual pad is seen within four polls, reads in the game's ranges, gets
// the vibration asked for, and leaves when unplugged.
TEST(GamepadSDL, AVirtualPadEndToEnd) {
  if (!ospad::Pad_SelectBackend("sdl2")) GTEST_SKIP() << "SDL's game-controller subsystem does not start";
  g_GeneralHeader.functionUse = ~0ull;
  testpads::Rumbles().clear();
  Gamepad_Init();
  // The device is attached after Gamepad_Init, so it has to be found by the probing of empty
  // slots, which takes up to four polls.
  testpads::VirtualDevice pad = testpads::VirtualDevice::Pad();
  ASSERT_TRUE(pad.ok());
  pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, 32767);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTX, -32768);
  pad.Axis(SDL_CONTROLLER_AXIS_LEFTY, -32768);  // fully up
  pad.Button(SDL_CONTROLLER_BUTTON_Y, true);
  int polls = 0;
  while (!Gamepad_Get(0)->connected && polls < 4) {
    Gamepad_UpdateDevices();
    Gamepad_Poll();
    ++polls;
  }
  CGamepad* p = Gamepad_Get(0);
  ASSERT_TRUE(p->connected);
  EXPECT_STREQ(p->Description(), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
  EXPECT_EQ(p->ButtonValue(Gamepad_MapButton(32776)), 255.0f / 256.0f);  // right trigger
  EXPECT_EQ(p->ButtonValue(Gamepad_MapButton(32772)), 1);                 // Y
  EXPECT_EQ(p->AxisValue(Gamepad_MapAxis(32785)), -1.0f);
  // Up is negative in SDL but positive in the pad state, and 16 bits end at 32767, so fully up
  // comes out just short of -1.
  EXPECT_LT(p->AxisValue(Gamepad_MapAxis(32786)), -0.999f);  // up reads negative
  p->SetVibration(0.5f, 0.25f);
  Gamepad_UpdateDevices();
  Gamepad_Poll();
  ASSERT_FALSE(testpads::Rumbles().empty());
  // 0.25 * 65535 = 16383.75 is truncated to 16383.
  EXPECT_EQ(testpads::Rumbles().back(), (testpads::RumbleRequest{32767, 16383}));
  pad.Detach();
  Gamepad_UpdateDevices();
  Gamepad_Poll();
  EXPECT_FALSE(p->connected);
  EXPECT_EQ(p->AxisValue(0), 0);
  Gamepad_Quit();
  ospad::Pad_Shutdown();
}

}  // namespace
