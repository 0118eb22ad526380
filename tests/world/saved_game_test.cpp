// Saved games: byte goldens of the run-state block and of a rooms block with one room of one
// instance (worked out value by value from the block tables), a whole game saved, changed and
// loaded back, the queue of loads, a save made while a room change is pending, and the loads
// that are refused (each leaving the game as it was, with its warning).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "script/buffer/buffer.h"
#include "script/function_table.h"
#include "script/text_copy.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "input/virtual_keys.h"
#include "support/capture_console.h"
#include "support/test_files.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/object.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/saved_game.h"
#include "world_fixture.h"

namespace {

// Little-endian values at alignment 1, as a saved game holds them.
struct Bytes {
  std::vector<uint8_t> b;
  template <typename T>
  Bytes& Put(T v) {
    uint8_t raw[sizeof(T)];
    memcpy(raw, &v, sizeof(T));
    b.insert(b.end(), raw, raw + sizeof(T));
    return *this;
  }
  Bytes& S32(int32_t v) { return Put(v); }
  Bytes& U32(uint32_t v) { return Put(v); }
  Bytes& F32(float v) { return Put(v); }
  Bytes& F64(double v) { return Put(v); }
  Bytes& Text(const char* t) {
    b.insert(b.end(), t, t + strlen(t) + 1);
    return *this;
  }
  Bytes& Append(const Bytes& other) {
    b.insert(b.end(), other.b.begin(), other.b.end());
    return *this;
  }
};

std::vector<uint8_t> Written(const IBuffer& buffer) {
  return std::vector<uint8_t>(buffer.m_pData, buffer.m_pData + buffer.m_Cursor);
}

void SetCaption(char*& caption, const char* text) {
  if (caption != nullptr) QX_FREE(caption);
  caption = Text_Copy(text);
}

class SavedGameTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    Run_ClearQueuedLoad();
    int id = -1;
    if (!Function_Find("save_game", &id)) Function_Add("save_game", SaveGame, 1);
  }
  // save_game(buffer): the game into that buffer, from inside an event.
  static void SaveGame(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
    result.val = argc > 0 && Run_SaveGameBuffer(static_cast<int>(args[0].val)) ? 1 : 0;
  }
  void TearDown() override {
    Run_ClearQueuedLoad();
    Buffer_DeleteAll();
    WorldTest::TearDown();
  }

  // The whole game as a saved game: two games are the same when these bytes are.
  static std::vector<uint8_t> Fingerprint() {
    int index = Buffer_Create(1024, BUFFER_GROW, 1);
    Run_SaveGameBuffer(index);
    std::vector<uint8_t> bytes = Written(*Buffer_Get(index));
    Buffer_Delete(index);
    return bytes;
  }

  // Where an instance record begins in a saved game: its id, its deactivated flag and its object
  // index.
  static int32_t RecordAt(const std::vector<uint8_t>& saved, int32_t id, int32_t deactivated, int32_t object) {
    Bytes record;
    record.S32(id).S32(deactivated).S32(object);
    auto found = std::search(saved.begin(), saved.end(), record.b.begin(), record.b.end());
    EXPECT_NE(found, saved.end()) << id;
    return static_cast<int32_t>(found - saved.begin());
  }

  // The warning lines of a console text (the save area logs lines of its own on the way).
  static std::string Warnings(const std::string& text) {
    std::string out;
    size_t at = 0;
    while (at < text.size()) {
      size_t end = text.find('\n', at);
      end = end == std::string::npos ? text.size() : end + 1;
      if (text.compare(at, 8, "WARNING:") == 0) out += text.substr(at, end - at);
      at = end;
    }
    return out;
  }

  // A started game: objects "a" (two instances, one variable) and "b"; room 1 (persistent,
  // one b) first, then room 0 (two a) current, with a tile, a deactivated instance, score,
  // captions and globals.
  void StartGame() {
    AddObject(0, "a");
    AddObject(1, "b");
    AddRoom(0, "rm_play", false, {{0, 10, 20}, {0, 30, 40}});
    AddRoom(1, "rm_keep", true, {{1, 5, 5}});
    SetOrder({1, 0});
    Start();
    Run_GotoRoom(0);
    CRoom* room = g_RunState.room;
    ASSERT_NE(room, nullptr);
    RoomTile tile;
    tile.index = 2;
    tile.w = 16;
    tile.h = 8;
    room->AddTile(tile);
    CInstance* first = room->m_Active.first;
    RValue hp{};
    hp.val = 5;
    first->i_variables->SetVar(Code_Variable_Add("hp"), -1, &hp);
    first->i_timer[3] = 7;
    room->m_Active.first->i_next->i_deactivated = 1;
    room->UpdateActivation();
    g_RunState.score = 1234;
    SetCaption(g_RunState.captionHealth, "HP");
    RValue g{};
    g.val = 99;
    Variable_Global_SetValue(Code_Variable_Add("g_total"), -1, &g);
  }
};

