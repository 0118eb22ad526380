// Physics speed. BM_PhysicsRoom: a room of 1,000 boxes (16 x 16 pixels at 0.1 metres a pixel,
// density 1) dropped in a grid onto a static floor, each with a one-statement collision event
// for the floor and for the other boxes, stepped 600 game steps with no drawing: the whole game
// step, the body write-back and the collision events included. BM_PlainBox2D: the same Box2D
// world (same bodies, shapes, time step and iterations) stepped by a bare loop with a contact
// listener that counts post-solve calls (its teardown is timed, as the room's is not: a few
// milliseconds against seconds of stepping). The ratio of the two is the cost of the game's layer.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <cstdint>

#include "../world/bench_world_setup.h"
#include "physics/physics_world.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/physics_glue.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/run_state.h"

namespace {

constexpr int kBoxes = 1000;
constexpr int kColumns = 40;
constexpr int kSteps = 600;
constexpr int kSpeed = 60;
constexpr float kScale = 0.1f;
constexpr float kBox = 16;        // pixels
constexpr float kSpacing = 20;    // pixels between the boxes' corners
constexpr float kFloorY = 1000;   // pixels
constexpr float kFloorW = 1000;   // pixels
constexpr int kIterations = 10;   // the physics world's default iterations

float BoxX(int i) { return 20 + static_cast<float>(i % kColumns) * kSpacing; }
float BoxY(int i) { return 100 + static_cast<float>(i / kColumns) * kSpacing; }

CObjectQX* AddBodyObject(int index, const char* name, float w, float h, float density) {
  auto* o = new CObjectQX(index);
  o->SetName(name);
  o->m_SpriteIndex = 0;
  o->m_UsesPhysics = 1;
  o->m_Shape = 1;
  o->m_Density = density;
  o->m_Friction = 0.5f;
  o->m_Awake = 1;
  o->m_PointCount = 4;
  o->m_pPoints = new ObjectPoint[4];
  const float xs[] = {0, w, w, 0}, ys[] = {0, 0, h, h};
  for (int k = 0; k < 4; ++k) {
    o->m_pPoints[k].x = xs[k];
    o->m_pPoints[k].y = ys[k];
  }
  Object_Set(o);
  return o;
}

void AddEvent(int object, int type, int sub, const char* source) {
  CEvent** slot = Object_Data(object)->EventSlot(type, sub);
  *slot = new CEvent();
  (*slot)->SetSource(source);
  (*slot)->Compile();
}

void BM_PhysicsRoom(benchmark::State& state) {
  EmptyWorld_Init();
  World_InstallPhysics();
  World_SetSpriteQuery(BenchWorld_Block16);
  AddBodyObject(0, "box", kBox, kBox, 1);
  AddBodyObject(1, "floor", kFloorW, kBox, 0);
  AddEvent(0, EVENT_CREATE, 0, "hits = 0;");
  AddEvent(0, EVENT_COLLISION, 0, "hits += 1;");
  AddEvent(0, EVENT_COLLISION, 1, "hits += 1;");
  auto* room = new CRoom();
  room->CreateRecord();
  room->m_Speed = kSpeed;
  room->m_Width = room->m_Height = 1100;
  room->m_Physics = 1;
  room->m_GravityY = 10;
  room->m_PixelsToMeters = kScale;
  room->m_pPhysicsWorld = new CPhysicsWorld(kScale, kSpeed);
  room->m_pPhysicsWorld->SetGravity(0, 10);
  room->AddInstanceRecord(0, kFloorY, 1);
  for (int i = 0; i < kBoxes; ++i) room->AddInstanceRecord(BoxX(i), BoxY(i), 0);
  BenchWorld_Start(room);
  for (auto _ : state) {
    for (int s = 0; s < kSteps; ++s) Run_Step();
  }
  state.counters["ms_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  // The boxes that fell into the pile: the bodies moved their instances.
  int landed = 0;
  for (CInstance* inst = g_RunState.room->m_Active.first; inst != nullptr; inst = inst->i_next)
    if (inst->i_y > 700) ++landed;
  state.counters["boxes_landed"] = landed;
  World_FreeAll();
  World_SetSpriteQuery(nullptr);
}

class CountingListener : public b2ContactListener {
 public:
  int64_t count = 0;
  void PostSolve(b2Contact*, const b2ContactImpulse*) override { ++count; }
};

void BM_PlainBox2D(benchmark::State& state) {
  int64_t contacts = 0;
  for (auto _ : state) {
    state.PauseTiming();
    b2World world(b2Vec2(0, 10));
    world.SetAllowSleeping(true);
    CountingListener listener;
    world.SetContactListener(&listener);
    b2BodyDef floorDef;
    floorDef.position.Set(0, kFloorY * kScale);
    b2Body* floor = world.CreateBody(&floorDef);
    b2PolygonShape floorShape;
    b2Vec2 fp[] = {{0, 0}, {kFloorW * kScale, 0}, {kFloorW * kScale, kBox * kScale}, {0, kBox * kScale}};
    floorShape.Set(fp, 4);
    floor->CreateFixture(&floorShape, 0);
    b2PolygonShape boxShape;
    b2Vec2 bp[] = {{0, 0}, {kBox * kScale, 0}, {kBox * kScale, kBox * kScale}, {0, kBox * kScale}};
    boxShape.Set(bp, 4);
    b2FixtureDef fd;
    fd.shape = &boxShape;
    fd.density = 1;
    fd.friction = 0.5f;
    for (int i = 0; i < kBoxes; ++i) {
      b2BodyDef bd;
      bd.type = b2_dynamicBody;
      bd.position.Set(BoxX(i) * kScale, BoxY(i) * kScale);
      world.CreateBody(&bd)->CreateFixture(&fd);
    }
    state.ResumeTiming();
    for (int s = 0; s < kSteps; ++s) {
      world.Step(1.0f / kSpeed, kIterations, kIterations);
      world.ClearForces();
    }
    contacts += listener.count;
  }
  state.counters["ms_per_step"] = benchmark::Counter(static_cast<double>(state.iterations()) * kSteps,
                                                     benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["contacts"] = static_cast<double>(contacts) / static_cast<double>(state.iterations());
}

}  // namespace

BENCHMARK(BM_PhysicsRoom)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PlainBox2D)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_MAIN();
