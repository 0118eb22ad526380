// The device: its making, resets, modes and the desktop services; the screen texture and the
// picture kept aside while forms are up. The frame is d3d_frame.cpp's. See d3d_device.h.
#include "graphics/d3d_device.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "os/dialog/dialog.h"
#include "os/gpu/gpu_factory.h"
#include "os/window/main_window.h"
#include "os/window/window.h"
#include "base/console.h"

// One shared state record holds the device, its present parameters, the screen texture and any
// size waiting to be applied. Creation or adoption fills it, setters for vsync, multisampling and
// full screen merely record a wish, and a reset carries those wishes to the device. A reset has a
// fixed order: render targets are unbound, the screen texture, kept picture and batches are freed,
// the window changes mode, the device is reset, and then the screen texture is rebuilt. The
// desktop queries stand apart from this and ask the window back end directly.
D3DDeviceState g_D3D;
bool g_GameInterpolation = false;
int32_t g_GameWidth = 0, g_GameHeight = 0;
int32_t g_WindowWidth = 0, g_WindowHeight = 0;

namespace {

std::vector<DisplayModeEntry> g_modes;
// Fallback until the desktop is read when a device is created. Full-screen back buffers take their
// size from here, not from the size the game asks for.
oswin::DisplayMode g_desktop{640, 480, 8, 60};
// The screen texture's picture kept aside while forms are drawn over it (GR_D3D_Keep_Screen).
GR_D3D_Texture* g_keptScreen = nullptr;
// A reset drops the kept picture with the screen texture (render targets do not outlive it) and
// keeps one of the new screen texture.
bool g_keepAfterReset = false;

const oswin::WindowBackend& Win() { return oswin::Window_Backend(); }

void EnumerateModes() {
  g_modes.clear();
  if (!Win().GetDisplayMode(&g_desktop)) g_desktop = {640, 480, 8, 60};
  int32_t n = Win().GetDisplayModeCount();
  // The cap of 4096 keeps the index within the 16 bits it is stored in. That index is the position
  // in the back end's list, so it can differ from the position in g_modes once entries have been
  // skipped.
  for (int32_t i = 0; i < n && i < 4096; ++i) {
    oswin::DisplayMode m;
    if (!Win().GetDisplayModeAt(i, &m)) continue;
    if (m.bitsPerPixel != 16 && m.bitsPerPixel != 32) continue;
    g_modes.push_back({static_cast<int16_t>(m.width), static_cast<int16_t>(m.height),
                       static_cast<uint8_t>(m.bitsPerPixel), static_cast<uint8_t>(m.refreshRate),
                       static_cast<uint16_t>(i), 0});
  }
}

// Frees the previous texture before making the new one, so on failure the pointer is null and no
// screen is left. A size of zero or less becomes 1: a request for 0 x 480 makes a 1 x 480 texture.
bool MakeScreenTexture(int32_t w, int32_t h) {
  if (g_D3D.pScreenTexture) Texture_Free(g_D3D.pScreenTexture);
  g_D3D.pScreenTexture = Texture_Create(static_cast<uint32_t>(w > 0 ? w : 1), static_cast<uint32_t>(h > 0 ? h : 1), 1, 1, TF_A8R8G8B8);
  return g_D3D.pScreenTexture != nullptr;
}

// The screen texture made again after a reset and, inside a frame, bound again. When a picture
// of the old one was kept (a form is up), one of the new is kept: the form's frames go on
// starting from one picture.
void RemakeScreenTexture(int32_t w, int32_t h) {
  // Binding as target 0 is needed inside a frame because a reset has popped all targets, and
  // drawing still to come in that frame must land in the new texture.
  if (MakeScreenTexture(w, h) && g_D3D.frameDepth > 0) {
    GR_D3D_Get_Render_Targets();
    Surface_SetTarget(0, g_D3D.pScreenTexture);
  }
  // States remembered from before the reset no longer match the device; trusting them would skip
  // calls that are needed.
  GR_D3D_Forget_State_Cache();
  if (g_keepAfterReset) GR_D3D_Keep_Screen();
  g_keepAfterReset = false;
}

// A reset that the device refused twice (a size it cannot hold) left it as it was: the game goes
// on drawing at the old size. The request is dropped, so that it is not tried again every frame
// and the next size asked for is taken as usual.
void KeepScreenAfterFailedReset(int32_t wantW, int32_t wantH, int32_t oldW, int32_t oldH) {
  g_pDebugConsole->Output("The device cannot hold a screen of %d x %d: it stays %d x %d\n", wantW, wantH, oldW, oldH);
  // A value of -1 means no size is waiting; GR_D3D_Reset tests for values above zero.
  g_D3D.pendingWidth = g_D3D.pendingHeight = -1;
  // The old texture was already freed before the reset was tried, so it has to be built again even
  // though the size is unchanged.
  RemakeScreenTexture(oldW, oldH);
  GR_Settings_Apply();
}

// Shared by creation and adoption, once pDevice is set. It turns the device's limits into the
// values the rest of the graphics code reads.
void AfterDeviceMade() {
  gpu::Caps caps;
  g_D3D.pDevice->GetCaps(&caps);
  // Held between 1 and 4: a device reporting 8 targets gives 4, and one reporting 0 gives 1.
  g_D3D.simultaneousRTs = caps.numSimultaneousRTs < 4 ? caps.numSimultaneousRTs : 4;
  if (g_D3D.simultaneousRTs < 1) g_D3D.simultaneousRTs = 1;
  g_D3D.multisampleSupport = 0;
  // Tries 2, 4, 8 and 16 samples and sets the bit whose value equals the sample count. A device
  // that can do 2, 4 and 8 but not 16 ends with 2 + 4 + 8 = 14.
  for (int32_t bit = 1; bit <= 4; ++bit)
    if (g_D3D.pDevice->CheckMultiSample(1u << bit)) g_D3D.multisampleSupport |= 1 << bit;
  g_D3D.pendingWidth = g_D3D.pendingHeight = -1;
  GR_D3D_Forget_State_Cache();
}

}  // namespace

