// The keyboard and mouse state: the message side written by the window's events, its merge into
// the step side once a step, and every query and setter. See input_state.h.
#include "input/input_state.h"

#include <cstring>
#include <string>

#include "base/game_config.h"
#include "base/thread.h"
#include "graphics/window_mapping.h"
#include "input/gamepad.h"
#include "input/input_private.h"
#include "input/input_text.h"
#include "input/virtual_keys.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"
#include "os/window/window.h"

// Merge overwrites the device-0 state here from g_IOMessage in each live step. A setter or clear
// whose effect has to outlast the step must therefore write both sides.
StepInput g_IOStep{};
MessageInput g_IOMessage{};

namespace {

int32_t g_KeyMap[IO_KEYS];
// Events and map calls can come before IO_Init. The map is then filled on first use, because a
// zeroed one would turn each key into code 0.
bool g_KeyMapMade = false;
bool g_Merged = false;  // the first merge of the run copies the step side to the message side
// Counts the calls of IO_Update and is raised at the start of each, so the first step is 1.
int64_t g_Frame = 0;
bool g_DoubleClick = false;
// Holds the bytes that IO_Get_InputString returns a pointer to; the next call of it rewrites them.
std::string g_InputStringUtf8;

StepInput& S() { return g_IOStep; }
MessageInput& M() { return g_IOMessage; }

// Zeroes whole arrays.
template <typename... Arrays>
void Zero(Arrays&... arrays) {
  (memset(arrays, 0, sizeof arrays), ...);
}

bool ValidKey(int key) { return key >= 0 && key < IO_KEYS; }
bool ValidDevice(int device) { return device >= 0 && device < IO_MOUSE_DEVICES; }
bool ValidButton(int button, int device) { return button >= 1 && button <= 3 && ValidDevice(device); }
// Three slots a device: device 0 has 0..2, and button 3 of device 2 is 2 * 3 + 3 - 1 = 8. Check
// with ValidButton first.
int ButtonIndex(int button, int device) { return device * 3 + button - 1; }

void MakeKeyMap() {
  for (int k = 0; k < IO_KEYS; ++k) g_KeyMap[k] = k;
  g_KeyMapMade = true;
}

// A key event's code through the map; -1 when it falls outside 0..255 (the event is dropped).
int MappedKey(uint32_t vk) {
  if (!g_KeyMapMade) MakeKeyMap();
  if (vk >= static_cast<uint32_t>(IO_KEYS)) return -1;
  // IO_Key_SetMap stores its target unchecked, so the range is tested here, before the code is
  // used as an index.
  int code = g_KeyMap[vk];
  return ValidKey(code) ? code : -1;
}

int TextLength(const uint16_t* text) {
  int n = 0;
  while (n < IO_INPUT_STRING_MAX && text[n] != 0) ++n;
  return n;
}

// Drops what lasts a single step, for all devices. The down flags and the current and last values
// are states and stay.
void ClearSteppedFlags() {
  StepInput& s = S();
  Zero(s.keyPressed, s.keyReleased, s.buttonPressed, s.buttonReleased, s.wheelUp, s.wheelDown);
}

// The step side's device-0 state onto the message side.
void CopyStepToMessage() {
  const StepInput& s = S();
  MessageInput& m = M();
  memcpy(m.keyDown, s.keyDown, sizeof m.keyDown);
  memcpy(m.keyPressed, s.keyPressed, sizeof m.keyPressed);
  memcpy(m.keyReleased, s.keyReleased, sizeof m.keyReleased);
  m.currentKey = s.currentKey;
  m.lastKey = s.lastKey;
  m.lastChar = s.lastChar;
  m.lastCharHigh = s.lastCharHigh;
  memcpy(m.inputString, s.inputString, sizeof m.inputString);
  // The step side keeps no length, so it is counted again; IO_OnChar appends at this position.
  m.inputLength = TextLength(m.inputString);
  m.mouseX = s.mouseX;
  m.mouseY = s.mouseY;
  m.currentButton = s.currentButton[0];
  m.lastButton = s.lastButton[0];
  memcpy(m.buttonDown, s.buttonDown, 3);
  memcpy(m.buttonPressed, s.buttonPressed, 3);
  memcpy(m.buttonReleased, s.buttonReleased, 3);
  m.wheelUp = s.wheelUp[0];
  m.wheelDown = s.wheelDown[0];
}

void Merge() {
  // Values set on the step side before the first step survive through this copy. It also replaces
  // what events had written to the message side by then.
  if (!g_Merged) {
    CopyStepToMessage();
    g_Merged = true;
  }
  StepInput& s = S();
  MessageInput& m = M();
  // The screen cursor is asked for at the merge itself; no window event carries it to the message
  // side.
  oswin::Window_Backend().GetGlobalMouse(&s.cursorX, &s.cursorY);
  s.lastChar = m.lastChar;
  s.lastCharHigh = m.lastCharHigh;
  memcpy(s.inputString, m.inputString, sizeof s.inputString);
  s.mouseX = s.deviceX[0] = m.mouseX;
  s.mouseY = s.deviceY[0] = m.mouseY;
  // Held keys are a state and are copied whole, whereas the pressed and released flags below are
  // events and are added to the step's own.
  memcpy(s.keyDown, m.keyDown, sizeof s.keyDown);
  s.currentKey = m.currentKey;
  s.lastKey = m.lastKey;
  s.currentButton[0] = m.currentButton;
  s.lastButton[0] = m.lastButton;
  memcpy(s.buttonDown, m.buttonDown, 3);
  s.wheelUp[0] = m.wheelUp;
  s.wheelDown[0] = m.wheelDown;
  // A press and its release between two steps are both seen in the step.
  for (int k = 0; k < IO_KEYS; ++k) {
    s.keyPressed[k] |= m.keyPressed[k];
    s.keyReleased[k] |= m.keyReleased[k];
  }
  for (int b = 0; b < 3; ++b) {
    s.buttonPressed[b] |= m.buttonPressed[b];
    s.buttonReleased[b] |= m.buttonReleased[b];
  }
  // The events are used up here, so a press shows in one step only. The down flags stay, as a held
  // key must still read as down in the next step.
  Zero(m.keyPressed, m.keyReleased, m.buttonPressed, m.buttonReleased);
  m.wheelUp = m.wheelDown = 0;
}

// The step's mouse position is the window's and device 0's for the whole step.
void PublishMouse() {
  GameWindow_SetMousePosition(S().mouseX, S().mouseY);
  GR_Window_Set_Device_Position(0, S().mouseX, S().mouseY);
}

void SinkKeyDown(uint32_t vk, bool repeat) { IO_OnKeyDown(vk, repeat); }
void SinkKeyUp(uint32_t vk) { IO_OnKeyUp(vk); }
void SinkChar(uint32_t unit) { IO_OnChar(unit); }
void SinkMouseMove(int32_t x, int32_t y) { IO_OnMouseMove(x, y); }
void SinkMouseButton(int32_t button, bool down) { IO_OnMouseButton(button, down); }
// The second argument is unused. The wheel is one flag per direction, so several events between
// two steps count once.
void SinkWheel(bool up, uint32_t) { IO_OnWheel(up); }

}  // namespace

