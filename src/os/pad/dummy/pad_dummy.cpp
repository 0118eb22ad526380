// The dummy game-pad back end: every operation of the contract, with no device ever present.
#include "os/pad/pad.h"

namespace ospad {
namespace {

bool Dummy_Init() { return true; }
void Dummy_Shutdown() {}
void Dummy_Update() {}
bool Dummy_GetState(int32_t, PadState*) { return false; }
bool Dummy_GetKind(int32_t, int32_t*) { return false; }
bool Dummy_SetVibration(int32_t, uint16_t, uint16_t) { return false; }
bool Dummy_GetJoystickCaps(int32_t, JoystickCaps*) { return false; }
bool Dummy_GetJoystickPos(int32_t, JoystickPos*) { return false; }

const PadBackend kDummy = {
    "dummy",       Dummy_Init,          Dummy_Shutdown,        Dummy_Update,        Dummy_GetState,
    Dummy_GetKind, Dummy_SetVibration,  Dummy_GetJoystickCaps, Dummy_GetJoystickPos,
};

}  // namespace

const PadBackend& Pad_DummyBackend() { return kDummy; }

}  // namespace ospad
