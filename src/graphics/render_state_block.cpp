// The render-state block and the engine-level settings kept for re-application after a reset.
#include "graphics/render_state_block.h"

#include <cstring>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/gr_3d.h"
#include "base/console.h"

// Holds the engine's render settings twice: in the callers' terms in g_kept, and as numbered
// states in this block. A setter stores its value and hands the matching number to the block,
// which marks it dirty when it differs from what was last applied; Apply passes the dirty entries
// to the state cache. The fog range under a non-orthographic projection and the texture blending
// stages skip the block, so they flush the batch first. After a device reset, GR_Settings_Apply
// writes the defaults, runs setters again from the kept values and ends in GR_RenderState_Init.
RenderStateBlock g_RenderStateBlock = [] {
  RenderStateBlock b;
  b.Reset();
  return b;
}();

namespace {

// Lets the getters answer without the device. fogColour is held already converted to ARGB.
struct KeptSettings {
  uint32_t blendSrc = 5, blendDest = 6;
  uint32_t colourWrite = 15;
  bool culling = false, lighting = false, smooth = true, hidden = true, depthWrite = true;
  bool fog = false;
  uint32_t fogColour = 0;
  float fogStart = 0, fogEnd = 1.0f;
  bool alphaTest = false;
  uint32_t alphaRef = 0, alphaFunc = 5;
  bool textureBlending = true;
  bool interpolation[8] = {true, true, true, true, true, true, true, true};
  bool repeat[8] = {};
  bool perspective = true;
};
KeptSettings g_kept;
SurfaceFreeAllHook g_freeSurfaces = nullptr;

// The device takes float states as raw bits in a uint32_t: 1.0f becomes 0x3F800000.
uint32_t FloatBits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

}  // namespace

void RenderStateBlock::Reset() {
  // Clears the dirty masks and samplers too, and relies on the struct holding plain data only.
  std::memset(this, 0, sizeof *this);
  wanted[2] = 3;
  wanted[3] = 1;
  wanted[4] = 1;
  wanted[6] = 5;
  wanted[7] = 6;
  wanted[9] = 4;
  wanted[10] = 1;
  wanted[11] = 5;
  wanted[12] = 1;
  wanted[16] = 1;
  wanted[18] = FloatBits(1.0f);
  wanted[23] = 3;
  wanted[24] = 15;
  wanted[26] = wanted[27] = wanted[28] = 1;
  wanted[29] = 8;
  wanted[31] = wanted[32] = 0xFFFFFFFFu;
  std::memcpy(applied, wanted, sizeof applied);
}

void RenderStateBlock::SetState(int id, uint32_t value) {
  if (id < 0 || id >= kEngineStateCount || wanted[id] == value) return;
  wanted[id] = value;
  // Going back to the applied value clears the bit: with 0 applied, setting 1 and then 0 leaves
  // nothing to send and no reason to end the batch. The 64-bit 1 is needed for id 32.
  if (value != applied[id]) stateDirty |= 1ull << id;
  else stateDirty &= ~(1ull << id);
}

void RenderStateBlock::SetSampler(int stage, int kind, uint32_t value) {
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
  int j = stage * 4 + kind;
  if (wantedSampler[j] == value) return;
  wantedSampler[j] = value;
  if (value != appliedSampler[j]) samplerDirty |= 1ull << j;
  else samplerDirty &= ~(1ull << j);
}

// There is one save slot, so a second Save replaces the first. The wanted values are copied,
// including those not applied yet.
void RenderStateBlock::Save() {
  std::memcpy(savedStates, wanted, sizeof savedStates);
  std::memcpy(savedSamplers, wantedSampler, sizeof savedSamplers);
}

void RenderStateBlock::Restore() {
  // Going through the setters marks just the entries that differ from the applied ones; g_kept is
  // left as it is.
  for (int i = 0; i < kEngineStateCount; ++i) SetState(i, savedStates[i]);
  for (int j = 0; j < 32; ++j) SetSampler(j / 4, j % 4, savedSamplers[j]);
}

