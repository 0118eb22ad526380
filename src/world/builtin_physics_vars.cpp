// The physics rows of the built-in instance variables: the instance's body seen in the room's
// units. Positions and velocities are divided by the world's scale (metres per pixel), speeds
// also by the room speed (pixels per step), and angles turn from radians into degrees. A row
// fails without effect when the instance has no physics object or, for the rows that need the
// scale, the room has no physics world.
#include <cmath>

#include "script/variables/builtin_conversions.h"
#include "script/variables/variables.h"
#include "world/instance.h"
#include "world/physics_vars.h"
#include "world/room.h"
#include "world/run_state.h"

using namespace builtin_vars;

PhysicsVarAccess g_PhysicsVarAccess;

namespace {

// What one access sees: the body, and with the world the scale and the room speed.
struct Seen {
  PhysicsBodyState body;
  float scale = 0;
  float roomSpeed = 0;
};

bool Take(CInstance* inst, bool needWorld, Seen* seen) {
  const PhysicsVarAccess& p = g_PhysicsVarAccess;
  if (inst == nullptr || p.body == nullptr || !p.body(inst, &seen->body)) return false;
  if (!needWorld) return true;
  // A world of scale 0 could not turn pixels into metres: it counts as none.
  if (p.worldScale == nullptr || !p.worldScale(&seen->scale) || seen->scale == 0) return false;
  const CRoom* room = g_RunState.room;
  seen->roomSpeed = room != nullptr ? static_cast<float>(room->m_Speed) : 0;
  return true;
}

// Radians to degrees with the single-precision pi, narrowed to single precision.
float Degrees(float radians) {
  return static_cast<float>(static_cast<double>(radians) * 180.0 / 3.1415927410125732);
}

// A getter over the body; EXPR sees the body as b and the world as s.
#define PHY_GET(NAME, NEEDS_WORLD, EXPR)                      \
  bool Get_##NAME(ScriptInstance* self, int, RValue* out) {   \
    CInstance* inst = Instance_From(self);                    \
    Seen s;                                                   \
    if (!Take(inst, NEEDS_WORLD, &s)) return false;           \
    const PhysicsBodyState& b = s.body;                       \
    (void)b;                                                  \
    SetReal(out, static_cast<double>(EXPR));                  \
    return true;                                              \
  }

// A setter: v is the script's value narrowed to single precision, SETTER the access call made.
#define PHY_SET(NAME, NEEDS_WORLD, SETTER, CALL)                                            \
  bool Set_##NAME(ScriptInstance* self, int, RValue* value) {                               \
    CInstance* inst = Instance_From(self);                                                  \
    Seen s;                                                                                 \
    if (g_PhysicsVarAccess.SETTER == nullptr || !Take(inst, NEEDS_WORLD, &s)) return false; \
    const PhysicsBodyState& b = s.body;                                                     \
    (void)b;                                                                                \
    const float v = AsFloat(value);                                                         \
    (void)v;                                                                                \
    g_PhysicsVarAccess.SETTER CALL;                                                         \
    return true;                                                                            \
  }

// Pixels per step: the velocity over the scale and the room speed (none without a room speed).
float SpeedX(const Seen& s) { return s.roomSpeed > 0 ? s.body.vx / s.scale / s.roomSpeed : 0; }
float SpeedY(const Seen& s) { return s.roomSpeed > 0 ? s.body.vy / s.scale / s.roomSpeed : 0; }

PHY_GET(phy_rotation, false, Degrees(b.angle))
PHY_SET(phy_rotation, false, setRotation, (inst, v))
PHY_GET(phy_position_x, true, b.x / s.scale)
PHY_SET(phy_position_x, true, setPosition, (inst, v * s.scale, b.y))
PHY_GET(phy_position_y, true, b.y / s.scale)
PHY_SET(phy_position_y, true, setPosition, (inst, b.x, v * s.scale))
PHY_GET(phy_angular_velocity, false, Degrees(b.angularVelocity))
PHY_SET(phy_angular_velocity, false, setAngularVelocity, (inst, v))
PHY_GET(phy_linear_velocity_x, true, b.vx / s.scale)
PHY_SET(phy_linear_velocity_x, true, setLinearVelocity, (inst, v * s.scale, b.vy))
PHY_GET(phy_linear_velocity_y, true, b.vy / s.scale)
PHY_SET(phy_linear_velocity_y, true, setLinearVelocity, (inst, b.vx, v * s.scale))
PHY_GET(phy_speed_x, true, SpeedX(s))
PHY_SET(phy_speed_x, true, setLinearVelocity, (inst, v * s.scale * s.roomSpeed, b.vy))
PHY_GET(phy_speed_y, true, SpeedY(s))
PHY_SET(phy_speed_y, true, setLinearVelocity, (inst, b.vx, v * s.scale * s.roomSpeed))
PHY_GET(phy_angular_damping, false, b.angularDamping)
PHY_SET(phy_angular_damping, false, setDamping, (inst, true, v))
PHY_GET(phy_linear_damping, false, b.linearDamping)
PHY_SET(phy_linear_damping, false, setDamping, (inst, false, v))
// The flags are set by the value itself above 0.5, not rounded first.
PHY_GET(phy_bullet, false, b.bullet ? 1 : 0)
PHY_SET(phy_bullet, false, setFlag, (inst, PHYSICS_FLAG_BULLET, ValueReal(value) > 0.5))
PHY_GET(phy_fixed_rotation, false, b.fixedRotation ? 1 : 0)
PHY_SET(phy_fixed_rotation, false, setFlag,
        (inst, PHYSICS_FLAG_FIXED_ROTATION, ValueReal(value) > 0.5))
