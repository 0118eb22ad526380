// 3-D primitives and shapes. See primitives_3d.h.
#include "graphics/primitives_3d.h"

#include <cmath>
#include <cstring>

#include "graphics/d3d_texture.h"
#include "graphics/graphics_core.h"
#include "graphics/graphics_recorder.h"
#include "graphics/render_state_block.h"
#include "graphics/texture_table.h"

namespace {

// Collects 3-D vertices in one static staging buffer and passes them on in chunks, either to a
// recorder or into the vertex batch. Begin sets the kind, texture and chunk limit, the vertex
// calls all end in Append, and End submits what is left. When a chunk fills, it is submitted early
// and the vertices a strip or fan continues from are carried over, so long primitives stay
// connected. The solid shapes are built from these same calls, so drawing one discards a primitive
// the caller still has open.
struct Staging {
  VertexPNCT vertices[kStagingVertices];
  uint8_t takesDrawColour[kStagingVertices];
  int32_t count = 0;
  int32_t kind = 0;
  int32_t limit = 0;
  int32_t textureId = -1;
  const TexturePageEntry* entry = nullptr;
  float textureWidth = 1.0f, textureHeight = 1.0f;
  GraphicsRecorder* recorder = nullptr;
  bool tookDrawColour = false;
  Primitive3DChunkSink sink = nullptr;
};
Staging g_s;

constexpr float kPi = 3.14159265358979f;

// Vertices per chunk for each kind; triangle lists stop one short of the buffer. An unknown kind
// gives 0, which Append replaces with the full buffer size.
int32_t LimitOf(int32_t kind) {
  switch (kind) {
    case 1: case 2: case 3: case 5: case 6: return kStagingVertices;
    case 4: return kStagingVertices - 1;
    default: return 0;
  }
}

void Submit() {
  // An unknown kind is dropped here, so its vertices can be collected but are never passed on.
  if (g_s.kind < 1 || g_s.kind > 6 || g_s.count <= 0) return;
  // The sink sees each chunk whether it is then recorded or drawn.
  if (g_s.sink != nullptr) g_s.sink(g_s.kind, g_s.count, g_s.vertices);
  // Recording replaces drawing. The flags go along so the recorder can tell which vertices took
  // their colour from the draw state.
  if (g_s.recorder != nullptr) {
    g_s.recorder->Record(g_s.kind, g_s.count, g_s.vertices, g_s.takesDrawColour);
    return;
  }
  void* room = GR_D3D_Alloc_Verts(g_s.kind, GR_Texture_GetBackend(g_s.textureId), kStridePNCT, g_s.count);
  // The copy is measured in sizeof(VertexPNCT), so kStridePNCT must equal that size. Without room
  // the chunk is lost, but collecting goes on.
  if (room != nullptr) std::memcpy(room, g_s.vertices, static_cast<size_t>(g_s.count) * sizeof(VertexPNCT));
}

// Empties a full chunk, carrying over the vertices that strips and fans continue from.
void EmptyChunk() {
  // Must be at least 1, as vertices[n - 1] is read; Append calls this only with a full chunk.
  int32_t n = g_s.count;
  // Taken as copies because the carried vertices are written over the start of the same buffer.
  VertexPNCT first = g_s.vertices[0], a = g_s.vertices[n >= 2 ? n - 2 : 0], b = g_s.vertices[n - 1];
  uint8_t fFirst = g_s.takesDrawColour[0], fa = g_s.takesDrawColour[n >= 2 ? n - 2 : 0], fb = g_s.takesDrawColour[n - 1];
  Submit();
  auto put = [](int32_t i, const VertexPNCT& v, uint8_t f) {
    g_s.vertices[i] = v;
    g_s.takesDrawColour[i] = f;
  };
  switch (g_s.kind) {
    // A line strip goes on from its last point alone.
    case 3:
      put(0, b, fb);
      g_s.count = 1;
      break;
    case 5:
      // An odd count repeats A so that the following triangles keep their winding.
      if (n % 2 == 0) {
        put(0, a, fa);
        put(1, b, fb);
        g_s.count = 2;
      } else {
        put(0, a, fa);
        put(1, a, fa);
        put(2, b, fb);
        g_s.count = 3;
      }
      break;
    // Each fan triangle uses the hub, so the first vertex is carried along with the last.
    case 6:
      put(0, first, fFirst);
      put(1, b, fb);
      g_s.count = 2;
      break;
    default:
      g_s.count = 0;
      break;
  }
}

void Append(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, bool drawColour, float u, float v) {
  int32_t full = g_s.limit > 0 ? g_s.limit : kStagingVertices;
  // Emptied when a further vertex arrives, not when the buffer fills, so a primitive that fits
  // exactly goes out once, from End.
  if (g_s.count >= full) EmptyChunk();
  // Rescales u, v from the entry's own 0 to 1 range to its rectangle on the page. With sourceX
  // 128, targetWidth 64 and a 512-wide page, u 1 becomes 192 / 512 = 0.375.
  if (g_s.entry != nullptr) {
    u = (static_cast<float>(g_s.entry->sourceX) + static_cast<float>(g_s.entry->targetWidth) * u) / g_s.textureWidth;
    v = (static_cast<float>(g_s.entry->sourceY) + static_cast<float>(g_s.entry->targetHeight) * v) / g_s.textureHeight;
  }
  g_s.vertices[g_s.count] = VertexPNCT{x, y, z, nx, ny, nz, colour, u, v};
  g_s.takesDrawColour[g_s.count] = drawColour ? 1 : 0;
  // Stays set across primitives until GR_3D_ResetTookDrawColour clears it.
  if (drawColour) g_s.tookDrawColour = true;
  ++g_s.count;
}

// Clears the lowest bit of the ARGB word, which changes blue by one level at most.
uint32_t DrawColour() { return GR_Draw_GetARGB() & ~1u; }

// Appends a vertex in the current draw colour and flags it so; every solid shape goes through
// here.
void Plain(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Append(x, y, z, nx, ny, nz, DrawColour(), true, u, v);
}

// Shapes switch texture repeat on for their own vertices only.
struct ShapeScope {
  bool repeat;
  ShapeScope() : repeat(GR_Get_Texture_Repeat()) {
    // Vertices already in the batch must be drawn under the old repeat setting before it changes.
    GR_D3D_Flush_Batch();
    GR_Set_Texture_Repeat_Stage(0, true);
  }
  ~ShapeScope() {
    // The shape's own vertices go out while repeat is still on; only then is the saved setting
    // restored. As a destructor this also covers early returns.
    GR_D3D_Flush_Batch();
    GR_Set_Texture_Repeat_Stage(0, repeat);
  }
};

// Three steps is the least that encloses an area.
int32_t ClampSteps(int32_t steps) { return steps < 3 ? 3 : (steps > 128 ? 128 : steps); }

// The ellipse that the round shapes follow. Index steps comes back to the angle of index 0, up to
// float rounding; loops run to it inclusively to close the shape.
struct Ring {
  float cx, cy, rx, ry;
  int32_t steps;
  float c(int32_t i) const { return std::cos(2.0f * kPi * static_cast<float>(i) / static_cast<float>(steps)); }
  float s(int32_t i) const { return std::sin(2.0f * kPi * static_cast<float>(i) / static_cast<float>(steps)); }
};

// The cap of a cylinder or cone at z1: centre, then the ring from the last step down to 0.
void CapZ1(const Ring& r, float z1, int32_t texture) {
  GR_3D_Primitive_Begin(6, texture);
  Plain(r.cx, r.cy, z1, 0, 0, -1, 0, 0);
  // Counting down reverses the winding against the z2 cap of the cylinder, to suit the opposite
  // normal.
  for (int32_t i = r.steps; i >= 0; --i) Plain(r.cx + r.c(i) * r.rx, r.cy + r.s(i) * r.ry, z1, 0, 0, -1, 0, 0);
  GR_3D_Primitive_End();
}

}  // namespace

