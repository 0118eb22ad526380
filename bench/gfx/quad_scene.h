// The scene of the batcher baseline, shared by the benchmarks that compare with it: a headless
// window and device of 256 x 256 pixels, one 4 x 4 white texture with its texture-page entry, and
// the places of 100,000 quads of 4 x 4 pixels.
#pragma once

#include <cstdint>
#include <vector>

#include "app/game_window.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/texture_table.h"

namespace quad_scene {

constexpr int kQuads = 100000;
constexpr int kSize = 256;

inline int32_t g_texture = -1;
inline TexturePageEntry g_entry{};

// Makes the window, device and texture once; false when there is no headless OpenGL window.
inline bool Ready() {
  static bool ready = false;
  if (ready) return true;
  if (!oswin::Window_SelectBackend("sdl2") || !CreateMainWindow(kSize, kSize)) return false;
  if (!GR_D3D_Init(nullptr, kSize, kSize, 0)) return false;
  std::vector<uint32_t> px(16, 0xFFFFFFFFu);
  for (int i = 0; i < 16; ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 0x101010);
  g_texture = GR_Texture_CreateFromPixels(4, 4, px.data(), 64);
  g_entry = {0, 0, 4, 4, 0, 0, 4, 4, 4, 4, static_cast<int16_t>(g_texture)};
  ready = g_texture >= 0;
  return ready;
}

inline float QuadX(int i) { return static_cast<float>((i * 7) % (kSize - 4)); }
inline float QuadY(int i) { return static_cast<float>((i * 13) % (kSize - 4)); }

// The baseline's frame body: every quad drawn from the entry through the batcher.
inline void DrawQuads() {
  for (int i = 0; i < kQuads; ++i) GR_Texture_Draw_Entry(&g_entry, QuadX(i), QuadY(i));
}

}  // namespace quad_scene
