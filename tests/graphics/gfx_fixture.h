// Fixtures of the graphics tests: the engine over the recording device, and the engine over the
// real OpenGL device in a headless window.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "graphics/sprite.h"
#include "graphics/text_draw.h"
#include "graphics/texture_table.h"
#include "app/game_window.h"
#include "os/gpu/recording/recording_device.h"
#include "os/window/window.h"
#include "base/game_file.h"
#include "base/memory_manager.h"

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
    // Sizes and the cull rectangle of a room drawn by an earlier test must not leak into this one.
    g_GameWidth = g_GameHeight = g_WindowWidth = g_WindowHeight = 0;
    Sprite_ResetCullRectangle();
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

// The engine over the OpenGL device of a hidden size x size window (skipped without one), inside
// a frame cleared to opaque black, with the whole screen as viewport and view.
template <int kSide>
class GLScreenFixture : public ::testing::Test {
 protected:
  static constexpr int kSize = kSide;
  static void SetUpTestSuite() {
    if (!oswin::Window_SelectBackend("sdl2")) return;
    if (!CreateMainWindow(kSize, kSize)) return;
    ready = GR_D3D_Init(nullptr, kSize, kSize, 0) && g_D3D.pDevice != nullptr;
  }
  static void TearDownTestSuite() {
    if (ready) {
      // The fonts keep their glyph sheets on this device: freed with it, so that a later suite's
      // device makes them again instead of drawing through sheets that are gone.
      GR_Text_FreeDefaultFont();
      GR_Texture_FreeAll();
      GR_Shutdown();
    }
    ready = false;
  }
  void SetUp() override {
    if (!ready) GTEST_SKIP() << "no headless OpenGL window";
    GR_Frame_Begin();
    GR_Set_Blend_Mode(0);
    GR_Draw_SetAlpha(1.0f);
    GR_Set_Viewport(0, 0, kSize, kSize);
    GR_Set_View_Projection(0, 0, kSize, kSize, 0);
    GR_Draw_Clear_Alpha(0x000000, 1.0f);
  }
  void TearDown() override {
    if (ready) GR_Frame_End(true);
  }
  // The screen's pixels, 0xAARRGGBB, rows top first.
  std::vector<uint32_t> Screen() {
    uint32_t* p = GR_D3D_Read_Screen(kSize, kSize, 0, 0, kSize, kSize);
    std::vector<uint32_t> out;
    if (p) out.assign(p, p + kSize * kSize);
    QX_FREE(p);
    EXPECT_EQ(out.size(), static_cast<size_t>(kSize * kSize));
    if (out.empty()) out.assign(kSize * kSize, 0xDEADBEEFu);
    return out;
  }
  static uint32_t At(const std::vector<uint32_t>& s, int x, int y) { return s[static_cast<size_t>(y) * kSize + x]; }

  static inline bool ready = false;
};
