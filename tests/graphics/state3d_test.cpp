// The 3-D state: depth, mode switches, the world-transform stack, frustum spheres and the
// window-to-surface mapping.
#include <cmath>

#include "gfx_fixture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/graphics_core.h"
#include "graphics/gr_3d.h"
#include "graphics/window_mapping.h"

namespace {

// The projection a test sets (orthographic: no culling, as on a surface) goes with it: the tests
// after it draw in the two-dimensional view.
class State3DTest : public RecordingFixture {
 protected:
  void TearDown() override {
    g_HalfPixelCorrection = true;
    g_SurfaceTargetFlag = false;
    GR_3D_SetProjectionState(1.0f, 32000.0f, true);
    RecordingFixture::TearDown();
  }
};

TEST_F(State3DTest, DepthIsClampedIn3DAndZeroIn2D) {
  GR_3D_Start(false);
  GR_3D_SetDepth(123);
  EXPECT_EQ(GR_3D_GetDepth(), 0.0f);
  GR_3D_Start(true);
  GR_3D_SetDepth(20000);
  EXPECT_EQ(GR_3D_GetDepth(), 16000.0f);
  GR_3D_SetDepth(-20000);
  EXPECT_EQ(GR_3D_GetDepth(), -16000.0f);
  GR_3D_Start(false);
  GR_3D_SetDepth(-20000);
  EXPECT_EQ(GR_3D_GetDepth(), 0.0f);  // the depth of 2-D drawing
}

TEST_F(State3DTest, StartingTwiceFlushesOnce) {
  GR_D3D_Texture* t = MakeTexture();
  GR_D3D_Alloc_Verts(4, t, 24, 3);
  EXPECT_TRUE(GR_3D_Start(true));
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);
  GR_D3D_Alloc_Verts(4, t, 24, 3);
  EXPECT_TRUE(GR_3D_Start(true));
  EXPECT_EQ(device->Count("DrawPrimitive"), 1u);
  GR_3D_Start(false);
}

TEST_F(State3DTest, TheStackHoldsFiftyOneWorldTransforms) {
  GR_3D_TransformStack_Clear();
  for (int i = 0; i < 51; ++i) EXPECT_TRUE(GR_3D_TransformStack_Push()) << i;
  EXPECT_FALSE(GR_3D_TransformStack_Push());
  for (int i = 0; i < 51; ++i) EXPECT_TRUE(GR_3D_TransformStack_Pop()) << i;
  EXPECT_FALSE(GR_3D_TransformStack_Pop());
  EXPECT_TRUE(GR_3D_TransformStack_Push());
  GR_3D_TransformStack_Clear();
  EXPECT_FALSE(GR_3D_TransformStack_Pop());
  EXPECT_FALSE(GR_3D_TransformStack_Top());
  EXPECT_FALSE(GR_3D_TransformStack_Discard());
}

TEST_F(State3DTest, AddOperationsApplyAfterTheWorldTransform) {
  GR_3D_Transform_SetTranslation(10, 0, 0);
  GR_3D_Transform_AddScaling(2, 2, 2);
  float x = 0, y = 0, z = 0;
  GR_3D_TransformVertex(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 20);
  GR_3D_TransformStack_Clear();
  GR_3D_TransformStack_Push();
  GR_3D_Transform_SetIdentity();
  GR_3D_TransformStack_Pop();
  x = 1;
  GR_3D_TransformVertex(&x, &y, &z);
  EXPECT_FLOAT_EQ(x, 22);
  GR_3D_Transform_SetIdentity();
}

TEST_F(State3DTest, SpheresTouchingAPlaneFromOutsideCountAsInside) {
  GR_3D_SetProjectionOrtho(0, 0, 100, 100, 0);
  GR_3D_FrustumBuild();
  EXPECT_EQ(GR_3D_FrustumTestSphere(50, 50, 0, 1), 1);
  EXPECT_EQ(GR_3D_FrustumTestSphere(-50, 50, 0, 10), 0);
  const float* left = GR_3D_FrustumPlanes();
  // A sphere exactly its radius outside the left plane touches it.
  float d = left[0] * -5 + left[1] * 50 + left[3];
  EXPECT_EQ(GR_3D_FrustumTestSphere(-5, 50, 0, -d), 1);
}

