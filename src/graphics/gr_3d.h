// The 3-D state: 3-D mode, the drawing depth that 2-D drawing writes into its vertices, the
// transforms and the operations that build them, a stack of saved world transforms, the eight
// lights as the shaders read them, and the planes of the view frustum.
#pragma once

#include <cstdint>

bool GR_3D_Mode();
bool GR_3D_Start(bool enable);
void GR_3D_ClearDepthBuffer();
void GR_3D_SetDepth(float depth);
float GR_3D_GetDepth();
float GR_3D_Near();
float GR_3D_Far();
bool GR_3D_OrthoProjection();
// Written by every projection here and by the view projection of the core.
void GR_3D_SetProjectionState(float zNear, float zFar, bool ortho);
// Read by sprite drawing: while set (or in 3-D mode) its off-view culling is skipped.
extern bool g_SurfaceTargetFlag;

void GR_3D_SetProjection(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy, float uz);
void GR_3D_SetProjectionExt(float fx, float fy, float fz, float tx, float ty, float tz, float ux, float uy,
                            float uz, float angle, float aspect, float zNear, float zFar);
void GR_3D_SetProjectionOrtho(float x, float y, float w, float h, float angle);
void GR_3D_SetProjectionPerspective(float x, float y, float w, float h, float angle);

void GR_3D_Transform_SetIdentity();
void GR_3D_Transform_SetTranslation(float x, float y, float z);
void GR_3D_Transform_SetScaling(float x, float y, float z);
void GR_3D_Transform_SetRotationX(float angle);
void GR_3D_Transform_SetRotationY(float angle);
void GR_3D_Transform_SetRotationZ(float angle);
void GR_3D_Transform_SetRotationAxis(float x, float y, float z, float angle);
void GR_3D_Transform_AddTranslation(float x, float y, float z);
void GR_3D_Transform_AddScaling(float x, float y, float z);
void GR_3D_Transform_AddRotationX(float angle);
void GR_3D_Transform_AddRotationY(float angle);
void GR_3D_Transform_AddRotationZ(float angle);
void GR_3D_Transform_AddRotationAxis(float x, float y, float z, float angle);

void GR_3D_TransformStack_Clear();
bool GR_3D_TransformStack_Empty();
bool GR_3D_TransformStack_Push();
bool GR_3D_TransformStack_Pop();
bool GR_3D_TransformStack_Top();
bool GR_3D_TransformStack_Discard();
void GR_3D_TransformVertex(float* x, float* y, float* z);

struct GR_3D_Light {
  float positionRange[4];
  float colour[4];
  float direction[4];
  float enabled;
};
const GR_3D_Light* GR_3D_Lights();  // 8 records
void GR_3D_Light_DefineDirection(int index, float dx, float dy, float dz, uint32_t colour);
void GR_3D_Light_DefinePoint(int index, float x, float y, float z, float range, uint32_t colour);
void GR_3D_Light_Enable(int index, bool on);
void GR_3D_Light_DefineAmbient(uint32_t colour);
uint32_t GR_3D_Light_Ambient();
void GR_3D_SetLighting(bool on);
bool GR_3D_GetLighting();

void GR_3D_FrustumBuild();
const float* GR_3D_FrustumPlanes();  // 6 x {a, b, c, d}
int GR_3D_FrustumTestSphere(float x, float y, float z, float r);
