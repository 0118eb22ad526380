// The 3-D state and the transform stack. See gr_3d.h.
#include "graphics/gr_3d.h"

#include <cmath>
#include <cstring>

#include "graphics/batcher.h"
#include "graphics/d3d_transforms.h"
#include "graphics/render_state_block.h"
#include "base/vec_matrix.h"

// Keeps the 3-D mode, depth, projection range, lights and frustum planes, and passes changes on to
// the device. Transform slot 0 is the view, 1 the projection and 2 the world. The world matrix has
// no copy here: the transform functions read it from the device, combine it and set it again, and
// the stack saves and restores it. Light calls update both a local record and the device. The
// frustum planes are a snapshot, so GR_3D_FrustumBuild must run again after the view or projection
// changes and before spheres are tested.
bool g_SurfaceTargetFlag = false;

namespace {

bool g_mode = false;
float g_depth = 0.0f;
float g_near = 1.0f, g_far = 32000.0f;
bool g_ortho = true;
Matrix g_stack[51];
// Index of the newest saved matrix, -1 when the stack is empty.
int32_t g_top = -1;
GR_3D_Light g_lights[8] = {};
uint32_t g_ambient = 0xFFFFFFFFu;
bool g_lighting = false;
// Each plane is a, b, c, d with a*x + b*y + c*z + d >= 0 on the inner side. Until the first build
// they are all zero, and no sphere with r >= 0 is rejected.
float g_planes[6][4] = {};

Matrix World() {
  Matrix m;
  GR_D3D_Get_Transform(2, m.m);
  return m;
}
void SetWorld(const Matrix& m) { GR_D3D_Set_Transform(2, m.m); }
// Vectors are rows, so the new matrix on the right acts after what is already there. With a world
// scale of 2, adding a translation of 5 takes x = 3 to 11, not 16.
void AddWorld(const Matrix& m) {
  Matrix w = World(), out;
  Matrix_Multiply(&out, &w, &m);
  SetWorld(out);
}

Matrix Translation(float x, float y, float z) {
  Matrix m;
  Matrix_BuildIdentity(&m);
  // With row vectors the translation sits in the last row, elements 12 to 14.
  m.m[12] = x;
  m.m[13] = y;
  m.m[14] = z;
  return m;
}
Matrix Scaling(float x, float y, float z) {
  Matrix m;
  Matrix_BuildIdentity(&m);
  m.m[0] = x;
  m.m[5] = y;
  m.m[10] = z;
  return m;
}
// A rotation about one of the main axes, built by the given matrix routine.
Matrix Rotation(void (*build)(Matrix*, float), float angle) {
  Matrix m;
  build(&m, angle);
  return m;
}
Matrix RotationAxis(float x, float y, float z, float angle) {
  Matrix m;
  Vec3 axis{x, y, z};
  Matrix_BuildRotationAxis(&m, &axis, -angle);
  return m;
}

// Puts the eye over the centre of the region, looking straight at the plane z = 0, and rolls the
// view by turning the up vector. The angle is in degrees: 0 gives up = (0, 1, 0), 90 gives about
// (-1, 0, 0).
void ViewOf(float x, float y, float w, float h, float angle, float eyeZ) {
  float cx = x + w / 2, cy = y + h / 2;
  float a = -angle * kDegToRad;
  Vec3 eye{cx, cy, eyeZ}, target{cx, cy, 0}, up{std::sin(a), std::cos(a), 0};
  Matrix view;
  Matrix_BuildLookAt(&view, &eye, &target, &up);
  GR_D3D_Set_Transform(0, view.m);
}

}  // namespace

bool GR_3D_Mode() { return g_mode; }
float GR_3D_Near() { return g_near; }
float GR_3D_Far() { return g_far; }
bool GR_3D_OrthoProjection() { return g_ortho; }
// Only records the values for the getters; the callers set the matrix itself.
void GR_3D_SetProjectionState(float zNear, float zFar, bool ortho) {
  g_near = zNear;
  g_far = zFar;
  g_ortho = ortho;
}

bool GR_3D_Start(bool enable) {
  if (enable == g_mode) return true;
  // Waiting quads must be drawn under the old state before perspective and hidden-surface settings
  // change.
  GR_D3D_Flush_Batch();
  g_mode = enable;
  GR_3D_SetPerspective(enable);
  GR_3D_SetHidden(enable);
  return true;
}

void GR_3D_ClearDepthBuffer() {
  if (g_mode) GR_D3D_Clear(0, 1.0f, 0, 6);
}

// Outside 3-D mode the depth is forced to 0 whatever is passed. In 3-D mode it is held to
// -16000..16000; the orthographic eye at z = -16000 with a far plane of 32000 reaches exactly to z
// = 16000.
void GR_3D_SetDepth(float depth) {
  if (!g_mode) {
    g_depth = 0.0f;
    return;
  }
  // NaN passes through both comparisons and is kept as it comes.
  if (depth < -16000.0f) depth = -16000.0f;
  if (depth > 16000.0f) depth = 16000.0f;
  g_depth = depth;
}
float GR_3D_GetDepth() { return g_depth; }

