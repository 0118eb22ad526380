// Time lines: resources that list moments, step counts at which code runs. An instance that has
// a time line assigned advances its own position on it every step by its time-line speed and
// runs every moment it passes, forwards or backwards, optionally looping. The table of time
// lines is read from the TMLN chunk; at run time only the moments change.
#pragma once

#include <cstdint>
#include <vector>

#include "base/game_file.h"

class CEvent;
class CInstance;

// What a moment runs: its own code (an event) or a script, by index.
struct TimeLineAction {
  CEvent* event = nullptr;  // owned by the time line
  int32_t script = -1;      // a script index, or -1
  bool Empty() const { return event == nullptr && script < 0; }
};

class CTimeLine {
 public:
  CTimeLine() = default;
  virtual ~CTimeLine();
  CTimeLine(const CTimeLine&) = delete;
  CTimeLine& operator=(const CTimeLine&) = delete;

  // Fills the time line from its TMLN entry at file offset `entry`: the moment count, then per
  // moment its time and the offset of its event body. False (with the chunk named in the
  // message) for an entry that does not fit the file, a bad event body or times that are not
  // strictly ascending.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t entry, int index);
  // Compiles every moment's code (source form only); the current-event globals name the time
  // line, the time-line marker and each moment's time while it compiles.
  bool Compile();

  int MomentCount() const { return static_cast<int>(m_Times.size()); }
  // The action and the time of moment i; an empty action and 0 for an index out of range.
  TimeLineAction MomentAction(int i) const;
  int32_t MomentTime(int i) const;
  // The index of the moment with exactly this time, or -1.
  int FindMoment(int32_t time) const;
  // The first moment whose time is at least `position`; the count when there is none.
  int FirstMomentFrom(double position) const;
  // The last moment whose time is at most `position`; -1 when there is none.
  int LastMomentUpTo(double position) const;

  // The moment of this time runs the script instead of what it ran (nothing when no moment has
  // this time).
  void SetMomentScript(int32_t time, int32_t script);
  // A new moment of this time running the script, in time order (nothing when the time exists).
  void InsertMomentScript(int32_t time, int32_t script);
  // Removes the moment of exactly this time (nothing when there is none).
  void ClearMoment(int32_t time);
  // Removes every moment.
  void Clear();

  // Counts the changes of the moments: a run of moments that sees it change stops.
  uint32_t Generation() const { return m_Generation; }

 private:
  std::vector<TimeLineAction> m_Actions;
  std::vector<int32_t> m_Times;  // strictly ascending, parallel to m_Actions
  uint32_t m_Generation = 0;
};

// --- the table ---------------------------------------------------------------------------------
// Empties the table (before the chunks are read) and installs the name lookup of the compiler.
void TimeLine_Init();
// The TMLN chunk reader: one entry per index (offset 0 leaves the index empty).
bool TimeLine_Load(const GameChunk& chunk);
// Compiles the moments of every time line; false at the first failure.
bool TimeLine_Prepare();
bool TimeLine_Exists(int index);
CTimeLine* TimeLine_Data(int index);  // null for a bad index or an empty slot
const char* TimeLine_Name(int index);  // "<undefined>" for a bad index or an empty slot
int TimeLine_Find(const char* name);   // -1 when none
int TimeLine_Count();
// Deletes the time line and empties its slot (the others keep their indexes); false for a bad
// index or an empty slot.
bool TimeLine_Delete(int index);
// No time line can be made at run time: always -1.
int TimeLine_Add();
// Puts a time line into the table at index (taking ownership; tests).
void TimeLine_Set(int index, CTimeLine* timeLine, const char* name);
// Deletes every time line (shutdown, tests).
void TimeLine_FreeAll();

// --- running moments -------------------------------------------------------------------------
// Runs moment `moment` of time line `timeLine` with self and other; nothing while a room change
// is pending or when there is no such moment.
void TimeLine_PerformMoment(CInstance* self, CInstance* other, int timeLine, int moment);
// The step's advance of every instance's time line.
void Run_DoTimeLines();

// While a hold is open, code dropped from a time line (a moment cleared or replaced, a time
// line cleared or deleted) is kept alive instead of freed: the moment that dropped it may be
// running that very code. The last hold to close frees it.
class TimeLineHold {
 public:
  TimeLineHold();
  ~TimeLineHold();
  TimeLineHold(const TimeLineHold&) = delete;
  TimeLineHold& operator=(const TimeLineHold&) = delete;
};