// ---- Desktop services -------------------------------------------------------------------------

int32_t Display_GetWidth() {
  // Asked afresh on every call, so a changed desktop is seen at once. Failure gives 0 here and for
  // the height, but -1 for frequency and colour depth.
  oswin::DisplayMode m;
  return Win().GetDisplayMode(&m) ? m.width : 0;
}
int32_t Display_GetHeight() {
  oswin::DisplayMode m;
  return Win().GetDisplayMode(&m) ? m.height : 0;
}
int32_t Display_GetFrequency() {
  oswin::DisplayMode m;
  return Win().GetDisplayMode(&m) ? m.refreshRate : -1;
}
int32_t Display_GetColourDepth() {
  oswin::DisplayMode m;
  return Win().GetDisplayMode(&m) ? m.bitsPerPixel : -1;
}

namespace {
// A value of zero or less means "leave as it is" and is filled in from the current mode. On a 1920
// x 1080, 32-bit, 60 Hz desktop, Display_SetSize(1024, 768) therefore asks for 1024 x 768 at 32
// bits and 60 Hz. If the current mode cannot be read, nothing is requested.
bool ModeChange(int32_t w, int32_t h, int32_t f, int32_t d, bool test) {
  oswin::DisplayMode cur;
  if (!Win().GetDisplayMode(&cur)) return false;
  oswin::DisplayMode want{w > 0 ? w : cur.width, h > 0 ? h : cur.height, d > 0 ? d : cur.bitsPerPixel,
                          f > 0 ? f : cur.refreshRate};
  return Win().SetDisplayMode(want, test);
}
}  // namespace

