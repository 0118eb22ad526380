// Fixtures of the graphics tests: the engine over the recording device, and the engine over the
// real OpenGL device in a headless window.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/render_state_block.h"
#include "os/gpu/recording/recording_device.h"
#include "base/game_file.h"

// A chunk whose payload is image[begin, end), read as the loader reads chunks of the file.
inline GameChunk MakeChunk(std::vector<uint8_t>& image, uint32_t begin, uint32_t end) {
  GameChunk c;
  c.offset = begin;
  c.length = end - begin;
  c.payload = GameFileReader(image.data(), static_cast<uint32_t>(image.size()), begin, end);
  c.image = GameFileReader(image.data(), static_cast<uint32_t>(image.size()), 0, static_cast<uint32_t>(image.size()));
  return c;
}

class RecordingFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    g_RenderStateBlock.Reset();
    GR_D3D_Forget_State_Cache();
    g_D3D.manualClears = false;
    // Sizes left by an earlier test must not leak into this one.
    g_GameWidth = g_GameHeight = g_WindowWidth = g_WindowHeight = 0;
    device = new gpu::RecordingDevice(64, 64);
    ASSERT_TRUE(GR_D3D_Adopt_Device(device, 64, 64));
    device->ClearCalls();
  }
  void TearDown() override {
    GR_D3D_Release_Device();
    g_D3D.manualClears = false;
    Batcher_SetVertexFormatLookup(nullptr);
  }
  GR_D3D_Texture* MakeTexture(uint32_t w = 4, uint32_t h = 4) {
    GR_D3D_Texture* t = Texture_Create(w, h, 1, 0, TF_A8R8G8B8);
    textures.push_back(t);
    return t;
  }
  // Vertices of draw call i as VertexPCT.
  std::vector<VertexPCT> Drawn(size_t i) const {
    std::vector<VertexPCT> v(device->drawnVertices.at(i).size() / sizeof(VertexPCT));
    if (!v.empty()) std::memcpy(v.data(), device->drawnVertices[i].data(), v.size() * sizeof(VertexPCT));
    return v;
  }
  std::vector<const gpu::RecordedCall*> Calls(const char* name) const {
    std::vector<const gpu::RecordedCall*> out;
    for (const auto& c : device->calls)
      if (c.name == name) out.push_back(&c);
    return out;
  }

  gpu::RecordingDevice* device = nullptr;
  std::vector<GR_D3D_Texture*> textures;
};
