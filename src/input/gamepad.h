// The game pads as the game sees them: four controller records of 16 buttons and 4 axes, read
// from the pad layer (os/pad) once a step, with the button threshold, axis dead zone and
// vibration the gamepad built-ins set.
//
// Button indices: 0 dpad up, 1 down, 2 left, 3 right, 4 start, 5 back, 6 left stick press,
// 7 right stick press, 8 left shoulder, 9 right shoulder, 10 left trigger, 11 right trigger,
// 12 A, 13 B, 14 X, 15 Y. Axes: 0 left stick x, 1 left stick y, 2 right stick x, 3 right stick y
// (y up positive). Index flags of the value queries: GAMEPAD_AXIS_AS_BUTTON reads an axis (the
// low bits) as a button, with GAMEPAD_NEGATIVE its negative direction; GAMEPAD_IGNORED is
// cleared; GAMEPAD_NEGATE on an axis index negates the value.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

constexpr int32_t GAMEPAD_AXIS_AS_BUTTON = 0x1000;
constexpr int32_t GAMEPAD_NEGATIVE = 0x2000;
constexpr int32_t GAMEPAD_IGNORED = 0x4000;
constexpr int32_t GAMEPAD_NEGATE = 0x8000;
constexpr int32_t GAMEPAD_DESCRIPTION_MAX = 512;  // bytes with the terminator

class CGamepad {
 public:
  CGamepad(int32_t buttons, int32_t axes);

  bool connected = false;
  float buttonThreshold = 0.5f;
  float axisDeadzone = 0.0f;

  int32_t ButtonCount() const { return connected ? buttonCount_ : 0; }
  int32_t AxisCount() const { return connected ? axisCount_ : 0; }
  float ButtonValue(int32_t index) const;
  bool ButtonDown(int32_t index) const;
  bool ButtonPressed(int32_t index) const;
  bool ButtonReleased(int32_t index) const;
  float AxisValue(int32_t index) const;

  void SetVibration(float left, float right);  // each limited to 0..1
  float VibrationLeft() const { return vibrationLeft_; }
  float VibrationRight() const { return vibrationRight_; }
  void SetConnected(bool on);  // a disconnection clears every value
  void SetDescription(const char* text);  // at most 511 bytes kept
  const char* Description() const { return description_.c_str(); }
  void ClearValues();
  // The current values become the previous ones; the new ones are stored (missing ones read 0).
  void SetValues(const float* buttons, int32_t buttonCount, const float* axes, int32_t axisCount);
  void SetCounts(int32_t buttons, int32_t axes);

 private:
  // The value that index reads now or as of the previous poll; false for an index out of range.
  bool ValueAt(int32_t index, bool previous, float* out) const;

  int32_t buttonCount_ = 0, axisCount_ = 0;
  std::vector<float> previousButtons_, buttons_;
  std::vector<float> axes_, previousAxes_;
  float vibrationLeft_ = 0, vibrationRight_ = 0;
  std::string description_;
};

// Four controllers, polled once (when the gamepad built-ins are registered).
void Gamepad_Init();
// Once a step, from IO_Update: see gamepad.cpp.
void Gamepad_Poll();
// Takes in devices plugged in or pulled out and new readings (also of the classic joysticks),
// every step, playback or not.
void Gamepad_UpdateDevices();
void Gamepad_DisconnectAll();
void Gamepad_Quit();
int32_t Gamepad_Count();
CGamepad* Gamepad_Get(int32_t device);  // null outside 0..count-1

// Button constants 32769..32784 and axis constants 32785..32788 to indices; values below 32768
// pass unchanged, any other gives 0.
int32_t Gamepad_MapButton(int32_t constant);
int32_t Gamepad_MapAxis(int32_t constant);

// Whether the pad layer has devices at all (else every gamepad reads as absent).
bool XInput_IsLoaded();
// Once per run, while there are none: reports that gamepad support is off.
void XInput_WarnMissing();
