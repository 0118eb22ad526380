// 3-D primitives and shapes: vertices collected in a staging array of 36-byte vertices, texture
// coordinates mapped onto a texture-page entry when the texture given is one, long primitives
// split into chunks, each chunk handed to the vertex batcher or, while a model is recorded, to
// its recorder. The current world, view and projection transforms apply.
#pragma once

#include <cstdint>

#include "graphics/batcher.h"

struct GraphicsRecorder;

constexpr int32_t kStagingVertices = 1000;

// kind: the device's primitive numbers 1..6; texture: a texture id, -1, or an entry handle.
void GR_3D_Primitive_Begin(int32_t kind, int32_t texture);
void GR_3D_Primitive_End();

// The vertex writers. Plain forms take the draw colour (bit 0 cleared); coloured forms take the
// script colour 0xBBGGRR (bit 0 set) packed with alpha.
void GR_3D_Vertex(float x, float y, float z);
void GR_3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha);
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v);
void GR_3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour, float alpha);
void GR_3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz);
void GR_3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha);
void GR_3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v);
void GR_3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                        uint32_t colour, float alpha);

// The six shapes; steps are clamped to 3..128.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr);
void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                        float vr, bool closed, int32_t steps);
void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr,
                    bool closed, int32_t steps);
void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                         float vr, int32_t steps);
void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr);
void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr);

// While set, chunks go to this recorder instead of the batcher (the model code sets it).
void GR_3D_SetRecorder(GraphicsRecorder* recorder);
// True when a vertex taking the draw colour was written since the last reset.
bool GR_3D_TookDrawColour();
void GR_3D_ResetTookDrawColour();
// The packed colour of the coloured writers: (colour | 1) as ARGB with the alpha byte.
uint32_t GR_3D_PackColour(uint32_t colour, float alpha);

// Test tooling: every submitted chunk (kind, count, vertices) is also handed here.
using Primitive3DChunkSink = void (*)(int32_t kind, int32_t n, const VertexPNCT* vertices);
void GR_3D_SetChunkSink(Primitive3DChunkSink sink);
