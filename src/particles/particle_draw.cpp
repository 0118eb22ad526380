// Drawing particle systems: each particle as a frame of its type's sprite or as one of the
// fourteen 64 x 64 shape textures written straight into the vertex batch, and the depth merge
// through which the room draw interleaves the automatically drawn systems with instances and
// tiles.
#include <cmath>

#include "graphics/batcher.h"
#include "graphics/colour.h"
#include "graphics/gr_3d.h"
#include "graphics/render_state_block.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "particles/particle_system.h"
#include "graphics/embedded_images.h"

namespace {

constexpr float kNoDepth = -1e9f;
// Systems whose depths differ by less than this are drawn together.
constexpr float kDepthTolerance = 0.01f;
constexpr float kDegreesToRadians = 0.01745329238474369f;
// A shape texture covers 64 x 64 pixels at size 1 and scale 1.
constexpr float kShapeHalfSize = 32.0f;

// Texture ids of the shapes; -1 when none was made (the texture table may hand out id 0).
int32_t g_shapeTextures[kParticleShapeCount] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

// Whether a system takes part in the room's depth merge.
const ParticleSystem* AutoDrawn(int32_t i) {
  const ParticleSystem* s = ParticleSystem_Get(i);
  return s != nullptr && s->automaticDraw ? s : nullptr;
}

// Six vertices of a triangle list: the quad of half sides (hw, hh) around (cx, cy), turned by
// angle degrees counter-clockwise on screen unless the angle is nearly 0.
void EmitShapeQuad(GR_D3D_Texture* texture, float cx, float cy, float hw, float hh, float angle, uint32_t argb) {
  // Corners top left, top right, bottom right, bottom left as offsets from the centre.
  float ox[4] = {-hw, hw, hw, -hw}, oy[4] = {-hh, -hh, hh, hh};
  float x[4], y[4];
  if (std::fabs(angle) < 0.01f) {
    for (int k = 0; k < 4; ++k) {
      x[k] = cx + ox[k];
      y[k] = cy + oy[k];
    }
  } else {
    float c = std::cos(angle * kDegreesToRadians), s = std::sin(angle * kDegreesToRadians);
    for (int k = 0; k < 4; ++k) {
      x[k] = cx + c * ox[k] + s * oy[k];
      y[k] = cy - s * ox[k] + c * oy[k];
    }
  }
  static const int kOrder[6] = {0, 1, 2, 2, 3, 0};
  static const float kU[4] = {0, 1, 1, 0}, kV[4] = {0, 0, 1, 1};
  auto* v = static_cast<VertexPCT*>(GR_D3D_Alloc_Verts(gpu::PT_TRIANGLELIST, texture, sizeof(VertexPCT), 6));
  float z = GR_3D_GetDepth();
  for (int i = 0; i < 6; ++i) {
    int k = kOrder[i];
    v[i] = {x[k], y[k], z, argb, kU[k], kV[k]};
  }
}

// The sprite frame of a particle: through the frames over its life (stretch) or one a step
// (animate), from its image offset; reduced by the frame count as the sprite would.
int32_t SpriteFrame(const ParticleType& t, const Particle& p, int32_t frames) {
  int64_t frame = p.imageOffset;
  if (t.animate) frame += t.stretch ? int64_t(p.age) * frames / p.life : int64_t(p.age);
  return static_cast<int32_t>(frame % frames);
}

// Draws particles from..to (exclusive) by step. A particle that cannot be drawn (no life left,
// a sprite without frames, a shape out of range or without texture) is skipped; the others
// are drawn. Blending is switched to additive for additive types and back to normal at the end.
void DrawRange(const ParticleSystem& s, int32_t from, int32_t to, int32_t step) {
  bool additive = false;
  for (int32_t i = from; i != to; i += step) {
    const Particle& p = s.particles.elements[i];
    if (p.life < 1) continue;
    const ParticleType& t = ParticleType_ForParticle(p.type);
    CSprite* sprite = t.sprite >= 0 && Sprite_Exists(t.sprite) ? Sprite_Data(t.sprite) : nullptr;
    GR_D3D_Texture* texture = nullptr;
    if (sprite != nullptr) {
      if (sprite->m_frameCount <= 0) continue;
    } else {
      if (t.shape < 0 || t.shape >= kParticleShapeCount || g_shapeTextures[t.shape] < 0) continue;
      texture = GR_Texture_GetBackend(g_shapeTextures[t.shape]);
      if (texture == nullptr) continue;
    }
    int64_t age = p.age, phase = p.wigglePhase;
    float angle = p.orientation + (t.orientationRelative ? p.direction : 0.0f) +
                  ParticleWiggle(age + 2 * phase, 16, 4.0f) * t.orientation.wiggle;
    float size = p.size + ParticleWiggle(age + phase, 16, 4.0f) * t.size.wiggle;
    if (t.additive && !additive) {
      GR_Set_Blend_Mode(1);
      additive = true;
    } else if (!t.additive && additive) {
      GR_Set_Blend_Mode(0);
      additive = false;
    }
    if (sprite != nullptr) {
      sprite->Draw(SpriteFrame(t, p, sprite->m_frameCount), p.x + s.x, p.y + s.y, t.xScale * size, t.yScale * size,
                   angle, p.colour, p.alpha);
    } else {
      EmitShapeQuad(texture, std::trunc(p.x + s.x), std::trunc(p.y + s.y), t.xScale * size * kShapeHalfSize,
                    t.yScale * size * kShapeHalfSize, angle, ColourAlphaToARGB(p.colour, p.alpha));
    }
  }
  GR_Set_Blend_Mode(0);
}

}  // namespace