uint32_t GR_3D_PackColour(uint32_t colour, float alpha) {
  // Forces the lowest bit of red on, so colour 0 packs with red 1.
  colour |= 1u;
  // Alpha is limited to 0 to 1, then rounded: 0.5 gives 127.5 and so 128. Colour 0x0000FF at that
  // alpha packs to 0x80FF0000.
  uint32_t a = alpha > 1.0f ? 255u : (alpha < 0.0f ? 0u : static_cast<uint32_t>(std::lround(255.0f * alpha)));
  uint32_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  return a << 24 | red << 16 | green << 8 | blue;
}

// The pointer is kept without ownership, so the recorder must outlive its use here; null returns
// to drawing into the batch.
void GR_3D_SetRecorder(GraphicsRecorder* recorder) { g_s.recorder = recorder; }
bool GR_3D_TookDrawColour() { return g_s.tookDrawColour; }
void GR_3D_ResetTookDrawColour() { g_s.tookDrawColour = false; }
void GR_3D_SetChunkSink(Primitive3DChunkSink sink) { g_s.sink = sink; }

// Tries the value as a texture id first, then as a page entry. If neither works, or the entry's
// page has no backend texture, the primitive stays untextured and u, v are left unscaled.
void GR_3D_Primitive_Begin(int32_t kind, int32_t texture) {
  g_s.count = 0;
  g_s.kind = kind;
  g_s.textureId = -1;
  g_s.entry = nullptr;
  if (GR_Texture_Exists(texture)) {
    g_s.textureId = texture;
  } else if (texture != -1) {
    TexturePageEntry* entry = nullptr;
    int32_t id = -1;
    if (GR_Texture_ResolveValue(texture, &entry, &id) && entry != nullptr) {
      const GR_D3D_Texture* t = GR_Texture_GetBackend(entry->texture);
      if (t != nullptr) {
        g_s.entry = entry;
        g_s.textureId = entry->texture;
        g_s.textureWidth = static_cast<float>(Texture_Width(t));
        g_s.textureHeight = static_cast<float>(Texture_Height(t));
      }
    }
  }
  g_s.limit = LimitOf(kind);
}

