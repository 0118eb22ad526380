// The keyboard and mouse state: window events on the message side, their merge into the step
// side, the typed text, clearing, and the mouse position held for the step.
#include <gtest/gtest.h>

#include <SDL2/SDL.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/game_window.h"
#include "graphics/window_mapping.h"
#include "input/input_fixture.h"
#include "input/input_text.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"

namespace {

// One step of a sequence: events between two steps, then the expected state of the key checked
// ("P" pressed, "D" held, "R" released, "." not). Events, separated by blanks: +X key down, *X
// auto-repeat key down, -X key up, cX IO_Key_Clear(X), mXY map X to Y (Y '!' is code 300).
struct StepCase {
  const char* events;
  const char* state;
};
struct SequenceCase {
  const char* name;
  char key;
  std::vector<StepCase> steps;
};

int CodeOf(char c) { return c == '!' ? 300 : c; }

void RunEvents(const std::string& events) {
  std::istringstream in(events);
  for (std::string e; in >> e;) {
    switch (e[0]) {
      case '+': IO_OnKeyDown(static_cast<uint32_t>(e[1]), false); break;
      case '*': IO_OnKeyDown(static_cast<uint32_t>(e[1]), true); break;
      case '-': IO_OnKeyUp(static_cast<uint32_t>(e[1])); break;
      case 'c': IO_Key_Clear(e[1]); break;
      case 'm': IO_Key_SetMap(e[1], CodeOf(e[2])); break;
      default: FAIL() << "unknown event " << e;
    }
  }
}

std::string KeyState(int key) {
  std::string s = "...";
  if (IO_Key_Pressed(key)) s[0] = 'P';
  if (IO_Key_Down(key)) s[1] = 'D';
  if (IO_Key_Released(key)) s[2] = 'R';
  return s;
}

using InputStateTest = InputTest;

TEST_F(InputStateTest, KeySequencesGiveTheStepState) {
  const SequenceCase cases[] = {
      {"a tap between two steps is pressed and released, not held", 'A', {{"+A -A", "P.R"}, {"", "..."}}},
      {"holding presses once however many repeats come", 'A', {{"+A *A", "PD."}, {"*A *A *A", ".D."}, {"-A", "..R"}}},
      {"a second key-down while held is no new press", 'A', {{"+A", "PD."}, {"+A", ".D."}}},
      {"a repeat after the key was cleared holds without a press", 'A', {{"+A", "PD."}, {"cA *A", ".D."}}},
      {"a press after the key was cleared is a new press", 'A', {{"+A", "PD."}, {"cA +A", "PD."}}},
      {"the key map sends A to B", 'B', {{"mAB +A", "PD."}, {"-A", "..R"}}},
      {"and A itself stays up", 'A', {{"mAB +A", "..."}}},
      {"a target outside 0-255 drops the event", 'A', {{"mA! +A", "..."}}},
      {"release and press again within one step", 'A', {{"+A", "PD."}, {"-A +A", "PDR"}}},
  };
  for (const SequenceCase& c : cases) {
    Restart();
    for (size_t i = 0; i < c.steps.size(); ++i) {
      RunEvents(c.steps[i].events);
      IO_Update();
      EXPECT_EQ(KeyState(c.key), c.steps[i].state) << c.name << ", step " << i + 1;
    }
  }
}

TEST_F(InputStateTest, CurrentAndLastKey) {
  IO_OnKeyDown('A', false);
  IO_OnKeyDown('B', false);
  IO_OnKeyUp('B');
  IO_Update();
  EXPECT_EQ(IO_Get_CurrentKey(), 0);  // B was the current key and went up
  EXPECT_EQ(IO_Get_LastKey(), 'B');
  IO_Set_LastKey(300);  // ignored
  IO_Set_LastKey(-1);
  EXPECT_EQ(IO_Get_LastKey(), 'B');
  IO_Set_LastKey('C');
  EXPECT_EQ(IO_Get_LastKey(), 'C');
  IO_Update();
  EXPECT_EQ(IO_Get_LastKey(), 'C');  // set on both sides
  IO_Set_CurrentKey(256);
  IO_Set_CurrentKey(-3);
  EXPECT_EQ(IO_Get_CurrentKey(), 0);
  EXPECT_FALSE(IO_Key_Down(-1));
  EXPECT_FALSE(IO_Key_Pressed(256));
  EXPECT_EQ(IO_Key_GetMap(400), 400);
  EXPECT_EQ(IO_Key_GetMap(-7), -7);
  IO_Key_SetMap(-7, 3);
  EXPECT_EQ(IO_Key_GetMap(-7), -7);
}

// Typed units as the window's character messages bring them: the text and the last character
// as scripts read them (UTF-8).
TEST_F(InputStateTest, TypedTextAndLastCharacter) {
  struct Case {
    const char* name;
    std::vector<uint32_t> units;
    const char* text;
    uint32_t lastChar;
  };
  const Case cases[] = {
      {"plain", {'a', 'b', 'c'}, "abc", 'c'},
      {"backspace", {'a', 'b', 8}, "a", 8},
      {"backspace on an empty text", {8, 8}, "", 8},
      {"units below 32 are not typed", {'a', 7, 13, 'b'}, "ab", 'b'},
      {"a unit above 255 is typed whole", {0x0410}, "\xD0\x90", 0x0410},
      {"a surrogate pair is one character", {0xD83D, 0xDE00}, "\xF0\x9F\x98\x80", 0x1F600},
      {"backspace takes both halves", {'x', 0xD83D, 0xDE00, 8}, "x", 8},
      {"a lone high half", {0xD83D, 'a'}, "\xEF\xBF\xBD" "a", 'a'},
      {"a lone low half", {0xDE00}, "\xEF\xBF\xBD", 0xFFFD},
      {"a high half typed last", {0xD83D}, "\xEF\xBF\xBD", 0xFFFD},
  };
  for (const Case& c : cases) {
    IO_Clear();
    for (uint32_t u : c.units) IO_OnChar(u);
    IO_Update();
    EXPECT_STREQ(IO_Get_InputString(), c.text) << c.name;
    EXPECT_EQ(IO_Get_LastChar(), c.lastChar) << c.name;
  }
}

// The text stays bounded: once full it starts again with the new character, which it keeps.
TEST_F(InputStateTest, AFullTextRestartsWithTheNewCharacter) {
  for (int i = 0; i < 1023; ++i) IO_OnChar('a');
  IO_Update();
  EXPECT_EQ(std::string(IO_Get_InputString()), std::string(1023, 'a'));
  IO_OnChar('b');
  IO_Update();
  EXPECT_STREQ(IO_Get_InputString(), "b");
  IO_Clear();
  for (int i = 0; i < 1100; ++i) {
    IO_OnChar('a' + i % 26);
    IO_Update();
    ASSERT_LE(strlen(IO_Get_InputString()), 1024u) << i;
  }
  EXPECT_EQ(strlen(IO_Get_InputString()), 1100u - 1023u);
  // A pair never splits over a restart: its first half starts the new text.
  IO_Clear();
  for (int i = 0; i < 1022; ++i) IO_OnChar('a');
  IO_OnChar(0xD83D);
  IO_OnChar(0xDE00);
  IO_Update();
  EXPECT_STREQ(IO_Get_InputString(), "\xF0\x9F\x98\x80");
}

TEST_F(InputStateTest, SetTextKeepsAtMost1024UnitsOnBothSides) {
  std::string long_text(1030, 'z');
  IO_Set_InputString(long_text.c_str());
  EXPECT_EQ(strlen(IO_Get_InputString()), 1024u);
  IO_Set_InputString("ab");
  IO_OnChar('c');  // typed onto the text set
  IO_Update();
  EXPECT_STREQ(IO_Get_InputString(), "abc");
  std::string pairs;
  for (int i = 0; i < 513; ++i) pairs += "\xF0\x9F\x98\x80";  // 1026 units: the last pair does not fit
  IO_Set_InputString(pairs.c_str());
  EXPECT_EQ(strlen(IO_Get_InputString()), 512u * 4);
  IO_Set_InputString(nullptr);
  EXPECT_STREQ(IO_Get_InputString(), "");
  IO_Set_LastChar(0x1F600);
  EXPECT_EQ(IO_Get_LastChar(), 0x1F600u);
  IO_Update();
  EXPECT_EQ(IO_Get_LastChar(), 0x1F600u);  // both sides
}

TEST_F(InputStateTest, MouseButtonsAndWheel) {
  IO_OnMouseButton(1, true);
  IO_OnMouseButton(1, false);
  IO_OnMouseButton(2, true);
  IO_OnWheel(true);
  IO_OnMouseButton(4, true);  // no such button
  IO_Update();
  EXPECT_TRUE(IO_Mouse_Button_Pressed(1, 0));
  EXPECT_TRUE(IO_Mouse_Button_Released(1, 0));
  EXPECT_FALSE(IO_Mouse_Button_Down(1, 0));
  EXPECT_TRUE(IO_Mouse_Button_Down(2, 0));
  EXPECT_EQ(IO_Get_Button(0), 2);
  EXPECT_EQ(IO_Get_LastButton(0), 2);
  EXPECT_TRUE(IO_Wheel_Up(0));
  EXPECT_FALSE(IO_Wheel_Down(0));
  IO_Update();
  EXPECT_FALSE(IO_Wheel_Up(0));
  EXPECT_FALSE(IO_Mouse_Button_Pressed(2, 0));
  EXPECT_TRUE(IO_Mouse_Button_Down(2, 0));
  // Out-of-range buttons and devices change and read nothing.
  IO_Set_LastButton(4, 0);
  IO_Set_Button(1, 5);
  IO_Set_Button(1, -1);
  EXPECT_EQ(IO_Get_LastButton(0), 2);
  EXPECT_EQ(IO_Get_Button(5), 0);
  EXPECT_EQ(IO_Get_Button(-1), 0);
  EXPECT_FALSE(IO_Mouse_Button_Down(2, -1));
  EXPECT_FALSE(IO_Mouse_Button_Down(0, 0));
  IO_Mouse_Button_Clear(2, 0);
  EXPECT_FALSE(IO_Mouse_Button_Down(2, 0));
  IO_Update();
  EXPECT_FALSE(IO_Mouse_Button_Down(2, 0));  // cleared on the message side too
}

TEST_F(InputStateTest, IoClearLeavesNothingHeldPressedOrTyped) {
  IO_OnKeyDown('A', false);
  IO_OnMouseButton(3, true);
  IO_OnWheel(false);
  IO_OnChar('q');
  IO_Update();
  IO_OnKeyDown('B', false);  // waiting on the message side
  IO_Clear();
  EXPECT_FALSE(IO_Key_Down('A'));
  EXPECT_FALSE(IO_Mouse_Button_Down(3, 0));
  EXPECT_FALSE(IO_Wheel_Down(0));
  EXPECT_STREQ(IO_Get_InputString(), "");
  EXPECT_EQ(IO_Get_LastChar(), 0u);
  IO_Update();
  for (int k = 0; k < 256; ++k) ASSERT_FALSE(IO_Key_Down(k) || IO_Key_Pressed(k)) << k;
  EXPECT_FALSE(IO_Mouse_Button_Down(3, 0));
  EXPECT_EQ(IO_Get_Button(0), 0);
  EXPECT_EQ(IO_Get_LastKey(), 0);
  EXPECT_STREQ(IO_Get_InputString(), "");
}

// The window's mouse position and the views' device 0 change at the start of a step only.
TEST_F(InputStateTest, TheMousePositionHoldsStillForTheStep) {
  GR_Window_Views_ClearAll();
  GR_Window_Set_Room_Size(0, 0);
  IO_OnMouseMove(37, 21);
  IO_Update();
  EXPECT_EQ(GR_Window_Mouse_Get_X(), 37);
  EXPECT_EQ(GR_Window_Mouse_Get_Y(), 21);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 37);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_Y(0), 21);
  IO_OnMouseMove(-4, 9);
  EXPECT_EQ(GR_Window_Mouse_Get_X(), 37);
  EXPECT_EQ(GR_Window_Views_Mouse_Get_X(0), 37);
  IO_Update();
  EXPECT_EQ(GR_Window_Mouse_Get_X(), -4);
  EXPECT_EQ(IO_Get_Device_X(0), -4);
  EXPECT_EQ(IO_Get_Device_Y(0), 9);
}

