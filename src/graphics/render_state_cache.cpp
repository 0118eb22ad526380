// The render-state and sampler caches. Each setter compares the translated value with the
// cache entry of the device state and calls the device only on a difference, storing the new
// value first; unknown entries hold 0xFFFFFFFF, so the first setting always goes through.
#include "graphics/render_state_cache.h"

#include "graphics/d3d_device.h"

// Translates engine state numbers into device values and sends them on when they differ from the
// cached device value. GR_D3D_Set_State and GR_D3D_Set_Sampler_Mode do the translating; render
// states then pass through GR_D3D_Set_Render_State, which also accepts a device state directly.
// These flags follow the engine value inside GR_D3D_Set_State, ahead of the comparison, so a
// direct call does not update them. The caches must be forgotten whenever the device's real state
// is no longer known.
bool g_D3DDepthTestOn = false, g_D3DFogOn = false, g_D3DLightingOn = false;
uint32_t g_D3DCullEngineValue = 0;

namespace {

uint32_t g_renderCache[gpu::RS_COUNT];
// Each stage has a row of 16 entries, indexed by the device's sampler type.
uint32_t g_samplerCache[8 * 16];
bool g_cacheReady = false;

void EnsureCache() {
  // Static storage starts as zeros, which would read as states already set to 0 and drop a first
  // setting of 0, so the caches are filled with the unknown mark before any comparison.
  if (g_cacheReady) return;
  GR_D3D_Forget_State_Cache();
}

// Values out of range fall back instead of reaching the device: 0 and 8 both give CMP_ALWAYS.
uint32_t Comparison(uint32_t v) { return v >= 1 && v <= 7 ? v : gpu::CMP_ALWAYS; }
uint32_t FogMode(uint32_t v) { return v <= 2 ? v : gpu::FOG_LINEAR; }
// Here 0 and 1 count as out of range and give STENCILOP_KEEP.
uint32_t StencilOp(uint32_t v) { return v >= 2 && v <= 8 ? v : gpu::STENCILOP_KEEP; }

}  // namespace

void GR_D3D_Forget_State_Cache() {
  for (uint32_t& v : g_renderCache) v = 0xFFFFFFFFu;
  for (uint32_t& v : g_samplerCache) v = 0xFFFFFFFFu;
  g_cacheReady = true;
}

void GR_D3D_Set_Render_State(uint32_t state, uint32_t value) {
  EnsureCache();
  if (state >= gpu::RS_COUNT || g_renderCache[state] == value) return;
  // Stored even without a device. A device created afterwards therefore gets the same value only
  // once the cache has been forgotten.
  g_renderCache[state] = value;
  if (g_D3D.pDevice) g_D3D.pDevice->SetRenderState(state, value);
}

void GR_D3D_Set_State(int id, uint32_t value) {
  uint32_t state;
  uint32_t v = value;
  switch (id) {
    case ES_ZENABLE: state = gpu::RS_ZENABLE; g_D3DDepthTestOn = value != 0; break;
    case ES_FILLMODE:
      state = gpu::RS_FILLMODE;
      v = value == 1 ? gpu::FILL_POINT : value == 2 ? gpu::FILL_WIREFRAME : gpu::FILL_SOLID;
      break;
    case ES_SHADEMODE: state = gpu::RS_SHADEMODE; v = value == 1 ? gpu::SHADE_FLAT : gpu::SHADE_GOURAUD; break;
    case ES_ZWRITE: state = gpu::RS_ZWRITEENABLE; break;
    case ES_ALPHATEST: state = gpu::RS_ALPHATESTENABLE; break;
    case ES_SRCBLEND:
    case ES_DESTBLEND:
      state = id == ES_SRCBLEND ? gpu::RS_SRCBLEND : gpu::RS_DESTBLEND;
      // Factors 2 to 17 pass unchanged; 0, 1 and anything above 17 give BLEND_ZERO.
      v = value >= 2 && value <= 17 ? value : gpu::BLEND_ZERO;
      break;
    case ES_CULLMODE:
      state = gpu::RS_CULLMODE;
      // Keeps the engine's own number, which the translation below loses: 0 and 3 both become
      // CULL_NONE.
      g_D3DCullEngineValue = value;
      v = value == 1 ? gpu::CULL_CW : value == 2 ? gpu::CULL_CCW : gpu::CULL_NONE;
      break;
    case ES_ZFUNC: state = gpu::RS_ZFUNC; v = Comparison(value); break;
    case ES_ALPHAREF: state = gpu::RS_ALPHAREF; break;
    case ES_ALPHAFUNC: state = gpu::RS_ALPHAFUNC; v = Comparison(value); break;
    case ES_ALPHABLEND: state = gpu::RS_ALPHABLENDENABLE; break;
    case ES_FOGENABLE: state = gpu::RS_FOGENABLE; g_D3DFogOn = value != 0; break;
    case ES_FOGCOLOR: state = gpu::RS_FOGCOLOR; break;
    case ES_FOGTABLEMODE: state = gpu::RS_FOGTABLEMODE; v = FogMode(value); break;
    case ES_FOGSTART: state = gpu::RS_FOGSTART; break;
    case ES_FOGEND: state = gpu::RS_FOGEND; break;
    case ES_RANGEFOG: state = gpu::RS_RANGEFOGENABLE; break;
    case ES_LIGHTING: state = gpu::RS_LIGHTING; g_D3DLightingOn = value != 0; break;
    case ES_FOGVERTEXMODE: state = gpu::RS_FOGVERTEXMODE; v = FogMode(value); break;
    // Only the four channel bits reach the device.
    case ES_COLORWRITE: state = gpu::RS_COLORWRITEENABLE; v = value & 15; break;
    case ES_STENCILENABLE: state = gpu::RS_STENCILENABLE; break;
    case ES_STENCILFAIL: state = gpu::RS_STENCILFAIL; v = StencilOp(value); break;
    case ES_STENCILZFAIL: state = gpu::RS_STENCILZFAIL; v = StencilOp(value); break;
    case ES_STENCILPASS: state = gpu::RS_STENCILPASS; v = StencilOp(value); break;
    case ES_STENCILFUNC: state = gpu::RS_STENCILFUNC; v = Comparison(value); break;
    case ES_STENCILREF: state = gpu::RS_STENCILREF; break;
    case ES_STENCILMASK: state = gpu::RS_STENCILMASK; break;
    case ES_STENCILWRITEMASK: state = gpu::RS_STENCILWRITEMASK; break;
    // Must return rather than break, as state has no value on this path.
    default: return;  // 14, 19, 22 and anything out of range
  }
  GR_D3D_Set_Render_State(state, v);
}

