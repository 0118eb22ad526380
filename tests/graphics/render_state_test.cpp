// The render-state cache (engine ids to device states, redundant calls dropped) and the
// render-state block (wanted versus applied, applied only between batches).
#include "gfx_fixture.h"

namespace {

using RenderStateTest = RecordingFixture;

struct IdCase {
  int id;
  uint32_t value;
  uint32_t state;
  uint32_t sent;
};

TEST_F(RenderStateTest, EngineIdsTranslateToDeviceStates) {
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
    GR_D3D_Forget_State_Cache();
    device->ClearCalls();
    GR_D3D_Set_State(c.id, c.value);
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
  for (int id : {0, 14, 19, 22, 33, -1}) GR_D3D_Set_State(id, 1);
  EXPECT_EQ(device->Count("SetRenderState"), 0u);
  // After the defaults every later setting reaches the device once, even an equal one.
  GR_D3D_Set_Default_States();
  device->ClearCalls();
  GR_D3D_Set_State(ES_ALPHABLEND, 0);
  EXPECT_EQ(device->Count("SetRenderState"), 0u);  // the defaults just sent 0
  GR_D3D_Set_State(ES_ALPHATEST, 1);
  GR_D3D_Set_State(ES_ALPHATEST, 1);
  EXPECT_EQ(device->Count("SetRenderState"), 1u);
}

TEST_F(RenderStateTest, TheHighestEngineIdFitsTheDirtyMask) {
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
  g_RenderStateBlock.Apply();
  device->ClearCalls();
  GR_Set_Texture_Interpolation(false);
  g_RenderStateBlock.Apply();
  int point = 0;
  for (auto* c : Calls("SetSamplerState"))
    if ((c->b == gpu::SAMP_MINFILTER || c->b == gpu::SAMP_MAGFILTER) && c->c == gpu::TEXF_POINT) ++point;
  EXPECT_EQ(point, 16);
  EXPECT_FALSE(GR_Get_Texture_Interpolation());
}

TEST_F(RenderStateTest, SaveAndRestoreGoThroughTheDirtyRule) {
  GR_Set_Blend_Mode(0);
  g_RenderStateBlock.Apply();
  g_RenderStateBlock.Save();
  GR_Set_Blend_Mode(3);
  EXPECT_TRUE(RenderStateBlock_Pending());
  g_RenderStateBlock.Restore();
  EXPECT_FALSE(RenderStateBlock_Pending());
}

TEST_F(RenderStateTest, BlendModesPickTheirFactorPairs) {
  GR_RenderState_Init();  // the device learns the block's initial values
  const struct { int mode; uint32_t src, dest; } cases[] = {{0, 5, 6}, {1, 5, 2}, {2, 5, 4}, {3, 1, 4}, {7, 5, 6}};
  for (auto c : cases) {
    GR_Set_Blend_Mode(c.mode);
    g_RenderStateBlock.Apply();
    EXPECT_EQ(device->renderStates[gpu::RS_SRCBLEND], c.src) << c.mode;
    EXPECT_EQ(device->renderStates[gpu::RS_DESTBLEND], c.dest) << c.mode;
  }
}

}  // namespace