void RenderStateBlock::Apply() {
  if (stateDirty) {
    for (int i = 0; i < kEngineStateCount; ++i) {
      if (!(stateDirty & (1ull << i))) continue;
      GR_D3D_Set_State(i, wanted[i]);
      applied[i] = wanted[i];
    }
    stateDirty = 0;
  }
  if (samplerDirty) {
    for (int j = 0; j < 32; ++j) {
      if (!(samplerDirty & (1ull << j))) continue;
      GR_D3D_Set_Sampler_Mode(j / 4, j % 4, static_cast<int>(wantedSampler[j]));
      appliedSampler[j] = wantedSampler[j];
    }
    samplerDirty = 0;
  }
}

void GR_RenderState_Init() {
  RenderStateBlock& b = g_RenderStateBlock;
  static const int kIds[] = {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13, 15, 16, 17, 18, 20, 21, 23, 24};
  b.stateDirty = 0;
  // Marks these ids even where wanted equals applied, because GR_D3D_Set_Default_States writes
  // past the block. With lighting off, for example, wanted[21] and applied[21] are both 0 while
  // the defaults turned lighting on, and only this bit gets the 0 sent.
  for (int id : kIds) b.stateDirty |= 1ull << id;
  for (int stage = 0; stage < 8; ++stage)
    for (int kind = 0; kind < 3; ++kind) b.samplerDirty |= 1ull << (stage * 4 + kind);
  b.Apply();
}

void GR_Set_Blend_Mode_Ext(uint32_t src, uint32_t dest) {
  g_kept.blendSrc = src;
  g_kept.blendDest = dest;
  g_RenderStateBlock.SetState(ES_SRCBLEND, src);
  g_RenderStateBlock.SetState(ES_DESTBLEND, dest);
}

void GR_Set_Blend_Mode(int32_t mode) {
  switch (mode) {
    case 1: GR_Set_Blend_Mode_Ext(5, 2); break;
    case 2: GR_Set_Blend_Mode_Ext(5, 4); break;
    case 3: GR_Set_Blend_Mode_Ext(1, 4); break;
    default: GR_Set_Blend_Mode_Ext(5, 6); break;
  }
}

void GR_Get_Blend_Mode_Ext(uint32_t* src, uint32_t* dest) {
  *src = g_kept.blendSrc;
  *dest = g_kept.blendDest;
}

void GR_Set_Colour_Write(bool r, bool g, bool b, bool a) {
  g_kept.colourWrite = (r ? 1u : 0u) | (g ? 2u : 0u) | (b ? 4u : 0u) | (a ? 8u : 0u);
  g_RenderStateBlock.SetState(ES_COLORWRITE, g_kept.colourWrite);
}
uint32_t GR_Get_Colour_Write() { return g_kept.colourWrite; }

void GR_Set_Culling(bool on) {
  g_kept.culling = on;
  g_RenderStateBlock.SetState(ES_CULLMODE, on ? 2 : 0);
}
bool GR_Get_Culling() { return g_kept.culling; }

void GR_3D_SetPerspective(bool on) { g_kept.perspective = on; }
bool GR_3D_GetPerspective() { return g_kept.perspective; }

void GR_3D_SetHidden(bool on) {
  g_kept.hidden = on;
  // The depth test needs both the setting and the 3-D mode. Only the setting is kept, so replaying
  // it takes the mode of that moment.
  g_RenderStateBlock.SetState(ES_ZENABLE, on && GR_3D_Mode() ? 1 : 0);
}
bool GR_3D_GetHidden() { return g_kept.hidden; }

void GR_Set_Lighting(bool on) {
  g_kept.lighting = on;
  g_RenderStateBlock.SetState(ES_LIGHTING, on ? 1 : 0);
}
bool GR_Get_Lighting() { return g_kept.lighting; }

