// The object, script and name built-ins: their reports as a table, parent changes that would
// close a loop refused with the old parent kept, script_execute cutting its arguments, and an
// event that clears itself, or deletes its object, while it runs.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "graphics/background.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/script.h"
#include "support/builtin_call.h"
#include "support/test_values.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/instance_table.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_state.h"
#include "world/world_builtins.h"
#include "world_fixture.h"

namespace {

using testvalues::CallBuiltin;
using testvalues::Real;

std::vector<std::string> g_reports;
void Collect(const char* message, bool) { g_reports.push_back(message); }

class ResourceBuiltins : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    int id = -1;
    if (!Function_Find("object_exists", &id)) World_RegisterResources();
    Builtin_SetErrorSink(Collect);
    g_reports.clear();
    // 0 <- 1 <- 2, and 3 alone.
    AddObject(0, "obj_base");
    AddObject(1, "obj_child", 0);
    AddObject(2, "obj_grand", 1);
    AddObject(3, "obj_alone");
    ASSERT_TRUE(Object_LinkParents());
  }
  void TearDown() override {
    Builtin_SetErrorSink(nullptr);
    WorldTest::TearDown();
  }
  double Call(const char* name, std::vector<RValue> args, ScriptInstance* self = nullptr) {
    RValue r{};
    CallBuiltin(r, -99, name, args, self);
    double v = r.val;
    RValue_Free(&r);
    return v;
  }
};

TEST_F(ResourceBuiltins, ReportsAndResultsOfBadIndexes) {
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
    const char* report;  // "" when none
  } cases[] = {
      {"object_delete", {9}, 0, "Trying to delete non-existing object."},
      {"object_get_depth", {9}, -1, ""},
      {"object_get_parent", {2}, 1, ""},
      {"object_is_ancestor", {9, 0}, -1, ""},
      {"object_is_ancestor", {2, 0}, 1, ""},
      {"object_is_ancestor", {0, 2}, 0, ""},
      {"object_set_parent", {3, 9}, 0, "Setting a non-existing parent."},
      {"object_set_parent", {3, 3}, 0, "Creating a cycle in the parent relation."},
      {"object_set_parent", {0, 2}, 0, "Creating a cycle in the parent relation."},
      {"object_set_parent", {9, 0}, 0, ""},
      {"script_execute", {42}, 0, "Trying to execute non-existing script."},
      {"script_exists", {42}, 0, ""},
  };
  for (const Case& c : cases) {
    g_reports.clear();
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(Call(c.name, args), c.result) << c.name;
    EXPECT_EQ(g_reports.empty() ? "" : g_reports[0], std::string(c.report)) << c.name;
    EXPECT_LE(g_reports.size(), 1u) << c.name;
  }
  // No refused change moved a parent.
  EXPECT_EQ(Object_Data(0)->m_ParentIndex, -1);
  EXPECT_EQ(Object_Data(3)->m_ParentIndex, -1);
  EXPECT_EQ(Object_Data(0)->m_pParent, nullptr);
  EXPECT_EQ(Object_Data(2)->m_ParentIndex, 1);
}

