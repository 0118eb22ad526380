// Time lines: the TMLN reader and its refusals, the moment operations, the table, and the step's
// advance at several speeds with and without loop, moments changed at run time (also by the
// running moment itself), the current-event globals inside a moment and a moment's error report.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "script/error.h"
#include "script/function_table.h"
#include "script/script.h"
#include "support/game_image_builder.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/time_line.h"
#include "world/world_builtins.h"
#include "world_fixture.h"

namespace {

struct MomentSpec {
  int32_t time;
  std::string code;
};

struct TimeLineSpec {
  std::string name;
  std::vector<MomentSpec> moments;
  bool empty = false;  // an empty slot of the table
};

// Where the fields of the first time line's entry lie, for tests that damage them.
struct TmlnLayout {
  uint32_t entry = 0;      // name offset word; count at +4; moment k at +8 + 8k
  uint32_t firstBody = 0;  // the first moment's event body
};

class TimeLineTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    int id = -1;
    if (!Function_Find("timeline_exists", &id)) World_RegisterTimeLines();
  }

  // Builds a TMLN chunk in a small image (kept for the life of the test: the moments' code
  // text stays in it) and reads it.
  bool Load(const std::vector<TimeLineSpec>& specs, const std::function<void(std::vector<uint8_t>&, const TmlnLayout&)>& damage = nullptr) {
    TimeLine_Init();  // the old time lines go before the image their code text lies in
    GameImageBuilder b;
    std::vector<std::string> texts;
    for (const TimeLineSpec& t : specs) {
      texts.push_back(t.name);
      for (const MomentSpec& m : t.moments) texts.push_back(m.code);
    }
    std::vector<uint32_t> at = b.Strings(texts);
    uint32_t header = b.Begin("TMLN");
    uint32_t begin = b.Here();
    b.U32(static_cast<uint32_t>(specs.size()));
    uint32_t list = b.Here();
    for (size_t i = 0; i < specs.size(); ++i) b.U32(0);
    TmlnLayout layout;
    size_t text = 0;
    for (size_t i = 0; i < specs.size(); ++i) {
      const TimeLineSpec& t = specs[i];
      uint32_t nameAt = at[text++];
      if (t.empty) {
        text += t.moments.size();
        continue;
      }
      uint32_t entry = b.Here();
      if (i == 0) layout.entry = entry;
      b.Patch(list + 4 * static_cast<uint32_t>(i), entry);
      b.U32(nameAt);
      b.U32(static_cast<uint32_t>(t.moments.size()));
      for (const MomentSpec& m : t.moments) {
        b.U32(static_cast<uint32_t>(m.time));
        b.U32(0);
      }
      for (size_t k = 0; k < t.moments.size(); ++k) {
        uint32_t body = b.Here();
        if (i == 0 && k == 0) layout.firstBody = body;
        b.Patch(entry + 12 + 8 * static_cast<uint32_t>(k), body);
        b.U32(0);
        b.U32(b.Here() + 4);
        for (int word = 0; word < 16; ++word) b.U32(word == 15 ? at[text] : 0);
        ++text;
      }
    }
    b.End(header);
    uint32_t end = b.Here();
    image_ = b.Finish();
    if (damage) damage(image_, layout);
    uint32_t size = static_cast<uint32_t>(image_.size());
    GameChunk chunk;
    chunk.payload = GameFileReader(image_.data(), size, begin, end);
    chunk.image = GameFileReader(image_.data(), size, 0, size);
    memcpy(chunk.name, "TMLN", 5);
    GameFile_ClearError();
    return TimeLine_Load(chunk);
  }

  // A game of one room holding one instance of object 0, started.
  CInstance* StartWithOneInstance() {
    AddObject(0, "obj");
    AddRoom(0, "room", false, {{0, 0, 0}});
    SetOrder({0});
    Start();
    return g_RunState.room->m_Active.first;
  }

  static void Follow(CInstance* inst, int timeLine, float position, float speed, bool loop) {
    inst->i_timelineindex = timeLine;
    inst->i_timelineposition = position;
    inst->i_timelinespeed = speed;
    inst->i_timelinerunning = 1;
    inst->i_timelineloop = loop ? 1 : 0;
  }

  // Runs the time-line phase `steps` times; each logged line is prefixed by its step ("3:5").
  std::string Advance(int steps) {
    std::string out;
    for (int s = 1; s <= steps; ++s) {
      Log().clear();
      Run_DoTimeLines();
      for (const std::string& line : Lines()) {
        if (!out.empty()) out += ' ';
        out += std::to_string(s);
        out += ':';
        out += line;
      }
    }
    return out;
  }

  std::vector<uint8_t> image_;
};

