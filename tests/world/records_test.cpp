// OBJT and ROOM records read from a small image made in the test: the fields, the version
// rules, parents that name no object, and refused records (too many event types, sub-events or
// backgrounds, parents in a loop, records that run past the end).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/general_header.h"
#include "physics/physics_world.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "service_fakes.h"
#include "support/chunk_image.h"
#include "world_fixture.h"

namespace {

using Image = ChunkImage;

struct ObjectSpec {
  uint32_t sprite = 0xFFFFFFFF;
  int32_t parent = -1;
  uint32_t eventTypes = 12;
  uint32_t stepSub = 0;  // sub-event of the one event
  int eventType = 3;     // the type of that event (step)
  bool truncate = false;
  uint32_t points = 0;  // physics shape points (k, 2k) for k = 1..points
  uint32_t pointWord = 0;  // written as the point count instead of `points` when not 0
};

// An OBJT payload of the objects; returns the payload start.
uint32_t WriteObjects(Image& img, const std::vector<ObjectSpec>& objects, int version) {
  std::vector<uint32_t> records;
  uint32_t code = img.Text("log(1);");
  uint32_t name = img.Text("thing");
  for (const ObjectSpec& o : objects) {
    uint32_t action = img.Here();
    for (int w = 0; w < 16; ++w) img.U32(w == 15 ? code : 0);
    uint32_t event = img.U32(o.stepSub);
    img.U32(0);
    img.U32(action);
    std::vector<uint32_t> lists;
    for (int t = 0; t < 12; ++t) {
      lists.push_back(img.Here());
      uint32_t first = img.List(t == o.eventType ? 1 : 0);
      if (t == o.eventType) img.Patch(first, event);
    }
    records.push_back(img.Here());
    for (uint32_t w : {name, o.sprite, 1u, 0u, 7u, 0u, static_cast<uint32_t>(o.parent), 0xFFFFFFFFu})
      img.U32(w);
    if (version > 5) {
      for (int k = 0; k < 8; ++k) img.U32(0);
      img.U32(o.pointWord != 0 ? o.pointWord : o.points);
      if (version >= 9) {
        img.F32(0.5f);
        img.U32(0);
        img.U32(1);
      }
      for (uint32_t k = 1; k <= o.points; ++k) {
        img.F32(static_cast<float>(k));
        img.F32(static_cast<float>(2 * k));
      }
    }
    if (o.truncate) {
      records.back() = static_cast<uint32_t>(img.bytes.size() + 1000);
      continue;
    }
    img.U32(o.eventTypes);
    for (uint32_t t = 0; t < o.eventTypes; ++t) img.U32(lists[t % 12]);
  }
  uint32_t payload = img.Here();
  uint32_t first = img.List(static_cast<uint32_t>(records.size()));
  for (size_t i = 0; i < records.size(); ++i) img.Patch(first + 4 * static_cast<uint32_t>(i), records[i]);
  return payload;
}

class RecordsTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    saved_ = g_GeneralHeader.version;
  }
  void TearDown() override {
    g_GeneralHeader.version = saved_;
    GameFile_ClearError();
    WorldTest::TearDown();
  }
  bool LoadObjects(const std::vector<ObjectSpec>& objects, int version) {
    g_GeneralHeader.version = static_cast<uint8_t>(version);
    image_ = Image();
    uint32_t payload = WriteObjects(image_, objects, version);
    GameFile_ClearError();
    return Object_Load(image_.Chunk(payload));
  }
  Image image_;
  uint8_t saved_ = 0;
};

TEST_F(RecordsTest, ObjectRecordFieldsAndVersions) {
  ASSERT_TRUE(LoadObjects({{0x80000003u}, {0xFFFFFFFFu, 0}}, 6));
  CObjectQX* a = Object_Data(0);
  CObjectQX* b = Object_Data(1);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->m_SpriteIndex, 3);
  EXPECT_EQ(b->m_SpriteIndex, -1);
  EXPECT_EQ(a->m_Depth, 7);
  EXPECT_TRUE(a->IsVisible());
  EXPECT_STREQ(a->m_pName, "thing");
  EXPECT_FLOAT_EQ(a->m_Friction, 0.2f);  // version 6: no friction word
  EXPECT_EQ(a->m_Awake, 1);
  EXPECT_EQ(b->m_pParent, a);
  ASSERT_NE(a->GetEvent(3, 0), nullptr);
  EXPECT_STREQ(a->GetEvent(3, 0)->m_pText, "log(1);");
  EXPECT_EQ(b->GetEventRecursive(3, 0), b->GetEvent(3, 0));

  ASSERT_TRUE(LoadObjects({{}}, 9));
  EXPECT_FLOAT_EQ(Object_Data(0)->m_Friction, 0.5f);
  EXPECT_EQ(Object_Data(0)->m_Kinematic, 1);
  ASSERT_TRUE(LoadObjects({{}}, 5));
  EXPECT_NE(Object_Data(0)->GetEvent(3, 0), nullptr);
}

