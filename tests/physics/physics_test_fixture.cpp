/*
 * Gives each physics test fresh host state and records what the host side sees of the simulation.
 * The hooks set in SetUp answer from the pair and parent tables, and during a step they write
 * positions and collision events back into the test instances. A test fills the tables, calls
 * MakeWorld, and only then Box and Bind, which both use the world. Reports land in a list and
 * console text in the capture, and Count searches both. TearDown undoes the global hooks and sinks
 * so that nothing points at a finished test.
 */
#include "physics_test_fixture.h"

#include <algorithm>

#include "script/builtin_args.h"
#include "script/error.h"

namespace {
// The hooks and the console sink are lambdas without captures, so they reach the running test and
// its reports through these globals.
PhysicsTest* g_Current = nullptr;
std::vector<std::string> g_Reports;
}  // namespace

// The table outlives a single test, so SetUp empties it; otherwise pairs would leak into the next
// test.
std::vector<std::pair<int32_t, int32_t>>& PhysicsTest::Pairs() {
  static std::vector<std::pair<int32_t, int32_t>> pairs;
  return pairs;
}

std::map<int32_t, int32_t>& PhysicsTest::Parents() {
  static std::map<int32_t, int32_t> parents;
  return parents;
}

void PhysicsTest::SetUp() {
  g_Current = this;
  g_Reports.clear();
  Pairs().clear();
  Parents().clear();
  console = std::make_unique<DebugConsoleCapture>();
  g_ShowErrorForm = false;
  Console_SetCaptureSink([](const char* text) { g_Reports.push_back(text); });
  g_PhysicsHost = PhysicsHostHooks{};
  g_PhysicsHost.objectIndex = [](ScriptInstance* i) { return static_cast<TestInstance*>(i)->object; };
  g_PhysicsHost.objectPartners = [](int32_t o, std::vector<int32_t>* out) {
    for (const auto& p : Pairs()) {
      // Looks from either side of the pair: for (1, 2), object 2 gets 1. The -2 marks a pair
      // without o, and the check below drops it.
      const int32_t other = p.first == o ? p.second : p.second == o ? p.first : -2;
      if (other >= 0 && std::find(out->begin(), out->end(), other) == out->end()) out->push_back(other);
    }
  };
  g_PhysicsHost.objectParent = [](int32_t o) {
    auto it = Parents().find(o);
    return it != Parents().end() ? it->second : -1;
  };
  g_PhysicsHost.objectName = [](int32_t) { return "obj"; };
  g_PhysicsHost.writeBack = [](ScriptInstance* i, float x, float y, float a) {
    auto* t = static_cast<TestInstance*>(i);
    t->x = x;
    t->y = y;
    t->angle = a;
  };
  g_PhysicsHost.collide = [](ScriptInstance* self, ScriptInstance* other) {
    auto* t = static_cast<TestInstance*>(self);
    t->hits.push_back(static_cast<TestInstance*>(other)->object);
    // Read inside the event because the point queries answer only while its contact is current.
    t->pointsSeen = g_Current->world->GetCollisionPointCount(self);
  };
  g_PhysicsHost.detach = [](ScriptInstance* i) { static_cast<TestInstance*>(i)->physics = nullptr; };
  InstallPhysicsAssertHandler();
}

void PhysicsTest::TearDown() {
  // The world goes first, while the instances its bodies belong to and the hooks are still in
  // place.
  world.reset();
  instances.clear();
  CPhysicsFixture::DeleteAll();
  g_PhysicsHost = PhysicsHostHooks{};
  Console_SetCaptureSink(nullptr);
  console.reset();
  g_Current = nullptr;
}

CPhysicsWorld* PhysicsTest::MakeWorld(float scale, int32_t updateSpeed) {
  world = std::make_unique<CPhysicsWorld>(scale, updateSpeed);
  return world.get();
}

TestInstance* PhysicsTest::Add(int32_t object, float x, float y, float angle) {
  auto inst = std::make_unique<TestInstance>();
  inst->i_id = 100000 + static_cast<int32_t>(instances.size());
  inst->object = object;
  inst->x = x;
  inst->y = y;
  inst->angle = angle;
  instances.push_back(std::move(inst));
  // The vector holds pointers, so the returned address stays valid when later calls make it grow.
  return instances.back().get();
}

CPhysicsFixture* PhysicsTest::Box(float halfWidth, float halfHeight, float density) {
  CPhysicsFixture* f = CPhysicsFixture::Create();
  // Needs a world already made, as the scale comes from it: 8 pixels at 0.1 become 0.8.
  f->SetBoxShape(halfWidth * world->m_Scale, halfHeight * world->m_Scale);
  f->m_Density = density;
  return f;
}

int32_t PhysicsTest::Bind(CPhysicsFixture* f, TestInstance* inst, float ox, float oy) {
  return world->CreateBody(f, inst, inst->object, PhysicsPose{inst->x, inst->y, inst->angle}, &inst->physics, ox, oy);
}

bool PhysicsTest::Reported(const std::string& text) const { return Count(text) > 0; }

int PhysicsTest::Count(const std::string& text) const {
  int n = 0;
  for (const std::string& r : g_Reports) n += r.find(text) != std::string::npos ? 1 : 0;
  // The console is searched only when no report matched, so a text that went to both is not
  // counted twice.
  if (console->console.text.find(text) != std::string::npos && n == 0) {
    size_t at = 0;
    while ((at = console->console.text.find(text, at)) != std::string::npos) {
      ++n;
      at += text.size();
    }
  }
  return n;
}
