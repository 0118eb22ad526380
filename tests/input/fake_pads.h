// A pad back end for tests: four slots and two joysticks whose presence and readings the test
// sets, counting the questions asked and keeping the vibration asked for.
#pragma once

#include <cstring>
#include <string>

#include "os/pad/pad.h"

struct FakePads {
  bool present[ospad::PAD_SLOTS] = {};
  ospad::PadState state[ospad::PAD_SLOTS];
  int32_t kind[ospad::PAD_SLOTS] = {};
  int asked[ospad::PAD_SLOTS] = {};
  uint16_t motors[ospad::PAD_SLOTS][2] = {};
  bool joystick[ospad::JOYSTICKS] = {};
  ospad::JoystickCaps caps[ospad::JOYSTICKS];
  ospad::JoystickPos pos[ospad::JOYSTICKS];

  static FakePads& Get() {
    static FakePads pads;
    return pads;
  }
  // Empties the fake and puts it in as the pad layer's back end.
  static FakePads& Install() {
    Get() = FakePads{};
    ospad::Pad_UseBackend(&Backend());
    return Get();
  }
  static bool Slot(int32_t s) { return s >= 0 && s < ospad::PAD_SLOTS; }
  static bool Stick(int32_t j) { return j >= 0 && j < ospad::JOYSTICKS && Get().joystick[j]; }
  static const ospad::PadBackend& Backend() {
    static const ospad::PadBackend b = {
        "fake",
        [] { return true; },
        [] {},
        [] {},
        [](int32_t s, ospad::PadState* out) {
          if (!Slot(s)) return false;
          ++Get().asked[s];
          if (!Get().present[s]) return false;
          *out = Get().state[s];
          return true;
        },
        [](int32_t s, int32_t* kind) {
          if (!Slot(s) || !Get().present[s]) return false;
          *kind = Get().kind[s];
          return true;
        },
        [](int32_t s, uint16_t left, uint16_t right) {
          if (!Slot(s) || !Get().present[s]) return false;
          Get().motors[s][0] = left;
          Get().motors[s][1] = right;
          return true;
        },
        [](int32_t j, ospad::JoystickCaps* out) {
          if (!Stick(j)) return false;
          *out = Get().caps[j];
          return true;
        },
        [](int32_t j, ospad::JoystickPos* out) {
          if (!Stick(j)) return false;
          *out = Get().pos[j];
          return true;
        },
    };
    return b;
  }
};