TEST_F(ResourceBuiltins, ParentChangesAndRemoval) {
  EXPECT_EQ(Call("object_set_parent", {Real(3), Real(2.9)}), 0);  // truncated to 2
  EXPECT_EQ(Object_Data(3)->m_pParent, Object_Data(2));
  EXPECT_EQ(Call("object_is_ancestor", {Real(3), Real(0)}), 1);
  EXPECT_EQ(Call("object_set_parent", {Real(2), Real(-1)}), 0);
  EXPECT_EQ(Object_Data(2)->m_pParent, nullptr);
  EXPECT_EQ(Call("object_is_ancestor", {Real(3), Real(0)}), 0);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(ResourceBuiltins, ScriptExecutePassesAtMostFifteenArguments) {
  int script = Script_Add("scr_count", "return argument_count * 100 + argument14;", -1);
  ASSERT_TRUE(Script_Compile());
  AddRoom(0, "rm", false, {});
  SetOrder({0});
  Start();
  CInstance* self = g_RunState.room->AddInstance(0, 0, 3);
  // argument14 is the fifteenth argument: 0 when fewer were given.
  for (int given : {1, 15, 19}) {
    std::vector<RValue> args{Real(script)};
    for (int i = 1; i <= given; ++i) args.push_back(Real(i));
    int passed = given < 15 ? given : 15;
    EXPECT_EQ(Call("script_execute", args, self), passed * 100 + (given >= 15 ? 15 : 0)) << given;
  }
  EXPECT_TRUE(g_reports.empty());
  Script_Shutdown();
}

// The step event of object 3 clears itself in its first run: it runs to its end (its log line
// after the clear), no other instance of the step runs it though the dispatch loop still held
// it, the per-event lists lose the object, and the event is freed at the start of the next step.
TEST_F(ResourceBuiltins, AnEventThatClearsItselfFinishesAndRunsNoMore) {
  AddEvent(3, EVENT_STEP, 0, "log(\"before\"); object_event_clear(3, 3, 0); log(\"after\");");
  AddEvent(3, EVENT_STEP, 2, "log(\"end\");");
  AddRoom(0, "rm", false, {{3, 0, 0}, {3, 10, 0}, {3, 20, 0}});
  SetOrder({0});
  Start();
  ASSERT_EQ(Object_EventList(EVENT_STEP, 0).count, 1);
  Frames(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"before", "after", "end", "end", "end"}));
  EXPECT_EQ(Object_Data(3)->GetEvent(EVENT_STEP, 0), nullptr);
  EXPECT_EQ(Object_EventList(EVENT_STEP, 0).count, 0);
  EXPECT_EQ(Event_RetiredCount(), 1);
  Frames(1);
  EXPECT_EQ(Event_RetiredCount(), 0);
  EXPECT_EQ(Lines().size(), 8u);  // three more end steps, no step
  EXPECT_TRUE(g_reports.empty());
}

// An object deleted by its own step event: the event runs to its end, the other instances of the
// step are not given it, and the instances stay, bound to no object; the object and its events
// are freed at the start of the next step.
TEST_F(ResourceBuiltins, AnObjectThatDeletesItselfInItsEventFinishesIt) {
  AddEvent(3, EVENT_STEP, 0, "log(\"before\"); object_delete(3); log(\"after\");");
  AddRoom(0, "rm", false, {{3, 0, 0}, {3, 10, 0}, {3, 20, 0}});
  SetOrder({0});
  Start();
  Frames(1);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"before", "after"}));
  EXPECT_FALSE(Object_Exists(3));
  EXPECT_EQ(Event_RetiredCount(), 1);
  int bound = 0, count = 0;
  for (CInstance* i = g_RunState.room->m_Active.first; i != nullptr; i = i->GetNext(), ++count)
    bound += i->i_object != nullptr;
  EXPECT_EQ(count, 3);
  EXPECT_EQ(bound, 0);
  Frames(2);
  EXPECT_EQ(Event_RetiredCount(), 0);
  EXPECT_EQ(Lines().size(), 2u);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(ResourceBuiltins, ClearingAMissingEventOrObjectChangesNothing) {
  AddEvent(3, EVENT_STEP, 0, "log(\"step\");");
  Object_BuildEventLists();
  struct Case {
    double object, type, number;
  } cases[] = {{9, 3, 0}, {3, 3, 1}, {3, 12, 0}, {3, -1, 0}, {3, 3, -1}, {-1, 3, 0}};
  for (const Case& c : cases) {
    EXPECT_EQ(Call("object_event_clear", {Real(c.object), Real(c.type), Real(c.number)}), 0) << c.object;
    EXPECT_NE(Object_Data(3)->GetEvent(EVENT_STEP, 0), nullptr);
  }
  EXPECT_EQ(Event_RetiredCount(), 0);
  EXPECT_TRUE(g_reports.empty());
}

}  // namespace