// The run-state block, value by value from its table: version, game id, room, room change,
// transition, score, show score, show-score set, caption, lives, show lives, caption, health
// (f64), show health, caption, cursor sprite, step counter, automatic draw.
TEST_F(SavedGameTest, RunStateBlockBytes) {
  RunState& s = g_RunState;
  s.gameId = 77;
  s.roomIndex = 1;
  s.roomChange = 4;
  s.transitionKind = 0;
  s.score = 1234;
  s.showScore = 1;
  s.showScoreSet = 1;
  SetCaption(s.captionScore, "Pts: ");
  s.lives = 3;
  s.showLives = 0;
  s.health = 62.5;
  s.showHealth = 1;
  SetCaption(s.captionHealth, "HP");
  s.cursorSprite = -1;
  s.stepCount = 42;
  s.automaticDraw = 0;
  Buffer_Standard buffer(8, BUFFER_GROW, 1);
  Run_SaveGame(&buffer);
  const uint8_t expected[] = {
      0x53, 0x03, 0x00, 0x00,                          // 851
      0x4d, 0x00, 0x00, 0x00,                          // game id 77
      0x01, 0x00, 0x00, 0x00,                          // room 1
      0x04, 0x00, 0x00, 0x00,                          // room change 4
      0x00, 0x00, 0x00, 0x00,                          // transition 0
      0xd2, 0x04, 0x00, 0x00,                          // score 1234
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,  // show score, show-score set
      'P',  't',  's',  ':',  ' ',  0x00,              // caption_score
      0x03, 0x00, 0x00, 0x00,                          // lives 3
      0x00, 0x00, 0x00, 0x00,                          // show lives
      'L',  'i',  'v',  'e',  's',  ':',  ' ',  0x00,  // caption_lives
      0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x4f, 0x40,  // health 62.5
      0x01, 0x00, 0x00, 0x00,                          // show health
      'H',  'P',  0x00,                                // caption_health
      0xff, 0xff, 0xff, 0xff,                          // cursor sprite -1
      0x2a, 0x00, 0x00, 0x00,                          // step 42
      0x00, 0x00, 0x00, 0x00,                          // automatic draw off
  };
  EXPECT_EQ(Written(buffer), std::vector<uint8_t>(expected, expected + sizeof expected));
}