// SDL events through the real path: SDL's queue, the window layer's pump and messages, the game
// window procedure, the input layer's sink and the merge.
class InputSDLTest : public InputTest {
 protected:
  void SetUp() override {
    if (!oswin::Window_SelectBackend("sdl2")) GTEST_SKIP() << "no SDL video";
    GameWindow_InstallHooks();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    InputTest::SetUp();
  }
  static void Push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); }
  static SDL_Event Key(Uint32 type, SDL_Scancode code, bool repeat) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat ? 1 : 0;
    e.key.keysym.scancode = code;
    return e;
  }
  static SDL_Event Button(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    return e;
  }
};

TEST_F(InputSDLTest, KeysCharactersButtonsAndWheelThroughThePump) {
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A, false));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  strcpy(text.text.text, "\xF0\x9F\x98\x80");  // four bytes: two UTF-16 units
  Push(text);
  Push(Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT));
  Push(Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT));
  SDL_Event wheel{};
  wheel.type = SDL_MOUSEWHEEL;
  wheel.wheel.y = -1;
  Push(wheel);
  SDL_Event motion{};
  motion.type = SDL_MOUSEMOTION;
  motion.motion.x = -3;
  motion.motion.y = 12;
  Push(motion);
  ProcessMessages();
  IO_Update();
  EXPECT_TRUE(IO_Key_Pressed('A'));
  EXPECT_TRUE(IO_Key_Down('A'));
  EXPECT_STREQ(IO_Get_InputString(), "\xF0\x9F\x98\x80");
  EXPECT_EQ(IO_Get_LastChar(), 0x1F600u);
  EXPECT_TRUE(IO_Mouse_Button_Pressed(2, 0));
  EXPECT_TRUE(IO_Mouse_Button_Released(2, 0));
  EXPECT_TRUE(IO_Wheel_Down(0));
  EXPECT_EQ(GR_Window_Mouse_Get_X(), -3);
  EXPECT_EQ(GR_Window_Mouse_Get_Y(), 12);

  // Auto-repeats while held: no new press. Then the release.
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
  ProcessMessages();
  IO_Update();
  EXPECT_FALSE(IO_Key_Pressed('A'));
  EXPECT_TRUE(IO_Key_Down('A'));
  IO_Key_Clear('A');
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_A, true));
  ProcessMessages();
  IO_Update();
  EXPECT_FALSE(IO_Key_Pressed('A'));
  EXPECT_TRUE(IO_Key_Down('A'));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_A, false));
  ProcessMessages();
  IO_Update();
  EXPECT_TRUE(IO_Key_Released('A'));
  EXPECT_FALSE(IO_Key_Down('A'));
}

