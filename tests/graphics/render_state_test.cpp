// The render-state cache (engine ids to device states, redundant calls dropped) and the
// render-state block (wanted versus applied, applied only between batches).
#include <cstring>

#include "gfx_fixture.h"
#include "graphics/gr_3d.h"

namespace {

using RenderStateTest = RecordingFixture;

// One row: an engine id and value go in, and the device state and value that must reach the device
// come out.
struct IdCase {
  int id;
  uint32_t value;
  uint32_t state;
  uint32_t sent;
};

TEST_F(RenderStateTest, EngineIdsTranslateToDeviceStates) {
  // Values outside a state's range are covered too: fill mode 9 becomes solid, blend factor 17
  // passes unchanged while 18 becomes zero, and a colour-write mask of 0x1F is cut to its low four
  // bits, 0xF.
  const IdCase cases[] = {
      {ES_ZENABLE, 1, gpu::RS_ZENABLE, 1},          {ES_FILLMODE, 2, gpu::RS_FILLMODE, gpu::FILL_WIREFRAME},
      {ES_FILLMODE, 9, gpu::RS_FILLMODE, gpu::FILL_SOLID}, {ES_SHADEMODE, 1, gpu::RS_SHADEMODE, gpu::SHADE_FLAT},
      {ES_SRCBLEND, 17, gpu::RS_SRCBLEND, 17},      {ES_SRCBLEND, 18, gpu::RS_SRCBLEND, gpu::BLEND_ZERO},
      {ES_CULLMODE, 1, gpu::RS_CULLMODE, gpu::CULL_CW}, {ES_CULLMODE, 2, gpu::RS_CULLMODE, gpu::CULL_CCW},
      {ES_CULLMODE, 0, gpu::RS_CULLMODE, gpu::CULL_NONE}, {ES_ZFUNC, 0, gpu::RS_ZFUNC, gpu::CMP_ALWAYS},
      {ES_ALPHAFUNC, 5, gpu::RS_ALPHAFUNC, gpu::CMP_GREATER}, {ES_FOGTABLEMODE, 7, gpu::RS_FOGTABLEMODE, gpu::FOG_LINEAR},
      {ES_COLORWRITE, 0x1F, gpu::RS_COLORWRITEENABLE, 0xF}, {ES_STENCILFAIL, 9, gpu::RS_STENCILFAIL, gpu::STENCILOP_KEEP},
      {ES_STENCILWRITEMASK, 0xAB, gpu::RS_STENCILWRITEMASK, 0xAB},
  };
  for (const IdCase& c : cases) {
    // Rows must not see each other's cached values: a setting the cache already holds is dropped,
    // so the count would be 0 and there would be no first call to inspect.
    GR_D3D_Forget_State_Cache();
    device->ClearCalls();
    GR_D3D_Set_State(c.id, c.value);
    // An assertion that stops the test, since the next two lines index the call list and need an
    // entry in it.
    ASSERT_EQ(device->Count("SetRenderState"), 1u) << c.id;
    EXPECT_EQ(device->calls[0].a, c.state) << c.id;
    EXPECT_EQ(device->calls[0].b, c.sent) << c.id << " " << c.value;
  }
}

TEST_F(RenderStateTest, CacheDropsRepeatsAndIgnoresUnusedIds) {
  GR_D3D_Set_State(ES_ALPHABLEND, 1);
  GR_D3D_Set_State(ES_ALPHABLEND, 1);
  EXPECT_EQ(device->Count("SetRenderState"), 1u);
  device->ClearCalls();
  // These ids have no device state behind them. The negative one also has to be turned away before
  // it can index anything.
  for (int id : {0, 14, 19, 22, 33, -1}) GR_D3D_Set_State(id, 1);
  EXPECT_EQ(device->Count("SetRenderState"), 0u);
  // After the defaults every later setting reaches the device once, even an equal one.
  GR_D3D_Set_Default_States();
  device->ClearCalls();
  GR_D3D_Set_State(ES_ALPHABLEND, 0);
  EXPECT_EQ(device->Count("SetRenderState"), 0u);  // the defaults just sent 0
  // Alpha test differs from its default here, so the first call is sent and the repeat dropped:
  // one call for the pair.
  GR_D3D_Set_State(ES_ALPHATEST, 1);
  GR_D3D_Set_State(ES_ALPHATEST, 1);
  EXPECT_EQ(device->Count("SetRenderState"), 1u);
}

TEST_F(RenderStateTest, TheHighestEngineIdFitsTheDirtyMask) {
  // SetState only records the wanted value. The block stays pending until Apply sends it, which is
  // why the device is read after Apply.
  g_RenderStateBlock.SetState(32, 0x12u);
  EXPECT_TRUE(RenderStateBlock_Pending());
  g_RenderStateBlock.Apply();
  EXPECT_FALSE(RenderStateBlock_Pending());
  EXPECT_EQ(device->renderStates[gpu::RS_STENCILWRITEMASK], 0x12u);
  // Id 31 must not disturb id 32 (a 32-bit mask would alias them).
  g_RenderStateBlock.SetState(31, 5);
  g_RenderStateBlock.Apply();
  EXPECT_EQ(device->renderStates[gpu::RS_STENCILMASK], 5u);
}

TEST_F(RenderStateTest, InterpolationOffSelectsPointOnAllStages) {
  GR_Set_Texture_Interpolation(true);
  // Interpolation is applied as on first, so that switching it off is a real change. Without this
  // the block might have nothing to send and the count below would be 0.
  g_RenderStateBlock.Apply();
  device->ClearCalls();
  GR_Set_Texture_Interpolation(false);
  g_RenderStateBlock.Apply();
  int point = 0;
  for (auto* c : Calls("SetSamplerState"))
    if ((c->b == gpu::SAMP_MINFILTER || c->b == gpu::SAMP_MAGFILTER) && c->c == gpu::TEXF_POINT) ++point;
  // Each of eight stages gets a minifying and a magnifying filter: 8 * 2 = 16.
  EXPECT_EQ(point, 16);
  EXPECT_FALSE(GR_Get_Texture_Interpolation());
}

TEST_F(RenderStateTest, SaveAndRestoreGoThroughTheDirtyRule) {
  GR_Set_Blend_Mode(0);
  g_RenderStateBlock.Apply();
  // The saved copy holds mode 0, which is also what the device has. Mode 3 then makes the block
  // pending, and Restore brings the wanted values back to the applied ones, so nothing is left to
  // send even though Apply was not called in between.
  g_RenderStateBlock.Save();
  GR_Set_Blend_Mode(3);
  EXPECT_TRUE(RenderStateBlock_Pending());
  g_RenderStateBlock.Restore();
  EXPECT_FALSE(RenderStateBlock_Pending());
}

TEST_F(RenderStateTest, BlendModesPickTheirFactorPairs) {
  GR_RenderState_Init();  // the device learns the block's initial values
  // Each row is a mode with its source and destination factors. Mode 7 must give the same pair as
  // mode 0.
  const struct { int mode; uint32_t src, dest; } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
  for (auto c : cases) {
    GR_Set_Blend_Mode(c.mode);
    g_RenderStateBlock.Apply();
    EXPECT_EQ(device->renderStates[gpu::RS_SRCBLEND], c.src) << c.mode;
    EXPECT_EQ(device->renderStates[gpu::RS_DESTBLEND], c.dest) << c.mode;
  }
}

}  // namespace

