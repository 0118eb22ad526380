// The room table and order, rooms made at run time, tiles, and the saved-game blocks of rooms
// and instances.
#include <gtest/gtest.h>

#include <cstring>

#include "script/buffer/buffer.h"
#include "script/variables/variable_list.h"
#include "script/variables/variable_names.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_state.h"
#include "world_fixture.h"

namespace {

using RoomTableTest = WorldTest;

TEST_F(RoomTableTest, OrderNeighbours) {
  SetOrder({4, 2, 7});
  EXPECT_EQ(Room_First(), 4);
  EXPECT_EQ(Room_Last(), 7);
  struct Case {
    int room, previous, next;
  };
  for (const Case& c : {Case{4, -1, 2}, Case{2, 4, 7}, Case{7, 2, -1}, Case{9, -1, -1}}) {
    EXPECT_EQ(Room_Previous(c.room), c.previous) << c.room;
    EXPECT_EQ(Room_Next(c.room), c.next) << c.room;
  }
  SetOrder({4});
  EXPECT_EQ(Room_Next(4), -1);
}

TEST_F(RoomTableTest, AddedDuplicatedAndAssignedRoomsOwnTheirRecordsWithFreshIds) {
  AddObject(0, "a");
  for (int i = 0; i < 5; ++i) AddRoom(i, "r", false, {});
  CRoom* source = Room_Data(0);
  int placed = source->AddInstanceRecord(3.7f, 4.2f, 0);
  EXPECT_EQ(Room_Add(), 5);
  EXPECT_STREQ(Room_Name(5), "__newroom5");
  EXPECT_EQ(Room_Data(5)->m_pRecord->name, "NewRoom");

  int dup = Room_Duplicate(0);
  EXPECT_EQ(dup, 6);
  EXPECT_STREQ(Room_Name(6), "__newroom6");
  EXPECT_EQ(Room_Duplicate(42), -1);
  ASSERT_TRUE(Room_Assign(3, 0));
  EXPECT_STREQ(Room_Name(3), "r");  // the destination keeps its name
  // The new definition places the instance through its record but holds none itself.
  EXPECT_EQ(Room_Data(3)->m_Active.count, 0);
  EXPECT_EQ(Instance_Find(placed), nullptr);
  EXPECT_EQ(Object_Data(0)->m_Instances.Count(), 0);
  EXPECT_FALSE(Room_Assign(3, 42));
  for (int index : {3, 6}) {
    CRoom* copy = Room_Data(index);
    ASSERT_NE(copy->m_pRecord, source->m_pRecord) << index;
    ASSERT_EQ(copy->m_pRecord->instances.size(), 1u);
    EXPECT_NE(copy->m_pRecord->instances[0].id, placed) << index;
    EXPECT_EQ(copy->m_pRecord->instances[0].x, 3);
  }
  // Editing the copy leaves the source alone.
  Room_Data(6)->ClearInstanceRecords();
  EXPECT_EQ(source->m_pRecord->instances.size(), 1u);
  // Freeing the source does not pull the record from under the copies.
  Room_Set(0, nullptr, "r");
  EXPECT_EQ(Room_Data(3)->m_pRecord->instances.size(), 1u);
}

TEST_F(RoomTableTest, TilesSortFindAndDelete) {
  CRoom room;
  auto depths = [&room]() {
    std::vector<float> d;
    for (const RoomTile& t : room.m_Tiles) d.push_back(t.depth);
    return d;
  };
  for (float d : {10.0f, 5.0f, 7.0f}) {
    RoomTile t;
    t.depth = d;
    t.w = t.h = 32;
    room.AddTile(t);
  }
  room.SortTiles();
  EXPECT_EQ(depths(), (std::vector<float>{10, 7, 5}));
  room.ClearTiles();
  RoomTile t;
  t.w = t.h = 32;
  t.depth = 0;
  int index = room.AddTile(t);
  int32_t id = room.m_Tiles[index].id;
  EXPECT_EQ(room.FindTile(id), index);
  EXPECT_EQ(room.FindTile(id + 99), -1);
  EXPECT_EQ(room.m_LastTile, index);  // a miss leaves the last found tile alone
  EXPECT_EQ(room.FindTileAt(31, 0, false), 0);
  EXPECT_EQ(room.FindTileAt(32, 0, false), -1);
  EXPECT_EQ(room.FindTileAt(5, 5, true), -1);  // depth 0 is not a foreground tile
  room.DeleteTilesAt(32, 0, true);             // ...but deletion takes it with either flag
  EXPECT_TRUE(room.m_Tiles.empty());
  EXPECT_EQ(room.m_Tiles.capacity(), 0u);
  room.AddTile(t);
  EXPECT_EQ(room.m_Tiles.capacity(), 10u);
}

TEST_F(RoomTableTest, RoomAndInstanceBlocksSurviveASaveAndLoad) {
  AddObject(0, "a", -1, 2, 4);
  AddObject(1, "b");
  CRoom room;
  room.SetCaption("cap");
  room.m_Width = 321;
  room.m_Backgrounds[2]->x = 1.5f;
  room.m_Views[3]->angle = 30;
  room.m_Views[3]->hborder = 11;  // unequal borders: their order in the block shows
  room.m_Views[3]->vborder = 22;
  RoomTile t;
  t.depth = 3;
  t.w = 8;
  room.AddTile(t);
  int32_t tileId = room.m_Tiles[0].id;
  CInstance* a = room.AddInstance(10.5f, 20, 0);
  a->i_timer[3] = 7;
  a->i_imageblend = 0x123456;
  a->i_pathxstart = 4;
  RValue v{};
  v.val = 42;
  int var = Code_Variable_Add("saved_score");
  a->i_variables->SetVar(var, 0, &v);
  CInstance* b = room.AddInstance(1, 2, 1);
  b->i_deactivated = 1;
  room.UpdateActivation();

  IBuffer buffer(64, BUFFER_GROW, 1);
  room.GameSave(&buffer);
  int32_t size = buffer.m_Cursor;
  // The layout: caption "cap" and the empty creation code as texts with their zero, the room's
  // six values, eight backgrounds of 13 values, the views' flag, then views of 16 values each:
  // the angle after the view's visible flag and eight sizes, hborder and vborder after it.
  const int32_t view3 = 4 + 6 * 4 + 1 + 8 * 13 * 4 + 4 + 3 * 16 * 4;
  auto s32At = [&buffer](int32_t offset) {
    int32_t v;
    memcpy(&v, buffer.m_pData + offset, sizeof v);
    return v;
  };
  float angle;
  memcpy(&angle, buffer.m_pData + view3 + 9 * 4, sizeof angle);
  EXPECT_EQ(angle, 30.0f);
  EXPECT_EQ(s32At(view3 + 10 * 4), 11);  // hborder
  EXPECT_EQ(s32At(view3 + 11 * 4), 22);  // vborder
  int32_t tileCounter = Room_LastTileId();
  int32_t aId = a->i_id, bId = b->i_id;
  room.DeleteActiveInstances();
  room.DeleteInactiveInstances();

  buffer.Seek(0, 0);
  CRoom loaded;
  ASSERT_TRUE(loaded.GameLoad(&buffer));
  EXPECT_EQ(buffer.m_Cursor, size);
  EXPECT_STREQ(loaded.m_pCaption, "cap");
  EXPECT_EQ(loaded.m_Width, 321);
  EXPECT_EQ(loaded.m_Backgrounds[2]->x, 1.5f);
  EXPECT_EQ(loaded.m_Views[3]->angle, 30);
  EXPECT_EQ(loaded.m_Views[3]->hborder, 11);
  EXPECT_EQ(loaded.m_Views[3]->vborder, 22);
  ASSERT_EQ(loaded.m_Tiles.size(), 1u);
  EXPECT_EQ(loaded.m_Tiles[0].id, tileId);
  EXPECT_EQ(Room_LastTileId(), tileCounter);  // loading does not move the tile counter
  ASSERT_EQ(loaded.m_Active.count, 1);
  ASSERT_EQ(loaded.m_Inactive.count, 1);
  CInstance* la = loaded.m_Active.first;
  EXPECT_EQ(la->i_id, aId);
  EXPECT_EQ(la->i_x, 10.5f);
  EXPECT_EQ(la->i_timer[3], 7);
  EXPECT_EQ(la->i_imageblend, 0x123456u);
  EXPECT_EQ(la->i_pathxstart, 4);
  EXPECT_EQ(la->i_depth, 4);
  RValue out{};
  ASSERT_TRUE(la->i_variables->GetVar(var, 0, &out));
  EXPECT_EQ(out.val, 42);
  EXPECT_EQ(Instance_Find(aId), la);
  EXPECT_EQ(loaded.m_Inactive.first->i_id, bId);
  EXPECT_TRUE(Object_Data(0)->m_Instances.Contains(la));

  // A block cut short is refused, not read as the buffer's end markers.
  IBuffer cut(size / 2, BUFFER_FIXED, 1);
  memcpy(cut.m_pData, buffer.m_pData, static_cast<size_t>(size / 2));
  CRoom partial;
  EXPECT_FALSE(partial.GameLoad(&cut));
}

TEST_F(RoomTableTest, RoomsOtherThanTheCurrentLoadUnlinked) {
  AddObject(0, "a");
  CRoom room;
  room.AddInstance(1, 1, 0);
  IBuffer buffer(64, BUFFER_GROW, 1);
  room.GameSave(&buffer);
  int32_t id = room.m_Active.first->i_id;
  room.DeleteActiveInstances();
  buffer.Seek(0, 0);
  CRoom other;
  ASSERT_TRUE(other.GameLoad(&buffer, false));
  EXPECT_EQ(Instance_Find(id), nullptr);
  EXPECT_EQ(Object_Data(0)->m_Instances.Count(), 0);
}

// Saved between a (de)activation and the flush that moves the instances: each instance comes
// back in the list its flag names, with the flag kept, and only an active one in its object's
// list (of the current room; another room's stay out of the object lists).
TEST_F(RoomTableTest, ActivationPendingAtTheSaveIsCarriedOutByTheLoad) {
  AddObject(0, "a");
  AddObject(1, "b");
  for (bool current : {true, false}) {
    SCOPED_TRACE(current ? "current room" : "other room");
    CRoom room;
    CInstance* a = room.AddInstance(1, 1, 0);
    CInstance* b = room.AddInstance(2, 2, 1);
    b->i_deactivated = 1;
    room.UpdateActivation();
    a->i_deactivated = 1;  // deactivated, still in the active list
    b->i_deactivated = 0;  // activated, still in the inactive list
    int32_t aId = a->i_id, bId = b->i_id;
    IBuffer buffer(64, BUFFER_GROW, 1);
    room.GameSave(&buffer);
    room.DeleteActiveInstances();
    room.DeleteInactiveInstances();
    buffer.Seek(0, 0);
    CRoom loaded;
    ASSERT_TRUE(loaded.GameLoad(&buffer, current));
    ASSERT_EQ(loaded.m_Active.count, 1);
    ASSERT_EQ(loaded.m_Inactive.count, 1);
    CInstance* la = loaded.m_Inactive.first;
    CInstance* lb = loaded.m_Active.first;
    EXPECT_EQ(la->i_id, aId);
    EXPECT_EQ(la->i_deactivated, 1);
    EXPECT_EQ(lb->i_id, bId);
    EXPECT_EQ(lb->i_deactivated, 0);
    EXPECT_EQ(Object_Data(0)->m_Instances.Count(), 0);
    EXPECT_EQ(Object_Data(1)->m_Instances.Count(), current ? 1 : 0);
    EXPECT_EQ(Object_Data(1)->m_Instances.Contains(lb), current);
    loaded.DeleteActiveInstances();
    loaded.DeleteInactiveInstances();
  }
}

TEST_F(RoomTableTest, ScrollingAndWindowSize) {
  CRoom room;
  room.m_Backgrounds[7]->hspeed = 2;
  room.m_Backgrounds[7]->vspeed = -1;
  room.ScrollBackgrounds();
  room.ScrollBackgrounds();
  EXPECT_EQ(room.m_Backgrounds[7]->x, 4);
  EXPECT_EQ(room.m_Backgrounds[7]->y, -2);
}

}  // namespace
