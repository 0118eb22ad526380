// The graphics device of the engine and the frame around it: creation with its fall-backs,
// the screen render target that every frame draws into, begin and end of a frame, present with
// the letterbox, reset after a mode change, full-screen switches and the desktop services that
// the drawing built-ins use.
#pragma once

#include <cstdint>

#include "os/gpu/gpu.h"

struct GR_D3D_Texture;

// The device and what was decided when it was made, in one place: g_D3D. Null device: graphics
// not started.
struct D3DDeviceState {
  gpu::Device* pDevice = nullptr;
  uint32_t resourcePool = gpu::POOL_MANAGED;  // pool of non-dynamic resources (managed)
  uint32_t simultaneousRTs = 1;               // min(device's count, 4)
  bool manualClears = false;                  // -intel, or an adapter that needs them
  bool skipAdapterTest = false;               // -vanillaGFX
  bool softwareVertexProcessing = false;      // -software
  int32_t frameDepth = 0;                     // 1 inside a frame
  GR_D3D_Texture* pScreenTexture = nullptr;   // the game's image, drawn into every frame
  gpu::PresentParams presentParams;
  int32_t backBufferWidth = 0, backBufferHeight = 0;
  int32_t pendingWidth = -1, pendingHeight = -1;  // -1: no size change pending
  bool keepAspectRatio = false;
  bool fullScreen = false;
  bool vsync = false;
  uint32_t multisample = 0;
  uint32_t swapEffect = 3;
  // The sample counts the device can draw with, read when it is made: bit 1 for 2 samples, bit 2
  // for 4, bit 3 for 8, bit 4 for 16.
  int32_t multisampleSupport = 0;
};
extern D3DDeviceState g_D3D;
extern bool g_GameInterpolation;  // the game's texture-interpolation option

// The game size (application surface) and the window's client size.
extern int32_t g_GameWidth, g_GameHeight;
extern int32_t g_WindowWidth, g_WindowHeight;
// The rectangle into which the last frame's image was stretched on the back buffer.
extern int32_t g_BlitX, g_BlitY, g_BlitWidth, g_BlitHeight;

// Desktop services.
int32_t Display_GetWidth();
int32_t Display_GetHeight();
int32_t Display_GetFrequency();
int32_t Display_GetColourDepth();
bool Display_TestMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool Display_SetMode(int32_t width, int32_t height, int32_t frequency, int32_t depth);
bool Display_SetSize(int32_t width, int32_t height);
bool Display_SetFrequency(int32_t frequency);
bool Display_SetColourDepth(int32_t depth);
int32_t Display_GetMouseX();
int32_t Display_GetMouseY();
void Display_SetMouse(int32_t x, int32_t y);
void ShowMessageBox(const char* text);

// The device. Flags: bit 0 full screen, bit 1 vertical sync, bit 2 software vertex processing,
// bit 3 texture interpolation, bit 4 keep aspect ratio.
bool GR_D3D_Create_Device(void* window, int32_t width, int32_t height, uint32_t flags);
// Tests: adopt an already made device (the recording fake) as if GR_D3D_Create_Device had made
// it, with the screen texture of the given size.
bool GR_D3D_Adopt_Device(gpu::Device* device, int32_t width, int32_t height);
void GR_D3D_Set_Multisample(int32_t n);
// The anti-aliasing levels that display_aa reads: the device's multisample support mask (0
// without a device).
int32_t GR_D3D_AA_Levels();
void GR_D3D_Set_Vsync(bool on);
bool GR_D3D_Reset();
bool GR_D3D_Begin_Frame();
// Ends the frame: the end-of-frame overlay unless `overlay` is false (a modal form's frames,
// drawn over the last game frame that the screen texture keeps: an overlay drawn again into it
// each frame would pile up on the one of that game frame), then the modeless form, which the
// frame shows and the screen texture keeps not (GR_D3D_Keep_Screen).
bool GR_D3D_End_Frame(bool overlay = true);
bool GR_D3D_Present();
// Shows the game's last picture again, as a frame that draws nothing into the screen texture
// (the modeless form over it, as every frame shows it), and runs no step of the game: for the
// window uncovered, or a form over it closed, while no frame of the game may come (paused from
// the debug window). Nothing inside a frame, whose end shows it, nor before the window is shown;
// false then.
bool GR_D3D_Repaint();
// The screen texture's picture kept aside, for the forms drawn over the game: each frame of a
// form starts from the game's own picture, never from an earlier form's pixels, and the game has
// its picture back once the form is down. Keep copies the screen texture into a texture of its own
// (false without a screen texture, or when none can be made); Put copies the kept picture back
// (nothing when none is kept); Drop frees it. A device reset keeps one of the new screen texture.
bool GR_D3D_Keep_Screen();
void GR_D3D_Put_Screen();
void GR_D3D_Drop_Screen();
// Records full screen on or off; true when that changes the mode. The device takes the mode at
// its next reset (the graphics restore that the caller asks the next frame for), so that a switch
// never happens in the middle of a frame's drawing.
bool GR_D3D_Set_FullScreen(bool on);
bool GR_D3D_Get_FullScreen();
void GR_D3D_Leave_Fullscreen();
bool GR_D3D_Show_Window();
void GR_D3D_Get_Letterbox_Offsets(float* x, float* y);
// The picture: the part of the screen texture (from its top-left corner) that the frame shows,
// stretched over the back buffer between the letterbox bars. It is the game size, each side no
// larger than the display's, as the drawing size never is: a window wider than the screen shows
// the picture drawn over the display's width stretched across its whole client area.
void GR_D3D_Get_Picture_Size(int32_t* width, int32_t* height);
void GR_D3D_Set_Viewport(int32_t x, int32_t y, int32_t width, int32_t height);
bool GR_D3D_Shaders_Supported();
void GR_D3D_Blit_Screen();
// The end-of-frame overlay of the debug services (frame-rate line, profiler bars): drawn at the
// end of every frame while the screen texture is still the target, before it is shown. None
// until the debug services install one.
using FrameOverlayHook = void (*)();
void GR_D3D_SetFrameOverlayHook(FrameOverlayHook hook);
// Releases the device (GR_D3D_Shutdown is the full shutdown of the debug services and device).
void GR_D3D_Release_Device();

// A display mode of the mode list.
struct DisplayModeEntry {
  int16_t width, height;
  uint8_t bitsPerPixel, refreshRate;
  uint16_t index;
  uint32_t adapter;
};
// The mode nearest to the wanted size (see the selection rule in d3d_device.cpp).
const DisplayModeEntry* GR_D3D_Find_Closest_Mode(const DisplayModeEntry* modes, int32_t count,
                                                 int32_t width, int32_t height);