void GR_3D_Primitive_End() {
  Submit();
  // Makes a second End harmless, since an empty buffer is not submitted.
  g_s.count = 0;
}

void GR_3D_Vertex(float x, float y, float z) { Plain(x, y, z, 0, 0, 0, 0, 0); }
void GR_3D_Vertex_Colour(float x, float y, float z, uint32_t colour, float alpha) {
  Append(x, y, z, 0, 0, 0, GR_3D_PackColour(colour, alpha), false, 0, 0);
}
void GR_3D_Vertex_Texture(float x, float y, float z, float u, float v) { Plain(x, y, z, 0, 0, 0, u, v); }
void GR_3D_Vertex_Texture_Colour(float x, float y, float z, float u, float v, uint32_t colour, float alpha) {
  Append(x, y, z, 0, 0, 0, GR_3D_PackColour(colour, alpha), false, u, v);
}
void GR_3D_Vertex_Normal(float x, float y, float z, float nx, float ny, float nz) { Plain(x, y, z, nx, ny, nz, 0, 0); }
void GR_3D_Vertex_Normal_Colour(float x, float y, float z, float nx, float ny, float nz, uint32_t colour, float alpha) {
  Append(x, y, z, nx, ny, nz, GR_3D_PackColour(colour, alpha), false, 0, 0);
}
void GR_3D_Vertex_Normal_Texture(float x, float y, float z, float nx, float ny, float nz, float u, float v) {
  Plain(x, y, z, nx, ny, nz, u, v);
}
void GR_3D_Vertex_Normal_Texture_Colour(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                                        uint32_t colour, float alpha) {
  Append(x, y, z, nx, ny, nz, GR_3D_PackColour(colour, alpha), false, u, v);
}

