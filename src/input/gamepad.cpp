// The controller records and their poll. See gamepad.h.
#include "input/gamepad.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "base/game_config.h"
#include "os/pad/pad.h"
#include "script/builtin_args.h"

namespace {

// Keeps a table of controller records and refreshes it from the pad backend. Gamepad_Init builds
// the table; Gamepad_Poll then reads the connected slots plus one probed slot, and Store turns the
// raw state into floats, shifts the record's history and sends its motor levels out. Button
// queries pass through ValueAt, which decodes the index flags and picks the current or the
// previous values, so a press or release lasts from one poll to the next. Gamepad_MapButton and
// Gamepad_MapAxis turn script constants into those indices. Before Gamepad_Init and after
// Gamepad_Quit the table is empty and Gamepad_Get gives null.
constexpr int32_t kButtons = 16, kAxes = 4;
constexpr int32_t kLeftTrigger = 10, kRightTrigger = 11;

// The table owns the records, and Gamepad_Get lends raw pointers into it. Those pointers end with
// the next Gamepad_Init or Gamepad_Quit, which clear the table.
std::vector<std::unique_ptr<CGamepad>> g_Pads;
// The slot asked this step although nothing is connected there: one in four steps for each.
int32_t g_Probe = ospad::PAD_SLOTS - 1;
bool g_Warned = false;

const char* DescriptionOfKind(int32_t kind) {
  switch (kind) {
    case ospad::PAD_KIND_GAMEPAD: return "Xbox 360 Controller (XInput STANDARD GAMEPAD)";
    case ospad::PAD_KIND_WHEEL: return "Xbox 360 Controller (XInput WHEEL)";
    case ospad::PAD_KIND_ARCADE_STICK: return "Xbox 360 Controller (XInput ARCADE STICK)";
    case ospad::PAD_KIND_FLIGHT_STICK: return "Xbox 360 Controller (XInput FLIGHT STICK)";
    case ospad::PAD_KIND_DANCE_PAD: return "Xbox 360 Controller (XInput DANCE PAD)";
    case ospad::PAD_KIND_GUITAR: return "Xbox 360 Controller (XInput GUITAR)";
    case ospad::PAD_KIND_DRUM_KIT: return "Xbox 360 Controller (XInput DRUM KIT)";
    default: return nullptr;
  }
}

// The level must lie in 0..1, because a float outside the target's range has no defined cast;
// SetVibration guarantees it. 0.5 gives 32767.
uint16_t MotorSpeed(float level) { return static_cast<uint16_t>(std::trunc(level * 65535.0f)); }

void Store(int32_t slot, CGamepad* pad, const ospad::PadState& st) {
  float buttons[kButtons];
  for (int i = 0; i < kButtons; ++i) buttons[i] = (st.buttons >> i) & 1 ? 1.0f : 0.0f;
  // Replaces whatever bits 10 and 11 put there, so the loop above must run first. A reading of 128
  // gives 0.5 and just reaches the default threshold; 255 gives about 0.996.
  buttons[kLeftTrigger] = static_cast<float>(st.leftTrigger) / 256.0f;
  buttons[kRightTrigger] = static_cast<float>(st.rightTrigger) / 256.0f;
  const float axes[kAxes] = {st.leftX / 32768.0f, st.leftY / 32768.0f, st.rightX / 32768.0f, st.rightY / 32768.0f};
  pad->SetValues(buttons, kButtons, axes, kAxes);
  // Sent on each poll that reads the slot, so a level set by a script reaches the motors at the
  // next poll. A disconnection does not reset the levels.
  ospad::Pad_Backend().SetVibration(slot, MotorSpeed(pad->VibrationLeft()), MotorSpeed(pad->VibrationRight()));
}

}  // namespace

// --- CGamepad --------------------------------------------------------------------------------

CGamepad::CGamepad(int32_t buttons, int32_t axes) { SetCounts(buttons, axes); }

// A changed count zeroes both the current and the previous values of that kind; an unchanged one
// keeps them. Negative counts become 0 before the casts to size_t, which would make them huge.
void CGamepad::SetCounts(int32_t buttons, int32_t axes) {
  buttons = std::max(buttons, 0);
  axes = std::max(axes, 0);
  if (buttons != buttonCount_ || buttons_.size() != static_cast<size_t>(buttons)) {
    buttonCount_ = buttons;
    buttons_.assign(static_cast<size_t>(buttons), 0.0f);
    previousButtons_.assign(static_cast<size_t>(buttons), 0.0f);
  }
  if (axes != axisCount_ || axes_.size() != static_cast<size_t>(axes)) {
    axisCount_ = axes;
    axes_.assign(static_cast<size_t>(axes), 0.0f);
    previousAxes_.assign(static_cast<size_t>(axes), 0.0f);
  }
}

