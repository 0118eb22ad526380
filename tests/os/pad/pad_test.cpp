// The pad layer's SDL2 back end over SDL virtual devices (pads and joysticks with no hardware),
// its conventions turned into the game's, and the dummy back end.
#include <gtest/gtest.h>

#include <string>

#include "os/pad/pad.h"
#include "support/virtual_pad.h"

namespace {

using namespace ospad;
using testpads::VirtualDevice;

// Plugs in virtual SDL devices, works their controls and compares what the pad back end reports.
// The checks follow one path: change the device, call Update, then read the state, since the reads
// are expected to show what the last Update found. The fixture selects the sdl2 back end for each
// test, or skips the test, and empties the shared list of rumble requests. Devices are locals of
// the test body, so they are gone before TearDown shuts the back end down. StateOf records a
// failed read but still returns, so the test goes on.
class PadSDL2Test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!Pad_SelectBackend("sdl2")) GTEST_SKIP() << "SDL's game-controller subsystem does not start";
    testpads::Rumbles().clear();
  }
  void TearDown() override { Pad_Shutdown(); }
  const PadBackend& B() { return Pad_Backend(); }
  PadState StateOf(int slot) {
    PadState s;
    EXPECT_TRUE(B().GetState(slot, &s)) << slot;
    return s;
  }
};

TEST_F(PadSDL2Test, EachPadButtonLandsOnItsBit) {
  VirtualDevice pad = VirtualDevice::Pad();
  ASSERT_TRUE(pad.ok());
  struct Case {
    SDL_GameControllerButton button;
    uint16_t bit;
  };
  const Case cases[] = {
      {SDL_CONTROLLER_BUTTON_DPAD_UP, PAD_DPAD_UP},     {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PAD_DPAD_DOWN},
      {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PAD_DPAD_LEFT}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PAD_DPAD_RIGHT},
      {SDL_CONTROLLER_BUTTON_START, PAD_START},         {SDL_CONTROLLER_BUTTON_BACK, PAD_BACK},
      {SDL_CONTROLLER_BUTTON_LEFTSTICK, PAD_LEFT_THUMB}, {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PAD_RIGHT_THUMB},
      {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PAD_LEFT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PAD_RIGHT_SHOULDER},
      {SDL_CONTROLLER_BUTTON_A, PAD_A}, {SDL_CONTROLLER_BUTTON_B, PAD_B},
      {SDL_CONTROLLER_BUTTON_X, PAD_X}, {SDL_CONTROLLER_BUTTON_Y, PAD_Y},
      {SDL_CONTROLLER_BUTTON_GUIDE, 0},  // no bit of its own
  };
  // The release needs no Update of its own: the next round's Update sees it together with the new
  // press. Comparing the whole mask then catches a bit left over from the round before.
  for (const Case& c : cases) {
    pad.Button(c.button, true);
    B().Update();
    EXPECT_EQ(StateOf(0).buttons, c.bit) << SDL_GameControllerGetStringForButton(c.button);
    pad.Button(c.button, false);
  }
  int32_t kind = -1;
  ASSERT_TRUE(B().GetKind(0, &kind));
  EXPECT_EQ(kind, PAD_KIND_GAMEPAD);
}

// Sticks turn up-positive with the centre kept at 0, and SDL's -32768 (fully up) has no twin, so
// it reads 32767. Triggers (SDL's 0..32767, from a raw axis -32768..32767) become bytes, v >> 7.
TEST_F(PadSDL2Test, SticksAndTriggersInTheGamesConventions) {
  VirtualDevice pad = VirtualDevice::Pad();
  ASSERT_TRUE(pad.ok());
  struct StickCase {
    int16_t sdl, x, y;
  };
  // Y is a true negation, not a bit flip: -1 must give 1 and 0 must give 0, where flipping the
  // bits would give 0 and -1.
  for (StickCase c : {StickCase{0, 0, 0}, StickCase{32767, 32767, -32767}, StickCase{-32768, -32768, 32767},
                      StickCase{-1, -1, 1}, StickCase{16384, 16384, -16384}}) {
    // All four axes get the same value, so one case checks X unchanged and Y turned on both
    // sticks.
    for (int axis : {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_AXIS_RIGHTX,
                     SDL_CONTROLLER_AXIS_RIGHTY})
      pad.Axis(axis, c.sdl);
    B().Update();
    PadState s = StateOf(0);
    EXPECT_EQ(s.leftX, c.x) << c.sdl;
    EXPECT_EQ(s.rightX, c.x) << c.sdl;
    EXPECT_EQ(s.leftY, c.y) << c.sdl;
    EXPECT_EQ(s.rightY, c.y) << c.sdl;
  }
  struct TriggerCase {
    int16_t raw;
    uint8_t byte;
  };
  // Raw 0 is half way: SDL makes it about 16383, and 16383 >> 7 is 127. The top, 32767 >> 7, is
  // 255.
  for (TriggerCase c : {TriggerCase{-32768, 0}, TriggerCase{32767, 255}, TriggerCase{0, 127}}) {
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERLEFT, c.raw);
    pad.Axis(SDL_CONTROLLER_AXIS_TRIGGERRIGHT, c.raw);
    B().Update();
    PadState s = StateOf(0);
    EXPECT_EQ(s.leftTrigger, c.byte) << c.raw;
    EXPECT_EQ(s.rightTrigger, c.byte) << c.raw;
  }
}