// Backspace edits the typed text as it comes through SDL, whose text input has no Backspace:
// each key-down (an auto-repeat too) takes the last character whole, and never leaves half of a
// UTF-8 sequence or of a surrogate pair. With Control or Alt held it types nothing.
TEST_F(InputSDLTest, TheBackspaceKeyTakesTheLastCharacterOfTheTypedText) {
  struct Case {
    const char* name;
    const char* typed;
    int backspaces;
    const char* text;
  };
  const Case cases[] = {
      {"two of four", "abcd", 2, "ab"},
      {"an accented letter whole", "Hello Zo\xC3\xAB!", 2, "Hello Zo"},
      {"a character of two units whole", "x\xF0\x9F\x98\x80", 1, "x"},
      {"more than the text holds", "ab", 5, ""},
  };
  for (const Case& c : cases) {
    IO_Clear();
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    strcpy(text.text.text, c.typed);
    Push(text);
    for (int i = 0; i < c.backspaces; ++i) {
      Push(Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, i > 0));
      if (i + 1 == c.backspaces) Push(Key(SDL_KEYUP, SDL_SCANCODE_BACKSPACE, false));
    }
    ProcessMessages();
    IO_Update();
    EXPECT_STREQ(IO_Get_InputString(), c.text) << c.name;
    EXPECT_EQ(IO_Get_LastChar(), 8u) << c.name;
    EXPECT_TRUE(IO_Key_Pressed(oswin::VK_BACK)) << c.name;
  }
  IO_Clear();
  SDL_Event text{};
  text.type = SDL_TEXTINPUT;
  strcpy(text.text.text, "ab");
  Push(text);
  SDL_Event control = Key(SDL_KEYDOWN, SDL_SCANCODE_BACKSPACE, false);
  control.key.keysym.mod = KMOD_LCTRL;
  Push(control);
  ProcessMessages();
  IO_Update();
  EXPECT_STREQ(IO_Get_InputString(), "ab");
}

