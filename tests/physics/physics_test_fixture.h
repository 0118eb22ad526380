// The fixture of the physics tests: real Box2D worlds whose bodies belong to small test
// instances, with the host hooks answering from a table of objects and their collision pairs,
// and the reports (run-time errors and debug console lines) captured.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "physics/physics_host.h"
#include "physics/physics_joints.h"
#include "physics/physics_object.h"
#include "physics/physics_world.h"
#include "script/script_instance.h"
#include "support/capture_console.h"

struct TestInstance : ScriptInstance {
  int32_t object = 0;
  float x = 0, y = 0, angle = 0;
  CPhysicsObject* physics = nullptr;
  std::vector<int32_t> hits;  // object indices of the others of the collision events
  int32_t pointsSeen = -1;    // the point count read during the last event
};

class PhysicsTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A world of scale 0.1 and update speed 30 with gravity (0, 10) unless changed.
  CPhysicsWorld* MakeWorld(float scale = 0.1f, int32_t updateSpeed = 30);
  TestInstance* Add(int32_t object, float x, float y, float angle = 0);
  // A box fixture of the given half size in pixels (world scale applied) and density.
  CPhysicsFixture* Box(float halfWidth, float halfHeight, float density);
  int32_t Bind(CPhysicsFixture* f, TestInstance* inst, float ox = 0, float oy = 0);
  // Whether a report or console line holds the text.
  bool Reported(const std::string& text) const;
  int Count(const std::string& text) const;

  static void Pair(int32_t a, int32_t b) { Pairs().push_back({a, b}); }
  static std::vector<std::pair<int32_t, int32_t>>& Pairs();
  static std::map<int32_t, int32_t>& Parents();

  std::unique_ptr<CPhysicsWorld> world;
  std::vector<std::unique_ptr<TestInstance>> instances;
  std::unique_ptr<DebugConsoleCapture> console;
  static inline TestInstance* lastEventSelf = nullptr;
};
