// Particle drawing over the recording device: the vertices of shape quads (size, scale, angle,
// colour and alpha bytes, depth), blending per particle, the draw order, skipped particles, the
// sprite frames, and the depth merge of the room draw.
#include <cmath>
#include <vector>

#include "base/random.h"
#include "graphics/background.h"
#include "graphics/gfx_fixture.h"
#include "graphics/gr_3d.h"
#include "world/room_draw.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "particles/particle_system.h"
#include "world/instance.h"
#include "world/room.h"

namespace {

class ParticleDrawTest : public RecordingFixture {
 protected:
  void SetUp() override {
    RecordingFixture::SetUp();
    GR_Texture_ClearTable();
    Sprite_DeleteAll();
    Particle_Init();
    Random_SetSeed(1);
    shapeTexture = GR_Texture_CreateEmpty(64, 64, false);
    ASSERT_GE(shapeTexture, 0);
    for (int32_t n = 0; n < kParticleShapeCount; ++n) Particle_SetShapeTexture(n, shapeTexture);
    sys = ParticleSystem_Create();
    type = ParticleType_Create();
  }
  void TearDown() override {
    for (int32_t n = 0; n < kParticleShapeCount; ++n) Particle_SetShapeTexture(n, -1);
    Particle_Init();
    Sprite_DeleteAll();
    GR_Texture_FreeAll();
    RecordingFixture::TearDown();
  }
  // One particle of `t` at (x, y); its record.
  Particle& Put(float x, float y, int32_t t = -1) {
    ParticleSystem_CreateParticles(sys, x, y, t < 0 ? type : t, 1);
    return ParticleSystem_Get(sys)->particles[ParticleSystem_Count(sys) - 1];
  }
  // Every drawn vertex, in drawing order, after the batch is flushed.
  std::vector<VertexPCT> Vertices() {
    GR_D3D_Flush_Batch();
    std::vector<VertexPCT> all;
    for (size_t i = 0; i < device->drawnVertices.size(); ++i)
      for (const VertexPCT& v : Drawn(i)) all.push_back(v);
    return all;
  }
  // For each draw call: whether additive blending (source alpha, destination one) was set.
  std::vector<bool> AdditiveAtEachDraw() {
    GR_D3D_Flush_Batch();
    std::vector<bool> out;
    uint32_t dest = device->renderStates[gpu::RS_DESTBLEND];
    for (const auto& c : device->calls) {
      if (c.name == "SetRenderState" && c.a == gpu::RS_DESTBLEND) dest = c.b;
      if (c.name == "DrawPrimitive") out.push_back(dest == gpu::BLEND_ONE);
    }
    return out;
  }
  // The texture bound at each draw call.
  std::vector<const void*> TextureAtEachDraw() {
    GR_D3D_Flush_Batch();
    std::vector<const void*> out;
    const void* bound = nullptr;
    for (const auto& c : device->calls) {
      if (c.name == "SetTexture" && c.a == 0) bound = c.object;
      if (c.name == "DrawPrimitive") out.push_back(bound);
    }
    return out;
  }
  int32_t shapeTexture = -1, sys = -1, type = -1;
};

TEST_F(ParticleDrawTest, AShapeQuadSpansSizeTimesScaleAroundTheTruncatedCentre) {
  ParticleType_SetSize(type, 0.5f, 0.5f, 0, 0);
  ParticleType_SetScale(type, 2, 1);
  ParticleSystem_SetPosition(sys, 0.6f, -0.5f);
  Put(10.7f, 20.2f);
  ParticleSystem_Draw(sys);
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 6u);
  ASSERT_EQ(device->Count("DrawPrimitive"), 1u);
  EXPECT_EQ(Calls("DrawPrimitive")[0]->a, static_cast<uint32_t>(gpu::PT_TRIANGLELIST));
  // Centre (11, 19): 64 x 32 pixels, corners TL TR BR BR BL TL.
  const float xs[6] = {-21, 43, 43, 43, -21, -21}, ys[6] = {3, 3, 35, 35, 35, 3};
  const float us[6] = {0, 1, 1, 1, 0, 0}, vs[6] = {0, 0, 1, 1, 1, 0};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(v[i].x, xs[i]);
    EXPECT_EQ(v[i].y, ys[i]);
    EXPECT_EQ(v[i].u, us[i]);
    EXPECT_EQ(v[i].v, vs[i]);
    EXPECT_EQ(v[i].z, 0.0f);
  }
}