// A shape of more points than a fixture holds still loads: the object keeps every point (the
// fixture takes the first eight), and the events behind the points are found.
TEST_F(RecordsTest, AShapeOfMoreThanEightPointsLoads) {
  for (int version : {6, 9}) {
    ObjectSpec many;
    many.points = 11;
    ASSERT_TRUE(LoadObjects({many, {}}, version)) << version << ": " << GameFile_LastError();
    const CObjectQX* o = Object_Data(0);
    ASSERT_NE(o, nullptr);
    ASSERT_EQ(o->m_PointCount, 11) << version;
    EXPECT_FLOAT_EQ(o->m_pPoints[10].x, 11) << version;
    EXPECT_FLOAT_EQ(o->m_pPoints[10].y, 22) << version;
    ASSERT_NE(o->GetEvent(3, 0), nullptr) << version;
    EXPECT_STREQ(o->GetEvent(3, 0)->m_pText, "log(1);");
    EXPECT_NE(Object_Data(1), nullptr);
  }
}

// A parent index that names no object (an empty index, one beyond the table, a negative one):
// the game loads, the index stays as stored and the object has no parent object, so nothing is
// inherited.
TEST_F(RecordsTest, AParentNamingNoObjectLeavesTheObjectWithoutOne) {
  for (int32_t parent : {2, 5, 99999, 100000, 0x7FFFFFFF, -2}) {
    ObjectSpec orphan;
    orphan.parent = parent;
    orphan.stepSub = 1;
    ASSERT_TRUE(LoadObjects({{}, orphan}, 8)) << parent << ": " << GameFile_LastError();
    const CObjectQX* o = Object_Data(1);
    ASSERT_NE(o, nullptr) << parent;
    EXPECT_EQ(o->m_ParentIndex, parent) << parent;
    EXPECT_EQ(o->m_pParent, nullptr) << parent;
    EXPECT_NE(o->GetEventRecursive(3, 1), nullptr) << parent;
    EXPECT_EQ(o->GetEventRecursive(3, 0), nullptr) << parent;  // object 0's, not inherited
  }
}

TEST_F(RecordsTest, BadObjectRecordsAreRefused) {
  struct Case {
    const char* what;
    std::vector<ObjectSpec> objects;
    const char* message;
  };
  ObjectSpec manyTypes;
  manyTypes.eventTypes = 13;
  ObjectSpec bigSub;
  bigSub.stepSub = 300;
  ObjectSpec hugeSub;
  hugeSub.stepSub = 0xFFFFFFF0u;
  ObjectSpec loopA, loopB;
  loopA.parent = 1;
  loopB.parent = 0;
  ObjectSpec cut;
  cut.truncate = true;
  ObjectSpec cutPoints;
  cutPoints.points = 1;
  cutPoints.pointWord = 0x20000001u;  // times 8 wraps to 8 in 32 bits
  ObjectSpec wide;
  wide.eventType = 4;
  wide.stepSub = 99999;
  const Case cases[] = {
      {"thirteen event types", {manyTypes}, "13 event types"},
      {"sub-event 300 of a step", {bigSub}, "out of range"},
      {"sub-event near 2^32", {hugeSub}, "out of range"},
      {"parents in a loop", {loopA, loopB}, "loops"},
      {"record past the end", {cut}, "cut off"},
      {"shape points past the end", {cutPoints}, "bad physics block"},
      {"collision tables beyond the memory budget", std::vector<ObjectSpec>(100, wide), "too many event slots"},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(LoadObjects(c.objects, 8)) << c.what;
    EXPECT_NE(std::string(GameFile_LastError()).find(c.message), std::string::npos)
        << c.what << ": " << GameFile_LastError();
  }
}

struct RoomSpec {
  uint32_t backgrounds = 2;
  uint32_t views = 1;
  float gravityX = 9.8f;
  uint32_t physics = 1;
};