// The rooms block of a two-slot table whose slot 0 is empty and slot 1 holds a room with one
// instance (one variable); every value of the room and instance blocks in table order.
TEST_F(SavedGameTest, RoomsBlockBytesOfOneInstanceRoom) {
  AddObject(0, "a");
  int hp = Code_Variable_Add("hp");
  auto* room = new CRoom();
  room->SetCaption("Cap");
  room->m_Width = 320;
  room->m_Height = 240;
  room->m_Colour = 0x112233;
  CInstance* inst = room->AddInstance(10, 20, 0);
  inst->i_bboxdirty = 0;
  inst->i_bbox = InstanceBBox{1, 2, 3, 4};  // left, top, right, bottom
  inst->i_timer[3] = 7;
  RValue five{};
  five.val = 5;
  inst->i_variables->SetVar(hp, -1, &five);
  std::vector<CRoom*> live = {nullptr, room};
  Run_SetLiveRooms(&live);
  Room_SetLastInstanceId(100001);
  Room_SetLastTileId(10000000);
  ASSERT_EQ(inst->i_id, 100001);

  Bytes room_;
  room_.Text("Cap").S32(320).S32(240).S32(30).S32(0).U32(0x112233).S32(1).Text("");
  for (int i = 0; i < 8; ++i)  // visible, foreground, index, x, y, htiled, vtiled, hspeed,
                               // vspeed, xscale, yscale, blend, alpha
    room_.S32(0).S32(0).S32(-1).F32(0).F32(0).S32(1).S32(1).F32(0).F32(0).F32(1).F32(1).S32(0xFFFFFF).F32(1);
  room_.S32(0);                // views enabled
  for (int i = 0; i < 8; ++i)  // visible, view and port rectangles, angle, borders, speeds, object, surface
    room_.S32(0).S32(0).S32(0).S32(640).S32(480).S32(0).S32(0).S32(640).S32(480).F32(0)
        .S32(32).S32(32).S32(-1).S32(-1).S32(-1).S32(-1);
  room_.S32(0);  // tiles
  room_.S32(1);  // active instances
  Bytes i_;
  i_.S32(100001).S32(0).S32(0).S32(-1);           // id, deactivated, object, sprite
  i_.F32(0).F32(1).F32(1).F32(1).F32(0).F32(1);   // image index, speed, scales, angle, alpha
  i_.U32(0xFFFFFF).S32(-1).F32(0).S32(0);         // blend, mask, depth, precise
  i_.F32(10).F32(20).F32(10).F32(20).F32(10).F32(20);       // x, y, starts, previous
  i_.F32(0).F32(0).F32(0).F32(270).F32(0).F32(0).F32(0);    // motion
  i_.S32(1).S32(3).S32(2).S32(4);                 // bbox left, right, top, bottom
  i_.S32(1).S32(0).S32(0);                        // visible, solid, persistent
  for (int a = 0; a < 12; ++a) i_.S32(a == 3 ? 7 : -1);
  i_.S32(0).S32(-1);                              // marked, path
  i_.F32(0).F32(0).F32(0).F32(1).F32(0).S32(0).F32(0).F32(0);  // path fields
  i_.S32(-1).F32(0).F32(1).S32(0).S32(0).S32(0);  // time line, outside
  i_.S32(1).Text("hp").S32(0).F64(5).Text("\x04");  // one variable: name, kind, real, text
  room_.Append(i_).S32(0);                        // no inactive instances

  Bytes expected;
  expected.S32(2).S32(100001).S32(10000000).S32(0).S32(1).Append(room_);
  Buffer_Standard buffer(8, BUFFER_GROW, 1);
  Run_SaveRooms(&buffer);
  EXPECT_EQ(Written(buffer), expected.b);
}