// --- start, step, end -----------------------------------------------------------------------

void IO_Init() {
  // Starts from the sink already in place and replaces only the six entries below, so its other
  // entries are kept.
  WindowInputSink sink = GameWindow_InputSink();
  sink.KeyDown = SinkKeyDown;
  sink.KeyUp = SinkKeyUp;
  sink.Char = SinkChar;
  sink.MouseMove = SinkMouseMove;
  sink.MouseButton = SinkMouseButton;
  sink.Wheel = SinkWheel;
  GameWindow_SetInputSink(sink);
  IO_Touch_Clear();
  IO_Clear();
  IO_Key_ResetMap();
  // A false result needs no handling: both modes are then off and IO_Update takes the live input.
  IO_Record_Open();
}

void IO_Update() {
  ++g_Frame;
  // Must run before either branch. Merge only adds to the pressed and released flags, and an ended
  // playback no longer writes the step side, so old flags would otherwise stay set.
  ClearSteppedFlags();
  Gamepad_UpdateDevices();
  if (IO_Record_Playing()) {
    // Merge is skipped, so real keys and mouse do not reach the step side. The result can be
    // ignored: when the file ends, everything held is released, and after that the state stays
    // idle.
    IO_Record_ReadStep(&S());
  } else {
    Merge();
    Gamepad_Poll();
    IO_VirtualKeys_Test();
  }
  PublishMouse();
  // Written last, so that the record includes what the merge, the game pads' poll and the virtual
  // buttons made of the step.
  if (IO_Record_Recording()) IO_Record_WriteStep(S());
}