TEST_F(TimeLineTest, ChunkFillsTheTableAndKeepsEmptySlots) {
  ASSERT_TRUE(Load({{"tl_a", {{0, "log(1)"}, {10, "log(2)"}}},
                    {"tl_gone", {}, true},
                    {"tl_b", {{-3, "log(3)"}}}}))
      << GameFile_LastError();
  EXPECT_EQ(TimeLine_Count(), 3);
  EXPECT_TRUE(TimeLine_Exists(0));
  EXPECT_FALSE(TimeLine_Exists(1));
  EXPECT_STREQ(TimeLine_Name(2), "tl_b");
  EXPECT_STREQ(TimeLine_Name(1), "<undefined>");
  EXPECT_STREQ(TimeLine_Name(7), "<undefined>");
  EXPECT_EQ(TimeLine_Find("tl_b"), 2);
  EXPECT_EQ(TimeLine_Find("tl_gone"), -1);
  CTimeLine* a = TimeLine_Data(0);
  ASSERT_NE(a, nullptr);
  ASSERT_EQ(a->MomentCount(), 2);
  EXPECT_EQ(a->MomentTime(1), 10);
  EXPECT_EQ(a->MomentTime(2), 0);  // out of range
  EXPECT_TRUE(a->MomentAction(5).Empty());
  EXPECT_EQ(TimeLine_Data(2)->MomentTime(0), -3);
  EXPECT_TRUE(TimeLine_Prepare());
}

TEST_F(TimeLineTest, DamagedChunksAreRefusedNamingTheChunk) {
  const std::vector<TimeLineSpec> good = {{"tl", {{0, "log(1)"}, {4, "log(2)"}}}};
  struct Case {
    const char* what;
    std::vector<TimeLineSpec> specs;
    std::function<void(std::vector<uint8_t>&, const TmlnLayout&)> damage;
  } cases[] = {
      {"times descending", {{"tl", {{5, "log(1)"}, {3, "log(2)"}}}}, nullptr},
      {"two moments at one time", {{"tl", {{2, "log(1)"}, {2, "log(2)"}}}}, nullptr},
      {"moment count past the file", good,
       [](std::vector<uint8_t>& f, const TmlnLayout& l) { memset(&f[l.entry + 4], 0x7f, 4); }},
      {"name outside the file", good,
       [](std::vector<uint8_t>& f, const TmlnLayout& l) { memset(&f[l.entry], 0xf0, 4); }},
      {"event body outside the file", good,
       [](std::vector<uint8_t>& f, const TmlnLayout& l) { memset(&f[l.entry + 12], 0xf0, 4); }},
      {"no event body", good,
       [](std::vector<uint8_t>& f, const TmlnLayout& l) { memset(&f[l.entry + 12], 0, 4); }},
      {"action record outside the file", good,
       [](std::vector<uint8_t>& f, const TmlnLayout& l) { memset(&f[l.firstBody + 4], 0xf0, 4); }},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(Load(c.specs, c.damage)) << c.what;
    EXPECT_NE(std::string(GameFile_LastError()).find("TMLN"), std::string::npos)
        << c.what << ": " << GameFile_LastError();
  }
  EXPECT_TRUE(Load(good)) << GameFile_LastError();
}

