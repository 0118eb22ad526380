// The engine's OpenGL device in a headless window of the given size, for the tests that draw and
// read the screen back; false (the test then skips) when no headless window can be made.
#pragma once

#include "app/game_window.h"
#include "graphics/d3d_device.h"
#include "graphics/graphics_core.h"
#include "graphics/texture_table.h"
#include "os/window/window.h"

inline bool HeadlessGL_Start(int width, int height) {
  if (!oswin::Window_SelectBackend("sdl2")) return false;
  if (!CreateMainWindow(width, height)) return false;
  return GR_D3D_Init(nullptr, width, height, 0) && g_D3D.pDevice != nullptr;
}

inline void HeadlessGL_Stop() {
  GR_Texture_FreeAll();
  GR_Shutdown();
}