void IO_Shutdown() {
  IO_Record_Close();
  Gamepad_Quit();
  IO_VirtualKeys_Reset();
  // The window's sink is emptied before the state is zeroed, so that a later event does not write
  // into it.
  GameWindow_SetInputSink(WindowInputSink{});
  g_IOStep = StepInput{};
  g_IOMessage = MessageInput{};
  // Makes the first merge after a new IO_Init copy the step side across again.
  g_Merged = false;
  g_Frame = 0;
  g_DoubleClick = false;
  MakeKeyMap();
}

int64_t IO_Frame() { return g_Frame; }

// The key map, the mouse positions and the buttons of the devices after 0 are left as they are.
void IO_Clear() {
  IO_Clear_InputString();
  IO_Key_ClearAll();
  // The mouse's buttons and wheel on both sides.
  IO_Mouse_Clear(0);
}

// --- the window's events --------------------------------------------------------------------

void IO_OnKeyDown(uint32_t vk, bool repeat) {
  int code = MappedKey(vk);
  if (code < 0) return;
  MessageInput& m = M();
  // Auto-repeat also sets the last and current key, but not the pressed flag below, so a held key
  // counts as one press. If a held key is cleared, its next repeat makes it down again without a
  // new press.
  m.lastKey = m.currentKey = code;
  if (!m.keyDown[code] && !repeat) m.keyPressed[code] = 1;
  m.keyDown[code] = 1;
}

void IO_OnKeyUp(uint32_t vk) {
  int code = MappedKey(vk);
  if (code < 0) return;
  MessageInput& m = M();
  // With 65 held and then 66 pressed, releasing 65 leaves 66 current. Releasing 66 gives 0 even if
  // 65 is still held.
  if (code == m.currentKey) m.currentKey = 0;
  // The pressed flag stays until the merge: a tap between two steps is both pressed and
  // released in the next step.
  m.keyDown[code] = 0;
  m.keyReleased[code] = 1;
}

void IO_OnChar(uint32_t unit) {
  MessageInput& m = M();
  uint16_t c = static_cast<uint16_t>(unit);
  // Has to precede the next line, because it needs the previous character. U+1F600 arrives as D83D
  // and then DE00; at the second unit, D83D is still in lastChar and becomes the high half.
  m.lastCharHigh = UTF16_IsLow(c) && UTF16_IsHigh(m.lastChar) ? m.lastChar : 0;
  m.lastChar = c;
  int& n = m.inputLength;
  if (c == 8) {
    // Backspace takes a whole character: both halves of a pair.
    if (n > 0) --n;
    // After the first decrement n is the index of the unit just removed, so this looks at that
    // unit and the one before it.
    if (n > 0 && UTF16_IsLow(m.inputString[n]) && UTF16_IsHigh(m.inputString[n - 1])) --n;
    m.inputString[n] = 0;
    return;
  }
  // Control characters such as Enter (13) become the last character but add nothing to the text.
  if (c < 32) {
    m.inputString[n] = 0;
    return;
  }
  // A full text starts again empty with the new character (a pair's first half only where the
  // second fits behind it), so the text stays bounded and keeps taking what is typed.
  int need = UTF16_IsHigh(c) ? 2 : 1;
  // The limit is 1024, so the text holds at most 1023 units. At n = 1022 a single unit still fits,
  // but a pair would need 1024 and starts the text again.
  if (n + need > IO_INPUT_STRING_MAX - 1) n = 0;
  m.inputString[n++] = c;
  m.inputString[n] = 0;
}

void IO_OnMouseMove(int32_t x, int32_t y) {
  M().mouseX = x;
  M().mouseY = y;
}

void IO_OnMouseButton(int32_t button, bool down) {
  // Keeps b within the three-entry arrays below.
  if (button < 1 || button > 3) return;
  MessageInput& m = M();
  int b = button - 1;
  if (down) {
    m.lastButton = m.currentButton = button;
    if (!m.buttonDown[b]) m.buttonPressed[b] = 1;
    m.buttonDown[b] = 1;
  } else {
    // Unlike for keys, the release of any button clears the current one, even while another is
    // held.
    m.currentButton = 0;
    m.buttonDown[b] = 0;
    m.buttonReleased[b] = 1;  // pressed stays until the merge, as for keys
  }
}

void IO_OnWheel(bool up) {
  if (up)
    M().wheelUp = 1;
  else
    M().wheelDown = 1;
}

// --- keys -----------------------------------------------------------------------------------