void GR_D3D_Set_Sampler_Mode(int stage, int kind, int flag) {
  EnsureCache();
  if (stage < 0 || stage > 7 || kind < 0 || kind > 3) return;
  uint32_t type, value;
  switch (kind) {
    case 0: type = gpu::SAMP_MINFILTER; value = flag ? gpu::TEXF_POINT : gpu::TEXF_LINEAR; break;
    case 1: type = gpu::SAMP_MAGFILTER; value = flag ? gpu::TEXF_POINT : gpu::TEXF_LINEAR; break;
    case 2: type = gpu::SAMP_ADDRESSU; value = flag ? gpu::TADDRESS_CLAMP : gpu::TADDRESS_WRAP; break;
    default: type = gpu::SAMP_ADDRESSV; value = flag ? gpu::TADDRESS_CLAMP : gpu::TADDRESS_WRAP; break;
  }
  // A reference into the table, so the assignment below updates the entry itself.
  uint32_t& cached = g_samplerCache[stage * 16 + type];
  if (cached == value) return;
  cached = value;
  if (g_D3D.pDevice) g_D3D.pDevice->SetSamplerState(static_cast<uint32_t>(stage), type, value);
}

void GR_D3D_Set_Default_States() {
  // With every render state unknown, the settings below reach the device even where the cache held
  // the same value before. The sampler entries are left alone.
  for (uint32_t& v : g_renderCache) v = 0xFFFFFFFFu;
  g_cacheReady = true;
  using namespace gpu;
  GR_D3D_Set_Render_State(RS_LIGHTING, 1);
  GR_D3D_Set_Render_State(RS_ZENABLE, 1);
  GR_D3D_Set_Render_State(RS_FILLMODE, FILL_SOLID);
  GR_D3D_Set_Render_State(RS_SHADEMODE, SHADE_GOURAUD);
  GR_D3D_Set_Render_State(RS_ZWRITEENABLE, 1);
  GR_D3D_Set_Render_State(RS_ALPHATESTENABLE, 0);
  GR_D3D_Set_Render_State(RS_LASTPIXEL, 1);
  GR_D3D_Set_Render_State(RS_SRCBLEND, BLEND_ONE);
  GR_D3D_Set_Render_State(RS_DESTBLEND, BLEND_ZERO);
  GR_D3D_Set_Render_State(RS_CULLMODE, CULL_NONE);
  GR_D3D_Set_Render_State(RS_ZFUNC, CMP_LESSEQUAL);
  GR_D3D_Set_Render_State(RS_ALPHAREF, 128);
  GR_D3D_Set_Render_State(RS_ALPHAFUNC, CMP_ALWAYS);
  GR_D3D_Set_Render_State(RS_DITHERENABLE, 1);
  GR_D3D_Set_Render_State(RS_ALPHABLENDENABLE, 0);
  GR_D3D_Set_Render_State(RS_FOGENABLE, 0);
  GR_D3D_Set_Render_State(RS_SPECULARENABLE, 0);
  GR_D3D_Set_Render_State(RS_FOGCOLOR, 0);
  GR_D3D_Set_Render_State(RS_FOGTABLEMODE, FOG_NONE);
  GR_D3D_Set_Render_State(RS_FOGSTART, 0);
  // The bit pattern of 1.0f.
  GR_D3D_Set_Render_State(RS_FOGEND, 0x3F800000u);
  GR_D3D_Set_Render_State(RS_STENCILENABLE, 0);
  GR_D3D_Set_Render_State(RS_STENCILZFAIL, STENCILOP_KEEP);
  GR_D3D_Set_Render_State(RS_COLORWRITEENABLE, 15);
  GR_D3D_Set_Render_State(RS_BLENDOP, BLENDOP_ADD);
  GR_D3D_Set_Render_State(RS_NORMALIZENORMALS, 1);
  // The calls above bypass GR_D3D_Set_State, so the flags are set by hand to match the 1, 0 and 1
  // written for depth test, fog and lighting.
  g_D3DDepthTestOn = true;
  g_D3DFogOn = false;
  g_D3DLightingOn = true;
}
