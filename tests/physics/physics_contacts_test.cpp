// Contacts and their collision events, the contact point queries, and joints.
#include "physics_test_fixture.h"

namespace {

TEST_F(PhysicsTest, ARestingPairGivesOneEntryAndOneEventEachPerStep) {
  // One entry serves both directions: the partner hook finds 2 for object 1 and 1 for object 2.
  Pair(1, 2);
  MakeWorld(0.1f, 60);  // two sub-steps a game step
  TestInstance* box = Add(1, 100, 87);
  TestInstance* floor = Add(2, 100, 100);
  Bind(Box(8, 8, 1), box);
  Bind(Box(100, 4, 0), floor);
  // The box starts with its lower edge at 95 and the floor begins at 96, so these steps let it
  // fall the last pixel and settle.
  for (int i = 0; i < 5; ++i) world->Step(30);
  ASSERT_FALSE(box->hits.empty());
  // Once resting (and until the bodies fall asleep), every step raises exactly one event on
  // each instance.
  box->hits.clear();
  floor->hits.clear();
  for (int i = 0; i < 5; ++i) world->Step(30);
  // Five steps of two sub-steps give five events and not ten, because the contacts of the
  // sub-steps are gathered into one entry per pair.
  EXPECT_EQ(box->hits, std::vector<int32_t>(5, 2));
  EXPECT_EQ(floor->hits, std::vector<int32_t>(5, 1));
  // Two sub-steps of a box face on the floor: two manifolds of two points each.
  EXPECT_EQ(box->pointsSeen, 4);
  // The entries are gone once the step has raised its events, so none is raised again by the next
  // step.
  EXPECT_EQ(world->Contacts().Count(), 0);
}

TEST_F(PhysicsTest, ASensorRaisesItsEventOnlyWhenTheOverlapBegins) {
  Pair(1, 2);
  MakeWorld();
  world->SetGravity(0, 0);
  TestInstance* sensor = Add(1, 100, 100);
  // The centres are 4 pixels apart and each box reaches 8, so they overlap from the start. Without
  // gravity the overlap lasts through all five steps, yet each side gets one event.
  TestInstance* box = Add(2, 104, 100);
  CPhysicsFixture* s = Box(8, 8, 0);
  s->m_Sensor = true;
  Bind(s, sensor);
  Bind(Box(8, 8, 1), box);
  for (int i = 0; i < 5; ++i) world->Step(30);
  EXPECT_EQ(sensor->hits, std::vector<int32_t>{2});
  EXPECT_EQ(box->hits, std::vector<int32_t>{1});
}

TEST_F(PhysicsTest, NineSubStepsKeepEightManifoldsAndWarnOnce) {
  Pair(1, 2);
  // Update speed and room speed are both 30, so the settling steps run one sub-step each and stay
  // far from the manifold limit.
  MakeWorld(0.1f, 30);
  TestInstance* box = Add(1, 100, 87);
  TestInstance* floor = Add(2, 100, 100);
  Bind(Box(8, 8, 1), box);
  Bind(Box(100, 4, 0), floor);
  for (int i = 0; i < 5; ++i) world->Step(30);
  // 270 / 30 gives nine sub-steps, one more than an entry can hold manifolds.
  world->m_UpdateSpeed = 270;  // nine sub-steps in a room of speed 30
  box->hits.clear();
  world->Step(30);
  EXPECT_EQ(Count("WARNING: Too many manifolds in collision"), 1);
  // The manifold that does not fit is dropped, but the event itself is still raised, once.
  EXPECT_EQ(box->hits.size(), 1u);
  EXPECT_EQ(box->pointsSeen, 16);  // eight manifolds of two points
}

TEST_F(PhysicsTest, PointIndicesWalkTheManifoldsInOrder) {
  // Filled in by hand, without a world. Each point has its own x, so a wrong index shows up in the
  // result.
  PhysicsContactEntry entry;
  entry.manifoldCount = 2;
  entry.manifolds[0].pointCount = 2;
  entry.manifolds[1].pointCount = 1;
  entry.worldManifolds[0].points[0].Set(1, 1);
  entry.worldManifolds[0].points[1].Set(2, 2);
  entry.worldManifolds[0].normal.Set(0, 1);
  entry.worldManifolds[1].points[0].Set(3, 3);
  entry.worldManifolds[1].normal.Set(1, 0);
  struct Case {
    // The index runs on across manifolds: 2 is past both points of the first, so it means point 0
    // of the second, with x 3 and normal x 1. Indices 3 and -1 lie outside.
    int32_t index;
    bool found;
    float x, nx;
  } cases[] = {{0, true, 1, 0}, {1, true, 2, 0}, {2, true, 3, 1}, {3, false, 0, 0}, {-1, false, 0, 0}};
  EXPECT_EQ(PhysicsContactStack::PointCount(entry), 3);
  for (const Case& c : cases) {
    b2Vec2 p(0, 0), n(0, 0);
    EXPECT_EQ(PhysicsContactStack::Point(entry, c.index, &p, &n), c.found) << c.index;
    EXPECT_EQ(p.x, c.x) << c.index;
    EXPECT_EQ(n.x, c.nx) << c.index;
  }
}

TEST_F(PhysicsTest, QueriesAnswerOnlyTheTwoInstancesOfTheCurrentContact) {
  MakeWorld();
  TestInstance* a = Add(1, 0, 0);
  // No step is running, so there is no current contact; the queries answer 0 and false instead of
  // failing.
  EXPECT_EQ(world->GetCollisionPointCount(a), 0);
  float x = 0, y = 0;
  EXPECT_FALSE(world->GetCollisionPoint(a, 0, &x, &y));
}

TEST_F(PhysicsTest, DeletingAJointFirstDeletesTheGearsOnIt) {
  MakeWorld();
  world->SetGravity(0, 0);
  TestInstance* ground = Add(1, 0, 0);
  TestInstance* a = Add(2, 50, 0);
  TestInstance* b = Add(3, 100, 0);
  Bind(Box(4, 4, 0), ground);
  Bind(Box(4, 4, 1), a);
  Bind(Box(4, 4, 1), b);
  b2RevoluteJointDef r1, r2;
  r1.Initialize(ground->physics->Body(), a->physics->Body(), a->physics->Body()->GetPosition());
  r2.Initialize(ground->physics->Body(), b->physics->Body(), b->physics->Body()->GetPosition());
  const int32_t j1 = PhysicsJoint_Create(world.get(), r1);
  const int32_t j2 = PhysicsJoint_Create(world.get(), r2);
  b2GearJointDef g;
  g.bodyA = a->physics->Body();
  g.bodyB = b->physics->Body();
  // A gear joint keeps pointers to the two joints it couples, and Box2D wants it destroyed before
  // either of them.
  g.joint1 = PhysicsJoint_Find(j1);
  g.joint2 = PhysicsJoint_Find(j2);
  g.ratio = 1;
  const int32_t gear = PhysicsJoint_Create(world.get(), g);
  // Ids count up by one for each joint, whatever its kind.
  ASSERT_EQ(gear, j2 + 1);
  // Takes the gear along with j1, while j2, the other joint of the gear, must survive.
  EXPECT_TRUE(PhysicsJoint_Delete(j1));
  EXPECT_EQ(PhysicsJoint_Find(gear), nullptr);
  EXPECT_NE(PhysicsJoint_Find(j2), nullptr);
  world->Step(30);  // no gear dangles on a freed joint
  // Destroying a body takes its joints (and a new joint gets a new id).
  b->physics->Destroy();
  // Cleared by hand so that nothing reaches the destroyed object through the instance.
  b->physics = nullptr;
  EXPECT_EQ(PhysicsJoint_Find(j2), nullptr);
  // The definition r1 can be used again because it names ground and a, which both still exist.
  const int32_t again = PhysicsJoint_Create(world.get(), r1);
  // The ids of deleted joints are not handed out again, so an old id cannot come to mean a new
  // joint.
  EXPECT_EQ(again, gear + 1);
}

TEST_F(PhysicsTest, JointValuesReadBackAsSet) {
  MakeWorld();
  world->SetGravity(0, 0);
  TestInstance* a = Add(1, 0, 0);
  TestInstance* b = Add(2, 50, 0);
  Bind(Box(4, 4, 1), a);
  Bind(Box(4, 4, 1), b);
  b2DistanceJointDef d;
  // Anchors are in world units: 50 pixels at scale 0.1 are 5, which is the length read back below.
  d.Initialize(a->physics->Body(), b->physics->Body(), b2Vec2(0, 0), b2Vec2(5, 0));
  const int32_t distance = PhysicsJoint_CreateDistance(world.get(), d, 0, 0);
  EXPECT_FLOAT_EQ(PhysicsJoint_GetValue(distance, PHYSICS_JOINT_LENGTH_1), 5);
  PhysicsJoint_SetValue(distance, PHYSICS_JOINT_FREQUENCY, 4);
  PhysicsJoint_SetValue(distance, PHYSICS_JOINT_DAMPING_RATIO, 0.5f);
  PhysicsJoint_SetValue(distance, PHYSICS_JOINT_LENGTH_1, 3);
  EXPECT_FLOAT_EQ(PhysicsJoint_GetValue(distance, PHYSICS_JOINT_FREQUENCY), 4);
  EXPECT_FLOAT_EQ(PhysicsJoint_GetValue(distance, PHYSICS_JOINT_DAMPING_RATIO), 0.5f);
  EXPECT_FLOAT_EQ(PhysicsJoint_GetValue(distance, PHYSICS_JOINT_LENGTH_1), 3);
  // Box2D works with stiffness, so a value above 0 shows that the frequency was converted and
  // reached the joint.
  EXPECT_GT(static_cast<b2DistanceJoint*>(PhysicsJoint_Find(distance))->GetStiffness(), 0);

  b2RevoluteJointDef r;
  r.Initialize(a->physics->Body(), b->physics->Body(), b2Vec2(2.5f, 0));
  // The definition takes radians while the joint values are read and set in degrees, so -π/4 reads
  // back as -45.
  r.lowerAngle = -PHYSICS_PI / 4;
  r.upperAngle = PHYSICS_PI / 2;
  r.enableLimit = true;
  const int32_t revolute = PhysicsJoint_Create(world.get(), r);
  EXPECT_NEAR(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_LOWER_ANGLE), -45, 1e-4);
  EXPECT_NEAR(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_UPPER_ANGLE), 90, 1e-4);
  EXPECT_EQ(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_LIMIT), 1);
  PhysicsJoint_SetValue(revolute, PHYSICS_JOINT_LOWER_ANGLE, -30);
  PhysicsJoint_SetValue(revolute, PHYSICS_JOINT_LOWER_ANGLE, 120);  // above the upper: refused
  PhysicsJoint_SetValue(revolute, PHYSICS_JOINT_LIMIT, 0);
  // Still -30: the refused 120 left the earlier value in place and was not clamped to the upper
  // limit of 90.
  EXPECT_NEAR(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_LOWER_ANGLE), -30, 1e-4);
  EXPECT_EQ(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_LIMIT), 0);
  EXPECT_EQ(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_LENGTH_1), 0);  // not a distance joint
  // Reaction force and motor torque use the inverse time step: the update speed.
  a->physics->ApplyForce(0, 0, 0, 50, false);
  world->Step(30);
  b2Joint* joint = PhysicsJoint_Find(revolute);
  EXPECT_FLOAT_EQ(PhysicsJoint_GetValue(revolute, PHYSICS_JOINT_REACTION_FORCE_Y), joint->GetReactionForce(30).y);
  EXPECT_NE(joint->GetReactionForce(30).y, 0);
}

}  // namespace
