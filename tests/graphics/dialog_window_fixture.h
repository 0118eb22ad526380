// The fixture of the dialog forms drawn in the game window over the real OpenGL device: a
// headless window of 256 x 256, the screen (the game's picture) and the frame shown last.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gfx_fixture.h"

class DialogWindowGL : public GLScreenFixture<256> {
 protected:
  // The frame shown last: the back buffer's pixels, 0xAARRGGBB, rows top first.
  static std::vector<uint32_t> Shown() {
    std::vector<uint32_t> out(kSize * kSize, 0xDEADBEEFu);
    gpu::Surface* back = nullptr;
    if (!gpu::Succeeded(g_D3D.pDevice->GetBackBuffer(&back))) {
      ADD_FAILURE() << "no back buffer";
      return out;
    }
    gpu::LockedRect locked{};
    if (back->Width() == kSize && back->Height() == kSize &&
        gpu::Succeeded(back->LockRect(&locked, nullptr, gpu::LOCK_READONLY))) {
      for (int y = 0; y < kSize; ++y)
        std::memcpy(&out[static_cast<size_t>(y) * kSize], static_cast<const uint8_t*>(locked.bits) + y * locked.pitch,
                    kSize * 4);
      back->UnlockRect();
    } else {
      ADD_FAILURE() << "the back buffer cannot be read";
    }
    back->Release();
    return out;
  }
};