TEST_F(SavedGameTest, SaveChangeAndLoadBringsTheGameBack) {
  StartGame();
  int b = Buffer_Create(64, BUFFER_GROW, 1);
  ASSERT_TRUE(Run_SaveGameBuffer(b));
  std::vector<uint8_t> saved = Written(*Buffer_Get(b));
  std::vector<uint8_t> before = Fingerprint();
  EXPECT_EQ(saved, before);
  int32_t counter = Room_LastInstanceId();
  CRoom* room = g_RunState.room;
  int32_t firstId = room->m_Active.first->i_id;
  int32_t inactiveId = room->m_Inactive.first->i_id;

  // The game moves on: another score, another global, a new instance, another room.
  g_RunState.score = 1;
  RValue g{};
  g.val = -1;
  Variable_Global_SetValue(Code_Variable_Add("g_total"), -1, &g);
  room->AddInstance(0, 0, 1);
  Run_GotoRoom(1);
  ASSERT_NE(before, Fingerprint());

  // The load reads at the buffer's position: the game seeks back first.
  Buffer_Get(b)->Seek(0, 0);
  ASSERT_TRUE(Run_QueueLoadGame(b));
  EXPECT_EQ(g_RunState.score, 1);  // nothing happens before the next step
  ASSERT_TRUE(Run_DoLoadGame());
  EXPECT_EQ(Buffer_Get(b)->m_Cursor, static_cast<int32_t>(saved.size()));
  EXPECT_EQ(Fingerprint(), before);

  room = g_RunState.room;
  ASSERT_EQ(room, Run_LiveRoom(0));
  EXPECT_EQ(g_RunState.roomIndex, 0);
  EXPECT_EQ(g_RunState.score, 1234);
  EXPECT_STREQ(g_RunState.captionHealth, "HP");
  // Instances keep their ids, the deactivated one stays out of the active list and the object
  // lists, and the id table knows both; the kept room's instance waits outside the table.
  EXPECT_EQ(Instance_Find(firstId), room->m_Active.first);
  EXPECT_EQ(Instance_Find(inactiveId), room->m_Inactive.first);
  EXPECT_EQ(room->m_Active.count, 1);
  EXPECT_EQ(Object_Data(0)->m_Instances.Count(), 1);
  EXPECT_EQ(Object_Data(1)->m_Instances.Count(), 0);
  ASSERT_NE(Run_LiveRoom(1), nullptr);
  EXPECT_EQ(Instance_Find(Run_LiveRoom(1)->m_Active.first->i_id), nullptr);
  EXPECT_EQ(Instance_Hash_Count(), 2);
  EXPECT_EQ(room->m_Active.first->i_timer[3], 7);
  // New instances go on from the saved counter.
  EXPECT_EQ(room->AddInstance(0, 0, 0)->i_id, counter + 1);
  // The kept room becomes current with its instance when the game goes there.
  Run_GotoRoom(1);
  EXPECT_EQ(g_RunState.room->m_Active.count, 1);
  EXPECT_EQ(Object_Data(1)->m_Instances.Count(), 1);
}

TEST_F(SavedGameTest, QueueRules) {
  testfiles::ScopedSaveArea saveArea;
  StartGame();
  DebugConsoleCapture capture;
  int a = Buffer_Create(64, BUFFER_GROW, 1);
  int b = Buffer_Create(64, BUFFER_GROW, 1);
  ASSERT_TRUE(Run_SaveGameBuffer(a));
  g_RunState.score = 5;
  ASSERT_TRUE(Run_SaveGameBuffer(b));
  Buffer_Get(a)->Seek(0, 0);
  Buffer_Get(b)->Seek(0, 0);

  // Two buffer loads in one step: the later one is loaded.
  EXPECT_TRUE(Run_QueueLoadGame(a));
  EXPECT_TRUE(Run_QueueLoadGame(b));
  EXPECT_FALSE(Run_QueueLoadGame(99));
  g_RunState.score = 0;
  EXPECT_TRUE(Run_DoLoadGame());
  EXPECT_EQ(g_RunState.score, 5);
  EXPECT_FALSE(Run_DoLoadGame());  // nothing queued any more

  // A file load wins over a buffer load asked for after it, and over a second file load,
  // whose buffer is freed at once; the file's buffer is freed after the load.
  g_RunState.score = 77;
  ASSERT_TRUE(Run_SaveGameFile("slot.sav"));
  g_RunState.score = 0;
  int free = Buffer_Create(1, BUFFER_GROW, 1);
  Buffer_Delete(free);
  EXPECT_TRUE(Run_LoadGameFile("slot.sav"));
  EXPECT_NE(Buffer_Get(free), nullptr);  // the file's buffer took the free slot
  EXPECT_FALSE(Run_LoadGameFile("slot.sav"));
  EXPECT_EQ(Buffer_Get(free + 1), nullptr);  // the refused file's buffer is gone
  EXPECT_FALSE(Run_QueueLoadGame(a));
  EXPECT_FALSE(Run_LoadGameFile("no_such.sav"));
  EXPECT_TRUE(Run_DoLoadGame());
  EXPECT_EQ(g_RunState.score, 77);
  EXPECT_EQ(Buffer_Get(free), nullptr);

  // A queued buffer deleted before the step fails the load.
  EXPECT_TRUE(Run_QueueLoadGame(a));
  Buffer_Delete(a);
  EXPECT_FALSE(Run_DoLoadGame());
  EXPECT_EQ(Warnings(capture.console.text),
            "WARNING: No buffer available for 99\n"
            "WARNING: Load game being ignored due to load game already queued\n"
            "WARNING: Load game being ignored due to load game already queued\n"
            "WARNING: Game load failed, no_such.sav not found\n"
            "WARNING: Load game failed, buffer " + std::to_string(a) + " no longer exists\n");
}