namespace {

uint32_t Bits(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  return v;
}

TEST_F(RenderStateTest, FogTakesTableModeColourAndARangeByProjection) {
  GR_3D_SetProjectionState(1.0f, 32000.0f, true);  // orthographic: start and end as given
  GR_Set_Fog(true, 0x0000FF, 10.0f, 100.0f);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->renderStates[gpu::RS_FOGENABLE], 1u);
  EXPECT_EQ(device->renderStates[gpu::RS_FOGTABLEMODE], gpu::FOG_LINEAR);
  // Engine colours keep red in the low byte and the device wants it above green and blue, so
  // 0x0000FF turns into 0xFFFF0000 with full alpha.
  EXPECT_EQ(device->renderStates[gpu::RS_FOGCOLOR], 0xFFFF0000u);
  EXPECT_EQ(device->renderStates[gpu::RS_FOGSTART], Bits(10.0f));
  EXPECT_EQ(device->renderStates[gpu::RS_FOGEND], Bits(100.0f));
  // Perspective: the range relative to the near and far planes, sent at once.
  GR_3D_SetProjectionState(1.0f, 32000.0f, false);
  GR_Set_Fog(true, 0x0000FF, 10.0f, 100.0f);
  // With planes at 1 and 32000 the depth span is 31999, so a start of 10 becomes 9 / 31999, about
  // 0.00028. It is read without a flush.
  EXPECT_EQ(device->renderStates[gpu::RS_FOGSTART], Bits((10.0f - 1.0f) / 31999.0f));
  EXPECT_EQ(device->renderStates[gpu::RS_FOGEND], Bits((100.0f - 1.0f) / 31999.0f));
  GR_Set_Fog(false, 0, 0, 1.0f);
  GR_D3D_Flush_Batch();
  EXPECT_EQ(device->renderStates[gpu::RS_FOGENABLE], 0u);
  GR_3D_SetProjectionState(1.0f, 32000.0f, true);
}