TEST_F(ParticleDrawTest, NearlyZeroAnglesAreAxisAlignedAndNinetyTurnsCounterClockwise) {
  struct Case {
    float orientation;
    float x[4], y[4];  // TL TR BR BL, centre (100, 100), half sides 32
  } cases[] = {
      {0.005f, {68, 132, 132, 68}, {68, 68, 132, 132}},
      {-0.009f, {68, 132, 132, 68}, {68, 68, 132, 132}},
      // A quarter turn counter-clockwise on screen: the top left corner goes to the bottom left.
      {90, {68, 68, 132, 132}, {132, 68, 68, 132}},
      {180, {132, 68, 68, 132}, {132, 132, 68, 68}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.orientation);
    device->ClearCalls();
    ParticleSystem_ClearParticles(sys);
    ParticleType_SetOrientation(type, c.orientation, c.orientation, 0, 0, false);
    Put(100, 100);
    ParticleSystem_Draw(sys);
    std::vector<VertexPCT> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    const int corner[6] = {0, 1, 2, 2, 3, 0};
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(v[i].x, c.x[corner[i]], 1e-3) << i;
      EXPECT_NEAR(v[i].y, c.y[corner[i]], 1e-3) << i;
    }
  }
}

TEST_F(ParticleDrawTest, TheColourWordHasTheClampedAlphaByteAndRedAndBlueExchanged) {
  struct Case {
    float alpha;
    uint32_t argb;
  } cases[] = {{1.2f, 0xFF563412}, {-0.1f, 0x00563412}, {0.5f, 0x7F563412}, {1.0f, 0xFF563412}};
  for (const Case& c : cases) {
    device->ClearCalls();
    ParticleSystem_ClearParticles(sys);
    ParticleSystem_CreateParticlesColour(sys, 5, 5, type, 0x123456, 1);
    ParticleSystem_Get(sys)->particles[0].alpha = c.alpha;
    ParticleSystem_Draw(sys);
    std::vector<VertexPCT> v = Vertices();
    ASSERT_EQ(v.size(), 6u);
    for (const VertexPCT& k : v) EXPECT_EQ(k.colour, c.argb) << c.alpha;
  }
}

TEST_F(ParticleDrawTest, VerticesTakeTheDrawingDepth) {
  bool perspective = GR_3D_GetPerspective();
  float depth = GR_3D_GetDepth();
  GR_3D_Start(true);
  GR_3D_SetDepth(7);
  Put(0, 0);
  ParticleSystem_Draw(sys);
  std::vector<VertexPCT> v = Vertices();
  GR_3D_Start(false);
  GR_3D_SetPerspective(perspective);
  GR_3D_SetDepth(depth);  // the tests after this one draw at the depth they had
  ASSERT_EQ(v.size(), 6u);
  for (const VertexPCT& k : v) EXPECT_EQ(k.z, 7.0f);
}

TEST_F(ParticleDrawTest, AdditiveTypesSwitchBlendingForTheirParticlesOnly) {
  int32_t additive = ParticleType_Create();
  ParticleType_SetBlend(additive, true);
  Put(0, 0);
  Put(10, 0, additive);
  Put(20, 0, additive);
  Put(30, 0);
  ParticleSystem_Draw(sys);
  EXPECT_EQ(AdditiveAtEachDraw(), (std::vector<bool>{false, true, false}));
  // The next drawing of the frame starts with normal blending.
  uint32_t src = 0, dest = 0;
  GR_Get_Blend_Mode_Ext(&src, &dest);
  EXPECT_EQ(dest, static_cast<uint32_t>(gpu::BLEND_INVSRCALPHA));
  // Texture interpolation is left as it was found.
  for (bool on : {true, false}) {
    GR_Set_Texture_Interpolation(on);
    ParticleSystem_Draw(sys);
    EXPECT_EQ(GR_Get_Texture_Interpolation(), on);
  }
}