// Sets the view alone; the projection matrix and the recorded near and far stay as they were.
void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz) {
  Vec3 eye{fx, fy, fz}, target{tx, ty, tz}, up{ux, uy, uz};
  Matrix view;
  Matrix_BuildLookAt(&view, &eye, &target, &up);
  GR_D3D_Set_Transform(0, view.m);
}

void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz,
                            float angle, float aspect, float zNear, float zFar) {
  GR_3D_SetProjection(fx, fy, fz, tx, ty, tz, ux, uy, uz);
  GR_3D_SetProjectionState(zNear, zFar, false);
  Matrix proj;
  Matrix_BuildPerspectiveFov(&proj, angle * kDegToRad, aspect, zNear, zFar);
  GR_D3D_Set_Transform(1, proj.m);
  g_SurfaceTargetFlag = false;
}

void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle) {
  ViewOf(x, y, w, h, angle, -16000.0f);
  GR_3D_SetProjectionState(1.0f, 32000.0f, true);
  Matrix proj;
  // The negative height flips y, so that room y grows downwards on screen.
  Matrix_BuildOrtho(&proj, w, -h, 1.0f, 32000.0f);
  GR_D3D_Set_Transform(1, proj.m);
  g_SurfaceTargetFlag = true;
}

void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle) {
  // The eye stands w away from z = 0, and the view volume is 1 by h / w at distance 1, so it
  // covers exactly w by h on that plane. For 640 by 480 it is 1 by 0.75, which at distance 640
  // gives 640 by 480. w must not be 0.
  ViewOf(x, y, w, h, angle, -w);
  GR_3D_SetProjectionState(1.0f, 32000.0f, false);
  Matrix proj;
  // A negative height, as in the orthographic form: room y grows downwards on screen, so the
  // plane z = 0 shows the region the right way up (a positive one showed it upside down).
  Matrix_BuildPerspective(&proj, w / w, -h / w, 1.0f, 32000.0f);
  GR_D3D_Set_Transform(1, proj.m);
  g_SurfaceTargetFlag = false;
}

void GR_3D_Transform_SetIdentity() {
  Matrix m;
  Matrix_BuildIdentity(&m);
  SetWorld(m);
}
void GR_3D_Transform_SetTranslation(float x, float y, float z) { SetWorld(Translation(x, y, z)); }
void GR_3D_Transform_SetScaling(float x, float y, float z) { SetWorld(Scaling(x, y, z)); }
void GR_3D_Transform_SetRotationX(float angle) { SetWorld(Rotation(Matrix_BuildRotationX, angle)); }
void GR_3D_Transform_SetRotationY(float angle) { SetWorld(Rotation(Matrix_BuildRotationY, angle)); }
void GR_3D_Transform_SetRotationZ(float angle) { SetWorld(Rotation(Matrix_BuildRotationZ, angle)); }
void GR_3D_Transform_SetRotationAxis(float x, float y, float z, float angle) { SetWorld(RotationAxis(x, y, z, angle)); }
void GR_3D_Transform_AddTranslation(float x, float y, float z) { AddWorld(Translation(x, y, z)); }
void GR_3D_Transform_AddScaling(float x, float y, float z) { AddWorld(Scaling(x, y, z)); }
void GR_3D_Transform_AddRotationX(float angle) { AddWorld(Rotation(Matrix_BuildRotationX, angle)); }
void GR_3D_Transform_AddRotationY(float angle) { AddWorld(Rotation(Matrix_BuildRotationY, angle)); }
void GR_3D_Transform_AddRotationZ(float angle) { AddWorld(Rotation(Matrix_BuildRotationZ, angle)); }
void GR_3D_Transform_AddRotationAxis(float x, float y, float z, float angle) { AddWorld(RotationAxis(x, y, z, angle)); }

void GR_3D_TransformStack_Clear() { g_top = -1; }
bool GR_3D_TransformStack_Empty() { return g_top < 0; }
bool GR_3D_TransformStack_Push() {
  // The last push allowed takes g_top from 49 to 50, filling the 51st and final entry. A refused
  // push saves nothing, so it must not be matched by a pop.
  if (g_top >= 50) return false;
  ++g_top;
  g_stack[g_top] = World();
  return true;
}
bool GR_3D_TransformStack_Pop() {
  if (g_top < 0) return false;
  SetWorld(g_stack[g_top]);
  --g_top;
  return true;
}
// Restores the saved matrix but keeps it on the stack, where Pop removes it and Discard removes it
// without touching the world.
bool GR_3D_TransformStack_Top() {
  if (g_top < 0) return false;
  SetWorld(g_stack[g_top]);
  return true;
}
bool GR_3D_TransformStack_Discard() {
  if (g_top < 0) return false;
  --g_top;
  return true;
}

void GR_3D_TransformVertex(float* x, float* y, float* z) {
  Matrix w = World();
  // The fourth component of 1 makes the world's translation count. The result's fourth component
  // is dropped, with no division by it.
  float in[4] = {*x, *y, *z, 1.0f}, out[4];
  Matrix_TransformRow(&w, in, out);
  *x = out[0];
  *y = out[1];
  *z = out[2];
}