bool Display_TestMode(int32_t w, int32_t h, int32_t f, int32_t d) { return ModeChange(w, h, f, d, true); }
bool Display_SetMode(int32_t w, int32_t h, int32_t f, int32_t d) { return ModeChange(w, h, f, d, false); }
bool Display_SetSize(int32_t w, int32_t h) { return ModeChange(w, h, -1, -1, false); }
bool Display_SetFrequency(int32_t f) { return ModeChange(-1, -1, f, -1, false); }
bool Display_SetColourDepth(int32_t d) { return ModeChange(-1, -1, -1, d, false); }
int32_t Display_GetMouseX() {
  int32_t x, y;
  Win().GetGlobalMouse(&x, &y);
  return x;
}
int32_t Display_GetMouseY() {
  int32_t x, y;
  Win().GetGlobalMouse(&x, &y);
  return y;
}
void Display_SetMouse(int32_t x, int32_t y) {
  // While the game's window is not active the call does nothing, so the pointer is not pulled away
  // from another program.
  if (GameWindow_Active()) Win().WarpGlobalMouse(x, y);
}
// Through the dialog layer: a real message box with a display, a line on the debug console
// without one (never blocking a headless run).
void ShowMessageBox(const char* text) { Dialog_MessageBox(text, GR_Window_Get_Caption()); }

// ---- Modes --------------------------------------------------------------------------------------

const DisplayModeEntry* GR_D3D_Find_Closest_Mode(const DisplayModeEntry* modes, int32_t count, int32_t width, int32_t height) {
  // The first pass considers modes at least as large as the request both ways. A later one
  // replaces the best only if it is smaller in both width and height: for 800 x 600, 1024 x 768
  // listed after 1280 x 1024 wins, since 224 < 480 and 168 < 424.
  const DisplayModeEntry* best = nullptr;
  for (int32_t i = 0; i < count; ++i) {
    const DisplayModeEntry& m = modes[i];
    if (m.width < width || m.height < height) continue;
    if (!best || (m.height - height < best->height - height && m.width - width < best->width - width)) best = &m;
  }
  if (best) return best;
  // Reached when no mode is large enough. Modes are now scored by how far their area is from the
  // wanted one: for 800 x 600 (480000 pixels), 640 x 480 scores 0.36 and 720 x 576 scores 0.136,
  // so the second is chosen.
  double wanted = static_cast<double>(width) * height;
  double bestScore = 0;
  for (int32_t i = 0; i < count; ++i) {
    const DisplayModeEntry& m = modes[i];
    double score = wanted > 0 ? std::abs(1.0 - (static_cast<double>(m.width) * m.height) / wanted) : 0;
    if (!best || score < bestScore) {
      // On equal scores 32-bit colour beats 16-bit, and between two 32-bit modes the refresh rate
      // nearer 60 Hz wins; otherwise the earlier entry stays.
      best = &m;
      bestScore = score;
    } else if (score == bestScore) {
      if (m.bitsPerPixel == 32 && best->bitsPerPixel != 32) best = &m;
      else if (m.bitsPerPixel == 32 && best->bitsPerPixel == 32 &&
               std::abs(m.refreshRate - 60) < std::abs(best->refreshRate - 60))
        best = &m;
    }
  }
  // Null when the list is empty. Otherwise the pointer leads into the caller's own array and is
  // good only as long as that array is.
  return best;
}

// ---- Device ---------------------------------------------------------------------------------