TEST_F(RenderStateTest, SettingsApplyResendsTheKeptSettingsAfterAReset) {
  GR_Set_Blend_Mode(1);
  GR_Set_Culling(true);
  GR_Set_Colour_Write(true, false, true, false);
  GR_Set_Alpha_Test(true);
  GR_Set_Alpha_Test_Ref(40);
  // The flush puts these values in both the device and the cache, so the resend below has to get
  // past a cache that already holds them.
  GR_D3D_Flush_Batch();
  // The device forgets everything (a reset); the cache is told so by the settings themselves.
  std::memset(device->renderStates, 0, sizeof device->renderStates);
  GR_Settings_Apply();
  EXPECT_EQ(device->renderStates[gpu::RS_SRCBLEND], gpu::BLEND_SRCALPHA);
  EXPECT_EQ(device->renderStates[gpu::RS_DESTBLEND], gpu::BLEND_ONE);
  EXPECT_EQ(device->renderStates[gpu::RS_CULLMODE], gpu::CULL_CCW);
  // Red and blue are on, green and alpha off: bit 0 and bit 2 give 1 + 4 = 5.
  EXPECT_EQ(device->renderStates[gpu::RS_COLORWRITEENABLE], 5u);
  EXPECT_EQ(device->renderStates[gpu::RS_ALPHATESTENABLE], 1u);
  EXPECT_EQ(device->renderStates[gpu::RS_ALPHAREF], 40u);
  EXPECT_EQ(device->renderStates[gpu::RS_ALPHAFUNC], gpu::CMP_GREATER);
  EXPECT_EQ(device->renderStates[gpu::RS_ALPHABLENDENABLE], 1u);
  EXPECT_EQ(device->renderStates[gpu::RS_LIGHTING], 0u);
  EXPECT_EQ(device->renderStates[gpu::RS_ZENABLE], 0u);  // depth test only in 3-D mode
  // Back to the defaults for the tests after this one.
  GR_Set_Blend_Mode(0);
  GR_Set_Culling(false);
  GR_Set_Colour_Write(true, true, true, true);
  GR_Set_Alpha_Test(false);
  GR_Set_Alpha_Test_Ref(0);
  GR_D3D_Flush_Batch();
}

}  // namespace
