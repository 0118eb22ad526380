// The time-line built-ins: whether a time line exists, its name, deleting it, and changing its
// moments at run time (a moment may run a script instead of its own code). No time line can be
// made at run time.
#include "base/console.h"
#include "script/builtin_args.h"
#include "world/time_line.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

BUILTIN(timeline_exists) {
  SetReal(Result, TimeLine_Exists(Nearest(argc, arg, 0)) ? 1.0 : 0.0);
}

BUILTIN(timeline_get_name) {
  SetString(Result, TimeLine_Name(Nearest(argc, arg, 0)));
}

BUILTIN(timeline_delete) {
  SetReal(Result, 0.0);
  int index = Nearest(argc, arg, 0);
  if (!TimeLine_Exists(index)) {
    Builtin_ReportRuntime("Trying to delete non-existing timeline.", false);
    return;
  }
  SetReal(Result, TimeLine_Delete(index) ? 1.0 : 0.0);
}

BUILTIN(timeline_add) {
  SetReal(Result, TimeLine_Add());
}

BUILTIN(timeline_moment_clear) {
  if (CTimeLine* t = TimeLine_Data(Nearest(argc, arg, 0))) t->ClearMoment(Nearest(argc, arg, 1));
}

BUILTIN(timeline_clear) {
  if (CTimeLine* t = TimeLine_Data(Nearest(argc, arg, 0))) t->Clear();
}

BUILTIN(timeline_moment_add_script) {
  CTimeLine* t = TimeLine_Data(Nearest(argc, arg, 0));
  if (t == nullptr) return;
  int32_t time = Nearest(argc, arg, 1);
  int32_t script = Nearest(argc, arg, 2);
  if (t->FindMoment(time) >= 0)
    t->SetMomentScript(time, script);
  else
    t->InsertMomentScript(time, script);
}

BUILTIN(timeline_moment_add) {
  g_pDebugConsole->Output("timeline_moment_add :: deprecated function\n");
}

const BuiltinSpec kTimeLineBuiltins[] = {
    {"timeline_exists", F_timeline_exists, 1},
    {"timeline_get_name", F_timeline_get_name, 1},
    {"timeline_name", F_timeline_get_name, 1},
    {"timeline_delete", F_timeline_delete, 1},
    {"timeline_add", F_timeline_add, 0},
    {"timeline_moment_clear", F_timeline_moment_clear, 2},
    {"timeline_clear", F_timeline_clear, 1},
    {"timeline_moment_add_script", F_timeline_moment_add_script, 3},
    {"timeline_moment_add", F_timeline_moment_add, 3},
};

}  // namespace

void World_RegisterTimeLines() { Function_AddAll(kTimeLineBuiltins); }
