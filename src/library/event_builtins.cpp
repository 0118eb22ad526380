// Running events on demand: event_perform, event_user, event_perform_object, event_inherited.
// The dispatcher (the game world) follows parent chains and limits the nesting depth.
#include "library/library_args.h"
#include "library/library_builtins.h"
#include "library/library_report.h"
#include "base/number.h"
#include "script/function_table.h"
#include "world/event.h"
#include "world/object.h"
#include "world/run_state.h"

using namespace library_args;

namespace {

#define EVENT_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg)

// Event type of the user events; user event n is number n + 10.
constexpr int kEventOther = 7;
constexpr int kUserEventBase = 10;

EVENT_BUILTIN(event_perform) {
  (void)Result;
  if (self == nullptr) return;
  PerformInstanceEvent(self, other, Rounded(argc, arg, 0), Rounded(argc, arg, 1));
}

EVENT_BUILTIN(event_user) {
  (void)Result;
  if (self == nullptr) return;
  int n = Rounded(argc, arg, 0);
  // Beyond the int range the event number cannot name a user event.
  if (n > 0x7FFFFFFF - kUserEventBase) return;
  PerformInstanceEvent(self, other, kEventOther, n + kUserEventBase);
}

EVENT_BUILTIN(event_perform_object) {
  (void)Result;
  if (self == nullptr) return;
  PerformEvent(self, other, Rounded(argc, arg, 0), Rounded(argc, arg, 1), Rounded(argc, arg, 2));
}

// Runs the parent's version of the running event, when the running event's object and its
// parent both exist.
EVENT_BUILTIN(event_inherited) {
  (void)Result;
  (void)argc;
  (void)arg;
  if (self == nullptr || !Object_Exists(event_object)) return;
  CObjectQX* object = Object_Data(event_object);
  if (object == nullptr) return;
  int parent = object->m_ParentIndex;
  if (!Object_Exists(parent)) return;
  PerformEvent(self, other, parent, event_type, event_number);
}

}  // namespace

void Events_Register() {
  Function_Add("event_perform", F_event_perform, 2);
  Function_Add("event_user", F_event_user, 1);
  Function_Add("event_perform_object", F_event_perform_object, 3);
  Function_Add("event_inherited", F_event_inherited, 0);
}