void ParticleSystem_Draw(int32_t system) {
  const ParticleSystem* s = ParticleSystem_Get(system);
  if (s == nullptr) return;
  bool interpolation = GR_Get_Texture_Interpolation();
  if (s->oldToNew) DrawRange(*s, 0, s->particleCount, 1);
  else DrawRange(*s, s->particleCount - 1, -1, -1);
  GR_Set_Texture_Interpolation(interpolation);
}

float ParticleSystem_MaxDrawDepth() {
  float best = kNoDepth;
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i)
    if (const ParticleSystem* s = AutoDrawn(i); s != nullptr && s->depth > best) best = s->depth;
  return best;
}

// The next depth leaves out the systems that DrawAtDepth(depth) has just drawn (those within
// the tolerance), so that two systems at nearly the same depth are drawn once each, together.
float ParticleSystem_NextDrawDepth(float depth) {
  float best = kNoDepth;
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i) {
    const ParticleSystem* s = AutoDrawn(i);
    if (s != nullptr && s->depth < depth && !(std::fabs(s->depth - depth) < kDepthTolerance) && s->depth > best)
      best = s->depth;
  }
  return best;
}

void ParticleSystem_DrawAtDepth(float depth) {
  for (int32_t i = 0; i < ParticleSystem_TableCount(); ++i)
    if (const ParticleSystem* s = AutoDrawn(i); s != nullptr && std::fabs(s->depth - depth) < kDepthTolerance)
      ParticleSystem_Draw(i);
}

// ---- shape textures ----------------------------------------------------------------------------

void Particle_CreateTextures() {
  for (int32_t n = 0; n < kParticleShapeCount; ++n)
    if (g_shapeTextures[n] < 0) g_shapeTextures[n] = CreateEmbeddedTexture(n + 1);
}

void Particle_FreeShapeTextures() {
  for (int32_t& id : g_shapeTextures) {
    if (id >= 0) GR_Texture_Free(id);
    id = -1;
  }
}

int32_t Particle_ShapeTexture(int32_t shape) {
  return shape >= 0 && shape < kParticleShapeCount ? g_shapeTextures[shape] : -1;
}

void Particle_SetShapeTexture(int32_t shape, int32_t texture) {
  if (shape >= 0 && shape < kParticleShapeCount) g_shapeTextures[shape] = texture < 0 ? -1 : texture;
}
