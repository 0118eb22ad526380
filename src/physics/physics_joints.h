// Joints between bodies, known to scripts by ids that count from 1 and are never reused, and
// their value fields (physics_joint_get_value / _set_value).
#pragma once

#include <box2d/box2d.h>

#include <cstdint>

class CPhysicsWorld;

enum PhysicsJointField : int32_t {
  PHYSICS_JOINT_ANCHOR_1_X = 0,
  PHYSICS_JOINT_ANCHOR_1_Y = 1,
  PHYSICS_JOINT_ANCHOR_2_X = 2,
  PHYSICS_JOINT_ANCHOR_2_Y = 3,
  PHYSICS_JOINT_REACTION_FORCE_X = 4,
  PHYSICS_JOINT_REACTION_FORCE_Y = 5,
  PHYSICS_JOINT_REACTION_TORQUE = 6,
  PHYSICS_JOINT_MOTOR_SPEED = 7,
  PHYSICS_JOINT_ANGLE = 8,
  PHYSICS_JOINT_MOTOR_TORQUE = 9,
  PHYSICS_JOINT_MAX_MOTOR_TORQUE = 10,
  PHYSICS_JOINT_TRANSLATION = 11,
  PHYSICS_JOINT_SPEED = 12,
  PHYSICS_JOINT_MOTOR_FORCE = 13,
  PHYSICS_JOINT_MAX_MOTOR_FORCE = 14,
  PHYSICS_JOINT_LENGTH_1 = 15,
  PHYSICS_JOINT_LENGTH_2 = 16,
  PHYSICS_JOINT_DAMPING_RATIO = 17,
  PHYSICS_JOINT_FREQUENCY = 18,
  PHYSICS_JOINT_LOWER_ANGLE = 19,
  PHYSICS_JOINT_UPPER_ANGLE = 20,
  PHYSICS_JOINT_LIMIT = 21,
};

// Creates the joint in the world and enters it in the table; its id, -1 when refused.
int32_t PhysicsJoint_Create(CPhysicsWorld* world, const b2JointDef& def);
// A distance joint: rigid at frequency 0, else a spring of that frequency and damping ratio.
int32_t PhysicsJoint_CreateDistance(CPhysicsWorld* world, b2DistanceJointDef def, float frequency, float dampingRatio);
b2Joint* PhysicsJoint_Find(int32_t id);
int32_t PhysicsJoint_IdOf(const b2Joint* joint);
// Destroys the joint (and first the gear joints built on it); false for an unknown id.
bool PhysicsJoint_Delete(int32_t id);
// Destroys every joint attached to the body.
void PhysicsJoint_DeleteForBody(b2Body* body);
// Destroys every joint of the world.
void PhysicsJoint_DeleteAllOf(CPhysicsWorld* world);

float PhysicsJoint_GetValue(int32_t id, int32_t field);
void PhysicsJoint_SetValue(int32_t id, int32_t field, float value);
// Switches the motor of a revolute or prismatic joint; others are left alone.
void PhysicsJoint_EnableMotor(int32_t id, bool on);
// Whether the joint is a revolute or prismatic joint (a gear joint may join them).
bool PhysicsJoint_IsGearable(const b2Joint* joint);
