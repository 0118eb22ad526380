/*
 * Builds and clears a small game world around each test and gives its scripts built-ins to log
 * text and to drive instances, events and rooms. SetUp prepares the shared script tables when
 * needed and then resets the world. A test adds objects before their events, then rooms and their
 * order, and calls Start before Frames. What the scripts log gathers in one string, which Lines
 * splits for the checks. TearDown frees the world after each test, while the object records are
 * freed once more at the end of the program.
 */
#include "world_fixture.h"
#include "service_fakes.h"

#include <SDL.h>

#include <deque>
#include <sstream>

#include "app/startup.h"
#include "base/memory_manager.h"
#include "script/builtin_args.h"
#include "script/code.h"
#include "script/error.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variable_names.h"
#include "script/variables/variables.h"
#include "script/vm/string_constants.h"
#include "support/free_tables.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/resource_query.h"
#include "world/room.h"
#include "world/room_table.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/world_builtins.h"
#include "world/script_links.h"

namespace {

std::string g_Log;
// A deque does not move its elements when it grows at the end, so the c_str() pointers given to
// events stay valid. In a vector, growth could move the strings and leave those pointers dangling.
std::deque<std::string> g_Texts;  // event sources must outlive their events

using builtin_args::SetReal;

// Joins the arguments with single spaces, so log("a", "b") adds the line "a b", and a call without
// arguments adds an empty line. Each converted text is a buffer that must be freed here.
void F_log(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  std::string line;
  for (int i = 0; i < argc; ++i) {
    char* text = RValue_ToText(&args[i]);
    if (i > 0) line += ' ';
    line += text;
    QX_FREE(text);
  }
  g_Log += line + "\n";
  SetReal(result, 0);
}

// The result is set to -4 first and stays so when there is no current room or fewer than three
// arguments. Otherwise the create event has already run by the time the script receives the new
// id.
void F_make(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  SetReal(result, -4);
  CRoom* room = g_RunState.room;
  if (room == nullptr || argc < 3) return;
  CInstance* inst = room->AddInstance(static_cast<float>(args[1].val), static_cast<float>(args[2].val),
                                      static_cast<int>(args[0].val));
  PerformEvent(inst, inst, inst->i_objindex, EVENT_CREATE, 0);
  inst->i_createperformed = 1;
  SetReal(result, inst->i_id);
}

void F_change(RValue& result, ScriptInstance* caller, ScriptInstance*, int argc, RValue* args) {
  CInstance* self = Instance_From(caller);
  SetReal(result, 0);
  if (self != nullptr && argc > 0) self->ChangeObject(static_cast<int>(args[0].val));
}

// The destroy event runs before the mark is set, so its code still sees an unmarked instance. Once
// marked, a further call does nothing and the event is not repeated.
void F_destroy(RValue& result, ScriptInstance* caller, ScriptInstance*, int, RValue*) {
  CInstance* self = Instance_From(caller);
  SetReal(result, 0);
  if (self == nullptr || self->i_marked) return;
  PerformEvent(self, self, self->i_objindex, EVENT_DESTROY, 0);
  Instance_Mark(self);
}

void F_goto_room(RValue& result, ScriptInstance*, ScriptInstance*, int argc, RValue* args) {
  SetReal(result, 0);
  if (argc > 0) Command_RoomGoto(static_cast<int>(args[0].val));
}

void F_end_game(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  SetReal(result, 0);
  Command_GameEnd();
}

void F_restart_game(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  SetReal(result, 0);
  Command_GameRestart();
}

// User events are numbered from 10 among the "other" events, so user(0) performs number 10 and
// user(3) number 13.
void F_user(RValue& result, ScriptInstance* caller, ScriptInstance*, int argc, RValue* args) {
  CInstance* self = Instance_From(caller);
  SetReal(result, 0);
  if (self != nullptr && argc > 0) PerformEvent(self, self, self->i_objindex, EVENT_OTHER, 10 + static_cast<int>(args[0].val));
}

void F_nesting(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) { SetReal(result, Event_NestingDepth()); }

// The links, built-in variables and constants are set up once and kept between tests; this flag
// stops later tests from setting them up again.
bool g_Ready = false;

}  // namespace

// The box edges are inclusive: 0 to 15 covers all 16 pixels. Fields not set here, the origin among
// them, are cleared. For another index `out` is left untouched.
bool TestSprite16(int index, SpriteGeometry* out) {
  if (index != 0) return false;
  *out = SpriteGeometry{};
  out->width = out->height = 16;
  out->bboxRight = out->bboxBottom = 15;
  out->imageCount = 1;
  return true;
}

std::string& WorldTest::Log() { return g_Log; }