TEST_F(ParticleDrawTest, DrawOrderAndSkippedParticles) {
  int32_t badShape = ParticleType_Create(), noTexture = ParticleType_Create();
  ParticleType_SetShape(badShape, 14);
  ParticleType_SetShape(noTexture, 5);
  Particle_SetShapeTexture(5, -1);
  Put(100, 0);
  Put(200, 0).life = 0;  // no life left: skipped
  Put(300, 0, badShape);
  Put(400, 0, noTexture);
  Put(500, 0);
  auto centres = [&] {
    std::vector<float> xs;
    std::vector<VertexPCT> v = Vertices();
    for (size_t i = 0; i + 6 <= v.size(); i += 6) xs.push_back((v[i].x + v[i + 1].x) / 2);
    device->ClearCalls();
    return xs;
  };
  ParticleSystem_Draw(sys);
  EXPECT_EQ(centres(), (std::vector<float>{100, 500}));
  ParticleSystem_SetDrawOrder(sys, false);  // newest first: the newest ends up under the oldest
  ParticleSystem_Draw(sys);
  EXPECT_EQ(centres(), (std::vector<float>{500, 100}));
  ParticleSystem_Draw(sys + 1);  // no such system
  ParticleSystem_ClearParticles(sys);
  ParticleSystem_Draw(sys);  // nothing to draw
  EXPECT_TRUE(centres().empty());
}

TEST_F(ParticleDrawTest, WigglesTurnAndResizeTheDrawnQuadOnly) {
  ParticleType_SetOrientation(type, 0, 0, 0, 40, false);
  ParticleType_SetSize(type, 1, 1, 0, 0.5f);
  Particle& p = Put(100, 100);
  p.wigglePhase = 0;
  p.age = 1;  // angle wiggle ((1 + 0) mod 16) x 0.25 - 1 = -0.75; size wiggle the same
  ParticleSystem_Draw(sys);
  std::vector<VertexPCT> v = Vertices();
  ASSERT_EQ(v.size(), 6u);
  double half = (1 - 0.75 * 0.5) * 32, a = -30 * M_PI / 180;
  // The top left corner (-half, -half) turned by -30 degrees.
  EXPECT_NEAR(v[0].x, 100 + std::cos(a) * -half + std::sin(a) * -half, 1e-3);
  EXPECT_NEAR(v[0].y, 100 - std::sin(a) * -half + std::cos(a) * -half, 1e-3);
}

TEST_F(ParticleDrawTest, SpriteParticlesPickTheirFrame) {
  uint32_t pixels[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  int32_t sprite = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(pixels, 4, 1, 4, false, false, false, 0, 0, true));
  CSprite* s = Sprite_Data(sprite);
  auto frameOf = [&](const void* texture) {
    for (int f = 0; f < 4; ++f)
      if (GR_Texture_GetBackend(s->GetEntry(f)->texture)->texture == texture) return f;
    return -1;
  };
  struct Case {
    bool animate, stretch;
    int32_t age, life, offset;
    int frame;
  } cases[] = {
      {true, false, 6, 100, 0, 2},   // a frame a step, reduced by the frame count
      {true, true, 30, 60, 0, 2},    // (30 x 4) / 60
      {true, true, 59, 60, 1, 0},    // (59 x 4) / 60 = 3, plus 1
      {false, false, 50, 60, 3, 3},  // the offset alone
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "age " << c.age << " life " << c.life);
    device->ClearCalls();
    ParticleSystem_ClearParticles(sys);
    ParticleType_SetSprite(type, sprite, c.animate, c.stretch, false);
    Particle& p = Put(10, 10);
    p.age = c.age;
    p.life = c.life;
    p.imageOffset = c.offset;
    ParticleSystem_Draw(sys);
    std::vector<const void*> textures = TextureAtEachDraw();
    ASSERT_EQ(textures.size(), 1u);
    EXPECT_EQ(frameOf(textures[0]), c.frame);
  }
  // A sprite without frames draws nothing for its particles; the others still draw.
  int32_t empty = Sprite_AddEmpty();
  ASSERT_EQ(Sprite_Data(empty)->m_frameCount, 0);
  int32_t frameless = ParticleType_Create();
  ParticleType_SetSprite(frameless, empty, true, false, false);
  device->ClearCalls();
  ParticleSystem_ClearParticles(sys);
  Put(10, 10, frameless);
  Put(10, 10);
  ParticleSystem_Draw(sys);
  EXPECT_EQ(TextureAtEachDraw().size(), 1u);
}