// Sends all six faces as one list of 36 vertices. Corners are repeated for each face so that each
// keeps its own flat normal; hr and vr are the texture repeats across a face.
void GR_3D_DrawBlock(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr) {
  ShapeScope scope;
  GR_3D_Primitive_Begin(4, texture);
  // Each face: four corners (a, b, c, d) in (0,0), (0,vr), (hr,vr), (hr,0) order, as a, b, c, c, d, a.
  auto face = [&](const float p[4][3], float nx, float ny, float nz) {
    const float uv[4][2] = {{0, 0}, {0, vr}, {hr, vr}, {hr, 0}};
    for (int k : {0, 1, 2, 2, 3, 0}) Plain(p[k][0], p[k][1], p[k][2], nx, ny, nz, uv[k][0], uv[k][1]);
  };
  const float zLow[4][3] = {{x1, y1, z1}, {x1, y2, z1}, {x2, y2, z1}, {x2, y1, z1}};
  face(zLow, 0, 0, -1);
  // The z2 face turns the other way: (0,0), (hr,0), (hr,vr), (hr,vr), (0,vr), (0,0).
  const float zHigh[4][3] = {{x1, y1, z2}, {x1, y2, z2}, {x2, y2, z2}, {x2, y1, z2}};
  for (int k : {0, 3, 2, 2, 1, 0}) {
    const float uv[4][2] = {{0, 0}, {0, vr}, {hr, vr}, {hr, 0}};
    Plain(zHigh[k][0], zHigh[k][1], zHigh[k][2], 0, 0, 1, uv[k][0], uv[k][1]);
  }
  // On the four sides v follows z, and u walks round the block: x1 to x2 here, then y2 to y1, x2
  // to x1 and y1 to y2.
  const float yHigh[4][3] = {{x1, y2, z1}, {x1, y2, z2}, {x2, y2, z2}, {x2, y2, z1}};
  face(yHigh, 0, 1, 0);
  const float xHigh[4][3] = {{x2, y2, z1}, {x2, y2, z2}, {x2, y1, z2}, {x2, y1, z1}};
  face(xHigh, 1, 0, 0);
  const float yLow[4][3] = {{x2, y1, z1}, {x2, y1, z2}, {x1, y1, z2}, {x1, y1, z1}};
  face(yLow, 0, -1, 0);
  const float xLow[4][3] = {{x1, y1, z1}, {x1, y1, z2}, {x1, y2, z2}, {x1, y2, z1}};
  face(xLow, -1, 0, 0);
  GR_3D_Primitive_End();
}