// A key posted into the window layer's queue comes as a key message and types nothing.
TEST_F(InputSDLTest, PostedKeysTakeTheRealPathWithoutACharacter) {
  const oswin::WindowBackend& w = oswin::Window_Backend();
  ASSERT_TRUE(w.PostKey('K', true));
  ASSERT_TRUE(w.PostKey('K', false));
  ProcessMessages();
  IO_Update();
  EXPECT_TRUE(IO_Key_Pressed('K'));
  EXPECT_TRUE(IO_Key_Released('K'));
  EXPECT_FALSE(IO_Key_Down('K'));
  EXPECT_STREQ(IO_Get_InputString(), "");
  EXPECT_FALSE(w.PostKey(256, true));
}

// The direct state: held now, or pressed since last asked; it does not wait for the pump.
TEST_F(InputSDLTest, TheDirectKeyStateSeesKeysBeforeTheyArePumped) {
  const oswin::WindowBackend& w = oswin::Window_Backend();
  ASSERT_NE(w.KeyDirect, nullptr);
  EXPECT_FALSE(w.KeyDirect('J'));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_J, false));
  EXPECT_TRUE(w.KeyDirect('J'));  // held
  Push(Key(SDL_KEYUP, SDL_SCANCODE_J, false));
  EXPECT_FALSE(w.KeyDirect('J'));  // up, and the press was already reported
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_J, false));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_J, false));
  EXPECT_TRUE(w.KeyDirect('J'));  // pressed since last asked
  EXPECT_FALSE(w.KeyDirect('J'));
  Push(Key(SDL_KEYDOWN, SDL_SCANCODE_RSHIFT, false));
  EXPECT_TRUE(w.KeyDirect(oswin::VK_SHIFT));
  EXPECT_TRUE(w.KeyDirect(oswin::VK_RSHIFT));
  EXPECT_FALSE(w.KeyDirect(oswin::VK_LSHIFT));
  Push(Key(SDL_KEYUP, SDL_SCANCODE_RSHIFT, false));
  ProcessMessages();
}

}  // namespace