void GR_Set_Shading(bool smooth) {
  g_kept.smooth = smooth;
  g_RenderStateBlock.SetState(ES_SHADEMODE, smooth ? 2 : 1);
}
bool GR_Get_Shading() { return g_kept.smooth; }

void GR_Set_Depth_Write(bool on) {
  g_kept.depthWrite = on;
  g_RenderStateBlock.SetState(ES_ZWRITE, on ? 1 : 0);
}
bool GR_Get_Depth_Write() { return g_kept.depthWrite; }

void GR_Fog_Update_Range() {
  if (!g_kept.fog) return;
  if (!GR_3D_OrthoProjection()) {
    // Sent to the device directly, so what is already batched is drawn first, with its own fog.
    GR_D3D_Flush_Batch();
    float n = GR_3D_Near(), f = GR_3D_Far();
    float range = f - n;
    // Distances are rescaled so that near is 0 and far is 1: with near 0 and far 1000, a start of
    // 250 is sent as 0.25.
    GR_D3D_Set_Render_State(gpu::RS_FOGSTART, FloatBits((g_kept.fogStart - n) / range));
    GR_D3D_Set_Render_State(gpu::RS_FOGEND, FloatBits((g_kept.fogEnd - n) / range));
  } else {
    g_RenderStateBlock.SetState(ES_FOGSTART, FloatBits(g_kept.fogStart));
    g_RenderStateBlock.SetState(ES_FOGEND, FloatBits(g_kept.fogEnd));
  }
}

// A colour of 0x112233 has red 0x33 and is kept as 0xFF332211. Turning fog off sends the enable
// state alone; the other fog states stay as they were.
void GR_Set_Fog(bool on, uint32_t colour, float start, float end) {
  // The engine colour 0xBBGGRR becomes ARGB with alpha 255.
  uint32_t argb = 0xFF000000u | ((colour & 0xFF) << 16) | (colour & 0xFF00) | ((colour >> 16) & 0xFF);
  g_kept.fog = on;
  g_kept.fogColour = argb;
  g_kept.fogStart = start;
  g_kept.fogEnd = end;
  if (!on) {
    g_RenderStateBlock.SetState(ES_FOGENABLE, 0);
    return;
  }
  g_RenderStateBlock.SetState(ES_FOGENABLE, 1);
  int mode = GR_D3D_Get_Fog_Mode();
  if (mode == 1) {
    g_RenderStateBlock.SetState(ES_FOGTABLEMODE, 3);
  } else if (mode == 2) {
    g_RenderStateBlock.SetState(ES_FOGVERTEXMODE, 3);
    g_RenderStateBlock.SetState(ES_RANGEFOG, 1);
  } else {
    // For any other mode value the enable just set is withdrawn, and the kept flag is cleared so
    // that GR_Fog_Update_Range and a later replay leave fog off.
    g_kept.fog = false;
    g_RenderStateBlock.SetState(ES_FOGENABLE, 0);
    return;
  }
  g_RenderStateBlock.SetState(ES_FOGCOLOR, argb);
  GR_Fog_Update_Range();
}

void GR_Set_Alpha_Test(bool on) {
  g_kept.alphaTest = on;
  if (g_D3D.pDevice) g_RenderStateBlock.SetState(ES_ALPHATEST, on ? 1 : 0);
}
bool GR_Get_Alpha_Test() { return g_kept.alphaTest; }
void GR_Set_Alpha_Test_Ref(uint32_t ref) {
  g_kept.alphaRef = ref;
  g_RenderStateBlock.SetState(ES_ALPHAREF, ref);
}
uint32_t GR_Get_Alpha_Test_Ref() { return g_kept.alphaRef; }