// The newline that ends the log adds no empty entry: "a\nb\n" gives two lines. A logged text with
// a newline inside it counts as several.
std::vector<std::string> WorldTest::Lines() const {
  std::vector<std::string> out;
  std::istringstream in(g_Log);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

void WorldTest::SetUp() {
  if (!g_Ready) {
    World_InstallScriptLinks();
    Variable_BuiltIn_Init();
    Code_Constant_Init();
    g_Ready = true;
  }
  // Tests of built-in families in the same program empty the function table; the fixture's
  // own functions are added again whenever they are missing.
  int logId = 0;
  // One lookup stands for the whole group, as these functions are added together.
  if (!Function_Find("log", &logId)) {
    Function_Add("log", F_log, -1);
    Function_Add("make", F_make, 3);
    Function_Add("change", F_change, 1);
    Function_Add("destroy", F_destroy, 0);
    Function_Add("goto_room", F_goto_room, 1);
    Function_Add("end_game", F_end_game, 0);
    Function_Add("restart_game", F_restart_game, 0);
    Function_Add("user", F_user, 1);
    Function_Add("nesting", F_nesting, 0);
  }
  Variable_Global_Init();
  g_ShowErrorForm = false;
  g_ErrorAborting = false;  // an earlier test's aborted error ended its game, not this one
  // Quit messages left by earlier tests' aborted errors must not end this test's game.
  if (SDL_WasInit(SDL_INIT_VIDEO) != 0) SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
  Run_Init();
  Object_Init();
  Room_Init();
  // Both id counters restart for each test, so the ids do not depend on which tests ran before.
  Room_SetLastInstanceId(100000);
  Room_SetLastTileId(10000000);
  g_RunState.automaticDraw = 0;
  g_Log.clear();
  Fakes_Reset();
}

void WorldTest::TearDown() {
  World_FreeAll();
  Room_SetOrder(nullptr, 0);
  Run_Free();
  g_RunningFlag = 0;
  Fakes_Reset();
}

// Parents are linked again after each addition, since the new object changes which indices can be
// resolved. The object table keeps the object, so the caller must not delete the returned pointer.
CObjectQX* WorldTest::AddObject(int index, const char* name, int parent, unsigned flags, int depth, int sprite) {
  auto* o = new CObjectQX(index);
  o->SetName(name);
  o->m_ParentIndex = parent;
  o->m_Flags = flags;
  o->m_Depth = depth;
  o->m_SpriteIndex = sprite;
  Object_Set(o);
  Object_LinkParents();
  return o;
}

// The object must have been added already. A second call for the same event reuses its CEvent and
// gives it the new source. A failed ASSERT leaves this function but not the test that called it.
void WorldTest::AddEvent(int object, int type, int sub, const std::string& code) {
  CObjectQX* o = Object_Data(object);
  ASSERT_NE(o, nullptr);
  CEvent** slot = o->EventSlot(type, sub);
  ASSERT_NE(slot, nullptr);
  if (*slot == nullptr) *slot = new CEvent();
  g_Texts.push_back(code);
  (*slot)->SetSource(g_Texts.back().c_str());
  // These globals name the event being compiled, so they are set before Compile.
  event_object = object;
  event_type = type;
  event_number = sub;
  ASSERT_TRUE((*slot)->Compile()) << Code_Error_LastText();
}

CRoom* WorldTest::AddRoom(int index, const char* name, bool persistent,
                          const std::vector<PlacedInstance>& instances, const char* creationCode) {
  auto* room = new CRoom();
  room->CreateRecord();
  room->SetName(name);
  room->m_Persistent = persistent;
  room->m_Speed = 1000000;
  for (const PlacedInstance& p : instances) {
    room->AddInstanceRecord(static_cast<float>(p.x), static_cast<float>(p.y), p.object);
    if (p.creationCode != nullptr) {
      auto code = std::make_shared<CCode>(p.creationCode, 0);
      // EXPECT and not ASSERT, because a fatal assertion can return only from a function without a
      // result, and this one returns the room.
      EXPECT_TRUE(code->Compile("Instance.test")) << Code_Error_LastText();
      room->m_pRecord->instances.back().code = code;
    }
  }
  if (creationCode != nullptr) {
    // The text is copied into the room first, so the pointer given to CCode refers to the room's
    // own string and not to the caller's.
    room->m_CreationCodeText = creationCode;
    room->m_pCreationCode = std::make_shared<CCode>(room->m_CreationCodeText.c_str(), 0);
    EXPECT_TRUE(room->m_pCreationCode->Compile("Room.test")) << Code_Error_LastText();
  }
  Room_Set(index, room, name);
  return room;
}

void WorldTest::SetOrder(const std::vector<int>& order) {
  std::vector<int32_t> o(order.begin(), order.end());
  Room_SetOrder(o.data(), static_cast<int>(o.size()));
}

void WorldTest::Start() {
  // Set before StartGame, so that a change made to the flag while the game starts is not
  // overwritten. Frames runs nothing unless it is 1.
  g_RunningFlag = 1;
  StartGame();
}

void WorldTest::Frames(int n) {
  for (int i = 0; i < n && g_RunningFlag == 1; ++i) Run_Frame();
}

namespace {

// World tests also fill the object records; they are freed first.
class FreeTables : public FreeScriptTables {
 public:
  void TearDown() override {
    Object_FreeAll();
    FreeScriptTables::TearDown();
  }
};

// Registered during static initialization, before the tests run. GoogleTest takes ownership of the
// environment and deletes it, so nothing here may; the variable exists to make the call happen.
const auto* const g_FreeTables = ::testing::AddGlobalTestEnvironment(new FreeTables);

}  // namespace
