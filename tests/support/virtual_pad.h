// SDL virtual game pads and joysticks for the tests of the pad layer and the input layer: a
// device plugged in by the constructor and pulled out by Detach or the destructor, whose axes,
// buttons and hat the test sets, and whose rumble requests it records.
#pragma once

#include <SDL2/SDL.h>

#include <cstdint>
#include <vector>

namespace testpads {

struct RumbleRequest {
  uint16_t low, high;
  bool operator==(const RumbleRequest& o) const { return low == o.low && high == o.high; }
};

inline std::vector<RumbleRequest>& Rumbles() {
  static std::vector<RumbleRequest> requests;
  return requests;
}

class VirtualDevice {
 public:
  // A game pad: SDL's pad axes and buttons in SDL's own order, which the automatic mapping of a
  // virtual pad follows.
  static VirtualDevice Pad(const char* name = "Test pad") {
    return VirtualDevice(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX, SDL_CONTROLLER_BUTTON_MAX, 0,
                         name);
  }
  VirtualDevice(SDL_JoystickType type, int axes, int buttons, int hats, const char* name) {
    started_ = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
    if (!started_) return;
    SDL_VirtualJoystickDesc d;
    SDL_zero(d);
    d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    d.type = static_cast<Uint16>(type);
    d.naxes = static_cast<Uint16>(axes);
    d.nbuttons = static_cast<Uint16>(buttons);
    d.nhats = static_cast<Uint16>(hats);
    d.name = name;
    d.Rumble = [](void*, Uint16 low, Uint16 high) {
      Rumbles().push_back({low, high});
      return 0;
    };
    int index = SDL_JoystickAttachVirtualEx(&d);
    if (index < 0) return;
    id_ = SDL_JoystickGetDeviceInstanceID(index);
    joystick_ = SDL_JoystickOpen(index);
  }
  VirtualDevice(VirtualDevice&& o) noexcept
      : started_(o.started_), id_(o.id_), joystick_(o.joystick_) {
    o.started_ = false;
    o.joystick_ = nullptr;
    o.id_ = -1;
  }
  VirtualDevice(const VirtualDevice&) = delete;
  VirtualDevice& operator=(const VirtualDevice&) = delete;
  ~VirtualDevice() {
    Detach();
    if (started_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
  }

  bool ok() const { return joystick_ != nullptr; }
  void Axis(int axis, int16_t value) { SDL_JoystickSetVirtualAxis(joystick_, axis, value); }
  void Button(int button, bool down) { SDL_JoystickSetVirtualButton(joystick_, button, down ? 1 : 0); }
  void Hat(int hat, uint8_t value) { SDL_JoystickSetVirtualHat(joystick_, hat, value); }
  void Detach() {
    if (joystick_ == nullptr) return;
    SDL_JoystickClose(joystick_);
    joystick_ = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
      if (SDL_JoystickGetDeviceInstanceID(i) == id_) SDL_JoystickDetachVirtual(i);
    id_ = -1;
  }

 private:
  bool started_ = false;
  SDL_JoystickID id_ = -1;
  SDL_Joystick* joystick_ = nullptr;
};

}  // namespace testpads