// A failed write leaves the earlier save whole.
TEST_F(SavedGameTest, AFailedSaveKeepsTheEarlierFile) {
  testfiles::ScopedSaveArea saveArea;
  StartGame();
  ASSERT_TRUE(Run_SaveGameFile("slot.sav"));
  std::string path = saveArea.Directory() + "slot.sav";
  std::string first = testfiles::ReadFile(path);
  ASSERT_FALSE(first.empty());
  // The temporary file's place is taken by a directory: the write fails.
  ASSERT_TRUE(Directory_Create((path + ".saving").c_str()));
  g_RunState.score = 1;
  DebugConsoleCapture capture;
  EXPECT_FALSE(Run_SaveGameFile("slot.sav"));
  EXPECT_EQ(Warnings(capture.console.text), "WARNING: Game save failed, slot.sav could not be written\n");
  EXPECT_EQ(testfiles::ReadFile(path), first);
}

// A name that names no file is refused with that reason, and no file is written.
TEST_F(SavedGameTest, ASaveUnderANameOfNoFileSaysWhy) {
  testfiles::ScopedSaveArea saveArea;
  StartGame();
  ASSERT_TRUE(Directory_Create((saveArea.Directory() + "folder").c_str()));
  struct Case {
    const char* name;
    const char* warning;
  };
  for (const Case& c : {Case{"", "WARNING: Game save failed, no file name given\n"},
                        Case{"folder", "WARNING: Game save failed, folder is a folder, not a file\n"},
                        Case{"folder/", "WARNING: Game save failed, folder/ is a folder, not a file\n"},
                        Case{"other/", "WARNING: Game save failed, other/ names no file, and no such folder exists\n"},
                        Case{"folder/other/", "WARNING: Game save failed, folder/other/ names no file, and no such folder exists\n"}}) {
    DebugConsoleCapture capture;
    EXPECT_FALSE(Run_SaveGameFile(c.name)) << c.name;
    EXPECT_EQ(Warnings(capture.console.text), c.warning) << c.name;
  }
  EXPECT_FALSE(File_Exists((saveArea.Directory() + ".saving").c_str()));
  EXPECT_FALSE(File_Exists((saveArea.Directory() + "folder/.saving").c_str()));
  EXPECT_FALSE(Directory_Exists((saveArea.Directory() + "other").c_str()));
}