const GR_3D_Light* GR_3D_Lights() { return g_lights; }

void GR_3D_Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour) {
  // Wraps any index, negative ones too, into 0..7: 9 becomes 1 and -1 becomes 7.
  int i = ((index % 8) + 8) % 8;
  GR_3D_Light& l = g_lights[i];
  Vec3 d{dx, dy, dz}, n;
  Vec3_Normalise(&d, &n);
  // Clears what an earlier point light may have left in this slot; DefinePoint clears the
  // direction in turn.
  std::memset(l.positionRange, 0, sizeof l.positionRange);
  // The lowest byte goes to the first component: 0x0000FF gives 1, 0, 0.
  l.colour[0] = static_cast<float>(colour & 0xFF) / 255.0f;
  l.colour[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  l.colour[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  l.colour[3] = 1.0f;
  // The record holds the unit vector pointing back towards the light, while the device call below
  // gets the direction as passed.
  l.direction[0] = -n.x;
  l.direction[1] = -n.y;
  l.direction[2] = -n.z;
  l.direction[3] = 1.0f;
  GR_D3D_Set_Direction_Light(i, dx, dy, dz, colour);
}

void GR_3D_Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour) {
  int i = ((index % 8) + 8) % 8;
  GR_3D_Light& l = g_lights[i];
  l.positionRange[0] = x;
  l.positionRange[1] = y;
  l.positionRange[2] = z;
  l.positionRange[3] = range;
  l.colour[0] = static_cast<float>(colour & 0xFF) / 255.0f;
  l.colour[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  l.colour[2] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  l.colour[3] = 1.0f;
  std::memset(l.direction, 0, sizeof l.direction);
  GR_D3D_Set_Point_Light(i, x, y, z, range, colour);
}

void GR_3D_Light_Enable(int index, bool on) {
  int i = ((index % 8) + 8) % 8;
  // Kept apart from the definition, so redefining a light does not switch it on or off.
  g_lights[i].enabled = on ? 1.0f : 0.0f;
  GR_D3D_Light_Enable(i, on);
}

void GR_3D_Light_DefineAmbient(uint32_t colour) {
  g_ambient = colour;
  GR_D3D_Set_Ambient(colour);
}
uint32_t GR_3D_Light_Ambient() { return g_ambient; }
void GR_3D_SetLighting(bool on) {
  g_lighting = on;
  GR_Set_Lighting(on);
}
bool GR_3D_GetLighting() { return g_lighting; }

// Takes the six planes from the product of view and projection. The world matrix is left out, so
// the planes are in world space and so must be the spheres tested.
void GR_3D_FrustumBuild() {
  float view[16], proj[16];
  GR_D3D_Get_Transform(0, view);
  GR_D3D_Get_Transform(1, proj);
  Matrix a, b, m;
  std::memcpy(a.m, view, 64);
  std::memcpy(b.m, proj, 64);
  Matrix_Multiply(&m, &a, &b);
  // Copies column k. Its dot product with the row (x, y, z, 1) is clip coordinate k, with k = 3
  // giving w.
  auto col = [&](int k, float out[4]) {
    out[0] = m.m[k];
    out[1] = m.m[4 + k];
    out[2] = m.m[8 + k];
    out[3] = m.m[12 + k];
  };
  float c0[4], c1[4], c2[4], c3[4];
  col(0, c0);
  col(1, c1);
  col(2, c2);
  col(3, c3);
  for (int i = 0; i < 4; ++i) {
    // A point is inside when -w <= x <= w, which is w + x >= 0 and w - x >= 0; y works the same
    // way. Depth runs from 0 to w, so the near plane is the z column alone.
    g_planes[0][i] = c3[i] + c0[i];
    g_planes[1][i] = c3[i] - c0[i];
    g_planes[2][i] = c3[i] - c1[i];
    g_planes[3][i] = c3[i] + c1[i];
    g_planes[4][i] = c2[i];
    g_planes[5][i] = c3[i] - c2[i];
  }
  for (auto& p : g_planes) {
    // Unit normals make the plane equation a true distance that can be compared with a radius: (0,
    // 0, 2, 10) becomes (0, 0, 1, 5). A zero normal is left undivided.
    float len = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    if (len > 0)
      for (float& v : p) v /= len;
  }
}

const float* GR_3D_FrustumPlanes() { return &g_planes[0][0]; }

// Returns 0 only when the sphere lies wholly behind one plane. For the plane (0, 0, 1, 5) and z =
// -7, r = 1 sums to -1 and is rejected, while r = 2 sums to 0 and passes. A sphere just outside a
// corner can still pass, so 1 means possibly visible.
int GR_3D_FrustumTestSphere(float x, float y, float z, float r) {
  for (const auto& p : g_planes)
    if (p[0] * x + p[1] * y + p[2] * z + p[3] + r < 0.0f) return 0;
  return 1;
}
