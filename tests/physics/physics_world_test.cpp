// The world's step, write-back, collision categories, bodies and fixture definitions, on real
// Box2D worlds.
#include <cmath>

#include "physics_test_fixture.h"

namespace {

TEST_F(PhysicsTest, AFallingBodyAdvancesBySubStepsOfTheUpdateSpeed) {
  // Room speed 30: update speed 30 runs one step of 1/30 s, 45 one of 1/45 s and one of
  // 0.5/45 s, 60 two of 1/60 s. A bare Box2D world stepped the same way gives the expected y.
  struct Case {
    int32_t updateSpeed;
    std::vector<float> steps;
  } cases[] = {{30, {1 / 30.0f}}, {45, {1 / 45.0f, 0.5f / 45.0f}}, {60, {1 / 60.0f, 1 / 60.0f}}};
  for (const Case& c : cases) {
    MakeWorld(0.1f, c.updateSpeed);
    TestInstance* ball = Add(1, 100, 50);
    ASSERT_EQ(Bind(Box(8, 8, 1), ball), 0);
    world->Step(30);

    b2World bare(b2Vec2(0, 10));
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    bd.position.Set(10, 5);
    b2Body* body = bare.CreateBody(&bd);
    b2PolygonShape box;
    box.SetAsBox(0.8f, 0.8f);
    box.m_radius = 0.01f;
    body->CreateFixture(&box, 1);
    for (float dt : c.steps) bare.Step(dt, 10, 10);
    EXPECT_FLOAT_EQ(ball->y, body->GetPosition().y * 10.0f) << c.updateSpeed;
    EXPECT_GT(ball->y, 50) << c.updateSpeed;
    world.reset();
    instances.clear();
  }
}

TEST_F(PhysicsTest, WriteBackTurnsTheBodyAngleAndOffsetIntoTheInstance) {
  MakeWorld(0.1f, 30);
  TestInstance* a = Add(1, 100, 50, 90);
  ASSERT_EQ(Bind(Box(4, 4, 0), a), 0);
  EXPECT_NEAR(a->physics->Body()->GetPosition().x, 10, 1e-5);
  EXPECT_NEAR(a->physics->Body()->GetPosition().y, 5, 1e-5);
  EXPECT_NEAR(a->physics->Body()->GetAngle(), -PHYSICS_PI / 2, 1e-6);
  world->Step(30);
  EXPECT_NEAR(a->x, 100, 1e-4);
  EXPECT_NEAR(a->y, 50, 1e-4);
  EXPECT_NEAR(a->angle, 90, 1e-4);
  // With an offset, the body stands at the instance minus the rotated offset and the
  // instance comes back to where it was.
  TestInstance* b = Add(1, 200, 100, 90);
  ASSERT_EQ(Bind(Box(4, 4, 0), b, 10, 0), 0);
  EXPECT_NEAR(b->physics->Body()->GetPosition().x, 20, 1e-4);
  EXPECT_NEAR(b->physics->Body()->GetPosition().y, 11, 1e-4);
  world->Step(30);
  EXPECT_NEAR(b->x, 200, 1e-3);
  EXPECT_NEAR(b->y, 100, 1e-3);
}

TEST_F(PhysicsTest, APausedWorldOrARoomSpeedBelowOneLeavesBodiesAlone) {
  MakeWorld();
  TestInstance* ball = Add(1, 100, 50);
  Bind(Box(8, 8, 1), ball);
  world->m_Paused = true;
  world->Step(30);
  world->m_Paused = false;
  world->Step(0);
  EXPECT_EQ(ball->y, 50);
  EXPECT_EQ(ball->physics->Body()->GetPosition().y, 5);
}

TEST_F(PhysicsTest, GravityZeroLeavesSleepersAsleepAndNonZeroWakesThem) {
  MakeWorld();
  TestInstance* a = Add(1, 0, 0);
  CPhysicsFixture* f = Box(4, 4, 1);
  f->m_Awake = 0;
  Bind(f, a);
  ASSERT_FALSE(a->physics->Body()->IsAwake());
  world->SetGravity(0, 0);
  EXPECT_FALSE(a->physics->Body()->IsAwake());
  world->SetGravity(0, 10);
  EXPECT_TRUE(a->physics->Body()->IsAwake());
}

// A box resting on a static floor for a few steps; returns the box's hits.
std::vector<int32_t> DropOnFloor(PhysicsTest* t, CPhysicsWorld* w, TestInstance* box, TestInstance* floor) {
  (void)t;
  (void)floor;
  for (int i = 0; i < 30; ++i) w->Step(30);
  return box->hits;
}

TEST_F(PhysicsTest, OnlyObjectsWithCollisionPartnersCollide) {
  struct Case {
    bool paired;
    bool collides;
  } cases[] = {{false, false}, {true, true}};
  for (const Case& c : cases) {
    Pairs().clear();
    if (c.paired) Pair(1, 2);
    MakeWorld();
    TestInstance* box = Add(1, 100, 80);
    TestInstance* floor = Add(2, 100, 100);
    Bind(Box(8, 8, 1), box);
    Bind(Box(100, 4, 0), floor);
    DropOnFloor(this, world.get(), box, floor);
    if (c.collides) {
      EXPECT_LT(box->y, 100) << "rests on the floor";
      EXPECT_FALSE(box->hits.empty());
    } else {
      EXPECT_GT(box->y, 100) << "falls through";
      EXPECT_TRUE(box->hits.empty());
    }
    world.reset();
    instances.clear();
  }
}

TEST_F(PhysicsTest, AChildWithItsParentsPartnersSharesItsSlot) {
  Pair(1, 3);
  Pair(2, 3);
  Parents()[2] = 1;  // object 2 is a child of 1, both paired with 3 only
  MakeWorld();
  const int32_t parent = world->AssignCollisionCategory(1);
  const int32_t child = world->AssignCollisionCategory(2);
  const int32_t partner = world->AssignCollisionCategory(3);
  EXPECT_EQ(parent, child);
  EXPECT_NE(parent, partner);
  EXPECT_EQ(world->Category(parent).maskBits, world->Category(partner).categoryBits);
  EXPECT_EQ(world->Category(partner).maskBits, world->Category(parent).categoryBits);
  EXPECT_EQ(world->AssignCollisionCategory(4), -1);  // no partner, no category
}

TEST_F(PhysicsTest, TheThirtyThirdRepresentativeGetsTheCategoryMessage) {
  for (int32_t o = 0; o < 33; ++o) Pair(o, 100);
  MakeWorld();
  for (int32_t o = 0; o < 32; ++o) EXPECT_EQ(world->AssignCollisionCategory(o), o);
  EXPECT_EQ(world->AssignCollisionCategory(32), -1);
  EXPECT_TRUE(Reported("Unable to assign a collision category for object obj."));
}

TEST_F(PhysicsTest, BodyTypesFixtureIndicesAndIds) {
  MakeWorld();
  struct Case {
    float density;
    bool kinematic;
    b2BodyType type;
  } cases[] = {{0, false, b2_staticBody}, {0.5f, false, b2_dynamicBody}, {0, true, b2_kinematicBody},
               {0.5f, true, b2_dynamicBody}};
  for (const Case& c : cases) {
    TestInstance* inst = Add(1, 0, 0);
    CPhysicsFixture* f = Box(4, 4, c.density);
    f->m_Kinematic = c.kinematic;
    ASSERT_EQ(Bind(f, inst), 0);
    EXPECT_EQ(inst->physics->Body()->GetType(), c.type) << c.density << " " << c.kinematic;
  }
  // Further fixtures on one body count on and keep the first body's type.
  TestInstance* inst = instances[0].get();
  EXPECT_EQ(Bind(Box(2, 2, 1), inst), 1);
  EXPECT_EQ(Bind(Box(2, 2, 1), inst), 2);
  EXPECT_EQ(inst->physics->Body()->GetType(), b2_staticBody);
  // Definition ids count on by one; deleting a definition leaves bound bodies alone.
  CPhysicsFixture* a = CPhysicsFixture::Create();
  CPhysicsFixture* b = CPhysicsFixture::Create();
  EXPECT_EQ(b->m_Id, a->m_Id + 1);
  const uint32_t aId = a->m_Id;  // a is freed by its deletion
  EXPECT_TRUE(CPhysicsFixture::Delete(aId));
  EXPECT_EQ(CPhysicsFixture::Find(aId), nullptr);
  EXPECT_NE(inst->physics->FindFixture(2), nullptr);
}

TEST_F(PhysicsTest, PolygonPointsMustStayConvexAndClockwise) {
  struct Case {
    std::vector<b2Vec2> points;
    std::vector<bool> accepted;
  } cases[] = {
      {{{0, 0}, {10, 0}, {0, 10}}, {true, true, true}},
      {{{0, 0}, {0, 10}, {10, 0}}, {true, true, false}},
      {{{0, 0}, {10, 0}, {10, 10}, {5, 2}}, {true, true, true, false}},
  };
  for (const Case& c : cases) {
    CPhysicsFixture* f = CPhysicsFixture::Create();
    f->SetPolygonShape();
    for (size_t i = 0; i < c.points.size(); ++i)
      EXPECT_EQ(f->AddPoint(c.points[i].x, c.points[i].y), c.accepted[i]) << i;
  }
  EXPECT_TRUE(Reported("is concave or ordered anti-clockwise"));
  // A ninth point is refused; so is a point on a circle.
  CPhysicsFixture* octagon = CPhysicsFixture::Create();
  octagon->SetPolygonShape();
  for (int i = 0; i < 8; ++i) {
    const float a = -static_cast<float>(i) * 2 * PHYSICS_PI / 8;
    EXPECT_TRUE(octagon->AddPoint(std::cos(a), -std::sin(a))) << i;
  }
  EXPECT_FALSE(octagon->AddPoint(0, 0));
  EXPECT_EQ(octagon->PointCount(), 8);
  CPhysicsFixture* circle = CPhysicsFixture::Create();
  circle->SetCircleShape(1);
  EXPECT_FALSE(circle->AddPoint(0, 0));
}

TEST_F(PhysicsTest, BadDensitiesAndDegeneratePolygonsAreRefusedWithoutAborting) {
  MakeWorld();
  TestInstance* inst = Add(1, 0, 0);
  ASSERT_EQ(Bind(Box(4, 4, 1), inst), 0);
  inst->physics->SetDensity(0, -1);
  inst->physics->SetDensity(0, NAN);
  EXPECT_EQ(inst->physics->GetDensity(0), 1);
  EXPECT_EQ(Count("b2IsValid(density) && density >= 0.0f"), 2);
  // Three points on one line: Box2D's hull would fail; the binding is refused.
  CPhysicsFixture* line = CPhysicsFixture::Create();
  line->SetPolygonShape();
  line->AddPoint(0, 0);
  line->AddPoint(1, 0);
  line->AddPoint(2, 0);
  TestInstance* other = Add(1, 50, 50);
  EXPECT_EQ(Bind(line, other), -1);
  EXPECT_EQ(other->physics, nullptr);
  // Too few points, no shape, a box of no size: each refused with its message.
  CPhysicsFixture* two = CPhysicsFixture::Create();
  two->SetPolygonShape();
  two->AddPoint(0, 0);
  two->AddPoint(1, 0);
  EXPECT_EQ(Bind(two, other), -1);
  EXPECT_TRUE(Reported("Too few vertices in polygon shape fixture for obj"));
  EXPECT_EQ(Bind(Box(0, 0, 1), other), -1);
  EXPECT_EQ(Bind(CPhysicsFixture::Create(), other), -1);
  // A mass whose inertia about the centre would not be positive is refused too.
  EXPECT_FALSE(inst->physics->SetMassData(1, 5, 5, 1));
  EXPECT_TRUE(inst->physics->SetMassData(2, 0, 0, 1));
  EXPECT_FLOAT_EQ(inst->physics->Body()->GetMass(), 2);
}

TEST_F(PhysicsTest, AVelocityOnAStaticBodyMakesItKinematic) {
  MakeWorld();
  TestInstance* inst = Add(1, 0, 0);
  Bind(Box(4, 4, 0), inst);
  inst->physics->SetLinearVelocity(0, 0);
  EXPECT_EQ(inst->physics->Body()->GetType(), b2_staticBody);
  inst->physics->SetLinearVelocity(1, 0);
  EXPECT_EQ(inst->physics->Body()->GetType(), b2_kinematicBody);
  EXPECT_EQ(inst->physics->Body()->GetLinearVelocity().x, 1);
}

TEST_F(PhysicsTest, TearingTheWorldDownDetachesEveryBody) {
  MakeWorld();
  TestInstance* a = Add(1, 0, 0);
  TestInstance* b = Add(2, 30, 0);
  Bind(Box(4, 4, 1), a);
  Bind(Box(4, 4, 1), b);
  b2RevoluteJointDef def;
  def.Initialize(a->physics->Body(), b->physics->Body(), b2Vec2(1, 0));
  const int32_t joint = PhysicsJoint_Create(world.get(), def);
  ASSERT_GT(joint, 0);
  world.reset();
  EXPECT_EQ(a->physics, nullptr);
  EXPECT_EQ(b->physics, nullptr);
  EXPECT_EQ(PhysicsJoint_Find(joint), nullptr);
}

TEST_F(PhysicsTest, DebugColoursClampEachChannel) {
  EXPECT_EQ(PhysicsDebug_Colour(b2Color(1, 1, 1)), 0xFFFFFFu);
  EXPECT_EQ(PhysicsDebug_Colour(b2Color(0.5f, 0, 1)), 0xFF0080u);
  EXPECT_EQ(PhysicsDebug_Colour(b2Color(0, 0.25f, 0)), 0x004000u);
}

}  // namespace