PHY_GET(phy_active, false, b.active ? 1 : 0)
PHY_SET(phy_active, false, setFlag, (inst, PHYSICS_FLAG_ACTIVE, ValueReal(value) > 0.5))

PHY_GET(phy_mass, false, b.mass)
// About the body's origin: the inertia about the centre of mass moved by the centre's offset.
PHY_GET(phy_inertia, false,
        b.inertia + b.mass * (b.localCentreX * b.localCentreX + b.localCentreY * b.localCentreY))
PHY_GET(phy_com_x, true, b.worldCentreX / s.scale)
PHY_GET(phy_com_y, true, b.worldCentreY / s.scale)
PHY_GET(phy_speed, true, std::sqrt(SpeedX(s) * SpeedX(s) + SpeedY(s) * SpeedY(s)))
PHY_GET(phy_dynamic, false, b.type == PHYSICS_BODY_DYNAMIC ? 1 : 0)
PHY_GET(phy_kinematic, false, b.type == PHYSICS_BODY_KINEMATIC ? 1 : 0)
PHY_GET(phy_sleeping, false, b.awake ? 0 : 1)
PHY_GET(phy_position_xprevious, true, b.previousX / s.scale)
PHY_GET(phy_position_yprevious, true, b.previousY / s.scale)

bool Get_phy_collision_points(ScriptInstance* self, int, RValue* out) {
  CInstance* inst = Instance_From(self);
  Seen s;
  if (g_PhysicsVarAccess.collisionPointCount == nullptr || !Take(inst, true, &s)) return false;
  SetReal(out, g_PhysicsVarAccess.collisionPointCount(inst));
  return true;
}

// Point or normal i of the collision being handled; the world refuses an index it lacks.
bool CollisionValue(CInstance* inst, int index, bool normal, bool wantY, RValue* out) {
  auto query = normal ? g_PhysicsVarAccess.collisionNormal : g_PhysicsVarAccess.collisionPoint;
  Seen s;
  if (query == nullptr || !Take(inst, true, &s)) return false;
  float x = 0, y = 0;
  if (!query(inst, index, &x, &y)) return false;
  SetReal(out, wantY ? y : x);
  return true;
}
bool Get_phy_collision_x(ScriptInstance* self, int index, RValue* out) {
  return CollisionValue(Instance_From(self), index, false, false, out);
}
bool Get_phy_collision_y(ScriptInstance* self, int index, RValue* out) {
  return CollisionValue(Instance_From(self), index, false, true, out);
}
bool Get_phy_col_normal_x(ScriptInstance* self, int index, RValue* out) {
  return CollisionValue(Instance_From(self), index, true, false, out);
}
bool Get_phy_col_normal_y(ScriptInstance* self, int index, RValue* out) {
  return CollisionValue(Instance_From(self), index, true, true, out);
}

}  // namespace

void Variable_BuiltIn_AddPhysicsVars() {
#define RW(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, Set_##NAME)
#define RO(NAME) Variable_BuiltIn_Add(#NAME, Get_##NAME, nullptr)
  RW(phy_rotation);
  RW(phy_position_x);
  RW(phy_position_y);
  RW(phy_angular_velocity);
  RW(phy_linear_velocity_x);
  RW(phy_linear_velocity_y);
  RW(phy_speed_x);
  RW(phy_speed_y);
  RW(phy_angular_damping);
  RW(phy_linear_damping);
  RW(phy_bullet);
  RW(phy_fixed_rotation);
  RW(phy_active);
  RO(phy_mass);
  RO(phy_inertia);
  RO(phy_com_x);
  RO(phy_com_y);
  RO(phy_speed);
  RO(phy_dynamic);
  RO(phy_kinematic);
  RO(phy_sleeping);
  RO(phy_position_xprevious);
  RO(phy_position_yprevious);
  RO(phy_collision_points);
  RO(phy_collision_x);
  RO(phy_collision_y);
  RO(phy_col_normal_x);
  RO(phy_col_normal_y);
#undef RW
#undef RO
}