namespace {

class RoomBuiltins : public ResourceBuiltins {
 protected:
  void SetUp() override {
    ResourceBuiltins::SetUp();
    int id = -1;
    if (!Function_Find("room_exists", &id)) World_RegisterRooms();
    room_ = AddRoom(0, "rm", false, {});
  }
  CRoom* room_ = nullptr;
};

// A view index outside the eight slots changes nothing; every slot inside takes the values.
TEST_F(RoomBuiltins, ViewsOnlyInsideTheEightSlots) {
  for (int slot : {-1, 8, 1000}) {
    std::vector<RValue> args{Real(0), Real(slot), Real(1)};
    for (int i = 3; i < 16; ++i) args.push_back(Real(77));
    EXPECT_EQ(Call("room_set_view", args), 0) << slot;
  }
  for (const RoomView* v : room_->m_Views) EXPECT_EQ(v->wview, 640);
  std::vector<RValue> args{Real(0), Real(7), Real(1)};
  for (int i = 3; i < 16; ++i) args.push_back(Real(i));
  Call("room_set_view", args);
  const RoomView* v = room_->m_Views[7];
  EXPECT_EQ(v->visible, 1);
  EXPECT_EQ(v->xview, 3);
  EXPECT_EQ(v->hport, 10);
  EXPECT_EQ(v->object, 15);
  // Backgrounds likewise.
  Call("room_set_background", {Real(0), Real(8), Real(1), Real(1), Real(3)});
  for (const RoomBackground* b : room_->m_Backgrounds) EXPECT_EQ(b->index, -1);
  EXPECT_TRUE(g_reports.empty());
}

TEST_F(RoomBuiltins, RecordsAndMissingRooms) {
  double id = Call("room_instance_add", {Real(0.9), Real(10), Real(20), Real(3.7)});
  ASSERT_NE(room_->m_pRecord, nullptr);
  ASSERT_EQ(room_->m_pRecord->instances.size(), 1u);
  EXPECT_EQ(room_->m_pRecord->instances[0].id, id);
  EXPECT_EQ(room_->m_pRecord->instances[0].object, 3);
  EXPECT_EQ(Call("room_instance_add", {Real(5), Real(0), Real(0), Real(3)}), -1);
  EXPECT_EQ(Call("room_tile_add", {Real(0), Real(4), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}), -1);
  EXPECT_EQ(g_reports, std::vector<std::string>{"Background does not exist."});
  Call("room_instance_clear", {Real(0)});
  EXPECT_TRUE(room_->m_pRecord->instances.empty());
  EXPECT_EQ(Call("room_duplicate", {Real(5)}), 0);
  EXPECT_EQ(g_reports.back(), "Trying to duplicate non-existing room.");
  Call("room_set_width", {Real(5), Real(99)});
  Call("room_set_width", {Real(0), Real(99)});
  EXPECT_EQ(room_->m_Width, 99);
}

// A counter one below its limit hands out the last id, 2147483647, once. Every later creation
// is refused with a run-time error and makes nothing, where the counter would have wrapped to
// -2147483648, an id no instance or tile can answer to.
TEST_F(RoomBuiltins, CreationsStopAtTheLastId) {
  int id = -1;
  if (!Function_Find("instance_create", &id)) World_RegisterInstances();
  if (!Function_Find("tile_add", &id)) World_RegisterTiles();
  SetOrder({0});
  Start();
  CRoom* live = g_RunState.room;
  ASSERT_NE(live, nullptr);
  CInstance* source = live->AddInstance(5, 5, 3);
  const double back = Background_AddEmpty();
  const std::string noInstance = ROOM_NO_INSTANCE_ID_MESSAGE, noTile = ROOM_NO_TILE_ID_MESSAGE;
  // What each creation adds to: the live room's instances or tiles, the definition's records.
  auto instances = [&] { return live->m_Active.count; };
  auto tiles = [&] { return static_cast<int>(live->m_Tiles.size()); };
  auto instanceRecords = [&] { return static_cast<int>(room_->m_pRecord->instances.size()); };
  auto tileRecords = [&] { return static_cast<int>(room_->m_pRecord->tiles.size()); };
  struct Case {
    const char* name;
    std::vector<RValue> args;
    bool tile;
    double refused;  // the result of the refused call
    std::function<int()> count;
    const std::string& report;
  } cases[] = {
      {"instance_create", {Real(1), Real(2), Real(3)}, false, -1, instances, noInstance},
      {"instance_copy", {Real(0)}, false, -4, instances, noInstance},
      {"room_instance_add", {Real(0), Real(1), Real(2), Real(3)}, false, -1, instanceRecords, noInstance},
      {"tile_add", {Real(back), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}, true, -1, tiles, noTile},
      {"room_tile_add", {Real(0), Real(back), Real(0), Real(0), Real(8), Real(8), Real(0), Real(0), Real(0)}, true, -1,
       tileRecords, noTile},
  };
  for (const Case& c : cases) {
    Room_SetLastInstanceId(INT32_MAX - 1);
    Room_SetLastTileId(INT32_MAX - 1);
    g_reports.clear();
    const int before = c.count();
    EXPECT_EQ(Call(c.name, c.args, source), INT32_MAX) << c.name;
    EXPECT_EQ(Call(c.name, c.args, source), c.refused) << c.name;
    EXPECT_EQ(c.count(), before + 1) << c.name;
    EXPECT_EQ(g_reports, std::vector<std::string>{c.report}) << c.name;
    EXPECT_EQ(c.tile ? Room_LastTileId() : Room_LastInstanceId(), INT32_MAX) << c.name;
    if (std::string(c.name) == "instance_create") {
      EXPECT_NE(Instance_Find(INT32_MAX), nullptr);
    }
    for (CInstance* i = live->m_Active.first; i != nullptr; i = i->i_next) EXPECT_GT(i->i_id, 0) << c.name;
    // Clear the way for the next row: the last id is taken again.
    if (CInstance* last = Instance_Find(INT32_MAX)) live->DeleteInstance(last);
  }
  // A room whose placed instance would need an id past the last is not duplicated; with that
  // one id left it is, and the copy's instance takes it.
  ASSERT_EQ(room_->m_pRecord->instances.size(), 1u);
  g_reports.clear();
  const int rooms = Room_Count();
  Room_SetLastInstanceId(INT32_MAX);
  EXPECT_EQ(Call("room_duplicate", {Real(0)}), -1);
  EXPECT_EQ(Room_Count(), rooms);
  EXPECT_EQ(g_reports, std::vector<std::string>{noInstance});
  Room_SetLastInstanceId(INT32_MAX - 1);
  EXPECT_EQ(Call("room_duplicate", {Real(0)}), rooms);
  ASSERT_NE(Room_Data(rooms), nullptr);
  EXPECT_EQ(Room_Data(rooms)->m_pRecord->instances[0].id, INT32_MAX);
  Background_FreeAll();
}
// it, the per-event lists lose the object, and the event is freed at the start of the next step.
}  // namespace