TEST_F(TimeLineTest, MomentLookupsAndOperations) {
  ASSERT_TRUE(Load({{"tl", {{0, "log(0)"}, {2, "log(2)"}, {5, "log(5)"}}}}));
  CTimeLine* t = TimeLine_Data(0);
  struct Lookup {
    double position;
    int first, last;
  } lookups[] = {{-1, 0, -1}, {0, 0, 0}, {0.5, 1, 0}, {2, 1, 1}, {4.9, 2, 1}, {5, 2, 2}, {6, 3, 2}};
  for (const Lookup& l : lookups) {
    EXPECT_EQ(t->FirstMomentFrom(l.position), l.first) << l.position;
    EXPECT_EQ(t->LastMomentUpTo(l.position), l.last) << l.position;
  }
  EXPECT_EQ(t->FindMoment(2), 1);
  EXPECT_EQ(t->FindMoment(3), -1);

  // A new time goes in in time order; an existing one gets the script as its action.
  t->InsertMomentScript(3, 7);
  t->InsertMomentScript(3, 8);  // the time exists now: nothing
  t->SetMomentScript(5, 9);
  t->SetMomentScript(6, 9);  // no such moment: nothing
  ASSERT_EQ(t->MomentCount(), 4);
  EXPECT_EQ(t->MomentTime(2), 3);
  EXPECT_EQ(t->MomentAction(2).script, 7);
  EXPECT_EQ(t->MomentAction(3).script, 9);
  EXPECT_EQ(t->MomentAction(3).event, nullptr);
  t->ClearMoment(0);
  t->ClearMoment(1);  // no such moment
  ASSERT_EQ(t->MomentCount(), 3);
  EXPECT_EQ(t->MomentTime(0), 2);
  t->Clear();
  EXPECT_EQ(t->MomentCount(), 0);
  EXPECT_EQ(t->FirstMomentFrom(0), 0);
  EXPECT_EQ(t->LastMomentUpTo(0), -1);
}

TEST_F(TimeLineTest, DeletingEmptiesTheSlotAndOthersKeepTheirIndexes) {
  ASSERT_TRUE(Load({{"tl_a", {{0, "log(0)"}}}, {"tl_b", {{0, "log(0)"}}}}));
  EXPECT_TRUE(TimeLine_Delete(0));
  EXPECT_FALSE(TimeLine_Delete(0));
  EXPECT_FALSE(TimeLine_Delete(-1));
  EXPECT_FALSE(TimeLine_Exists(0));
  EXPECT_EQ(TimeLine_Find("tl_b"), 1);
  EXPECT_STREQ(TimeLine_Name(1), "tl_b");
  EXPECT_EQ(TimeLine_Add(), -1);
  EXPECT_EQ(TimeLine_Count(), 2);
}