uint32_t WriteRoom(Image& img, const RoomSpec& r) {
  uint32_t name = img.Text("level");
  uint32_t caption = img.Text("Level One");
  std::vector<uint32_t> bgs, views, insts, tiles;
  for (uint32_t i = 0; i < r.backgrounds; ++i) {
    bgs.push_back(img.Here());
    for (uint32_t w : {1u, 0u, i, 5u, 6u, 1u, 0u, 2u, 3u, 1u}) img.U32(w);
  }
  for (uint32_t i = 0; i < r.views; ++i) {
    views.push_back(img.Here());
    for (uint32_t w : {1u, 10u, 20u, 300u, 200u, 0u, 0u, 600u, 400u, 32u, 32u, 0xFFFFFFFFu, 0xFFFFFFFFu, 7u})
      img.U32(w);
  }
  for (int32_t object : {0, -1, 0}) {
    insts.push_back(img.Here());
    img.U32(static_cast<uint32_t>(object == 0 ? 40 : 1));
    img.U32(50);
    img.U32(static_cast<uint32_t>(object));
    img.U32(static_cast<uint32_t>(100001 + insts.size()));
    img.U32(0);
    img.F32(2);
    img.F32(1);
    img.U32(0x80FF00FFu);
    img.F32(45);
  }
  tiles.push_back(img.Here());
  for (uint32_t w : {0u, 0u, 1u, 0u, 0u, 32u, 32u, 100u, 10000001u}) img.U32(w);
  img.F32(1);
  img.F32(1);
  img.U32(0xFFFFFFFFu);
  auto list = [&](const std::vector<uint32_t>& items) {
    uint32_t at = img.Here();
    uint32_t first = img.List(static_cast<uint32_t>(items.size()));
    for (size_t i = 0; i < items.size(); ++i) img.Patch(first + 4 * static_cast<uint32_t>(i), items[i]);
    return at;
  };
  uint32_t lb = list(bgs), lv = list(views), li = list(insts), lt = list(tiles);
  uint32_t rec = img.Here();
  for (uint32_t w : {name, caption, 800u, 600u, 60u, 1u, 0x123456u, 1u, 0u, 3u, lb, lv, li, lt, r.physics,
                     0u, 0u, 0u, 0u})
    img.U32(w);
  img.F32(r.gravityX);
  img.F32(-2.5f);
  img.F32(0.05f);
  uint32_t payload = img.Here();
  uint32_t first = img.List(3);
  img.Patch(first, rec);
  img.Patch(first + 8, rec);  // index 1 stays empty
  return payload;
}

TEST_F(RecordsTest, RoomRecordBuildsADefinitionAndItsLiveCopy) {
  AddObject(0, "thing");
  g_GeneralHeader.version = 8;
  Image img;
  uint32_t payload = WriteRoom(img, RoomSpec{});
  ASSERT_TRUE(Room_Load(img.Chunk(payload))) << GameFile_LastError();
  EXPECT_EQ(Room_Count(), 3);
  EXPECT_FALSE(Room_Exists(1));
  EXPECT_STREQ(Room_Name(1), "<undefined>");
  EXPECT_STREQ(Room_Name(2), "level");
  EXPECT_EQ(Room_Find("level"), 0);  // the lowest index of equal names
  CRoom* def = Room_Data(0);
  EXPECT_STREQ(def->m_pCaption, "Level One");
  EXPECT_EQ(def->m_Width, 800);
  EXPECT_EQ(def->m_Persistent, 1);
  EXPECT_EQ(def->m_EnableViews, 1);
  EXPECT_EQ(def->m_ClearDisplayBuffer, 1);
  EXPECT_EQ(def->m_GravityX, 9);
  EXPECT_EQ(def->m_GravityY, -2);
  EXPECT_EQ(def->m_Physics, 1);
  EXPECT_EQ(def->m_Backgrounds[1]->index, 1);
  EXPECT_EQ(def->m_Backgrounds[1]->hspeed, 2);
  EXPECT_EQ(def->m_Backgrounds[0]->xscale, 1);  // stretched, but the background does not exist
  EXPECT_EQ(def->m_Views[0]->wview, 300);
  EXPECT_EQ(def->m_Views[0]->vspeed, -1);
  EXPECT_EQ(def->m_Views[0]->object, 7);  // the last of the record's fourteen words
  EXPECT_EQ(def->m_Views[1]->visible, 0);
  EXPECT_EQ(def->m_TileCount, 1);

  CRoom live;
  live.Assign(def, true);
  EXPECT_EQ(live.m_CreatedIds, (std::vector<int32_t>{100002, 100004}));  // object -1 makes nothing
  CInstance* inst = live.m_Active.first;
  ASSERT_NE(inst, nullptr);
  EXPECT_EQ(inst->i_imagescalex, 2);
  EXPECT_EQ(inst->i_imageblend, 0xFF00FFu);
  EXPECT_FLOAT_EQ(inst->i_imagealpha, 128.0f / 255.0f);
  EXPECT_EQ(inst->i_imageangle, 45);
  ASSERT_EQ(live.m_Tiles.size(), 1u);
  EXPECT_EQ(live.m_Tiles[0].depth, 100);
  EXPECT_EQ(live.m_Tiles[0].visible, 1);

  g_GeneralHeader.version = 5;
  Image old;
  payload = WriteRoom(old, RoomSpec{});
  ASSERT_TRUE(Room_Load(old.Chunk(payload)));
  EXPECT_EQ(Room_Data(0)->m_Physics, 0);
}