namespace {

// sprite_replace checks its count, then the kinds, then the sprite; nothing is replaced.
TEST_F(ResourceBuiltins, SpriteReplaceChecksCountAndKinds) {
  int id = -1;
  if (!Function_Find("sprite_replace", &id)) World_RegisterSpriteResources();
  RValue name = testvalues::BorrowedText("x.png");
  struct Case {
    std::vector<RValue> args;
    const char* report;
  } cases[] = {
      {{Real(0), name, Real(1), Real(0), Real(0), Real(0), Real(0), Real(0)}, "sprite_replace: illegal argument count"},
      {{Real(0), Real(1), Real(1), Real(0), Real(0), Real(0), Real(0)}, "sprite_replace: illegal argument type"},
      {{Real(0), name, name, Real(0), Real(0), Real(0), Real(0)}, "sprite_replace: illegal argument type"},
      {{Real(9), name, Real(1), Real(0), Real(0), Real(0), Real(0)}, "Trying to replace non-existing sprite."},
      {{Real(9), name, Real(1), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)},
       "Trying to replace non-existing sprite."},
  };
  for (Case& c : cases) {
    g_reports.clear();
    EXPECT_EQ(Call("sprite_replace", c.args), 0) << c.report;
    EXPECT_EQ(g_reports, std::vector<std::string>{c.report});
  }
  EXPECT_EQ(Call("sprite_get_width", {Real(9)}), -1);
}
// it, the per-event lists lose the object, and the event is freed at the start of the next step.
}  // namespace
