// The render-state layer: the drawing built-ins record the engine state they want here; the
// block marks what differs from what the device was last given and applies it only when a
// batch is flushed, so a state change ends the batch and takes effect between batches.
#pragma once

#include <cstdint>

#include "graphics/render_state_cache.h"

struct RenderStateBlock {
  uint64_t stateDirty;  // bit i for engine id i (ids 0..32 need more than 32 bits)
  uint32_t applied[kEngineStateCount];
  uint32_t wanted[kEngineStateCount];
  uint64_t samplerDirty;  // bit j for entry j = stage * 4 + kind
  uint32_t appliedSampler[32];
  uint32_t wantedSampler[32];
  uint32_t savedStates[kEngineStateCount];
  uint32_t savedSamplers[32];

  void Reset();  // initial values, nothing dirty
  void SetState(int id, uint32_t value);
  void SetSampler(int stage, int kind, uint32_t value);
  void Save();
  void Restore();
  void Apply();
};

extern RenderStateBlock g_RenderStateBlock;

// True while a change waits to be applied (the batcher ends its batch on it).
inline bool RenderStateBlock_Pending() {
  return (g_RenderStateBlock.stateDirty | g_RenderStateBlock.samplerDirty) != 0;
}
inline void RenderStateBlock_Apply() { g_RenderStateBlock.Apply(); }

void GR_RenderState_Init();

// Engine-level setters of the drawing and 3-D built-ins.
void GR_Set_Blend_Mode_Ext(uint32_t src, uint32_t dest);
void GR_Set_Blend_Mode(int32_t mode);
void GR_Get_Blend_Mode_Ext(uint32_t* src, uint32_t* dest);
void GR_Set_Colour_Write(bool r, bool g, bool b, bool a);
uint32_t GR_Get_Colour_Write();
void GR_Set_Culling(bool on);
bool GR_Get_Culling();
void GR_3D_SetPerspective(bool on);
bool GR_3D_GetPerspective();
void GR_3D_SetHidden(bool on);
bool GR_3D_GetHidden();
void GR_Set_Lighting(bool on);
bool GR_Get_Lighting();
void GR_Set_Shading(bool smooth);
bool GR_Get_Shading();
void GR_Set_Depth_Write(bool on);
bool GR_Get_Depth_Write();
void GR_Set_Fog(bool on, uint32_t colour, float start, float end);
// Re-sends the fog range after a projection change.
void GR_Fog_Update_Range();
void GR_Set_Alpha_Test(bool on);
bool GR_Get_Alpha_Test();
void GR_Set_Alpha_Test_Ref(uint32_t ref);
uint32_t GR_Get_Alpha_Test_Ref();
void GR_Set_Texture_Interpolation(bool on);
void GR_Set_Texture_Interpolation_Stage(int stage, bool on);
bool GR_Get_Texture_Interpolation();
void GR_Set_Texture_Repeat(bool on);
void GR_Set_Texture_Repeat_Stage(int stage, bool on);
bool GR_Get_Texture_Repeat();
void GR_Set_Texture_Blending(bool on);
bool GR_Get_Texture_Blending();

void GR_Settings_Apply();
// After a lost device or a display change. Frees all surfaces through the hook below.
bool Graphics_Restore();
using SurfaceFreeAllHook = void (*)();
void Graphics_SetSurfaceFreeAllHook(SurfaceFreeAllHook hook);
