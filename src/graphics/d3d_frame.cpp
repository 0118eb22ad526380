// The frame: its begin and end on the screen texture, the end-of-frame overlay and the modeless
// form, and the picture shown in the window, stretched between the letterbox bars. See
// d3d_device.h.
#include "graphics/d3d_device.h"

#include "graphics/batcher.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/dialog_window.h"
#include "graphics/graphics_core.h"
#include "graphics/render_state_block.h"
#include "graphics/shader.h"
#include "os/window/main_window.h"
#include "os/window/message_pump.h"
#include "os/window/window.h"

int32_t g_BlitX = 0, g_BlitY = 0, g_BlitWidth = 0, g_BlitHeight = 0;

namespace {

bool g_shown = false;
FrameOverlayHook g_frameOverlay = nullptr;

const oswin::WindowBackend& Win() { return oswin::Window_Backend(); }

// The frame opened on the screen texture, which every drawing of the frame goes into.
void OpenFrame() {
  g_D3D.pDevice->BeginScene();
  Surface_PopAllTargets();
  GR_D3D_Get_Render_Targets();
  if (g_D3D.pScreenTexture) Surface_SetTarget(0, g_D3D.pScreenTexture);
  Win().GetClientSize(&g_WindowWidth, &g_WindowHeight);
  if (g_WindowWidth <= 0 || g_WindowHeight <= 0) {
    g_WindowWidth = g_D3D.backBufferWidth;
    g_WindowHeight = g_D3D.backBufferHeight;
  }
  g_D3D.frameDepth = 1;
}

}  // namespace

bool GR_D3D_Begin_Frame() {
  if (!g_D3D.pDevice || g_D3D.frameDepth != 0) return false;
  gpu::Result coop = g_D3D.pDevice->TestCooperativeLevel();
  // A window size asked for by the window operations rebuilds the device before this frame.
  int32_t rw, rh;
  bool resize = GR_Window_Take_Resize_Request(&rw, &rh) && rw > 0 && rh > 0;
  if (resize) {
    g_D3D.pendingWidth = rw;
    g_D3D.pendingHeight = rh;
  }
  if (coop == gpu::kErrDeviceNotReset || resize) Graphics_Restore();
  OpenFrame();
  return true;
}

bool GR_D3D_Repaint() {
  // Before the window is first shown nothing of it can be uncovered (and showing it pumps the
  // window, which would ask for this again).
  if (!g_D3D.pDevice || !g_D3D.pScreenTexture || g_D3D.frameDepth != 0 || !g_shown) return false;
  OpenFrame();
  return GR_D3D_End_Frame(false) && GR_D3D_Present();
}

void GR_D3D_SetFrameOverlayHook(FrameOverlayHook hook) { g_frameOverlay = hook; }

bool GR_D3D_End_Frame(bool overlay) {
  if (!g_D3D.pDevice || g_D3D.frameDepth != 1) return false;
  GR_D3D_Flush_Batch();
  if (overlay && g_frameOverlay) g_frameOverlay();
  // A modeless form is drawn into the frame shown only: the game's picture (with its overlay) is
  // put back once the frame is on its way, so that the game draws on from its own picture and a
  // form that comes next never finds this one's pixels there.
  const bool form = DialogWindow_DrawModeless();
  g_D3D.frameDepth = 0;
  GR_D3D_Flush_Batch();
  Surface_PopAllTargets();
  GR_D3D_Blit_Screen();
  GR_D3D_Flush_Batch();
  if (form) GR_D3D_Put_Screen();
  GR_D3D_Batch_NewFrame();
  g_D3D.pDevice->EndScene();
  Surface_PopAllTargets();
  return true;
}

bool GR_D3D_Show_Window() {
  if (g_shown) return false;
  for (int i = 0; i < 10; ++i) {
    Win().Show();
    GameWindow_ProcessMessages();
  }
  g_shown = true;
  return true;
}

bool GR_D3D_Present() {
  if (!g_D3D.pDevice) return false;
  GR_D3D_Show_Window();
  return gpu::Succeeded(g_D3D.pDevice->Present());
}

void GR_D3D_Get_Letterbox_Offsets(float* x, float* y) {
  *x = 0;
  *y = 0;
  if (!g_D3D.keepAspectRatio || g_GameWidth <= 0 || g_GameHeight <= 0) return;
  float a = static_cast<float>(g_GameWidth) / static_cast<float>(g_GameHeight);
  float W = static_cast<float>(g_D3D.backBufferWidth), H = static_cast<float>(g_D3D.backBufferHeight);
  if (H > W / a)
    *y = (H - W * static_cast<float>(g_GameHeight) / static_cast<float>(g_GameWidth)) * 0.5f;
  else
    *x = (W - H * a) * 0.5f;
}

