// The ready-made effects: twelve kinds of effect made at a point in one of three sizes and a
// colour, in two particle systems of their own (one drawn below everything, one above) with 35
// particle types of their own, made on first use.
#pragma once

#include <cstdint>

enum EffectKind : int32_t {
  kEffectExplosion = 0, kEffectRing, kEffectEllipse, kEffectFirework, kEffectSmoke, kEffectSmokeUp, kEffectStar,
  kEffectSpark, kEffectFlare, kEffectCloud, kEffectRain, kEffectSnow, kEffectKindCount,
};

// What the effects read of the running game: the current room's speed and size, and the
// measured frame rate. The world's owner installs the query; without one (or without a room)
// the room speed counts as 30 and the room as 0 x 0.
struct EffectRoom {
  bool hasRoom = false;
  int32_t speed = 30;
  int32_t width = 0, height = 0;
  int32_t fps = 0;
};
using EffectRoomQuery = void (*)(EffectRoom* out);
void Effect_SetRoomQuery(EffectRoomQuery query);

// below: the system below the instances (depth 100000), else the one above (depth -100000).
// Size 0 small, 2 large, anything else medium. A kind outside 0..11 makes no particles.
void Effect_Create(bool below, int32_t kind, double x, double y, int32_t size, uint32_t colour);
// Removes the effects' particles (effect_clear, and the start of every room).
void Effect_ClearAll();
// The factor that keeps effects as long in seconds when the game runs above 30 steps a second.
double Effect_SizeFactor(int32_t roomSpeed, int32_t fps);
// The two effect systems (-1 until first used).
int32_t Effect_SystemBelow();
int32_t Effect_SystemAbove();
// Forgets the effect systems and types (the tables were emptied).
void Effect_Forget();
