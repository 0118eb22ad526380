// The game-pad layer: up to four game pads read as the game's controller records expect them
// (the desktop system's pad interface: a button mask, two trigger bytes, four signed 16-bit stick
// values with up positive, two vibration motors), and the two classic joysticks with positions
// in 0..65535 per axis, a button mask and a point-of-view hat in hundredths of degrees.
//
// A back end fills in `PadBackend` (SDL2 game controllers and joysticks; a dummy with no device
// that lists the whole contract). The SDL2 one is chosen when SDL's game-controller subsystem
// starts, else the dummy; tests may put in a back end of their own.
#pragma once

#include <cstdint>
#include <string>

namespace ospad {

constexpr int32_t PAD_SLOTS = 4;
constexpr int32_t JOYSTICKS = 2;

// Bits of PadState::buttons.
enum PadButtonBit : uint16_t {
  PAD_DPAD_UP = 0x0001, PAD_DPAD_DOWN = 0x0002, PAD_DPAD_LEFT = 0x0004, PAD_DPAD_RIGHT = 0x0008,
  PAD_START = 0x0010, PAD_BACK = 0x0020, PAD_LEFT_THUMB = 0x0040, PAD_RIGHT_THUMB = 0x0080,
  PAD_LEFT_SHOULDER = 0x0100, PAD_RIGHT_SHOULDER = 0x0200,
  PAD_A = 0x1000, PAD_B = 0x2000, PAD_X = 0x4000, PAD_Y = 0x8000,
};

struct PadState {
  uint16_t buttons = 0;
  uint8_t leftTrigger = 0, rightTrigger = 0;  // 0..255
  int16_t leftX = 0, leftY = 0, rightX = 0, rightY = 0;  // up and right positive
};

// Kinds of pad (the numbers the game's descriptions are chosen by); PAD_KIND_OTHER has none.
enum PadKind : int32_t {
  PAD_KIND_OTHER = 0, PAD_KIND_GAMEPAD = 1, PAD_KIND_WHEEL = 2, PAD_KIND_ARCADE_STICK = 3,
  PAD_KIND_FLIGHT_STICK = 4, PAD_KIND_DANCE_PAD = 5, PAD_KIND_GUITAR = 6, PAD_KIND_DRUM_KIT = 8,
};

struct JoystickCaps {
  std::string name;       // the product name
  int32_t axes = 0;       // 0..6
  int32_t buttons = 0;    // 0..32
  bool hasHat = false;
};

constexpr uint32_t JOYSTICK_CENTRE = 32767;
constexpr uint32_t JOYSTICK_POV_CENTRED = 65535;

struct JoystickPos {
  // X, Y, Z, R, U, V in 0..65535 (32767 centred; Y grows downwards); axes the stick lacks read
  // as centred.
  uint32_t axis[6] = {JOYSTICK_CENTRE, JOYSTICK_CENTRE, JOYSTICK_CENTRE,
                      JOYSTICK_CENTRE, JOYSTICK_CENTRE, JOYSTICK_CENTRE};
  uint32_t buttons = 0;                      // bit n: button n + 1
  uint32_t pov = JOYSTICK_POV_CENTRED;       // hundredths of degrees clockwise from up
};

struct PadBackend {
  const char* name;
  bool (*Init)();  // false when this back end cannot run here
  void (*Shutdown)();
  // Takes in what changed since the last call: pads and joysticks plugged in or pulled out,
  // and their new readings. Once a step, before the readings are asked for.
  void (*Update)();
  // The state of pad slot 0..3; false when no pad is there.
  bool (*GetState)(int32_t slot, PadState* out);
  // The kind of the pad in a slot; false when no pad is there.
  bool (*GetKind)(int32_t slot, int32_t* kind);
  // Motor speeds 0..65535 (left the low-frequency motor); false when no pad is there.
  bool (*SetVibration)(int32_t slot, uint16_t left, uint16_t right);
  // Joysticks 0 and 1; false when the joystick is absent.
  bool (*GetJoystickCaps)(int32_t id, JoystickCaps* out);
  bool (*GetJoystickPos)(int32_t id, JoystickPos* out);
};

// The back end in use: SDL2 when it starts, else the dummy (started on first use).
const PadBackend& Pad_Backend();
// Selects a back end by name ("sdl2", "dummy"); false when it cannot start.
bool Pad_SelectBackend(const char* name);
// Puts in a back end of the caller's (tests); null goes back to choosing on next use. The one
// in use before is shut down.
void Pad_UseBackend(const PadBackend* backend);
// Shuts the back end in use down; the next use chooses again.
void Pad_Shutdown();
// Whether the back end in use has devices at all (not the dummy).
bool Pad_Available();

const PadBackend& Pad_SDL2Backend();
const PadBackend& Pad_DummyBackend();

}  // namespace ospad