TEST_F(ParticleDrawTest, DepthQueriesSeeOnlyExistingAutomaticallyDrawnSystems) {
  ParticleSystem_Destroy(sys);
  EXPECT_EQ(ParticleSystem_MaxDrawDepth(), -1e9f);
  EXPECT_EQ(ParticleSystem_NextDrawDepth(0), -1e9f);
  int32_t a = ParticleSystem_Create(), b = ParticleSystem_Create(), c = ParticleSystem_Create(),
          hidden = ParticleSystem_Create(), gone = ParticleSystem_Create();
  ParticleSystem_SetDepth(a, 10);
  ParticleSystem_SetDepth(b, 10.005f);
  ParticleSystem_SetDepth(c, -3);
  ParticleSystem_SetDepth(hidden, 50);
  ParticleSystem_SetAutomaticDraw(hidden, false);
  ParticleSystem_SetDepth(gone, 60);
  ParticleSystem_Destroy(gone);
  for (int32_t s : {a, b, c, hidden}) ParticleSystem_CreateParticles(s, 0, 0, type, 1);
  EXPECT_EQ(ParticleSystem_MaxDrawDepth(), 10.005f);
  // 10 and 10.005 are drawn together at 10.005, once each.
  ParticleSystem_DrawAtDepth(10.005f);
  EXPECT_EQ(Vertices().size(), 12u);
  EXPECT_EQ(ParticleSystem_NextDrawDepth(10.005f), -3.0f);
  EXPECT_EQ(ParticleSystem_NextDrawDepth(10.0f), -3.0f);
  EXPECT_EQ(ParticleSystem_NextDrawDepth(11.0f), 10.005f);
  EXPECT_EQ(ParticleSystem_NextDrawDepth(-3.0f), -1e9f);
  device->ClearCalls();
  ParticleSystem_DrawAtDepth(50);  // the hidden system is not drawn by the room
  EXPECT_EQ(Vertices().size(), 0u);
  ParticleSystem_Draw(hidden);  // but is drawn on demand
  EXPECT_EQ(Vertices().size(), 6u);
}

TEST_F(ParticleDrawTest, TheRoomDrawsASystemAfterAnInstanceAndBeforeATileOfItsDepth) {
  uint32_t white = 0xFFFFFFFFu;
  int32_t sprite = Sprite_AddEmpty();
  ASSERT_TRUE(Sprite_Data(sprite)->LoadFromPixels(&white, 1, 1, 1, false, false, false, 0, 0, true));
  int32_t background = Background_AddEmpty();
  Background_Data(background)->CreateColour(4, 4, 0xFFFFFF, false);
  CRoom room;
  auto* inst = new CInstance(1000, 0, 100000, -1, false);
  inst->i_x = 1000;
  inst->i_visible = 1;
  inst->i_spriteindex = sprite;
  inst->i_depth = 0;
  room.m_Active.Insert(inst);
  RoomTile tile;
  tile.x = 3000;
  tile.index = background;
  tile.w = tile.h = 1;
  tile.depth = 0;
  room.m_Tiles.push_back(tile);
  Put(2000, 0);
  Room_DrawByDepth(&room, 0, 0, 4000, 100);
  std::vector<float> xs;
  std::vector<VertexPCT> v = Vertices();
  for (const VertexPCT& k : v) {
    float x = std::round(k.x / 1000) * 1000;
    if (xs.empty() || xs.back() != x) xs.push_back(x);
  }
  EXPECT_EQ(xs, (std::vector<float>{1000, 2000, 3000}));
  Background_FreeTextures();
}

}  // namespace
