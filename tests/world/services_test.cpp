// What the frame and the step ask of the neighbouring services: the frame's wait, joystick
// events, finished asynchronous requests, the profiler's marks, the debug window of debug mode
// and a room's physics world.
#include <gtest/gtest.h>

#include "graphics/profiler.h"
#include "app/command_line.h"
#include "net/http_requests.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map.h"
#include "physics/physics_world.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "physics/physics_world.h"
#include "service_fakes.h"
#include "world_fixture.h"

namespace {

using ServicesTest = WorldTest;

TEST_F(ServicesTest, FrameWaitIsOnePeriodLessTheTimeGoneNeverNegativeAtMostOneSecond) {
  struct Case {
    int64_t now, previous, speed, wait;
  } cases[] = {
      {1000, 1000, 60, 16666},           // a whole period
      {11000, 1000, 60, 6666},           // the step took 10 ms
      {40000, 1000, 60, 0},              // a late frame does not wait
      {500000, 0, 0, 500000},            // a speed below 1 counts as 1: a period of one second
      {0, 0, 1000000, 1},
      {0, 5000000, 1, 1000000},          // never more than one second
  };
  for (const Case& c : cases)
    EXPECT_EQ(Run_FrameWait(c.now, c.previous, c.speed), c.wait) << c.now << " " << c.previous << " " << c.speed;
}

TEST_F(ServicesTest, JoystickDirectionsAndButtonsAreGlobalMouseEventsBeforeTheStep) {
  AddObject(0, "pad");
  for (int sub : {16, 17, 18, 19, 21, 22, 23, 28, 31, 32, 36})
    AddEvent(0, 6, sub, "log(event_number, x);");
  AddEvent(0, 3, 0, "log(\"step\", x);");
  AddRoom(0, "r", false, {{0, 1, 0}, {0, 2, 0}});
  SetOrder({0});
  Start();
  Fakes().joystickConnected[0] = true;
  Fakes().joystick[0].x = 1000;     // left
  Fakes().joystick[0].y = 50000;    // down
  Fakes().joystick[0].buttons = 5;  // buttons 1 and 3
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"16 1", "16 2", "19 1", "19 2", "21 1", "21 2", "23 1", "23 2",
                                               "step 1", "step 2"}));
  Log().clear();
  Fakes().joystickConnected[0] = false;  // not connected: nothing from joystick 1
  Fakes().joystickConnected[1] = true;
  Fakes().joystick[1].x = 44001;         // right
  Fakes().joystick[1].buttons = 1;
  Run_Step();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"32 1", "32 2", "36 1", "36 2", "step 1", "step 2"}));
}

// A request of the platform's list, counting its clean-up and deletion.
struct TestRequest : HTTP_REQ_CONTEXT {
  static int cleanups, deletes;
  ~TestRequest() override { ++deletes; }
};
int TestRequest::cleanups = 0;
int TestRequest::deletes = 0;

std::vector<int> g_Maps;

int ResultWithMap(HTTP_REQ_CONTEXT*, void* argument, int32_t* asyncLoad) {
  int map = DS_Map_CreateEmpty();
  DS_Map_AddReal(map, "status", 0);
  g_Maps.push_back(map);
  *asyncLoad = map;
  return static_cast<int>(reinterpret_cast<intptr_t>(argument));
}

void CountCleanup(void*) { ++TestRequest::cleanups; }

TEST_F(ServicesTest, FinishedRequestsLeaveTheListRaiseTheirEventAndFreeTheirMap) {
  AddObject(0, "listener");
  AddEvent(0, 7, 62, "log(\"http\", async_load);");
  AddEvent(0, 7, 66, "log(\"iap\");");  // raised by the purchase service itself, never here
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  TestRequest::cleanups = TestRequest::deletes = 0;
  // Listed in this order: done (HTTP), still running, done (66: not dispatched), finished but
  // not in the done state.
  TestRequest* requests[4];
  struct Spec {
    bool finished;
    int32_t state;
    intptr_t event;
  } specs[] = {{true, HTTP_REQ_DONE, 62}, {false, 2, 62}, {true, HTTP_REQ_DONE, 66}, {true, 3, 62}};
  HTTP_REQ_CONTEXT** head = Http_RequestList();
  for (int i = 3; i >= 0; --i) {
    requests[i] = new TestRequest();
    requests[i]->finished = specs[i].finished;
    requests[i]->state = specs[i].state;
    requests[i]->argument = reinterpret_cast<void*>(specs[i].event);
    requests[i]->result = ResultWithMap;
    requests[i]->cleanup = CountCleanup;
    requests[i]->next = *head;
    *head = requests[i];
  }
  g_Maps.clear();
  Run_DoAsyncEvents();
  ASSERT_EQ(g_Maps.size(), 2u);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"http " + std::to_string(g_Maps[0])}));
  for (int map : g_Maps) EXPECT_EQ(DS_Map_Get(map), nullptr);  // each request's map is gone
  EXPECT_EQ(g_RunState.asyncLoad, -1);
  EXPECT_EQ(TestRequest::cleanups, 2);
  EXPECT_EQ(TestRequest::deletes, 2);
  EXPECT_EQ(*head, requests[1]);
  EXPECT_EQ(requests[1]->next, requests[3]);
  EXPECT_EQ(requests[3]->next, nullptr);
  *head = nullptr;
  delete requests[1];
  delete requests[3];
}