void GR_Set_Texture_Interpolation_Stage(int stage, bool on) {
  if (stage < 0 || stage >= 8) return;
  g_kept.interpolation[stage] = on;
  // The sampler flag runs the other way: 0 selects linear filtering and 1 point, for the min and
  // mag filters alike.
  g_RenderStateBlock.SetSampler(stage, 0, on ? 0 : 1);
  g_RenderStateBlock.SetSampler(stage, 1, on ? 0 : 1);
}
void GR_Set_Texture_Interpolation(bool on) {
  for (int s = 0; s < 8; ++s) GR_Set_Texture_Interpolation_Stage(s, on);
}
bool GR_Get_Texture_Interpolation() { return g_kept.interpolation[0]; }

void GR_Set_Texture_Repeat_Stage(int stage, bool on) {
  if (stage < 0 || stage >= 8) return;
  g_kept.repeat[stage] = on;
  g_RenderStateBlock.SetSampler(stage, 2, on ? 0 : 1);
  g_RenderStateBlock.SetSampler(stage, 3, on ? 0 : 1);
}
void GR_Set_Texture_Repeat(bool on) {
  for (int s = 0; s < 8; ++s) GR_Set_Texture_Repeat_Stage(s, on);
}
bool GR_Get_Texture_Repeat() { return g_kept.repeat[0]; }

void GR_Set_Texture_Blending(bool on) {
  g_kept.textureBlending = on;
  // The alpha stages are not part of the block, so the waiting batch must be drawn with the old
  // ones first.
  GR_D3D_Flush_Batch();
  GR_D3D_Set_Alpha_Stages(on);
}
bool GR_Get_Texture_Blending() { return g_kept.textureBlending; }

void GR_Settings_Apply() {
  if (!g_D3D.pDevice) return;
  g_BaseTextureStage = 0;
  // Has to come first, as it overwrites device states that the calls below set up.
  GR_D3D_Set_Default_States();
  g_RenderStateBlock.SetState(ES_ALPHABLEND, 1);
  GR_Set_Culling(g_kept.culling);
  GR_Set_Blend_Mode_Ext(g_kept.blendSrc, g_kept.blendDest);
  GR_Set_Lighting(g_kept.lighting);
  GR_Set_Shading(g_kept.smooth);
  GR_3D_SetHidden(g_kept.hidden);
  // GR_Set_Fog expects 0xBBGGRR, so the kept ARGB is turned back: 0xFF332211 gives 0x112233.
  GR_Set_Fog(g_kept.fog, ((g_kept.fogColour >> 16) & 0xFF) | (g_kept.fogColour & 0xFF00) |
                             ((g_kept.fogColour & 0xFF) << 16),
             g_kept.fogStart, g_kept.fogEnd);
  GR_D3D_Set_Texture(0, nullptr);
  GR_Set_Texture_Interpolation(g_GameInterpolation);
  GR_Set_Texture_Blending(g_kept.textureBlending);
  GR_Set_Texture_Repeat(g_kept.repeat[0]);
  g_RenderStateBlock.SetState(ES_COLORWRITE, g_kept.colourWrite);
  GR_Set_Alpha_Test(g_kept.alphaTest);
  GR_Set_Alpha_Test_Ref(g_kept.alphaRef);
  g_RenderStateBlock.SetState(ES_ALPHAFUNC, g_kept.alphaFunc);
  GR_RenderState_Init();
}

void Graphics_SetSurfaceFreeAllHook(SurfaceFreeAllHook hook) { g_freeSurfaces = hook; }

bool Graphics_Restore() {
  g_pDebugConsole->Output("Free all surfaces\n");
  // Surfaces go before the reset, since Direct3D refuses to reset a device while default-pool
  // resources exist. If the reset fails they are already freed, and no settings are applied.
  if (g_freeSurfaces) g_freeSurfaces();
  g_pDebugConsole->Output("Graphics::Reset()\n");
  if (!GR_D3D_Reset()) return false;
  g_pDebugConsole->Output("Graphics::Clear()\n");
  GR_D3D_Clear(0, 1.0f, 0, 7);
  g_pDebugConsole->Output("D3D Settings Init\n");
  GR_Settings_Apply();
  return true;
}
