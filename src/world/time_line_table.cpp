// The time-line table, its TMLN chunk reader and preparation, and the step's run of the
// instances' time lines.
#include <cmath>
#include <vector>

#include "base/resource_table.h"
#include "script/code.h"
#include "script/error.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "world/event.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_loop.h"
#include "world/run_state.h"
#include "world/time_line.h"

namespace {

ResourceTable<CTimeLine>& Table() {
  static ResourceTable<CTimeLine>& table = *new ResourceTable<CTimeLine>();
  return table;
}

// Raised by every deletion: a run of moments that sees it change no longer trusts its time line.
uint32_t g_TableGeneration = 0;

}  // namespace

void TimeLine_Init() {
  TimeLine_FreeAll();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_TIMELINE, TimeLine_Find);
}

bool TimeLine_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
    return GameFile_Error(chunk, "bad time line list");
  Table().Reset(static_cast<int>(list.count));
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0, nameAt = 0;
    if (!chunk.payload.ReadListEntry(list, i, &entry)) return GameFile_Error(chunk, "bad time line list");
    if (entry == 0) continue;
    const char* name = nullptr;
    if (!chunk.image.ReadU32(entry, &nameAt) || !chunk.image.ReadText(nameAt, &name))
      return GameFile_Error(chunk, "time line %u: bad name", i);
    auto* timeLine = new CTimeLine();
    if (!timeLine->LoadFromChunk(chunk, entry, static_cast<int>(i))) {
      delete timeLine;
      return false;
    }
    Table().Put(static_cast<int>(i), timeLine);
    Table().SetName(static_cast<int>(i), name != nullptr ? name : "");
  }
  return true;
}

bool TimeLine_Prepare() {
  bool ok = true;
  Table().ForEach([&ok](int index, CTimeLine* timeLine) {
    if (!ok) return;
    event_object = index;
    ok = timeLine->Compile();
  });
  return ok;
}

bool TimeLine_Exists(int index) { return Table().Get(index) != nullptr; }
CTimeLine* TimeLine_Data(int index) { return Table().Get(index); }

const char* TimeLine_Name(int index) {
  if (!TimeLine_Exists(index)) return "<undefined>";
  const char* name = Table().Name(index);
  return name != nullptr ? name : "";
}

int TimeLine_Find(const char* name) { return Table().Find(name); }
int TimeLine_Count() { return Table().Count(); }

bool TimeLine_Delete(int index) {
  CTimeLine* timeLine = Table().Get(index);
  if (timeLine == nullptr) return false;
  // The moments' code may be running (a moment deleting its own time line): it is dropped
  // through the hold rather than freed with the time line.
  timeLine->Clear();
  ++g_TableGeneration;
  return Table().Delete(index);
}

int TimeLine_Add() { return -1; }

void TimeLine_Set(int index, CTimeLine* timeLine, const char* name) {
  if (index < 0) return;
  while (Table().Count() <= index) Table().Add(nullptr, nullptr);
  Table().Put(index, timeLine);
  Table().SetName(index, name);
}

void TimeLine_FreeAll() {
  if (Table().Count() > 0) ++g_TableGeneration;
  Table().ForEach([](int, CTimeLine* timeLine) { timeLine->Clear(); });
  Table().Clear();
}

void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeLine, int moment) {
  if (g_RunState.roomChange != ROOM_CHANGE_NONE) return;
  CTimeLine* t = TimeLine_Data(timeLine);
  if (t == nullptr) return;
  TimeLineAction action = t->MomentAction(moment);
  if (action.Empty()) return;
  TimeLineHold hold;
  int savedObject = event_object, savedType = event_type, savedNumber = event_number;
  event_object = timeLine;
  event_type = EVENT_TIMELINE;
  event_number = t->MomentTime(moment);
  if (action.event != nullptr) {
    action.event->Execute(self, other);
  } else if (Script_Exists(action.script)) {
    RValue result{};
    if (!Script_Perform(action.script, self, other, 0, &result, nullptr))
      Error_Show_Runtime(Code_Error_LastText(), false);
    RValue_Free(&result);
  }
  event_object = savedObject;
  event_type = savedType;
  event_number = savedNumber;
}

namespace {

// Runs moments `from` to `to` (inclusive, either direction) of one instance's time line. False
// when a moment changed or deleted that time line: the rest of its run stops.
bool RunMoments(CInstance* inst, int index, CTimeLine* t, int from, int to) {
  uint32_t tableGeneration = g_TableGeneration, generation = t->Generation();
  int step = from <= to ? 1 : -1;
  for (int i = from;; i += step) {
    TimeLine_PerformMoment(inst, inst, index, i);
    // The table first: a deleted time line must not be read.
    if (g_TableGeneration != tableGeneration || t->Generation() != generation) return false;
    if (i == to) return true;
  }
}

bool Contains(const std::vector<int>& list, int value) {
  for (int v : list)
    if (v == value) return true;
  return false;
}

}  // namespace

void Run_DoTimeLines() {
  CRoom* room = g_RunState.room;
  if (room == nullptr) return;
  uint64_t stamp = Run_NextStamp();
  // Code dropped by a moment lives until the whole phase is over.
  TimeLineHold hold;
  // Time lines changed by their own moments: their advance stops for this step.
  std::vector<int> halted;
  CInstance* inst = room->m_Active.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;
    int index = inst->i_timelineindex;
    float speed = inst->i_timelinespeed;
    CTimeLine* t = index >= 0 ? TimeLine_Data(index) : nullptr;
    if (!inst->IsLive() || inst->i_createstamp > stamp || !inst->i_timelinerunning ||
        speed == 0 || t == nullptr || t->MomentCount() == 0 || Contains(halted, index)) {
      inst = next;
      continue;
    }
    float old = inst->i_timelineposition;
    float now = old + speed;
    inst->i_timelineposition = now;
    bool whole = true;
    if (speed > 0) {
      int first = t->FirstMomentFrom(old), last = t->FirstMomentFrom(now);
      if (first < last) whole = RunMoments(inst, index, t, first, last - 1);
    } else if (speed < 0) {
      int first = t->LastMomentUpTo(old), last = t->LastMomentUpTo(now);
      if (first > last) whole = RunMoments(inst, index, t, first, last + 1);
    }
    // The loop, after the moments ran, goes by the time line as they left it (looked up again:
    // a moment may have deleted it).
    t = TimeLine_Data(index);
    if (t != nullptr && t->MomentCount() > 0 && inst->i_timelineloop) {
      float lastTime = static_cast<float>(t->MomentTime(t->MomentCount() - 1));
      if (speed > 0 && inst->i_timelineposition > lastTime)
        inst->i_timelineposition = 0;
      else if (speed < 0 && inst->i_timelineposition < 0)
        inst->i_timelineposition = lastTime;
    }
    if (!whole) halted.push_back(index);
    inst = next;
  }
}
