// Render and sampler states reach the device through caches that drop redundant calls. The
// engine names its render states by small ids (1 to 32); this maps them onto device states.
#pragma once

#include <cstdint>

constexpr int kEngineStateCount = 33;  // ids 0..32

// Engine ids.
enum EngineState : int {
  ES_ZENABLE = 1, ES_FILLMODE = 2, ES_SHADEMODE = 3, ES_ZWRITE = 4, ES_ALPHATEST = 5,
  ES_SRCBLEND = 6, ES_DESTBLEND = 7, ES_CULLMODE = 8, ES_ZFUNC = 9, ES_ALPHAREF = 10,
  ES_ALPHAFUNC = 11, ES_ALPHABLEND = 12, ES_FOGENABLE = 13, ES_FOGCOLOR = 15,
  ES_FOGTABLEMODE = 16, ES_FOGSTART = 17, ES_FOGEND = 18, ES_RANGEFOG = 20, ES_LIGHTING = 21,
  ES_FOGVERTEXMODE = 23, ES_COLORWRITE = 24, ES_STENCILENABLE = 25, ES_STENCILFAIL = 26,
  ES_STENCILZFAIL = 27, ES_STENCILPASS = 28, ES_STENCILFUNC = 29, ES_STENCILREF = 30,
  ES_STENCILMASK = 31, ES_STENCILWRITEMASK = 32,
};

// Flags kept beside the cache (ids 1, 13, 21) and the engine culling value (id 8).
extern bool g_D3DDepthTestOn, g_D3DFogOn, g_D3DLightingOn;
extern uint32_t g_D3DCullEngineValue;

void GR_D3D_Set_Render_State(uint32_t state, uint32_t value);
void GR_D3D_Set_State(int id, uint32_t value);
// Kind 0 min filter, 1 mag filter (flag: point, else linear); 2 address U, 3 address V (flag:
// clamp, else wrap).
void GR_D3D_Set_Sampler_Mode(int stage, int kind, int flag);
void GR_D3D_Set_Default_States();
// Every cached value unknown (a new device).
void GR_D3D_Forget_State_Cache();
