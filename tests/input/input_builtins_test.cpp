// The keyboard, mouse, io, joystick and gamepad built-ins as scripts call them.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <string>
#include <vector>

#include "app/game_window.h"
#include "input/fake_pads.h"
#include "input/gamepad.h"
#include "input/input_builtins.h"
#include "input/input_fixture.h"
#include "os/window/message_pump.h"
#include "script/builtin_args.h"
#include "script/error.h"
#include "script/function_table.h"
#include "support/builtin_call.h"

namespace {

using testvalues::CallBuiltin;

class InputBuiltinsTest : public InputTest {
 protected:
  // The fake must be in place before Gamepad_RegisterBuiltins, which starts the pads and would
  // otherwise ask another back end. The error text is emptied because tests compare it, and the
  // form is switched off so that an error only leaves its text.
  void SetUp() override {
    InputTest::SetUp();
    pads_ = &FakePads::Install();
    g_GeneralHeader.functionUse = ~0ull;
    Function_Free();
    Input_RegisterBuiltins();
    Gamepad_RegisterBuiltins();  // starts the pads: after the input layer's start
    g_ShowErrorForm = false;
    g_ErrorAborting = false;
    Error_SetLastText("");
  }
  void TearDown() override {
    InputTest::TearDown();
    Function_Free();
    ospad::Pad_UseBackend(nullptr);
    g_ShowErrorForm = true;
  }
  // Passes every argument as a real. A result of another kind comes back as -1000, which no test
  // here expects, so a text or an undefined value cannot pass for a number. The result itself
  // stays in result_, where CallText picks it up.
  double Call(const char* name, std::vector<double> values = {}) {
    std::vector<RValue> args;
    for (double v : values) {
      RValue r{};
      r.val = v;
      args.push_back(r);
    }
    CallBuiltin(result_, -99, name, args);
    return RValue_GetKind(&result_) == VALUE_REAL ? result_.val : -1000;
  }
  std::string CallText(const char* name, std::vector<double> values) {
    Call(name, values);
    return testvalues::ResultText(result_);
  }
  RValue result_{};
  FakePads* pads_ = nullptr;
};

TEST_F(InputBuiltinsTest, KeyboardChecks) {
  struct Case {
    double key, none, held;
  };
  // Results with no key held, then with A held.
  const Case cases[] = {{0, 1, 0}, {1, 0, 1}, {'A', 0, 1}, {'B', 0, 0}, {300, 0, 0}, {-5, 0, 0}, {64.6, 0, 1}};
  for (const Case& c : cases) EXPECT_EQ(Call("keyboard_check", {c.key}), c.none) << c.key;
  // The event reaches the state that scripts read only with IO_Update.
  IO_OnKeyDown('A', false);
  IO_Update();
  for (const Case& c : cases) {
    EXPECT_EQ(Call("keyboard_check", {c.key}), c.held) << c.key;
    EXPECT_EQ(Call("keyboard_check_pressed", {c.key}), c.held) << c.key;
    // Nothing has been released yet, so the no-key question is the only one answered with 1.
    EXPECT_EQ(Call("keyboard_check_released", {c.key}), c.key == 0 ? 1 : 0) << c.key;
  }
  // Clearing works at once, without another IO_Update.
  Call("keyboard_clear", {'A'});
  EXPECT_EQ(Call("keyboard_check", {'A'}), 0);
  Call("keyboard_set_map", {'C', 'D'});
  EXPECT_EQ(Call("keyboard_get_map", {'C'}), 'D');
  // A key outside the table maps to itself, as each key does again after keyboard_unset_map.
  EXPECT_EQ(Call("keyboard_get_map", {400}), 400);
  Call("keyboard_unset_map");
  EXPECT_EQ(Call("keyboard_get_map", {'C'}), 'C');
}

TEST_F(InputBuiltinsTest, MouseChecksAndClear) {
  EXPECT_EQ(Call("mouse_check_button", {0}), 1);
  EXPECT_EQ(Call("mouse_check_button", {-1}), 0);
  for (int b = 1; b <= 3; ++b) IO_OnMouseButton(b, true);
  IO_OnWheel(true);
  IO_Update();
  // For the mouse, -1 means any button and 0 none, so with three buttons held they read 1 and 0.
  // Numbers outside -1..3 read 0.
  const double held[][2] = {{-1, 1}, {0, 0}, {1, 1}, {2, 1}, {3, 1}, {4, 0}, {-2, 0}};
  for (auto& c : held) {
    EXPECT_EQ(Call("mouse_check_button", {c[0]}), c[1]) << c[0];
    EXPECT_EQ(Call("mouse_check_button_pressed", {c[0]}), c[1]) << c[0];
  }
  EXPECT_EQ(Call("mouse_wheel_up"), 1);
  EXPECT_EQ(Call("mouse_wheel_down"), 0);
  // Clearing one button leaves the others held, while -1 clears them all, after which the question
  // for no button is true again.
  Call("mouse_clear", {2});
  EXPECT_EQ(Call("mouse_check_button", {2}), 0);
  EXPECT_EQ(Call("mouse_check_button", {1}), 1);
  Call("mouse_clear", {-1});
  EXPECT_EQ(Call("mouse_check_button", {-1}), 0);
  EXPECT_EQ(Call("mouse_check_button", {0}), 1);
  // The switch is on for values above one half: 0.7 enables, and 0.5 itself does not.
  Call("device_mouse_dbclick_enable", {0.7});
  EXPECT_TRUE(IO_Get_DoubleClick());
  Call("device_mouse_dbclick_enable", {0.5});
  EXPECT_FALSE(IO_Get_DoubleClick());
  IO_OnKeyDown('A', false);
  IO_Update();
  Call("io_clear");
  EXPECT_EQ(Call("keyboard_check", {0}), 1);
}

TEST_F(InputBuiltinsTest, Joysticks) {
  // Absent: the defaults.
  EXPECT_EQ(Call("joystick_exists", {1}), 0);
  EXPECT_EQ(CallText("joystick_name", {1}), "");
  EXPECT_EQ(Call("joystick_axes", {1}), 0);
  EXPECT_EQ(Call("joystick_pov", {1}), -1);
  EXPECT_EQ(Call("joystick_direction", {1}), 101);
  EXPECT_EQ(Call("joystick_xpos", {1}), 0);
  // Scripts count joysticks from 1 and the back end from 0, so this entry is the script's number
  // 2.
  pads_->joystick[1] = true;  // the second
  pads_->caps[1] = {"Stick Two", 3, 12, true};
  EXPECT_EQ(Call("joystick_exists", {2}), 1);
  EXPECT_EQ(Call("joystick_exists", {1}), 0);
  EXPECT_EQ(Call("joystick_exists", {7}), 0);  // any number but 2 is the first
  EXPECT_EQ(CallText("joystick_name", {2}), "Stick Two");
  EXPECT_EQ(Call("joystick_axes", {2}), 3);
  EXPECT_EQ(Call("joystick_buttons", {2}), 12);
  EXPECT_EQ(Call("joystick_has_pov", {2}), 1);
  pads_->caps[1].hasHat = false;
  EXPECT_EQ(Call("joystick_has_pov", {2}), 0);
  // A reference into the fake. The changes made through it show in the next call with no IO_Update
  // between, because the joystick built-ins ask the back end each time.
  ospad::JoystickPos& p = pads_->pos[1];
  // Bits 0 and 31 are set, which are buttons 1 and 32. Buttons 0, 33 and -1 have no bit in the
  // 32-bit mask and must read 0.
  p.buttons = 0x80000001u;
  const double buttons[][2] = {{0, 0}, {1, 1}, {2, 0}, {32, 1}, {33, 0}, {-1, 0}};
  for (auto& b : buttons) EXPECT_EQ(Call("joystick_check_button", {2, b[0]}), b[1]) << b[0];
  // An axis reads value / 32767 - 1, so 0 gives -1, 32767 gives 0 and 65534 gives 1.
  p.axis[0] = 32767;
  p.axis[1] = 0;
  p.axis[2] = 65534;
  EXPECT_EQ(Call("joystick_xpos", {2}), 0);
  EXPECT_EQ(Call("joystick_ypos", {2}), -1);
  EXPECT_EQ(Call("joystick_zpos", {2}), 1);
  EXPECT_EQ(Call("joystick_vpos", {2}), 0);
  struct Direction {
    uint32_t x, y;
    double key;
  };
  // The direction is a numeric keypad key code, 101 being the 5 in the middle. From 20000 to
  // 44000, both included, an axis counts as centred. With x = 19999 and y = 44001 the stick is
  // left and down, which is the keypad's 1, code 97.
  for (Direction d : {Direction{32767, 32767, 101}, Direction{0, 0, 103}, Direction{65535, 65535, 99},
                      Direction{20000, 44000, 101}, Direction{19999, 44001, 97}, Direction{44001, 19999, 105}}) {
    p.axis[0] = d.x;
    p.axis[1] = d.y;
    EXPECT_EQ(Call("joystick_direction", {2.9}), d.key) << d.x << "," << d.y;  // the number truncated
  }
  // 65535 is the reading of a centred hat and gives -1; other readings are hundredths of a degree,
  // so 9000 gives 90.
  p.pov = 65535;
  EXPECT_EQ(Call("joystick_pov", {2}), -1);
  p.pov = 9000;
  EXPECT_EQ(Call("joystick_pov", {2}), 90);
}

TEST_F(InputBuiltinsTest, GamepadDevicesAndRanges) {
  EXPECT_EQ(Call("gamepad_is_supported"), 1);
  EXPECT_EQ(Call("gamepad_get_device_count"), 4);
  // 4 is the first number past the four slots. Each query gives its zero or empty default, and the
  // vibration call does nothing.
  for (double bad : {4.0, -1.0, 100.0}) {
    EXPECT_EQ(Call("gamepad_is_connected", {bad}), 0) << bad;
    EXPECT_EQ(CallText("gamepad_get_description", {bad}), "") << bad;
    EXPECT_EQ(Call("gamepad_button_check", {bad, 32769}), 0) << bad;
    EXPECT_EQ(Call("gamepad_axis_value", {bad, 32785}), 0) << bad;
    Call("gamepad_set_vibration", {bad, 1, 1});
  }
  EXPECT_STREQ(Error_LastText(), "");  // a bad device is no error
  EXPECT_EQ(Call("gamepad_get_button_threshold", {0}), 0.5);
  Call("gamepad_set_button_threshold", {0, 1});
  EXPECT_EQ(Call("gamepad_get_button_threshold", {0}), 1);
  // The limit 1 is still accepted, as shown above. A value beyond it sets the error text and
  // leaves the earlier threshold in place.
  Call("gamepad_set_button_threshold", {0, 1.5});
  EXPECT_STREQ(Error_LastText(), "Button threshold is outside the accepted range");
  EXPECT_EQ(Call("gamepad_get_button_threshold", {0}), 1);
  Call("gamepad_set_axis_deadzone", {1, -0.1});
  EXPECT_STREQ(Error_LastText(), "Axis dead zone is outside the accepted range");
  // This dead zone is kept for slot 1 while no pad is there, and shapes the axis reading once one
  // is plugged in below.
  Call("gamepad_set_axis_deadzone", {1, 0.25});
  EXPECT_EQ(Call("gamepad_get_axis_deadzone", {1}), 0.25);

  // One argument where two are needed: the call reports an error and still leaves a result of 0.
  std::vector<RValue> one(1);
  CallBuiltin(result_, -99, "gamepad_button_check", one);
  EXPECT_STREQ(Error_LastText(), "Wrong number of arguments to function or script.");
  EXPECT_EQ(result_.val, 0);

  // A pad plugged into slot 1.
  pads_->present[1] = true;
  pads_->kind[1] = ospad::PAD_KIND_GAMEPAD;
  pads_->state[1].buttons = ospad::PAD_START;
  pads_->state[1].leftX = 16384;
  // IO_Update also polls the pads, and an empty slot gets its turn once in four polls, so four
  // updates are sure to find the new pad.
  for (int i = 0; i < 4; ++i) IO_Update();
  EXPECT_EQ(Call("gamepad_is_connected", {1}), 1);
  EXPECT_EQ(CallText("gamepad_get_description", {1}), "Xbox 360 Controller (XInput STANDARD GAMEPAD)");
  EXPECT_EQ(Call("gamepad_button_count", {1}), 16);
  EXPECT_EQ(Call("gamepad_axis_count", {1}), 4);
  EXPECT_EQ(Call("gamepad_button_check", {1, 32778}), 1);  // gp_start
  EXPECT_EQ(Call("gamepad_button_value", {1, 32769}), 0);
  // 16384 / 32768 = 0.5, and the dead zone of 0.25 set earlier turns it into 0.25 / 0.75, a third.
  EXPECT_NEAR(Call("gamepad_axis_value", {1, 32785}), (0.5 - 0.25) / 0.75, 1e-6);
  // The strength 3 is clamped to 1 and so reaches the motor as 65535.
  Call("gamepad_set_vibration", {1, 3, 0.5});
  IO_Update();
  EXPECT_EQ(pads_->motors[1][0], 65535);
  EXPECT_EQ(pads_->motors[1][1], 32767);
}

TEST_F(InputBuiltinsTest, WithoutPadsTheCheckGivesZeroAfterOneNotice) {
  static std::vector<std::string> reports;
  reports.clear();
  Builtin_SetErrorSink([](const char* m, bool) { reports.push_back(m); });
  // SetUp has already started the pads on the fake, so they are stopped before the back end is
  // changed and then started again.
  Gamepad_Quit();
  ASSERT_TRUE(ospad::Pad_SelectBackend("dummy"));
  Gamepad_Init();
  EXPECT_EQ(Call("gamepad_is_supported"), 0);
  EXPECT_EQ(Call("gamepad_button_check", {0, 32769}), 0);
  EXPECT_EQ(Call("gamepad_button_check", {0, 32769}), 0);
  EXPECT_EQ(reports, std::vector<std::string>{"xinput1_3.dll not found. Gamepad support disabled"});
  Builtin_SetErrorSink(nullptr);
}

// Posted keys, Num Lock and the waits over the SDL window back end.
class InputBuiltinsSDLTest : public InputBuiltinsTest {
 protected:
  // The back end is chosen before the base SetUp so that the test can be skipped early. Events
  // still queued from before are flushed, or they would count as input in this test.
  void SetUp() override {
    if (!oswin::Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
    GameWindow_InstallHooks();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    InputBuiltinsTest::SetUp();
  }
  // ProcessMessages hands the queued events to the input layer and IO_Update makes them the state
  // of the step. The other way round, a key would be seen one step late.
  void Step() {
    ProcessMessages();
    IO_Update();
  }
};

TEST_F(InputBuiltinsSDLTest, PostedKeysAndTheDirectState) {
  Call("keyboard_key_press", {'G'});
  // The direct check sees the key before any Step, while the ordinary checks need one.
  EXPECT_EQ(Call("keyboard_check_direct", {'G'}), 1);
  Step();
  EXPECT_EQ(Call("keyboard_check_pressed", {'G'}), 1);
  Call("keyboard_key_press", {'G'});  // a second key-down is no new press
  Step();
  EXPECT_EQ(Call("keyboard_check_pressed", {'G'}), 0);
  EXPECT_EQ(Call("keyboard_check", {'G'}), 1);
  Call("keyboard_key_release", {'G'});
  Step();
  EXPECT_EQ(Call("keyboard_check_released", {'G'}), 1);
  EXPECT_EQ(Call("keyboard_check_direct", {'G'}), 1);  // up, but pressed again since last asked
  // The question before has used up the note of the second press, and the key is up, so the answer
  // is now 0.
  EXPECT_EQ(Call("keyboard_check_direct", {'G'}), 0);
  EXPECT_STREQ(IO_Get_InputString(), "");
  // Codes just outside 0..255 are dropped, which the any-key check below confirms.
  Call("keyboard_key_press", {-1});
  Call("keyboard_key_press", {256});
  Step();
  EXPECT_EQ(Call("keyboard_check_pressed", {1}), 0);
}

TEST_F(InputBuiltinsSDLTest, NumLockIsSwitchedOnlyWhenItDiffers) {
  // The starting state depends on the machine, so it is read first, and the test works with on and
  // 1 - on.
  double on = Call("keyboard_get_numlock");
  Call("keyboard_set_numlock", {on});
  Step();
  EXPECT_EQ(Call("keyboard_check_pressed", {oswin::VK_NUMLOCK}), 0);  // nothing sent
  Call("keyboard_set_numlock", {1 - on});
  EXPECT_EQ(Call("keyboard_get_numlock"), 1 - on);
  Step();
  // Switching the lock sends a whole keystroke, so press and release both show up in the same
  // step.
  EXPECT_EQ(Call("keyboard_check_pressed", {oswin::VK_NUMLOCK}), 1);
  EXPECT_EQ(Call("keyboard_check_released", {oswin::VK_NUMLOCK}), 1);
  // Puts the machine's own state back; the last Step takes the keystroke out of the queue.
  Call("keyboard_set_numlock", {on});
  EXPECT_EQ(Call("keyboard_get_numlock"), on);
  Step();
}

// The waits return once a key (button) reaches the message side, or when the game ends.
TEST_F(InputBuiltinsSDLTest, WaitsEndOnInputOrWhenTheGameEnds) {
  g_RunningFlag = 1;
  // The key is posted before the wait because the wait blocks this thread, and nothing could post
  // it afterwards.
  Call("keyboard_key_press", {'W'});
  Call("keyboard_wait");
  EXPECT_EQ(g_RunningFlag, 1);
  SDL_Event click{};
  click.type = SDL_MOUSEBUTTONDOWN;
  // SDL numbers the middle button 2, while scripts know it as 3, the number checked below.
  click.button.button = SDL_BUTTON_MIDDLE;
  SDL_PushEvent(&click);
  Call("mouse_wait");
  EXPECT_EQ(g_RunningFlag, 1);
  // No input is queued now, so it is the quit that ends the wait and sets g_RunningFlag to 0.
  PostQuit();
  Call("keyboard_wait");
  EXPECT_EQ(g_RunningFlag, 0);
  // The waits do not use up the input that ends them: the click still counts as a press at the
  // next update.
  IO_Update();
  EXPECT_EQ(Call("mouse_check_button_pressed", {3}), 1);
  g_RunningFlag = 0;
}

}  // namespace
