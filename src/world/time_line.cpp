// One time line: its moments in time order, their loading from the TMLN chunk, their
// compilation and the moment operations behind the time-line built-ins.
#include "world/time_line.h"

#include <algorithm>

#include "world/event.h"
#include "world/object.h"
#include "world/run_state.h"

namespace {

// Code dropped while a hold is open waits here until the last hold closes.
int g_HoldDepth = 0;
// Allocated once and never destroyed, so the list stays usable for a time line that is cleared
// during program exit.
std::vector<CEvent*>& HeldEvents() {
  static std::vector<CEvent*>& held = *new std::vector<CEvent*>();
  return held;
}

// Takes over ownership of the event. Null is accepted because a moment that runs a script has no
// event.
void DropEvent(CEvent* event) {
  if (event == nullptr) return;
  if (g_HoldDepth > 0)
    HeldEvents().push_back(event);
  else
    delete event;
}

}  // namespace

TimeLineHold::TimeLineHold() { ++g_HoldDepth; }

TimeLineHold::~TimeLineHold() {
  // Holds nest: the step opens one and each performed moment another. Closing the inner one takes
  // the depth from 2 to 1 and frees nothing.
  if (--g_HoldDepth > 0) return;
  std::vector<CEvent*> held;
  // The list is emptied before the first delete, so the destructors run with no stale pointers
  // left in it.
  held.swap(HeldEvents());
  for (CEvent* e : held) delete e;
}

// Goes through Clear so that code still running under a hold outlives the time line.
CTimeLine::~CTimeLine() { Clear(); }

bool CTimeLine::LoadFromChunk(const GameChunk& chunk, uint32_t entry, int index) {
  const GameFileReader& img = chunk.image;
  Clear();
  uint32_t count = 0;
  // The count is at entry + 4 and the 8-byte pairs start at entry + 8. The size is computed in 64
  // bits because a count of 0x20000000 times 8 would wrap to 0 in 32 bits and pass.
  if (!img.ReadU32(entry + 4, &count) || !img.Contains(entry + 8, static_cast<uint64_t>(count) * 8))
    return GameFile_Error(chunk, "time line %d: moments cut off", index);
  m_Times.reserve(count);
  m_Actions.reserve(count);
  for (uint32_t k = 0; k < count; ++k) {
    int32_t time = 0;
    uint32_t body = 0;
    // The range check above covers these reads, so their results are not tested. For k = 1 the
    // time is at entry + 16 and the body offset at entry + 20.
    img.ReadI32(entry + 8 + 8 * k, &time);
    img.ReadU32(entry + 12 + 8 * k, &body);
    // The binary searches below need strictly ascending times, so 10 followed by 10 is refused as
    // well as 10 followed by 5.
    if (k > 0 && time <= m_Times.back())
      return GameFile_Error(chunk, "time line %d: moment %u at time %d after time %d", index, k,
                            time, m_Times.back());
    auto* event = new CEvent();
    if (body == 0 || !event->Load(img, body)) {
      delete event;
      return GameFile_Error(chunk, "time line %d: bad code of the moment at time %d", index, time);
    }
    m_Times.push_back(time);
    m_Actions.push_back(TimeLineAction{event, -1});
  }
  return true;
}

bool CTimeLine::Compile() {
  // The caller sets event_object; the type is the same for the whole time line, and the number
  // follows each moment.
  event_type = EVENT_TIMELINE;
  for (size_t i = 0; i < m_Times.size(); ++i) {
    event_number = m_Times[i];
    if (m_Actions[i].event != nullptr && !m_Actions[i].event->Compile()) return false;
  }
  return true;
}

TimeLineAction CTimeLine::MomentAction(int i) const {
  if (i < 0 || i >= MomentCount()) return TimeLineAction{};
  return m_Actions[static_cast<size_t>(i)];
}

int32_t CTimeLine::MomentTime(int i) const {
  if (i < 0 || i >= MomentCount()) return 0;
  return m_Times[static_cast<size_t>(i)];
}

// With times 5, 10, 20, searching 10 gives 1; searching 12 stops at 20, which differs, and gives
// -1.
int CTimeLine::FindMoment(int32_t time) const {
  auto at = std::lower_bound(m_Times.begin(), m_Times.end(), time);
  return at != m_Times.end() && *at == time ? static_cast<int>(at - m_Times.begin()) : -1;
}

// With times 5, 10, 20, position 10 gives 1 and 10.5 gives 2. A forward step from 9 to 10
// therefore leaves moment 10 for the step that starts at 10.
int CTimeLine::FirstMomentFrom(double position) const {
  // The times ascend: the first one not below the position. A NaN position passes no moment.
  auto at = std::partition_point(m_Times.begin(), m_Times.end(),
                                 [position](int32_t t) { return !(static_cast<double>(t) >= position); });
  return static_cast<int>(at - m_Times.begin());
}

// The backward counterpart: with times 5, 10, 20, position 10 gives 1 and 4 gives -1.
int CTimeLine::LastMomentUpTo(double position) const {
  auto at = std::partition_point(m_Times.begin(), m_Times.end(),
                                 [position](int32_t t) { return static_cast<double>(t) <= position; });
  return static_cast<int>(at - m_Times.begin()) - 1;
}

void CTimeLine::SetMomentScript(int32_t time, int32_t script) {
  int i = FindMoment(time);
  if (i < 0) return;
  TimeLineAction& action = m_Actions[static_cast<size_t>(i)];
  // Dropped before the overwrite, which would lose the only owning pointer.
  DropEvent(action.event);
  action = TimeLineAction{nullptr, script};
  ++m_Generation;
}

void CTimeLine::InsertMomentScript(int32_t time, int32_t script) {
  auto at = std::lower_bound(m_Times.begin(), m_Times.end(), time);
  if (at != m_Times.end() && *at == time) return;
  // Taken before the insertion, which invalidates the iterator; both vectors must grow at the same
  // index.
  size_t i = static_cast<size_t>(at - m_Times.begin());
  m_Times.insert(at, time);
  m_Actions.insert(m_Actions.begin() + static_cast<std::ptrdiff_t>(i), TimeLineAction{nullptr, script});
  ++m_Generation;
}

void CTimeLine::ClearMoment(int32_t time) {
  int i = FindMoment(time);
  if (i < 0) return;
  DropEvent(m_Actions[static_cast<size_t>(i)].event);
  m_Actions.erase(m_Actions.begin() + i);
  m_Times.erase(m_Times.begin() + i);
  ++m_Generation;
}

void CTimeLine::Clear() {
  for (TimeLineAction& action : m_Actions) DropEvent(action.event);
  m_Actions.clear();
  m_Actions.shrink_to_fit();
  m_Times.clear();
  m_Times.shrink_to_fit();
  // Raised even when there was nothing to remove, so a run in progress stops after any Clear.
  ++m_Generation;
}