// A link left at the temporary file's name, leading out of the save area, is not written
// through: the save goes into a new file of the save area.
TEST_F(SavedGameTest, TheTemporaryFileIsNeverWrittenThroughALink) {
  testfiles::ScopedSaveArea saveArea;
  StartGame();
  std::string outside = saveArea.Directory() + "../outside.txt";
  std::string path = saveArea.Directory() + "slot.sav";
  File_CreatePathDirectory(path.c_str());
  {
    FILE* f = std::fopen(outside.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("keep", f);
    std::fclose(f);
  }
  ASSERT_EQ(symlink(outside.c_str(), (path + ".saving").c_str()), 0);
  ASSERT_TRUE(Run_SaveGameFile("slot.sav"));
  EXPECT_EQ(testfiles::ReadFile(outside), "keep");
  EXPECT_FALSE(testfiles::ReadFile(path).empty());
  std::remove(outside.c_str());
}

// Saved in a room start event with a room change pending: the loaded game takes that change at
// the end of its first frame, and no event runs before it.
TEST_F(SavedGameTest, APendingRoomChangeIsTakenAfterTheFirstLoadedFrame) {
  int b = Buffer_Create(64, BUFFER_GROW, 1);
  AddObject(0, "ctrl");
  AddEvent(0, EVENT_OTHER, 4,
           "log('start', room); if (room == 0 && global.saved == 0) { global.saved = 1; "
           "goto_room(1); save_game(" + std::to_string(b) + "); }");
  AddEvent(0, EVENT_OTHER, 5, "log('end', room);");
  AddEvent(0, EVENT_STEP, 0, "log('step', room);");
  AddRoom(0, "rm_a", false, {{0, 0, 0}});
  AddRoom(1, "rm_b", false, {{0, 0, 0}});
  SetOrder({0, 1});
  Start();
  Frames(1);
  Buffer_Get(b)->Seek(0, 0);
  ASSERT_TRUE(Run_QueueLoadGame(b));
  Frames(2);
  EXPECT_EQ(Lines(), (std::vector<std::string>{"start 0", "end 0", "start 1", "end 0", "start 1", "step 1"}));
}

// Every refused load leaves the game as it was (its saved form does not change) and says why.
TEST_F(SavedGameTest, RefusedLoadsLeaveTheGameAsItWas) {
  StartGame();
  // The blocks one by one, to know where each ends.
  Buffer_Standard parts(64, BUFFER_GROW, 1);
  Run_SaveGame(&parts);
  const int32_t runStateEnd = parts.m_Cursor;
  Variable_Global_Serialise(&parts);
  const int32_t globalsEnd = parts.m_Cursor;
  Run_SaveRooms(&parts);
  const int32_t roomsEnd = parts.m_Cursor;
  IO_VirtualKeys_Save(&parts);
  const std::vector<uint8_t> good = Written(parts);
  auto recordAt = [&good](int32_t id, int32_t deactivated, int32_t object) {
    return RecordAt(good, id, deactivated, object);
  };
  // The current room's active and deactivated a, and the kept room's b.
  const int32_t firstId = g_RunState.room->m_Active.first->i_id;
  const int32_t firstAt = recordAt(firstId, 0, 0);
  const int32_t inactiveAt = recordAt(g_RunState.room->m_Inactive.first->i_id, 1, 0);
  const int32_t keptAt = recordAt(Run_LiveRoom(1)->m_Active.first->i_id, 0, 1);
  const int32_t objectAt = firstAt + 8;

  using Bytes_ = std::vector<uint8_t>;
  auto poke = [](int32_t at, int32_t value) {
    return [at, value](Bytes_& f) { memcpy(&f[static_cast<size_t>(at)], &value, 4); };
  };
  auto cut = [](int32_t size) { return [size](Bytes_& f) { f.resize(static_cast<size_t>(size)); }; };
  struct Case {
    const char* what;
    std::function<void(Bytes_&)> damage;
    std::string warning;
  } cases[] = {
      {"empty", cut(0), "the run-state block ends early"},
      {"cut after the run state", cut(runStateEnd), "the global variables are damaged"},
      {"cut after the globals", cut(globalsEnd), "the rooms block ends early"},
      {"cut inside the rooms", cut(globalsEnd + 40), "room 0 ends early or is damaged"},
      {"cut after the rooms", cut(roomsEnd), "the virtual-key block ends early"},
      {"one byte short", cut(static_cast<int32_t>(good.size()) - 1), "the virtual-key block ends early"},
      {"version 850", poke(0, 850), "saved-game version 850, not 851"},
      {"current room not saved", poke(8, 2), "the current room 2 has no saved copy"},
      {"room change to no room", poke(12, 57), "the pending room change 57 names no room"},
      {"more slots than rooms", poke(globalsEnd, 3), "3 room slots, but the game has 2 rooms"},
      {"foreign object", poke(objectAt, 5),
       "instance " + std::to_string(firstId) + " names object 5, which the game does not have"},
      // Two instances under one id, in one room or two: the id table and with reach only one.
      {"one id in one room", poke(inactiveAt, firstId), "two instances have the id " + std::to_string(firstId)},
      {"one id in two rooms", poke(keptAt, firstId), "two instances have the id " + std::to_string(firstId)},
      // Numbers below the instance ids name objects and scopes (-3 is all).
      {"id all", poke(firstAt, -3), "room 0 holds an instance of id -3, which is no instance id (100000 and above)"},
      {"id of object 0", poke(firstAt, 0), "room 0 holds an instance of id 0, which is no instance id (100000 and above)"},
      {"id 99999", poke(keptAt, 99999), "room 1 holds an instance of id 99999, which is no instance id (100000 and above)"},
      {"negative instance counter", poke(globalsEnd + 4, -1), "the instance id counter -1 is negative"},
      {"negative tile counter", poke(globalsEnd + 8, -2147483647 - 1), "the tile id counter -2147483648 is negative"},
      {"virtual keys of version 850", poke(roomsEnd, 850), "virtual-key version 850, not 851"},
      {"127 virtual keys", poke(roomsEnd + 4, 127), "127 virtual keys, but the game has 128"},
  };
  // The game moves on after the save, so that a block taken from a refused load would show.
  g_RunState.score = 4321;
  RValue g{};
  g.val = -5;
  Variable_Global_SetValue(Code_Variable_Add("g_total"), -1, &g);
  g_RunState.room->AddInstance(1, 2, 1);
  const std::vector<uint8_t> before = Fingerprint();
  for (const Case& c : cases) {
    Bytes_ bytes = good;
    c.damage(bytes);
    int b = Buffer_Create(static_cast<int>(bytes.size()) + 1, BUFFER_FIXED, 1);
    IBuffer* buffer = Buffer_Get(b);
    if (!bytes.empty()) memcpy(buffer->m_pData, bytes.data(), bytes.size());
    buffer->m_Size = static_cast<int32_t>(bytes.size());
    DebugConsoleCapture capture;
    ASSERT_TRUE(Run_QueueLoadGame(b));
    EXPECT_FALSE(Run_DoLoadGame()) << c.what;
    EXPECT_EQ(Warnings(capture.console.text), "WARNING: Load game failed, " + c.warning + "\n") << c.what;
    EXPECT_EQ(buffer->m_Cursor, 0) << c.what;
    EXPECT_EQ(Fingerprint(), before) << c.what;
    Buffer_Delete(b);
  }
  // The undamaged bytes load.
  int b = Buffer_Create(static_cast<int>(good.size()), BUFFER_FIXED, 1);
  memcpy(Buffer_Get(b)->m_pData, good.data(), good.size());
  ASSERT_TRUE(Run_QueueLoadGame(b));
  EXPECT_TRUE(Run_DoLoadGame());
  EXPECT_EQ(Run_SavedGameVersion(), SAVED_GAME_VERSION);
}

// A counter below a loaded id is raised to the highest one of any room, so that no new instance
// or tile takes the id of one that lives; a counter at or above them is kept as saved.
// Instances and tiles that rooms will place count too. An instance under the lowest instance id
// loads.
TEST_F(SavedGameTest, CountersBelowTheLoadedIdsAreRaised) {
  StartGame();
  Buffer_Standard parts(64, BUFFER_GROW, 1);
  Run_SaveGame(&parts);
  Variable_Global_Serialise(&parts);
  const int32_t countersAt = parts.m_Cursor + 4;  // behind the slot count
  Run_SaveRooms(&parts);
  IO_VirtualKeys_Save(&parts);
  const std::vector<uint8_t> good = Written(parts);
  // The highest ids: the instance's is in the kept room, not the current one.
  int32_t instanceMax = 0, tileMax = 0;
  for (int k = 0; k < Run_LiveRoomCount(); ++k) {
    CRoom* room = Run_LiveRoom(k);
    if (room == nullptr) continue;
    for (InstanceActiveList* list : {&room->m_Active, &room->m_Inactive})
      for (CInstance* i = list->first; i != nullptr; i = i->i_next) instanceMax = std::max(instanceMax, i->i_id);
    for (const RoomTile& t : room->m_Tiles) tileMax = std::max(tileMax, t.id);
  }
  ASSERT_EQ(instanceMax, Run_LiveRoom(1)->m_Active.first->i_id);
  ASSERT_GT(tileMax, 0);
  // The current room's first instance, which a row may save under another id.
  const int32_t firstAt = RecordAt(good, g_RunState.room->m_Active.first->i_id, 0, 0);
  struct Case {
    int32_t instanceCounter, tileCounter, instanceAfter, tileAfter;
    int32_t firstId = 0;  // the id the first instance is saved under (0: its own)
  } cases[] = {
      {100000, 0, instanceMax, tileMax},
      // 100000 is the first instance id: an instance saved under it loads.
      {100000, 0, instanceMax, tileMax, 100000},
      {instanceMax - 1, tileMax - 1, instanceMax, tileMax},
      {instanceMax, tileMax, instanceMax, tileMax},
      {instanceMax + 40, tileMax + 40, instanceMax + 40, tileMax + 40},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    memcpy(&bytes[static_cast<size_t>(countersAt)], &c.instanceCounter, 4);
    memcpy(&bytes[static_cast<size_t>(countersAt) + 4], &c.tileCounter, 4);
    if (c.firstId != 0) memcpy(&bytes[static_cast<size_t>(firstAt)], &c.firstId, 4);
    int b = Buffer_Create(static_cast<int>(bytes.size()), BUFFER_FIXED, 1);
    memcpy(Buffer_Get(b)->m_pData, bytes.data(), bytes.size());
    ASSERT_TRUE(Run_QueueLoadGame(b));
    ASSERT_TRUE(Run_DoLoadGame()) << c.instanceCounter;
    EXPECT_EQ(Room_LastInstanceId(), c.instanceAfter) << c.instanceCounter;
    EXPECT_EQ(Room_LastTileId(), c.tileAfter) << c.tileCounter;
    if (c.firstId != 0) {
      CInstance* first = Instance_Find(c.firstId);
      ASSERT_NE(first, nullptr) << c.firstId;
      EXPECT_EQ(first, g_RunState.room->m_Active.first);
    }
    // The next instance and tile take ids of their own.
    CInstance* made = g_RunState.room->AddInstance(0, 0, 0);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->i_id, c.instanceAfter + 1);
    EXPECT_EQ(Instance_Find(made->i_id), made);
    int tile = g_RunState.room->AddTile(RoomTile{});
    ASSERT_GE(tile, 0);
    EXPECT_EQ(g_RunState.room->m_Tiles[static_cast<size_t>(tile)].id, c.tileAfter + 1);
    Buffer_Delete(b);
  }
  // An instance and a tile given to a room's definition after the save will be placed under
  // their ids when the room starts: the loaded counters go past them too.
  Room_SetLastInstanceId(instanceMax + 100);
  Room_SetLastTileId(tileMax + 100);
  const int32_t placed = Room_Data(0)->AddInstanceRecord(0, 0, 0);
  const int32_t tilePlaced = Room_Data(1)->AddTileRecord(2, 0, 0, 8, 8, 0, 0, 0, 1, 1, 0xFFFFFFFFu);
  int b = Buffer_Create(static_cast<int>(good.size()), BUFFER_FIXED, 1);
  memcpy(Buffer_Get(b)->m_pData, good.data(), good.size());
  ASSERT_TRUE(Run_QueueLoadGame(b));
  ASSERT_TRUE(Run_DoLoadGame());
  EXPECT_EQ(Room_LastInstanceId(), placed);
  EXPECT_EQ(Room_LastTileId(), tilePlaced);
}

}  // namespace