TEST_F(PadSDL2Test, PadsKeepTheirSlotsAndLeaveWhenUnplugged) {
  PadState s;
  B().Update();
  // Before any device is plugged in the first slot must be empty, or the slot numbers below would
  // not hold.
  EXPECT_FALSE(B().GetState(0, &s));
  VirtualDevice first = VirtualDevice::Pad("first");
  VirtualDevice second = VirtualDevice::Pad("second");
  ASSERT_TRUE(first.ok() && second.ok());
  B().Update();
  EXPECT_TRUE(B().GetState(0, &s));
  EXPECT_TRUE(B().GetState(1, &s));
  first.Detach();
  B().Update();
  EXPECT_FALSE(B().GetState(0, &s));
  EXPECT_TRUE(B().GetState(1, &s));  // the second keeps its slot
  // Slot 0 is free and slot 1 is taken, so the newcomer shows whether gaps are filled or slots are
  // only added at the end.
  VirtualDevice third = VirtualDevice::Pad("third");
  B().Update();
  EXPECT_TRUE(B().GetState(0, &s));  // the lowest free slot
  // -1 and PAD_SLOTS lie just outside the valid range 0 to PAD_SLOTS - 1 and must be refused, not
  // used as an index.
  EXPECT_FALSE(B().GetState(-1, &s));
  EXPECT_FALSE(B().GetState(PAD_SLOTS, &s));
}

TEST_F(PadSDL2Test, VibrationReachesTheMotors) {
  VirtualDevice pad = VirtualDevice::Pad();
  ASSERT_TRUE(pad.ok());
  B().Update();
  // The two strengths differ, so motors swapped on the way would show.
  EXPECT_TRUE(B().SetVibration(0, 1000, 65535));
  EXPECT_FALSE(B().SetVibration(1, 1, 1));  // no pad there
  // The list must hold something before back() may be called. As the refused request came later,
  // back() also shows that it never reached a motor.
  ASSERT_FALSE(testpads::Rumbles().empty());
  EXPECT_EQ(testpads::Rumbles().back(), (testpads::RumbleRequest{1000, 65535}));
}

// Joystick axes run 0..65535 around 32767; buttons are bits; the hat is hundredths of degrees
// clockwise from up, 65535 when centred. Caps count at most 6 axes and 32 buttons.
TEST_F(PadSDL2Test, JoysticksReadAsTheClassicInterface) {
  // Eight axes and 40 buttons are more than the interface reports, so both limits are put to the
  // test.
  VirtualDevice stick(SDL_JOYSTICK_TYPE_FLIGHT_STICK, 8, 40, 1, "Test stick");
  ASSERT_TRUE(stick.ok());
  B().Update();
  JoystickCaps caps;
  ASSERT_TRUE(B().GetJoystickCaps(0, &caps));
  EXPECT_EQ(caps.name, "Test stick");
  EXPECT_EQ(caps.axes, 6);
  EXPECT_EQ(caps.buttons, 32);
  EXPECT_TRUE(caps.hasHat);
  EXPECT_FALSE(B().GetJoystickCaps(1, &caps));

  // The expected readings follow v + 32767: 0 gives 32767 and 32767 gives 65534. The lowest value,
  // -32768, would give -1 and is held at 0.
  stick.Axis(0, -32768);
  stick.Axis(1, 0);
  stick.Axis(2, 32767);
  stick.Button(0, true);
  stick.Button(31, true);
  // Button 35 must not wrap round to bit 3 (35 - 32); the mask stays at bits 0 and 31, 0x80000001.
  stick.Button(35, true);  // beyond the 32 the interface has
  struct HatCase {
    uint8_t hat;
    uint32_t pov;
  };
  // Only the hat changes from round to round; axes and buttons are set once and must read the same
  // each time. Right-up is 45 degrees, so 4500.
  for (HatCase h : {HatCase{SDL_HAT_CENTERED, 65535}, HatCase{SDL_HAT_UP, 0}, HatCase{SDL_HAT_RIGHTUP, 4500},
                    HatCase{SDL_HAT_RIGHT, 9000}, HatCase{SDL_HAT_DOWN, 18000}, HatCase{SDL_HAT_LEFTUP, 31500}}) {
    stick.Hat(0, h.hat);
    B().Update();
    JoystickPos p;
    ASSERT_TRUE(B().GetJoystickPos(0, &p));
    // The cast prints the hat as a number; a uint8_t would be printed as a character.
    EXPECT_EQ(p.pov, h.pov) << int(h.hat);
    EXPECT_EQ(p.axis[0], 0u);
    EXPECT_EQ(p.axis[1], 32767u);
    EXPECT_EQ(p.axis[2], 65534u);
    EXPECT_EQ(p.buttons, 0x80000001u);
  }
  stick.Detach();
  // The unplugging is noticed here, after which the slot no longer answers.
  B().Update();
  JoystickPos p;
  EXPECT_FALSE(B().GetJoystickPos(0, &p));
}

// The dummy back end can be selected and updated like any other, but each query and each vibration
// request answers false. An unknown back-end name, by contrast, is refused at the selection
// itself.
TEST(PadDummyTest, HasNoDevices) {
  ASSERT_TRUE(Pad_SelectBackend("dummy"));
  EXPECT_FALSE(Pad_Available());
  const PadBackend& b = Pad_Backend();
  b.Update();
  PadState s;
  JoystickPos p;
  JoystickCaps c;
  int32_t kind;
  for (int slot = 0; slot < PAD_SLOTS; ++slot) {
    EXPECT_FALSE(b.GetState(slot, &s));
    EXPECT_FALSE(b.GetKind(slot, &kind));
    EXPECT_FALSE(b.SetVibration(slot, 1, 1));
  }
  EXPECT_FALSE(b.GetJoystickPos(0, &p));
  EXPECT_FALSE(b.GetJoystickCaps(0, &c));
  Pad_Shutdown();
  EXPECT_FALSE(Pad_SelectBackend("xinput"));
}

}  // namespace