void GR_3D_DrawCylinder(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                        float vr, bool closed, int32_t steps) {
  ShapeScope scope;
  // The radii keep their sign, so swapped corners mirror the ring.
  Ring r{(x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2, ClampSteps(steps)};
  if (closed) {
    GR_3D_Primitive_Begin(6, texture);
    Plain(r.cx, r.cy, z2, 0, 0, 1, 0, vr);
    for (int32_t i = 0; i <= r.steps; ++i) Plain(r.cx + r.c(i) * r.rx, r.cy + r.s(i) * r.ry, z2, 0, 0, 1, 0, vr);
    GR_3D_Primitive_End();
  }
  // The side is one strip of z2, z1 pairs. The last pair repeats the first position but has u at
  // hr, so the texture does not run backwards across the seam.
  GR_3D_Primitive_Begin(5, texture);
  for (int32_t i = 0; i <= r.steps; ++i) {
    float c = r.c(i), s = r.s(i), u = static_cast<float>(i) * hr / static_cast<float>(r.steps);
    Plain(r.cx + c * r.rx, r.cy + s * r.ry, z2, c, s, 0, u, vr);
    Plain(r.cx + c * r.rx, r.cy + s * r.ry, z1, c, s, 0, u, 0);
  }
  GR_3D_Primitive_End();
  if (closed) CapZ1(r, z1, texture);
}

void GR_3D_DrawCone(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr,
                    bool closed, int32_t steps) {
  ShapeScope scope;
  Ring r{(x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2, ClampSteps(steps)};
  GR_3D_Primitive_Begin(5, texture);
  for (int32_t i = 0; i <= r.steps; ++i) {
    float c = r.c(i), s = r.s(i), u = static_cast<float>(i) * hr / static_cast<float>(r.steps);
    // The tip is repeated at every step so that each column has its own u.
    Plain(r.cx, r.cy, z2, 0, 0, 1, u, vr);
    Plain(r.cx + c * r.rx, r.cy + s * r.ry, z1, c, s, 0, u, 0);
  }
  GR_3D_Primitive_End();
  if (closed) CapZ1(r, z1, texture);
}

void GR_3D_DrawEllipsoid(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr,
                         float vr, int32_t steps) {
  ShapeScope scope;
  Ring r{(x1 + x2) / 2, (y1 + y2) / 2, (x2 - x1) / 2, (y2 - y1) / 2, ClampSteps(steps)};
  float cz = (z1 + z2) / 2, rz = (z2 - z1) / 2;
  // Half as many bands as steps, rounded up, since they span half a turn: 24 steps give 12 bands
  // of 15 degrees.
  int32_t rings = (r.steps + 1) / 2;
  for (int32_t j = 0; j < rings; ++j) {
    // Angles measured from the z2 pole: at 0 the cosine is 1 and z is cz + rz, which is z2. v
    // therefore runs from 0 at z2 to vr at z1.
    float a = static_cast<float>(j) * kPi / static_cast<float>(rings);
    float b = static_cast<float>(j + 1) * kPi / static_cast<float>(rings);
    float va = static_cast<float>(j) * vr / static_cast<float>(rings);
    float vb = static_cast<float>(j + 1) * vr / static_cast<float>(rings);
    // Each band is its own strip, so nothing joins the end of one to the start of the next.
    GR_3D_Primitive_Begin(5, texture);
    for (int32_t i = 0; i <= r.steps; ++i) {
      float c = r.c(i), s = r.s(i), u = static_cast<float>(i) * hr / static_cast<float>(r.steps);
      for (auto [ang, v] : {std::pair{a, va}, std::pair{b, vb}}) {
        float sa = std::sin(ang), ca = std::cos(ang);
        Plain(r.cx + c * sa * r.rx, r.cy + s * sa * r.ry, cz + ca * rz, c * sa, s * sa, ca, u, v);
      }
    }
    GR_3D_Primitive_End();
  }
}

void GR_3D_DrawWall(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr) {
  ShapeScope scope;
  float dx = x2 - x1, dy = y2 - y1, len = std::sqrt(dx * dx + dy * dy);
  // A wall with no horizontal length has no direction to take a normal from, so nothing is drawn.
  if (len == 0.0f) return;
  // The wall's direction turned by a right angle: from (0,0) to (10,0) the normal is (0,-1).
  float nx = dy / len, ny = -dx / len;
  GR_3D_Primitive_Begin(6, texture);
  Plain(x1, y1, z1, nx, ny, 0, 0, 0);
  Plain(x2, y2, z1, nx, ny, 0, hr, 0);
  Plain(x2, y2, z2, nx, ny, 0, hr, vr);
  Plain(x1, y1, z2, nx, ny, 0, 0, vr);
  GR_3D_Primitive_End();
}

void GR_3D_DrawFloor(float x1, float y1, float z1, float x2, float y2, float z2, int32_t texture, float hr, float vr) {
  ShapeScope scope;
  GR_3D_Primitive_Begin(6, texture);
  // z1 belongs to the x1 edge and z2 to the x2 edge, so different heights slope the floor along x;
  // the normal stays (0,0,1) either way.
  Plain(x1, y1, z1, 0, 0, 1, 0, 0);
  Plain(x1, y2, z1, 0, 0, 1, 0, vr);
  Plain(x2, y2, z2, 0, 0, 1, hr, vr);
  Plain(x2, y1, z2, 0, 0, 1, hr, 0);
  GR_3D_Primitive_End();
}