void GR_D3D_Get_Picture_Size(int32_t* w, int32_t* h) {
  *w = g_GameWidth;
  *h = g_GameHeight;
  GR_Limit_To_Display(w, h);
}

void GR_D3D_Blit_Screen() {
  if (!g_D3D.pDevice || !g_D3D.pScreenTexture) return;
  GR_D3D_Flush_Batch();
  int32_t savedW = g_GameWidth, savedH = g_GameHeight;
  int32_t gameW = savedW > 0 ? savedW : g_D3D.backBufferWidth, gameH = savedH > 0 ? savedH : g_D3D.backBufferHeight;
  // Only the picture's part of the screen texture is shown, stretched over the game's shape.
  int32_t pictureW = 0, pictureH = 0;
  GR_D3D_Get_Picture_Size(&pictureW, &pictureH);
  float textureW = static_cast<float>(Texture_Width(g_D3D.pScreenTexture));
  float textureH = static_cast<float>(Texture_Height(g_D3D.pScreenTexture));
  float u = pictureW > 0 && static_cast<float>(pictureW) < textureW ? static_cast<float>(pictureW) / textureW : 1.0f;
  float v = pictureH > 0 && static_cast<float>(pictureH) < textureH ? static_cast<float>(pictureH) / textureH : 1.0f;
  g_GameWidth = g_D3D.backBufferWidth;
  g_GameHeight = g_D3D.backBufferHeight;
  GR_D3D_Set_State(ES_ALPHABLEND, 0);
  bool interp = GR_Get_Texture_Interpolation();
  GR_D3D_Set_Sampler_Mode(0, 0, g_GameInterpolation ? 0 : 1);
  GR_D3D_Set_Sampler_Mode(0, 1, g_GameInterpolation ? 0 : 1);
  GR_D3D_Clear(GR_Window_Get_Colour(), 1.0f, 0, 7);
  float W = static_cast<float>(g_D3D.backBufferWidth), H = static_cast<float>(g_D3D.backBufferHeight);
  float savedView[16], savedProj[16], savedWorld[16];
  GR_D3D_Get_Transform(0, savedView);
  GR_D3D_Get_Transform(1, savedProj);
  GR_D3D_Get_Transform(2, savedWorld);
  static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  const float proj[16] = {2.0f / W, 0, 0, 0, 0, -2.0f / H, 0, 0, 0, 0, 1.0f / 31999.0f, 0, -1.0f, 1.0f, 0, 1};
  GR_D3D_Set_Transform(0, kIdentity);
  GR_D3D_Set_Transform(2, kIdentity);
  GR_D3D_Set_Transform(1, proj);
  float x = 0, y = 0, w = W, h = H;
  if (g_D3D.keepAspectRatio) {
    float ga = static_cast<float>(gameW) / static_cast<float>(gameH);
    if (H / W > static_cast<float>(gameH) / static_cast<float>(gameW)) {
      h = W / ga;
      y = (H - h) * 0.5f;
    } else if (H / W < static_cast<float>(gameH) / static_cast<float>(gameW)) {
      w = H * ga;
      x = (W - w) * 0.5f;
    }
  }
  g_BlitX = static_cast<int32_t>(x);
  g_BlitY = static_cast<int32_t>(y);
  g_BlitWidth = static_cast<int32_t>(w);
  g_BlitHeight = static_cast<int32_t>(h);
  GR_D3D_Set_Alpha_Stages(true);
  // The game's image goes to the window as it is: no shader left set by the game takes part.
  Shader_SuspendDevice();
  uint32_t baseStage = g_BaseTextureStage;
  g_BaseTextureStage = 0;
  auto* quad = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(kPrimTriangleFan, g_D3D.pScreenTexture, kStridePCT, 4));
  quad[0] = {x, y, 0, 0xFFFFFFFFu, 0, 0};
  quad[1] = {x + w, y, 0, 0xFFFFFFFFu, u, 0};
  quad[2] = {x + w, y + h, 0, 0xFFFFFFFFu, u, v};
  quad[3] = {x, y + h, 0, 0xFFFFFFFFu, 0, v};
  GR_D3D_Flush_Batch();
  g_BaseTextureStage = baseStage;
  Shader_ResumeDevice();
  GR_D3D_Set_Sampler_Mode(0, 0, interp ? 0 : 1);
  GR_D3D_Set_Sampler_Mode(0, 1, interp ? 0 : 1);
  GR_D3D_Set_Transform(0, savedView);
  GR_D3D_Set_Transform(2, savedWorld);
  bool half = g_HalfPixelCorrection;
  g_HalfPixelCorrection = false;  // the saved projection already carries its correction
  GR_D3D_Set_Transform(1, savedProj);
  g_HalfPixelCorrection = half;
  GR_D3D_Set_State(ES_ALPHABLEND, 1);
  g_GameWidth = savedW;
  g_GameHeight = savedH;
  GR_RenderState_Init();
}