bool IO_Key_Down(int key) { return ValidKey(key) && S().keyDown[key] != 0; }
bool IO_Key_Pressed(int key) { return ValidKey(key) && S().keyPressed[key] != 0; }
bool IO_Key_Released(int key) { return ValidKey(key) && S().keyReleased[key] != 0; }

// Both sides are cleared, or the next merge would bring the down flag back. The current and last
// key are not touched.
void IO_Key_Clear(int key) {
  if (!ValidKey(key)) return;
  S().keyDown[key] = S().keyPressed[key] = S().keyReleased[key] = 0;
  M().keyDown[key] = M().keyPressed[key] = M().keyReleased[key] = 0;
}

void IO_Key_ClearAll() {
  StepInput& s = S();
  MessageInput& m = M();
  Zero(s.keyDown, s.keyPressed, s.keyReleased, m.keyDown, m.keyPressed, m.keyReleased);
  s.currentKey = s.lastKey = m.currentKey = m.lastKey = 0;
  s.lastChar = s.lastCharHigh = m.lastChar = m.lastCharHigh = 0;
}

int IO_Get_CurrentKey() { return S().currentKey; }
void IO_Set_CurrentKey(int key) {
  // Written on the step side alone, so the value lasts until the next merge replaces it.
  if (ValidKey(key)) S().currentKey = key;
}
int IO_Get_LastKey() { return S().lastKey; }
void IO_Set_LastKey(int key) {
  if (!ValidKey(key)) return;
  // Both sides, so the value stays until another key event. The current key reads 0 from the next
  // merge on.
  S().lastKey = M().lastKey = key;
  M().currentKey = 0;
}

uint32_t IO_Get_LastChar() {
  uint32_t c = S().lastChar;
  if (UTF16_IsLow(c) && UTF16_IsHigh(S().lastCharHigh)) return UTF16_Join(S().lastCharHigh, c);
  // Half of a pair without its partner is no character, so the replacement character stands in for
  // it.
  if (UTF16_IsHigh(c) || UTF16_IsLow(c)) return UTF16_REPLACEMENT;
  return c;
}

void IO_Set_LastChar(uint32_t codePoint) {
  uint16_t high = 0, unit = static_cast<uint16_t>(codePoint);
  if (codePoint >= 0x10000 && codePoint < 0x110000) {
    // 0x1F600 - 0x10000 is 0xF600: its upper bits, 0x3D, give D83D, and its lower ten, 0x200, give
    // DE00. IO_Get_LastChar joins them again.
    high = static_cast<uint16_t>(0xD800 + ((codePoint - 0x10000) >> 10));
    unit = static_cast<uint16_t>(0xDC00 + ((codePoint - 0x10000) & 0x3FF));
  } else if (codePoint >= 0x110000) {
    unit = static_cast<uint16_t>(UTF16_REPLACEMENT);
  }
  S().lastChar = M().lastChar = unit;
  S().lastCharHigh = M().lastCharHigh = high;
}

const char* IO_Get_InputString() {
  UTF16_ToUTF8(S().inputString, IO_TEXT_UNITS, &g_InputStringUtf8);
  return g_InputStringUtf8.c_str();
}

void IO_Set_InputString(const char* utf8) {
  StepInput& s = S();
  int n = UTF8_ToUTF16(utf8, s.inputString, IO_INPUT_STRING_MAX);
  memcpy(M().inputString, s.inputString, sizeof s.inputString);
  // Has to match the new text, as typed characters are appended at this length.
  M().inputLength = n;
}

void IO_Clear_InputString() {
  // Ending the text at its first unit is enough for readers; the old units remain behind it, and a
  // recording writes them as held.
  S().inputString[0] = 0;
  M().inputString[0] = 0;
  M().inputLength = 0;
}

// --- mouse ----------------------------------------------------------------------------------

int IO_Get_Button(int device) { return ValidDevice(device) ? S().currentButton[device] : 0; }
int IO_Get_LastButton(int device) { return ValidDevice(device) ? S().lastButton[device] : 0; }
void IO_Set_Button(int button, int device) {
  // For device 0 the next merge replaces this value; the merge does not touch the other devices.
  // Button 0 is refused, so this cannot set "none".
  if (ValidButton(button, device)) S().currentButton[device] = button;
}
void IO_Set_LastButton(int button, int device) {
  if (ValidButton(button, device)) S().lastButton[device] = button;
}

