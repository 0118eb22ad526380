// Running events on demand: event_perform, event_user, event_perform_object, event_inherited.
// The dispatcher (the game world) follows parent chains and limits the nesting depth.
#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "world/event.h"
#include "world/object.h"
#include "world/run_state.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// Event type of the user events; user event n is number n + 10.
constexpr int kEventOther = 7;
constexpr int kUserEventBase = 10;

BUILTIN(event_perform) {
  if (self == nullptr) return;
  PerformInstanceEvent(Instance_From(self), Instance_From(other), Nearest(argc, arg, 0), Nearest(argc, arg, 1));
}

BUILTIN(event_user) {
  if (self == nullptr) return;
  int n = Nearest(argc, arg, 0);
  // Beyond the int range the event number cannot name a user event.
  if (n > 0x7FFFFFFF - kUserEventBase) return;
  PerformInstanceEvent(Instance_From(self), Instance_From(other), kEventOther, n + kUserEventBase);
}

BUILTIN(event_perform_object) {
  if (self == nullptr) return;
  PerformEvent(Instance_From(self), Instance_From(other), Nearest(argc, arg, 0), Nearest(argc, arg, 1),
               Nearest(argc, arg, 2));
}

BUILTIN(event_inherited) { Event_PerformInherited(self, other); }

}  // namespace

void Event_PerformInherited(ScriptInstance* self, ScriptInstance* other) {
  if (self == nullptr || !Object_Exists(event_object)) return;
  CObjectQX* object = Object_Data(event_object);
  if (object == nullptr) return;
  int parent = object->m_ParentIndex;
  if (!Object_Exists(parent)) return;
  PerformEvent(Instance_From(self), Instance_From(other), parent, event_type, event_number);
}

const BuiltinSpec kEventBuiltins[] = {
    {"event_perform", F_event_perform, 2},
    {"event_user", F_event_user, 1},
    {"event_perform_object", F_event_perform_object, 3},
    {"event_inherited", F_event_inherited, 0},
};

void Events_Register() { Function_AddAll(kEventBuiltins); }