TEST_F(RecordsTest, PhysicsRoomRecordsMakeTheirWorldFromVersionSix) {
  struct Case {
    int version;
    uint32_t physics;
    bool world;
  } cases[] = {{8, 1, true}, {8, 0, false}, {5, 1, false}};
  for (const Case& c : cases) {
    g_GeneralHeader.version = static_cast<uint8_t>(c.version);
    RoomSpec spec;
    spec.physics = c.physics;
    Image img;
    uint32_t payload = WriteRoom(img, spec);
    ASSERT_TRUE(Room_Load(img.Chunk(payload))) << GameFile_LastError();
    // The record is listed twice: each definition gets its own world, with the room's scale and
    // speed and the gravity truncated to whole numbers as the room keeps it.
    for (int index : {0, 2}) {
      CPhysicsWorld* world = Room_Data(index)->m_pPhysicsWorld;
      ASSERT_EQ(world != nullptr, c.world) << c.version << " " << c.physics;
      if (world == nullptr) continue;
      EXPECT_FLOAT_EQ(world->m_Scale, 0.05f);
      EXPECT_EQ(world->m_UpdateSpeed, 60);
      EXPECT_EQ(world->World()->GetGravity(), b2Vec2(9, -2));
    }
    if (c.world) {
      EXPECT_NE(Room_Data(0)->m_pPhysicsWorld, Room_Data(2)->m_pPhysicsWorld);
    }
    Room_FreeAll();
  }
}

TEST_F(RecordsTest, RoomOrderIsClearedByInitAndFreeButKeptByTheRoomChunk) {
  g_GeneralHeader.version = 8;
  const int32_t order[] = {2, 0};
  Room_SetOrder(order, 2);
  Room_Init();
  EXPECT_EQ(Room_OrderCount(), 0);
  // The general header (read before the ROOM chunk) sets the order; reading rooms keeps it.
  Room_SetOrder(order, 2);
  Image img;
  uint32_t payload = WriteRoom(img, RoomSpec{});
  ASSERT_TRUE(Room_Load(img.Chunk(payload))) << GameFile_LastError();
  EXPECT_EQ(Room_OrderCount(), 2);
  EXPECT_EQ(Room_First(), 2);
  Room_FreeAll();
  EXPECT_EQ(Room_OrderCount(), 0);
  EXPECT_EQ(Room_Count(), 0);
}

TEST_F(RecordsTest, BadRoomRecordsAreRefused) {
  g_GeneralHeader.version = 8;
  RoomSpec nine;
  nine.backgrounds = 9;
  RoomSpec views;
  views.views = 9;
  for (const RoomSpec& spec : {nine, views}) {
    Image img;
    uint32_t payload = WriteRoom(img, spec);
    GameFile_ClearError();
    EXPECT_FALSE(Room_Load(img.Chunk(payload)));
    EXPECT_NE(std::string(GameFile_LastError()).find("at most 8"), std::string::npos) << GameFile_LastError();
  }
  Image cut;
  uint32_t payload = WriteRoom(cut, RoomSpec{});
  cut.bytes.resize(cut.bytes.size() - 4);  // the last entry of the room list is gone
  EXPECT_FALSE(Room_Load(cut.Chunk(payload)));
}

}  // namespace