bool IO_Mouse_Button_Down(int button, int device) {
  return ValidButton(button, device) && S().buttonDown[ButtonIndex(button, device)] != 0;
}
bool IO_Mouse_Button_Pressed(int button, int device) {
  return ValidButton(button, device) && S().buttonPressed[ButtonIndex(button, device)] != 0;
}
bool IO_Mouse_Button_Released(int button, int device) {
  return ValidButton(button, device) && S().buttonReleased[ButtonIndex(button, device)] != 0;
}
bool IO_Mouse_Button_Check(int button, int device, bool (*test)(int, int)) {
  if (button == 0 || button == -1) {
    // With only button 2 held, any is true: -1 answers true and 0 answers false.
    bool any = test(1, device) || test(2, device) || test(3, device);
    return (button == -1) == any;
  }
  return button >= 1 && button <= 3 && test(button, device);
}
bool IO_Wheel_Up(int device) { return ValidDevice(device) && S().wheelUp[device] != 0; }
bool IO_Wheel_Down(int device) { return ValidDevice(device) && S().wheelDown[device] != 0; }

void IO_Mouse_Button_Clear(int button, int device) {
  if (!ValidButton(button, device)) return;
  int i = ButtonIndex(button, device);
  S().buttonDown[i] = S().buttonPressed[i] = S().buttonReleased[i] = 0;
  // The message side has three slots, all of device 0, so i fits there only for that device. The
  // current and last button keep their values.
  if (device == 0) M().buttonDown[i] = M().buttonPressed[i] = M().buttonReleased[i] = 0;
}

void IO_Mouse_Clear(int device) {
  if (!ValidDevice(device)) return;
  StepInput& s = S();
  s.currentButton[device] = s.lastButton[device] = 0;
  memset(s.buttonDown + device * 3, 0, 3);
  memset(s.buttonPressed + device * 3, 0, 3);
  memset(s.buttonReleased + device * 3, 0, 3);
  s.wheelUp[device] = s.wheelDown[device] = 0;
  if (device != 0) return;
  MessageInput& m = M();
  m.currentButton = m.lastButton = 0;
  Zero(m.buttonDown, m.buttonPressed, m.buttonReleased);
  m.wheelUp = m.wheelDown = 0;
}

int32_t IO_Get_Device_X(int device) { return ValidDevice(device) ? S().deviceX[device] : 0; }
int32_t IO_Get_Device_Y(int device) { return ValidDevice(device) ? S().deviceY[device] : 0; }

// --- key map --------------------------------------------------------------------------------

int IO_Key_GetMap(int key) {
  if (!g_KeyMapMade) MakeKeyMap();
  // A code outside the map comes back unchanged, as if mapped to itself.
  return ValidKey(key) ? g_KeyMap[key] : key;
}
void IO_Key_SetMap(int key, int to) {
  if (!g_KeyMapMade) MakeKeyMap();
  // The target is not checked: one outside 0..255 switches the key off, as MappedKey then drops
  // its events.
  if (ValidKey(key)) g_KeyMap[key] = to;
}
void IO_Key_ResetMap() { MakeKeyMap(); }

// --- waiting --------------------------------------------------------------------------------

namespace {

// Pumps until `arrived` or the end of the game. The step side cannot change meanwhile (no step
// runs), so the message side is what is watched.
template <typename Arrived>
void WaitFor(Arrived arrived) {
  ProcessMessages();
  // The end of the game or a missing pump backend also ends the wait, as no event could arrive any
  // more and the loop would never finish.
  while (!arrived() && g_RunningFlag == 1 && oswin::Window_PumpBackend() != nullptr) {
    // The pause keeps the wait from using a whole processor; an event may be noticed up to about
    // 50 ms late.
    Thread::Sleep(50);
    ProcessMessages();
  }
}

}  // namespace

int IO_Wait_Key() {
  // 0 marks that nothing has come yet, and is also what is returned when the game ends first. A
  // key already held can end the wait through its auto-repeat. The event stays on the message
  // side, so the next step sees it too.
  M().lastKey = 0;
  WaitFor([] { return M().lastKey != 0; });
  return M().lastKey;
}

int IO_Wait_Button() {
  // Works as IO_Wait_Key does, but needs a new press: a button already held, or one being
  // released, does not set lastButton.
  M().lastButton = 0;
  WaitFor([] { return M().lastButton != 0; });
  return M().lastButton;
}

void IO_Set_DoubleClick(bool on) { g_DoubleClick = on; }
bool IO_Get_DoubleClick() { return g_DoubleClick; }