void CGamepad::ClearValues() {
  std::fill(buttons_.begin(), buttons_.end(), 0.0f);
  std::fill(previousButtons_.begin(), previousButtons_.end(), 0.0f);
  std::fill(axes_.begin(), axes_.end(), 0.0f);
  std::fill(previousAxes_.begin(), previousAxes_.end(), 0.0f);
}

// Each call counts as one step in time: a second call within a step would move the new values into
// the history and end a press early.
void CGamepad::SetValues(const float* buttons, int32_t buttonCount, const float* axes, int32_t axisCount) {
  previousButtons_ = buttons_;
  previousAxes_ = axes_;
  for (int32_t i = 0; i < buttonCount_; ++i) buttons_[i] = i < buttonCount ? buttons[i] : 0.0f;
  for (int32_t i = 0; i < axisCount_; ++i) axes_[i] = i < axisCount ? axes[i] : 0.0f;
}

// Clearing the history too means a button held when the pad drops out gives no release afterwards.
void CGamepad::SetConnected(bool on) {
  connected = on;
  if (!on) ClearValues();
}

void CGamepad::SetDescription(const char* text) {
  std::string t = text != nullptr ? text : "";
  if (t.size() > GAMEPAD_DESCRIPTION_MAX - 1) t.resize(GAMEPAD_DESCRIPTION_MAX - 1);
  // Equal text leaves the string alone, so a pointer from Description() stays valid.
  if (t != description_) description_ = t;
}

void CGamepad::SetVibration(float left, float right) {
  auto limit = [](float v) { return v >= 1.0f ? 1.0f : v > 0.0f ? v : 0.0f; };  // NaN: 0
  vibrationLeft_ = limit(left);
  vibrationRight_ = limit(right);
}

// Example: index 0x3001 is axis 1 as a button in its negative direction. With a dead zone of 0.2,
// -0.8 reads 0.8 and -0.1 reads 0. Unlike AxisValue, the value is not rescaled past the dead zone.
bool CGamepad::ValueAt(int32_t index, bool previous, float* out) const {
  if (index < 0) return false;
  index &= ~GAMEPAD_IGNORED;
  if ((index & GAMEPAD_AXIS_AS_BUTTON) != 0) {
    int32_t axis = index & 0x0FFF;
    if (axis >= axisCount_) return false;
    float v = (previous ? previousAxes_ : axes_)[static_cast<size_t>(axis)];
    float d = axisDeadzone;
    if ((index & GAMEPAD_NEGATIVE) != 0)
      *out = v < -d ? std::fabs(v) : 0.0f;
    else
      *out = v > d ? v : 0.0f;
    return true;
  }
  if (index >= buttonCount_) return false;
  *out = (previous ? previousButtons_ : buttons_)[static_cast<size_t>(index)];
  return true;
}

float CGamepad::ButtonValue(int32_t index) const {
  float v = 0;
  return ValueAt(index, false, &v) ? v : 0.0f;
}

bool CGamepad::ButtonDown(int32_t index) const {
  float v = 0;
  return ValueAt(index, false, &v) && v >= buttonThreshold;
}

bool CGamepad::ButtonPressed(int32_t index) const {
  float now = 0, before = 0;
  return ValueAt(index, false, &now) && ValueAt(index, true, &before) && now >= buttonThreshold &&
         before < buttonThreshold;
}

bool CGamepad::ButtonReleased(int32_t index) const {
  float now = 0, before = 0;
  return ValueAt(index, false, &now) && ValueAt(index, true, &before) && now < buttonThreshold &&
         before >= buttonThreshold;
}