// Moments 0, 2 and 5 over eight advances (worked out from "old <= time < new" forwards and
// "new < time <= old" backwards, the loop reset after the moments).
TEST_F(TimeLineTest, AdvanceAtEverySpeedWithAndWithoutLoop) {
  ASSERT_TRUE(Load({{"tl", {{0, "log(event_number)"}, {2, "log(event_number)"}, {5, "log(event_number)"}}}}));
  ASSERT_TRUE(TimeLine_Prepare());
  CInstance* inst = StartWithOneInstance();
  struct Case {
    float speed, start;
    bool loop;
    const char* expected;
  } cases[] = {
      {1, 0, false, "1:0 3:2 6:5"},
      {1, 0, true, "1:0 3:2 6:5 7:0"},
      {2, 0, false, "1:0 2:2 3:5"},
      {2, 0, true, "1:0 2:2 3:5 4:0 5:2 6:5 7:0 8:2"},
      {0.5f, 0, false, "1:0 5:2"},
      {0.5f, 0, true, "1:0 5:2"},
      {1.5f, 0, false, "1:0 2:2 4:5"},
      {1.5f, 0, true, "1:0 2:2 4:5 5:0 6:2 8:5"},
      {2.5f, 0, false, "1:0 1:2 3:5"},
      {2.5f, 0, true, "1:0 1:2 3:5 4:0 4:2 6:5 7:0 7:2"},
      {-1, 5, false, "1:5 4:2 6:0"},
      {-1, 5, true, "1:5 4:2 6:0 7:5"},
      {-2.5f, 6, false, "1:5 2:2 3:0"},
      {0, 0, true, ""},
  };
  for (const Case& c : cases) {
    Follow(inst, 0, c.start, c.speed, c.loop);
    EXPECT_EQ(Advance(8), c.expected) << "speed " << c.speed << (c.loop ? " with loop" : "");
  }
  // Stopped, or on a time line that does not exist: nothing runs and the position stays.
  Follow(inst, 0, 0, 1, false);
  inst->i_timelinerunning = 0;
  EXPECT_EQ(Advance(3), "");
  Follow(inst, 3, 0, 1, false);
  EXPECT_EQ(Advance(3), "");
  EXPECT_EQ(inst->i_timelineposition, 0);
}

TEST_F(TimeLineTest, AMomentRunsAsTheTimeLinesEvent) {
  ASSERT_TRUE(Load({{"tl_x", {}}, {"tl", {{4, "log(event_object, event_type, event_number, timeline_position)"}}}}));
  ASSERT_TRUE(TimeLine_Prepare());
  CInstance* inst = StartWithOneInstance();
  event_object = 7;
  event_type = 3;
  event_number = 1;
  Follow(inst, 1, 4, 1, false);
  EXPECT_EQ(Advance(1), "1:1 100000 4 5");
  EXPECT_EQ(event_object, 7);
  EXPECT_EQ(event_type, 3);
  EXPECT_EQ(event_number, 1);
  // While a room change is pending no moment runs.
  Follow(inst, 1, 4, 1, false);
  g_RunState.roomChange = 0;
  EXPECT_EQ(Advance(1), "");
  g_RunState.roomChange = ROOM_CHANGE_NONE;
}

TEST_F(TimeLineTest, MomentsChangedAtRunTime) {
  int script = Script_Add("scr_three", "log('script', event_number);", -1);
  ASSERT_TRUE(Script_Compile());
  std::string add = "log('one'); timeline_moment_add_script(0, 3, " + std::to_string(script) + ");";
  ASSERT_TRUE(Load({{"tl", {{1, add}, {6, "log('six'); timeline_moment_clear(0, 3);"}}}}));
  ASSERT_TRUE(TimeLine_Prepare());
  CInstance* inst = StartWithOneInstance();
  Follow(inst, 0, 0, 1, true);
  // The script moment added at 3 runs once; the moment at 6 clears it again.
  EXPECT_EQ(Advance(12), "2:one 4:script 3 7:six 9:one 11:script 3");
  Script_Shutdown();
}

// A moment that clears, deletes or replaces its own time line: the running code is freed only
// after it returns (the sanitizer build sees any read of it), and that time line's advance stops
// for the step: the moment at 2 of the same advance, and the second instance, run nothing.
TEST_F(TimeLineTest, AMomentChangingItsOwnTimeLine) {
  struct Case {
    const char* code;
    const char* expected;
    bool exists;
    int moments;
  } cases[] = {
      {"timeline_clear(0); log('cleared', timeline_exists(0));", "1:cleared 1", true, 0},
      {"timeline_delete(0); log('deleted', timeline_exists(0));", "1:deleted 0", false, 0},
      {"timeline_moment_add_script(0, 0, 0); log('replaced');", "1:replaced", true, 2},
      {"timeline_moment_clear(0, 0); log('gone');", "1:gone", true, 1},
  };
  AddObject(0, "obj");
  AddRoom(0, "room", false, {{0, 0, 0}, {0, 0, 0}});
  SetOrder({0});
  Start();
  for (const Case& c : cases) {
    ASSERT_TRUE(Load({{"tl", {{0, c.code}, {2, "log('two')"}}}}));
    ASSERT_TRUE(TimeLine_Prepare());
    for (CInstance* i = g_RunState.room->m_Active.first; i != nullptr; i = i->i_next) Follow(i, 0, 0, 3, false);
    EXPECT_EQ(Advance(1), c.expected) << c.code;
    EXPECT_EQ(TimeLine_Exists(0), c.exists) << c.code;
    if (c.exists) {
      EXPECT_EQ(TimeLine_Data(0)->MomentCount(), c.moments) << c.code;
    }
  }
}

