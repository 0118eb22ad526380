// Event records, their loading and compilation, and the dispatcher that runs an instance's event
// (found along its object's parent chain) under the nesting guard and the current-event globals.
#include "world/event.h"

#include <cstdio>
#include <vector>

#include "script/code_chunks.h"
#include "script/code.h"
#include "script/error.h"
#include "world/instance.h"
#include "world/object.h"
#include "world/run_state.h"

namespace {

// Counts the PerformFoundEvent calls under way, one inside another. Each call raises it once and
// lowers it on the way out, so it is back at 0 when the outermost event ends.
int g_NestingDepth = 0;
// Events taken out of their objects, waiting to be freed (see Event_Retire).
std::vector<CEvent*> g_Retired;

// Word positions inside an action record.
constexpr uint32_t ACTION_CODE_INDEX_WORD = 8;
// Positions count 32-bit words, so Load multiplies them by 4: word 8 lies 32 bytes into the record
// and word 15 lies 60 bytes in.
constexpr uint32_t ACTION_TEXT_WORD = 15;

}  // namespace

CEvent::~CEvent() { delete m_pCode; }

// Follows body to the action record, then takes either a code index (bytecode) or source text from
// it. An action offset of 0 counts as missing. A failure there leaves the event as it was; a later
// failure leaves it without code, and Execute then does nothing.
bool CEvent::Load(const GameFileReader& image, uint32_t body) {
  uint32_t action = 0;
  if (!image.ReadU32(body + 4, &action) || action == 0) return false;
  delete m_pCode;
  // The returns below may leave without new code, and a stale pointer would be deleted a second
  // time by the destructor.
  m_pCode = nullptr;
  if (GameCode_HasBytecode()) {
    uint32_t index = 0;
    if (!image.ReadU32(action + 4 * ACTION_CODE_INDEX_WORD, &index)) return false;
    if (index >= GameCode_Count()) return false;
    m_pText = "";
    m_pCode = new CCode(static_cast<int>(index), 0);
    return true;
  }
  uint32_t textAt = 0;
  const char* text = nullptr;
  if (!image.ReadU32(action + 4 * ACTION_TEXT_WORD, &textAt) || !image.ReadText(textAt, &text))
    return false;
  SetSource(text != nullptr ? text : "");
  return true;
}

// Only stores the text and wraps it in a fresh CCode; compiling is a separate step. The old code
// is freed at once, not deferred as in Event_Retire, so this must not be called on an event that
// is running.
void CEvent::SetSource(const char* text) {
  delete m_pCode;
  m_pText = text;
  m_pCode = new CCode(text, 0);
}

// True also covers the cases with nothing to compile, including an event without code, so it does
// not promise that Execute has something to run.
bool CEvent::Compile() {
  if (GameCode_HasBytecode() || m_pCode == nullptr || m_pCode->m_index >= 0) return true;
  // The name is built from the current-event globals, not from this event, so the caller sets them
  // first. Alarm 2 of an object named Ball with event_action 1 gives "Object.Ball.Alarm 2.1".
  char name[512];
  // A time line's moment is named in the same way, with the time line's index in event_object
  // (read as an object index) and the unknown event type of a moment.
  snprintf(name, sizeof name, "Object.%s.%s.%d", Object_Name(event_object),
           EventShortName(event_type, event_number), event_action);
  if (m_pCode->Compile(name)) return true;
  char message[2048];
  snprintf(message, sizeof message, "COMPILATION ERROR in code action\n%s", Code_Error_LastText());
  Error_Show_Runtime(message, true);
  return false;
}

bool CEvent::Execute(CInstance* self, CInstance* other) {
  if (m_pCode == nullptr || m_retired) return false;
  // Each event starts with the relative flag off. The caller's setting is put back afterwards, so
  // an event triggered in the middle of another does not disturb it.
  bool relative = Code_GetActionRelative();
  Code_SetActionRelative(0);
  RValue result{};
  bool ok = Code_Execute_ShowError(self, other, m_pCode, &result);
  if (RValue_GetKind(&result) != VALUE_REAL) RValue_Free(&result);
  Code_SetActionRelative(relative ? 1 : 0);
  return ok;
}