bool GR_D3D_Create_Device(void*, int32_t width, int32_t height, uint32_t flags) {
  // Graphics started again (a restarted start-up): the old device goes first.
  if (g_D3D.pDevice) GR_D3D_Release_Device();
  // No window to draw in (no video back end): graphics cannot start, which is not fatal here.
  if (!Win().HasWindow() || std::strcmp(Win().name, "dummy") == 0) {
    g_pDebugConsole->Output("Failed to create Direct3D 9 device\n");
    return false;
  }
  // The flags are a bit set: 1 full screen, 2 vsync, 4 software vertex processing, 8
  // interpolation, 16 keep the aspect ratio. So 19 = 16 + 2 + 1 asks for full screen with vsync
  // and a kept aspect ratio. Bits 4 and 8 can only switch their setting on here; leaving them out
  // does not switch it off.
  g_D3D.vsync = (flags & 2) != 0;
  if (flags & 8) {
    g_GameInterpolation = true;
    GR_Set_Texture_Interpolation(true);
  }
  g_D3D.softwareVertexProcessing = g_D3D.softwareVertexProcessing || (flags & 4);
  g_D3D.keepAspectRatio = (flags & 16) != 0;
  g_D3D.fullScreen = (flags & 1) != 0;
  g_pDebugConsole->Output("Create D3D9 interface\n");
  g_pDebugConsole->Output("Enumerate Adapters\n");
  EnumerateModes();
  g_D3D.resourcePool = gpu::POOL_MANAGED;
  g_TexturePool = gpu::POOL_MANAGED;
  const DisplayModeEntry* mode = GR_D3D_Find_Closest_Mode(g_modes.data(), static_cast<int32_t>(g_modes.size()), width, height);
  (void)mode;
  g_D3D.backBufferWidth = width;
  g_D3D.backBufferHeight = height;
  if (g_D3D.fullScreen) {
    // In full screen the back buffer takes the desktop's size, while the screen texture below
    // still follows the window or requested size, so the two may differ.
    g_D3D.backBufferWidth = g_desktop.width;
    g_D3D.backBufferHeight = g_desktop.height;
  }
  g_pDebugConsole->Output("Selected Resolution: %dx%d\n", g_D3D.backBufferWidth, g_D3D.backBufferHeight);
  g_pDebugConsole->Output("Get Current Desktop Display Mode\n");
  oswin::DisplayMode dm;
  if (!Win().GetDisplayMode(&dm)) {
    ShowMessageBox("Failed to retrieve display mode.");
    return false;
  }
  g_pDebugConsole->Output("Prepare to create device\n");
  gpu::PresentParams& p = g_D3D.presentParams;
  p = gpu::PresentParams{};
  p.backBufferWidth = static_cast<uint32_t>(g_D3D.backBufferWidth);
  p.backBufferHeight = static_cast<uint32_t>(g_D3D.backBufferHeight);
  p.windowed = !g_D3D.fullScreen;
  p.autoDepthStencilFormat = gpu::FMT_D24S8;
  p.presentationInterval = g_D3D.vsync ? 0 : 0x80000000u;
  g_D3D.multisample = 0;
  g_D3D.swapEffect = 3;
  if (g_D3D.fullScreen) Win().SetFullscreen(true);
  g_pDebugConsole->Output("Creating D3D device - ARGB=32bit, D24S8, SwapEffect=Copy, %s\n",
                          g_D3D.softwareVertexProcessing ? "Software vertex processing" : "Hardware vertex processing");
  gpu::Result r;
  g_D3D.pDevice = gpu::Gpu_CreateGLDevice(p, &r);
  if (!g_D3D.pDevice) {
    // Second try with a 16-bit depth buffer and no stencil, for devices that refuse D24S8. If this
    // fails too the process ends, unlike the earlier failures, which return false to the caller.
    p.autoDepthStencilFormat = gpu::FMT_D16;
    p.swapEffect = 1;
    g_pDebugConsole->Output("Creating D3D device - ARGB=32bit, D16, SwapEffect=Discard, Software Vertex Processing\n");
    g_D3D.pDevice = gpu::Gpu_CreateGLDevice(p, &r);
    if (!g_D3D.pDevice) {
      ShowMessageBox(
          "Failed to create Direct3D Screen requirements and that your drivers are up-to-date. If your graphics card "
          "has little memory, try switching your computer to a lower resolution.");
      std::exit(-1);
    }
  }
  // Adapter quirks: some drivers need clears drawn as quads.
  if (!g_D3D.skipAdapterTest) {
    std::string d = gpu::Gpu_GLDescription();
    // Lower-cased so that the search below finds the name however the driver spells it.
    for (char& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (d.find("intel") != std::string::npos) {
      g_D3D.manualClears = true;
      g_pDebugConsole->Output("Switching to manual clears\n");
    }
  }
  AfterDeviceMade();
  g_pDebugConsole->Output("Creating screen render target\n");
  // Width and height are chosen separately: the window's if already known, else the one passed in.
  if (!MakeScreenTexture(g_WindowWidth > 0 ? g_WindowWidth : width, g_WindowHeight > 0 ? g_WindowHeight : height)) {
    char text[1024];
    std::snprintf(text, sizeof text, "Unable to create a screen that is %d x %d - please ensure settings are correct",
                  g_WindowWidth, g_WindowHeight);
    ShowMessageBox(text);
    std::exit(-1);
  }
  g_pDebugConsole->Output("Get Device Caps\n");
  g_pDebugConsole->Output("Graphics initialisation end...\n");
  return true;
}

// Takes over a device made elsewhere: GR_D3D_Release_Device will later release it like one made
// here. Game and window sizes already set are left alone, and the screen texture takes the game
// size, not the window size as in GR_D3D_Create_Device.
bool GR_D3D_Adopt_Device(gpu::Device* device, int32_t width, int32_t height) {
  g_D3D.pDevice = device;
  g_D3D.backBufferWidth = width;
  g_D3D.backBufferHeight = height;
  g_D3D.presentParams = gpu::PresentParams{};
  g_D3D.presentParams.backBufferWidth = static_cast<uint32_t>(width);
  g_D3D.presentParams.backBufferHeight = static_cast<uint32_t>(height);
  if (g_GameWidth <= 0) g_GameWidth = width;
  if (g_GameHeight <= 0) g_GameHeight = height;
  if (g_WindowWidth <= 0) g_WindowWidth = width;
  if (g_WindowHeight <= 0) g_WindowHeight = height;
  AfterDeviceMade();
  return MakeScreenTexture(g_GameWidth, g_GameHeight);
}

void GR_D3D_Release_Device() {
  // Targets are unbound before their textures are freed, and textures and batches go before the
  // device they belong to. The pointers are then nulled, so a second call finds nothing left to
  // free.
  Surface_PopAllTargets();
  GR_D3D_Drop_Screen();
  GR_D3D_Batch_FreeAll();
  if (g_D3D.pScreenTexture) Texture_Free(g_D3D.pScreenTexture);
  g_D3D.pScreenTexture = nullptr;
  if (g_D3D.pDevice) g_D3D.pDevice->Release();
  g_D3D.pDevice = nullptr;
  g_D3D.frameDepth = 0;
  g_D3D.multisampleSupport = 0;
}

void GR_D3D_Set_Multisample(int32_t n) {
  // Other counts, such as 3, mean no multisampling. Swap effect 1 is discard, the one Direct3D 9
  // allows with multisampling. Support is not checked here; GR_D3D_Reset does that and also passes
  // both values to the device.
  if (n == 2 || n == 4 || n == 8 || n == 16) {
    g_D3D.multisample = static_cast<uint32_t>(n);
    g_D3D.swapEffect = 1;
  } else {
    g_D3D.multisample = 0;
    g_D3D.swapEffect = 3;
  }
}

int32_t GR_D3D_AA_Levels() { return g_D3D.multisampleSupport; }

// Only recorded; the next reset turns it into a presentation interval.
void GR_D3D_Set_Vsync(bool on) { g_D3D.vsync = on; }

bool GR_D3D_Reset() {
  g_pDebugConsole->Output("--Reset Begin\n");
  g_pDebugConsole->Output("Restore Target\n");
  Surface_PopAllTargets();
  if (!g_D3D.pDevice) return false;
  g_pDebugConsole->Output("Check Display Mode\n");
  oswin::DisplayMode dm;
  // Nothing has been freed yet and a waiting size stays waiting, so a later reset can still apply
  // it.
  if (!Win().GetDisplayMode(&dm)) return false;
  if (g_D3D.multisample && !g_D3D.pDevice->CheckMultiSample(g_D3D.multisample)) {
    g_D3D.multisample = 0;
    g_D3D.swapEffect = 3;
  }
  gpu::PresentParams& p = g_D3D.presentParams;
  p.presentationInterval = g_D3D.vsync ? 0 : 0x80000000u;
  // Copied after the interval is set, so a failed reset restores the old size and window mode in
  // the parameters but retains the new vsync choice.
  const gpu::PresentParams kept = p;
  g_pDebugConsole->Output("Free Screen Texture\n");
  // The size must be read before the texture is freed: it is the size to keep when none is
  // waiting, and the one to return to if the reset fails.
  int32_t oldW = g_D3D.pScreenTexture ? static_cast<int32_t>(Texture_Width(g_D3D.pScreenTexture)) : g_GameWidth;
  int32_t oldH = g_D3D.pScreenTexture ? static_cast<int32_t>(Texture_Height(g_D3D.pScreenTexture)) : g_GameHeight;
  if (g_D3D.pScreenTexture) Texture_Free(g_D3D.pScreenTexture);
  g_D3D.pScreenTexture = nullptr;
  // Must come before the drop below, which nulls g_keptScreen and would lose the fact that a
  // picture was being kept.
  g_keepAfterReset = g_keptScreen != nullptr;
  GR_D3D_Drop_Screen();
  GR_D3D_Batch_FreeAll();
  g_pDebugConsole->Output("Toggle Fullscreen/windowed mode settings\n");
  // With 640 x 480 on screen and 1024 x 768 waiting, this gives 1024 x 768; with -1 waiting it
  // stays 640 x 480.
  int32_t wantW = g_D3D.pendingWidth > 0 ? g_D3D.pendingWidth : oldW;
  int32_t wantH = g_D3D.pendingHeight > 0 ? g_D3D.pendingHeight : oldH;
  if (!g_D3D.fullScreen) {
    p.windowed = true;
    Win().SetFullscreen(false);
    // The style of the window's creation: a borderless game stays borderless after full screen.
    Win().SetStyle(GameWindow_Style());
    p.backBufferWidth = static_cast<uint32_t>(wantW);
    p.backBufferHeight = static_cast<uint32_t>(wantH);
  } else {
    p.windowed = false;
    Win().SetFullscreen(true);
    p.backBufferWidth = static_cast<uint32_t>(g_desktop.width);
    p.backBufferHeight = static_cast<uint32_t>(g_desktop.height);
  }
  p.multiSampleType = g_D3D.multisample;
  p.swapEffect = g_D3D.swapEffect;
  g_pDebugConsole->Output("Execute Reset()\n");
  gpu::Result r = g_D3D.pDevice->Reset(&p);
  if (!gpu::Succeeded(r)) {
    g_pDebugConsole->Output("Reset() Failed: %X\n", r);
    // The second try gives up multisampling for this reset, but g_D3D.multisample keeps the wish,
    // so the next reset asks for it again.
    p.swapEffect = 1;
    p.multiSampleType = 0;
    g_pDebugConsole->Output("Change SWAP+Multisample type effect, try Reset() again\n");
    if (!gpu::Succeeded(g_D3D.pDevice->Reset(&p))) {
      // The parameters were altered for both tries; put back, they describe the device as it still
      // is.
      p = kept;
      KeepScreenAfterFailedReset(wantW, wantH, oldW, oldH);
      return false;
    }
  }
  g_D3D.backBufferWidth = static_cast<int32_t>(p.backBufferWidth);
  g_D3D.backBufferHeight = static_cast<int32_t>(p.backBufferHeight);
  if (g_D3D.pendingWidth > 0) GR_Set_Screen_Size(g_D3D.pendingWidth, g_D3D.pendingHeight);
  if (!g_D3D.fullScreen) {
    g_pDebugConsole->Output("WindowedMode: Setup window prefs\n");
    if (g_D3D.pendingWidth > 0) {
      g_GameWidth = g_D3D.pendingWidth;
      g_GameHeight = g_D3D.pendingHeight;
      Win().SetClientSize(g_D3D.pendingWidth, g_D3D.pendingHeight);
    }
    if (!GR_Window_Position_Was_Set(true)) GR_Window_Center();
  } else if (g_D3D.pendingWidth > 0) {
    g_GameWidth = g_D3D.pendingWidth;
    g_GameHeight = g_D3D.pendingHeight;
  }
  // The screen texture is made again after every successful reset, whether or not one existed.
  g_pDebugConsole->Output("Recreate screen texture\n");
  RemakeScreenTexture(wantW, wantH);
  GR_D3D_Clear(0, 1.0f, 0, 7);
  // Cleared only here because the steps above still read the waiting size. Left set, it would be
  // applied again at the next reset.
  g_D3D.pendingWidth = g_D3D.pendingHeight = -1;
  g_pDebugConsole->Output("--Reset End\n");
  // A Direct3D reset returns render and sampler states to their defaults, so the game's own
  // settings have to be sent again.
  GR_Settings_Apply();
  return true;
}

bool GR_D3D_Keep_Screen() {
  GR_D3D_Texture* screen = g_D3D.pScreenTexture;
  if (!g_D3D.pDevice || !screen) return false;
  const uint32_t w = Texture_Width(screen), h = Texture_Height(screen);
  // A kept texture of the same size is reused and simply overwritten; one of another size is
  // dropped, because the copy goes pixel for pixel.
  if (g_keptScreen && (Texture_Width(g_keptScreen) != w || Texture_Height(g_keptScreen) != h)) GR_D3D_Drop_Screen();
  // Made as the screen texture is, so that the two hold their pixels alike.
  if (!g_keptScreen) g_keptScreen = Texture_Create(w, h, 1, 1, TF_A8R8G8B8);
  if (!g_keptScreen) return false;
  GR_D3D_Copy_Surface_Rect(screen, 0, 0, g_keptScreen, 0, 0, static_cast<int32_t>(w), static_cast<int32_t>(h));
  return true;
}

void GR_D3D_Put_Screen() {
  GR_D3D_Texture* screen = g_D3D.pScreenTexture;
  // Without a kept picture the screen is left untouched. The kept copy survives the call, so it
  // can be put back for frame after frame until GR_D3D_Drop_Screen.
  if (!g_D3D.pDevice || !screen || !g_keptScreen) return;
  GR_D3D_Copy_Surface_Rect(g_keptScreen, 0, 0, screen, 0, 0, static_cast<int32_t>(Texture_Width(screen)),
                           static_cast<int32_t>(Texture_Height(screen)));
}

void GR_D3D_Drop_Screen() {
  if (g_keptScreen) Texture_Free(g_keptScreen);
  g_keptScreen = nullptr;
}

// Records the wish and tells whether it changed anything. The device and window do not follow
// until GR_D3D_Reset, so a true result is the caller's cue to reset.
bool GR_D3D_Set_FullScreen(bool on) {
  if (on == g_D3D.fullScreen) return false;
  g_D3D.fullScreen = on;
  return true;
}

bool GR_D3D_Get_FullScreen() { return g_D3D.fullScreen; }

void GR_D3D_Leave_Fullscreen() {
  GR_D3D_Show_Window();
  if (!g_D3D.fullScreen) return;
  // Cleared before the reset, which reads it to choose the windowed branch.
  g_D3D.fullScreen = false;
  bool inFrame = g_D3D.frameDepth > 0;
  // The device should not be reset in the middle of a frame, so an open one is ended first and
  // begun again afterwards, whether or not the reset succeeded.
  if (inFrame) GR_D3D_End_Frame();
  GR_D3D_Reset();
  if (inFrame) GR_D3D_Begin_Frame();
}

void GR_D3D_Set_Viewport(int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!g_D3D.pDevice) return;
  // Negative values are raised to 0 first, since cast to unsigned they would become huge. The size
  // is not shortened to match: x = -10 with w = 100 covers 0 to 100, not 0 to 90.
  gpu::Viewport vp{static_cast<uint32_t>(x > 0 ? x : 0), static_cast<uint32_t>(y > 0 ? y : 0),
                   static_cast<uint32_t>(w > 0 ? w : 0), static_cast<uint32_t>(h > 0 ? h : 0), 0.0f, 1.0f};
  g_D3D.pDevice->SetViewport(vp);
}

bool GR_D3D_Shaders_Supported() {
  if (!g_D3D.pDevice) return false;
  gpu::Caps caps;
  g_D3D.pDevice->GetCaps(&caps);
  // Direct3D packs the version in the low 16 bits, major in the high byte, beneath a tag for the
  // shader kind. For 0xFFFE0300 the mask leaves 0x300, version 3.0, which passes the 2.0 minimum;
  // without the mask the tag would make any version pass.
  return (caps.vertexShaderVersion & 0xFFFF) >= 0x200 && (caps.pixelShaderVersion & 0xFFFF) >= 0x200;
}