float CGamepad::AxisValue(int32_t index) const {
  if (index < 0) return 0.0f;
  index &= ~GAMEPAD_IGNORED;
  // With the button flag set the query goes to the button of that number: 0x1003 returns button
  // 3's value.
  if ((index & GAMEPAD_AXIS_AS_BUTTON) != 0) return ButtonValue(index & ~GAMEPAD_AXIS_AS_BUTTON);
  float s = (index & GAMEPAD_NEGATE) != 0 ? -1.0f : 1.0f;
  int32_t axis = index & ~GAMEPAD_NEGATE;
  if (axis >= axisCount_) return 0.0f;
  float v = axes_[static_cast<size_t>(axis)];
  float d = axisDeadzone;
  if (d <= 0.0f) return s * v;
  // At or inside the dead zone the axis rests (so a dead zone of 1 never divides by 0).
  if (std::fabs(v) <= d) return 0.0f;
  float sign = v < 0 ? -1.0f : 1.0f;
  // Rescales what lies beyond the dead zone to start from 0 without a jump: with 0.2, a reading of
  // 0.6 gives 0.4 / 0.8 = 0.5, and -0.6 gives -0.5.
  return s * sign * (std::fabs(v) - d) / (1.0f - d);
}

// --- the table and its poll ------------------------------------------------------------------

void Gamepad_Init() {
  ospad::Pad_Backend();  // starts the pad layer
  g_Pads.clear();
  for (int i = 0; i < ospad::PAD_SLOTS; ++i) g_Pads.push_back(std::make_unique<CGamepad>(kButtons, kAxes));
  // One before slot 0, as the poll advances the probe first. The poll below therefore looks only
  // at slot 0; the other slots are found by later polls.
  g_Probe = ospad::PAD_SLOTS - 1;
  Gamepad_Poll();
}

void Gamepad_UpdateDevices() { ospad::Pad_Backend().Update(); }

void Gamepad_Poll() {
  // The general header says whether the game uses pads at all.
  if (!XInput_IsLoaded() || (g_GeneralHeader.functionUse & HEADER_USES_GAMEPADS) == 0) return;
  g_Probe = (g_Probe + 1) % ospad::PAD_SLOTS;
  const ospad::PadBackend& backend = ospad::Pad_Backend();
  int32_t slots = std::min<int32_t>(Gamepad_Count(), ospad::PAD_SLOTS);
  for (int32_t slot = 0; slot < slots; ++slot) {
    CGamepad* pad = g_Pads[static_cast<size_t>(slot)].get();
    if (!pad->connected && slot != g_Probe) continue;
    ospad::PadState st;
    if (!backend.GetState(slot, &st)) {
      // The text is dropped only on the change from connected to absent.
      if (pad->connected) pad->SetDescription("");
      pad->SetConnected(false);
      continue;
    }
    // The kind is asked once per connection. For a kind without a text the description stays as it
    // was.
    if (!pad->connected) {
      int32_t kind = ospad::PAD_KIND_OTHER;
      if (backend.GetKind(slot, &kind))
        if (const char* text = DescriptionOfKind(kind)) pad->SetDescription(text);
      pad->SetConnected(true);
    }
    // A fresh connection starts from zeroed values, so a button already held then reads as pressed
    // on this poll.
    Store(slot, pad, st);
  }
}

// A pad still attached comes back when the probe next reaches its slot.
void Gamepad_DisconnectAll() {
  for (auto& pad : g_Pads) pad->SetConnected(false);
}

void Gamepad_Quit() {
  g_Pads.clear();
  g_Warned = false;
}

int32_t Gamepad_Count() { return static_cast<int32_t>(g_Pads.size()); }

CGamepad* Gamepad_Get(int32_t device) {
  return device >= 0 && device < Gamepad_Count() ? g_Pads[static_cast<size_t>(device)].get() : nullptr;
}

int32_t Gamepad_MapButton(int32_t constant) {
  // Indexed by constant - 32769: 32769 gives 12 (A), 32775 gives 10 (left trigger).
  static const int32_t kIndex[16] = {12, 13, 14, 15, 8, 9, 10, 11, 5, 4, 6, 7, 0, 1, 2, 3};
  if (constant < 32768) return constant;
  if (constant >= 32769 && constant <= 32784) return kIndex[constant - 32769];
  return 0;
}

int32_t Gamepad_MapAxis(int32_t constant) {
  if (constant < 32768) return constant;
  switch (constant) {
    case 32785: return 0;
    // The pad layer has up positive, so the flag makes AxisValue turn 0.7 into -0.7.
    case 32786: return 1 | GAMEPAD_NEGATE;  // up reads negative
    case 32787: return 2;
    case 32788: return 3 | GAMEPAD_NEGATE;
    default: return 0;
  }
}

bool XInput_IsLoaded() { return ospad::Pad_Available(); }

void XInput_WarnMissing() {
  if (XInput_IsLoaded() || g_Warned) return;
  g_Warned = true;
  Builtin_ReportRuntime("xinput1_3.dll not found. Gamepad support disabled", false);
}