// Tries the exact sub-event along the object's own chain first. For a collision it then repeats
// that climb for each ancestor of the other object. With object 5 (parent 2) against object 9
// (parent 7), the order is 5 with 9, 2 with 9, 5 with 7, 2 with 7. On a miss definingObject holds
// objectIndex.
CEvent* Event_FindInHierarchy(int objectIndex, int type, int sub, int* definingObject) {
  auto climb = [&](int s) -> CEvent* {
    int at = objectIndex;
    CObjectQX* o = Object_Data(at);
    // The counter ends the climb even if the parent links form a loop.
    for (int guard = 0; o != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
      if (CEvent* e = o->GetEvent(type, s)) {
        *definingObject = at;
        return e;
      }
      at = o->m_ParentIndex;
      if (at < 0) break;
      o = Object_Data(at);
    }
    return nullptr;
  };
  *definingObject = objectIndex;
  if (CEvent* e = climb(sub)) return e;
  if (type == EVENT_COLLISION) {
    CObjectQX* other = Object_Data(sub);
    CObjectQX* a = other != nullptr ? Object_Data(other->m_ParentIndex) : nullptr;
    for (int guard = 0; a != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
      if (CEvent* e = climb(a->m_Index)) return e;
      a = Object_Data(a->m_ParentIndex);
    }
  }
  *definingObject = objectIndex;
  return nullptr;
}

void PerformEvent(CInstance* self, CInstance* other, int objectIndex, int type, int sub) {
  // While a room change is pending, the only event let through is the create event of a persistent
  // instance. PerformFoundEvent repeats the test because dispatch loops call it directly.
  if (g_RunState.roomChange != ROOM_CHANGE_NONE &&
      !(type == EVENT_CREATE && self != nullptr && self->i_persistent))
    return;
  int defining = objectIndex;
  CEvent* event = Event_FindInHierarchy(objectIndex, type, sub, &defining);
  if (event == nullptr) return;
  PerformFoundEvent(self, other, event, defining, type, sub);
}

void PerformFoundEvent(CInstance* self, CInstance* other, CEvent* event, int definingObject,
                       int type, int sub) {
  if (event == nullptr) return;
  if (g_RunState.roomChange != ROOM_CHANGE_NONE &&
      !(type == EVENT_CREATE && self != nullptr && self->i_persistent))
    return;
  // With a limit of 32, the 33rd nested call is reported and skipped. It must lower the counter
  // too, or the depth would never return to 0.
  if (++g_NestingDepth > EVENT_NESTING_LIMIT) {
    Error_Show_Runtime(
        "PerformEvent recursion depth failure - check for infinite loops, check objects for "
        "parenting",
        true);
    --g_NestingDepth;
    return;
  }
  // Events nest, so the outer event's values are kept in locals and restored after the inner one.
  // event_object names the object that defines the event, which may be an ancestor of the
  // instance's own object.
  int savedObject = event_object, savedNumber = event_number, savedType = event_type;
  event_object = definingObject;
  event_number = sub;
  event_type = type;
  event->Execute(self, other);
  --g_NestingDepth;
  event_object = savedObject;
  event_number = savedNumber;
  event_type = savedType;
}

void PerformInstanceEvent(CInstance* inst, CInstance* other, int type, int sub) {
  if (inst == nullptr) return;
  PerformEvent(inst, other, inst->i_objindex, type, sub);
}

int Event_NestingDepth() { return g_NestingDepth; }

void Event_Retire(CEvent* event) {
  // The flag keeps an event from entering the list twice, which would free it twice.
  if (event == nullptr || event->m_retired) return;
  event->m_retired = true;
  g_Retired.push_back(event);
}

void Event_FreeRetired() {
  std::vector<CEvent*> retired;
  // The list is emptied before the first delete, so anything retired during the deletes would go
  // into a new list instead of changing the one being walked.
  retired.swap(g_Retired);
  for (CEvent* e : retired) delete e;
}

int Event_RetiredCount() { return static_cast<int>(g_Retired.size()); }