// A point through view x projection, divided by w: normalised device coordinates.
void Project(float x, float y, float z, float* nx, float* ny, float* nz) {
  float view[16], proj[16];
  GR_D3D_Get_Transform(0, view);
  GR_D3D_Get_Transform(1, proj);
  float in[4] = {x, y, z, 1}, eye[4] = {}, clip[4] = {};
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) eye[c] += in[k] * view[k * 4 + c];
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 4; ++k) clip[c] += eye[k] * proj[k * 4 + c];
  *nx = clip[0] / clip[3];
  *ny = clip[1] / clip[3];
  *nz = clip[2] / clip[3];
}

TEST_F(State3DTest, OrthographicAndPerspectiveViewsShowTheSameRectangleOfThePlane) {
  g_HalfPixelCorrection = false;
  struct Case {
    bool ortho;
    bool surfaceFlag;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    if (c.ortho) GR_3D_SetProjectionOrtho(10, 20, 100, 50, 0);
    else GR_3D_SetProjectionPerspective(10, 20, 100, 50, 0);
    EXPECT_EQ(GR_3D_OrthoProjection(), c.ortho);
    EXPECT_EQ(g_SurfaceTargetFlag, c.surfaceFlag);
    EXPECT_FLOAT_EQ(GR_3D_Near(), 1.0f);
    EXPECT_FLOAT_EQ(GR_3D_Far(), 32000.0f);
    float x, y, z;
    Project(10, 20, 0, &x, &y, &z);  // the rectangle's top-left is the view's top-left
    EXPECT_NEAR(x, -1, 1e-4) << c.ortho;
    EXPECT_NEAR(y, 1, 1e-4) << c.ortho;
    EXPECT_GT(z, 0);
    EXPECT_LT(z, 1);
    Project(110, 70, 0, &x, &y, &z);  // y grows downwards on screen
    EXPECT_NEAR(x, 1, 1e-4) << c.ortho;
    EXPECT_NEAR(y, -1, 1e-4) << c.ortho;
  }
  // The automatic view projection takes the same two forms.
  GR_3D_Start(true);
  GR_Set_View_Projection(10, 20, 100, 50, 0);
  float x, y, z;
  Project(10, 20, 0, &x, &y, &z);
  EXPECT_FALSE(GR_3D_OrthoProjection());
  EXPECT_NEAR(x, -1, 1e-4);
  EXPECT_NEAR(y, 1, 1e-4);
  GR_3D_Start(false);
  // The view angle turns the camera about the view's centre: a corner stays a corner.
  GR_3D_SetProjectionOrtho(0, 0, 100, 100, 90);
  Project(0, 0, 0, &x, &y, &z);
  EXPECT_NEAR(std::fabs(x), 1, 1e-4);
  EXPECT_NEAR(std::fabs(y), 1, 1e-4);
  Project(50, 50, 0, &x, &y, &z);
  EXPECT_NEAR(x, 0, 1e-4);
  EXPECT_NEAR(y, 0, 1e-4);
}

TEST_F(State3DTest, WindowPointsMapOntoTheSurface) {
  int32_t savedW = g_WindowWidth, savedH = g_WindowHeight, gw = g_GameWidth, gh = g_GameHeight;
  g_WindowWidth = 128;
  g_WindowHeight = 128;
  g_GameWidth = 64;
  g_GameHeight = 64;
  int32_t x, y;
  GR_Window_To_Surface(101, 51, &x, &y);
  EXPECT_EQ(x, 50);
  EXPECT_EQ(y, 25);
  g_D3D.keepAspectRatio = true;
  g_D3D.backBufferWidth = 128;
  g_D3D.backBufferHeight = 64;
  g_WindowHeight = 64;  // a wider window: bars of 32 pixels left and right
  GR_Window_To_Surface(10, 0, &x, &y);
  EXPECT_LT(x, 0);
  g_D3D.keepAspectRatio = false;
  g_WindowWidth = savedW;
  g_WindowHeight = savedH;
  g_GameWidth = gw;
  g_GameHeight = gh;
}

}  // namespace