TEST_F(ServicesTest, ProfilerMarksEncloseTheStepsPartsAndCloseWhenTheStepEndsEarly) {
  AddObject(0, "a");
  AddEvent(0, 3, 1, "if (x == 1) goto_room(0);");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  // The profiler's records of one step: "Total" opens the frame; each part is a closed record
  // directly under it ("name/" when closed, "name" when still open).
  auto marks = []() {
    std::vector<std::string> out;
    for (int32_t i = 1; i < Profiler_Count(); ++i) {
      const ProfilerRecord* r = Profiler_Record(i);
      out.push_back(std::string(r->name) + (r->end >= 0 ? "/" : "") + (r->level == 1 ? "" : " nested"));
    }
    return out;
  };
  Profiler_Reset();
  Run_Step();
  EXPECT_EQ(marks(), (std::vector<std::string>{"IO&Brindle/", "Update/", "Draw/", "Scroll/"}));
  EXPECT_EQ(Profiler_Depth(), 1);
  // Each phase's bar colour (0xAARRGGBB): green, blue, cyan and dark cyan.
  std::vector<uint32_t> colours;
  for (int32_t i = 1; i < Profiler_Count(); ++i) colours.push_back(Profiler_Record(i)->colour);
  EXPECT_EQ(colours, (std::vector<uint32_t>{0xFF00FF00u, 0xFF0000FFu, 0xFF00FFFFu, 0xFF008080u}));
  g_RunState.room->m_Active.first->i_x = 1;
  Profiler_Reset();
  Run_Step();
  EXPECT_EQ(marks(), (std::vector<std::string>{"IO&Brindle/", "Update/"}));
  EXPECT_EQ(Profiler_Depth(), 1);
  Profiler_MarkFrameDone();
}

TEST_F(ServicesTest, DebugModeOpensRefreshesAndClosesTheDebugForm) {
  AddObject(0, "a");
  AddRoom(0, "r", false, {{0, 0, 0}});
  SetOrder({0});
  g_CommandLineFlags.debug = 1;
  Fakes().debugForms = true;
  Start();
  // Once a frame, paused or not (a step alone does not refresh it).
  Frames(2);
  Run_Step();
  Run_Pause();
  Frames(2);
  g_RunState.paused = 0;
  Run_EndGame();
  g_CommandLineFlags.debug = 0;
  EXPECT_EQ(Fakes().formCalls,
            (std::vector<std::string>{"init", "create", "show", "update", "update", "update", "update", "close"}));
  EXPECT_EQ(g_RunState.debugForm, nullptr);
  Fakes().formCalls.clear();
  Start();  // not in debug mode: no form
  EXPECT_TRUE(Fakes().formCalls.empty());
}

TEST_F(ServicesTest, APhysicsWorldMovesTheRoomAndReplacesTheCollisionPhase) {
  World_SetSpriteQuery(TestSprite16);
  AddObject(0, "ball", -1, 2, 0, 0);  // overlapping 16 x 16 instances: they collide without a world
  AddEvent(0, 0, 0, "hspeed = 3;");
  AddEvent(0, 4, 0, "log(\"hit\");");
  CRoom* def = AddRoom(0, "r", false, {{0, 0, 0}, {0, 0, 0}});
  def->m_pPhysicsWorld = new CPhysicsWorld(0.1f, 30);
  def->m_pPhysicsWorld->SetGravity(0, 10);
  def->m_GravityX = 0;
  def->m_GravityY = 4;
  SetOrder({0});
  Start();
  CRoom* live = g_RunState.room;
  ASSERT_NE(live->m_pPhysicsWorld, nullptr);
  EXPECT_NE(live->m_pPhysicsWorld, def->m_pPhysicsWorld);  // the live copy has its own world
  EXPECT_EQ(live->m_pPhysicsWorld->World()->GetGravity(), b2Vec2(0, 4));  // gravity from the room
  Run_Step();
  EXPECT_EQ(live->m_Active.first->i_x, 0);  // the world moves the instances, not their speeds
  EXPECT_TRUE(Lines().empty());             // and raises the collisions itself
  Run_EndGame();
  // The live copy's world went with it; the definition's stays.
  ASSERT_NE(def->m_pPhysicsWorld, nullptr);
  EXPECT_EQ(def->m_pPhysicsWorld->World()->GetGravity(), b2Vec2(0, 10));
  World_SetSpriteQuery(nullptr);
}

}  // namespace