// An instance made by a moment starts following its time line in the next step.
TEST_F(TimeLineTest, AnInstanceMadeDuringThePhaseWaitsForTheNextStep) {
  ASSERT_TRUE(Load({{"tl", {{0, "log('moment', id); if (id == 100001) make(1, 0, 0);"}}}}));
  ASSERT_TRUE(TimeLine_Prepare());
  AddObject(1, "made");
  AddEvent(1, EVENT_CREATE, 0, "timeline_index = 0; timeline_position = 0; timeline_running = 1;");
  CInstance* inst = StartWithOneInstance();
  Follow(inst, 0, 0, 1, false);
  EXPECT_EQ(Advance(2), "1:moment 100001 2:moment 100002");
}

// The report's head names the time line and the step; the moment's code is named as an
// object's event whose object index is the time line's index and whose type is unknown.
TEST_F(TimeLineTest, AMomentsErrorNamesTheTimeLineAndTheStep) {
  ASSERT_TRUE(Load({{"tl_first", {{5, "var e;\ne = 98;\ntimeline_delete(e);"}}},
                    {"tl_err", {{2, "var d;\nd = 99;\ntimeline_delete(d);"}}}}));
  AddObject(0, "obj");  // no object 1
  ASSERT_TRUE(TimeLine_Prepare());
  AddRoom(0, "room", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  CInstance* inst = g_RunState.room->m_Active.first;
  Follow(inst, 1, 2, 1, false);
  Advance(1);
  std::string report = Error_LastText();
  EXPECT_NE(report.find("\nERROR in\naction number 1\nat time step2\nof time line tl_err:"), std::string::npos)
      << report;
  EXPECT_NE(report.find(" at Object.<undefined>.<Unknown_Event>.0 (line 3)"), std::string::npos) << report;
  Follow(inst, 0, 5, 1, false);
  Advance(1);
  report = Error_LastText();
  EXPECT_NE(report.find("\nat time step5\nof time line tl_first:"), std::string::npos) << report;
  EXPECT_NE(report.find(" at Object.obj.<Unknown_Event>.0 (line 3)"), std::string::npos) << report;
}

TEST_F(TimeLineTest, BuiltinsCheckTheirTimeLine) {
  ASSERT_TRUE(Load({{"tl_a", {{0, "log(0)"}}}}));
  AddObject(0, "obj");
  AddEvent(0, EVENT_CREATE, 0,
           "log(timeline_exists(0), timeline_exists(1), timeline_get_name(0), timeline_name(3), timeline_add());"
           "timeline_moment_clear(4, 0); timeline_clear(4); timeline_moment_add_script(4, 1, 0);"
           "timeline_moment_add(0, 1, 2);"
           "var missing, deleted; missing = timeline_delete(3); deleted = timeline_delete(0);"
           "log(missing, deleted, timeline_exists(0));");
  AddRoom(0, "room", false, {{0, 0, 0}});
  SetOrder({0});
  Start();
  EXPECT_EQ(Lines(), (std::vector<std::string>{"1 0 tl_a <undefined> -1", "0 1 0"}));
  EXPECT_NE(std::string(Error_LastText()).find("Trying to delete non-existing timeline."), std::string::npos);
}

}  // namespace
