// The path built-ins: query, add, copy and delete the game's paths, change their points and
// settings, transform them, and draw one (draw_path).
#include "script/builtin_args.h"
#include "world/path.h"
#include "world/world_builtins.h"

using namespace builtin_args;

namespace {

// Lets scripts work on the path table: each built-in converts its arguments, finds a path by index
// and writes a number or a name into Result. PathArg gives null for an index without a path, so
// its callers test it before use; the table keeps ownership of what it returns. Two macros stamp
// out the simple cases: getters that answer -1 for a missing path, and changes that answer 0
// whether or not the path exists. The tables at the end pair script names with functions and
// argument counts, and scripts can reach them once the two register functions have run.
CPath* PathArg(int argc, RValue* arg, int i = 0) { return Path_Data(Nearest(argc, arg, i)); }

BUILTIN(path_exists) { SetReal(Result, Path_Exists(Nearest(argc, arg, 0)) ? 1 : 0); }

// Path_Name returns "<undefined>" rather than null when there is no name, so Result gets a string
// even for a bad index.
BUILTIN(path_get_name) { SetString(Result, Path_Name(Nearest(argc, arg, 0))); }

BUILTIN(path_delete) { DeleteResource(Result, Nearest(argc, arg, 0), Path_Exists, Path_Delete, "path"); }

// The copy goes into a new slot and is named after the table's count before the insertion: with a
// count of 5 it becomes "__newpath5".
BUILTIN(path_duplicate) {
  DuplicateResource(Result, Nearest(argc, arg, 0), Path_Exists, Path_Duplicate, "path");
}

// Argument 0 is the destination and argument 1 the source. An empty destination slot receives a
// new path first; a missing source, a destination out of range or the same index twice makes
// Path_Assign return false.
BUILTIN(path_assign) {
  AssignResource(Result, Path_Assign(Nearest(argc, arg, 0), Nearest(argc, arg, 1)), "a path");
}

// A numeric getter: -1 when the path does not exist.
#define PATH_GETTER(name, expr)          \
  BUILTIN(name) {                        \
    SetReal(Result, -1);                 \
    const CPath* p = PathArg(argc, arg); \
    if (p != nullptr) SetReal(Result, (expr)); \
  }

// The expressions use p, so the macro evaluates them only after its null test. A coordinate can
// itself be -1; path_exists tells that apart from a missing path.
PATH_GETTER(path_get_length, p->GetLength())
PATH_GETTER(path_get_kind, p->GetKind())
PATH_GETTER(path_get_closed, p->GetClosed() ? 1 : 0)
PATH_GETTER(path_get_precision, p->GetPrecision())
PATH_GETTER(path_get_number, p->GetCount())
PATH_GETTER(path_get_point_x, p->GetPoint(Nearest(argc, arg, 1)).x)
PATH_GETTER(path_get_point_y, p->GetPoint(Nearest(argc, arg, 1)).y)
PATH_GETTER(path_get_point_speed, p->GetPoint(Nearest(argc, arg, 1)).speed)
PATH_GETTER(path_get_x, p->XPosition(Float(argc, arg, 1)))
PATH_GETTER(path_get_y, p->YPosition(Float(argc, arg, 1)))
PATH_GETTER(path_get_speed, p->SpeedPosition(Float(argc, arg, 1)))

// A change of an existing path; a missing path is left alone.
#define PATH_CHANGE(name, statement)   \
  BUILTIN(name) {                      \
    SetReal(Result, 0);                \
    CPath* p = PathArg(argc, arg);     \
    if (p != nullptr) statement;       \
  }

PATH_CHANGE(path_set_kind, p->SetKind(Nearest(argc, arg, 1)))
PATH_CHANGE(path_set_closed, p->SetClosed(Bool(argc, arg, 1)))
PATH_CHANGE(path_set_precision, p->SetPrecision(Nearest(argc, arg, 1)))
PATH_CHANGE(path_add_point, p->AddPoint(Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3)))
PATH_CHANGE(path_insert_point,
            p->InsertPoint(Nearest(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4)))
PATH_CHANGE(path_change_point,
            p->ChangePoint(Nearest(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4)))
PATH_CHANGE(path_delete_point, p->DeletePoint(Nearest(argc, arg, 1)))
PATH_CHANGE(path_clear_points, p->Clear())
PATH_CHANGE(path_reverse, p->Reverse())
PATH_CHANGE(path_mirror, p->Mirror())
PATH_CHANGE(path_flip, p->Flip())
PATH_CHANGE(path_rotate, p->Rotate(Float(argc, arg, 1)))
PATH_CHANGE(path_rescale, p->Rescale(Float(argc, arg, 1), Float(argc, arg, 2)))
PATH_CHANGE(path_shift, p->Shift(Float(argc, arg, 1), Float(argc, arg, 2)))

BUILTIN(path_add) { SetReal(Result, Path_Add()); }

// Argument 0 is the path that grows, argument 1 the one whose points are added.
BUILTIN(path_append) {
  SetReal(Result, 0);
  CPath* to = PathArg(argc, arg, 0);
  const CPath* from = PathArg(argc, arg, 1);
  // The destination is tested first, so when both paths are missing only this message appears.
  if (to == nullptr) {
    Builtin_ReportRuntime("Appending to non-existing path.", false);
    return;
  }
  if (from == nullptr) {
    Builtin_ReportRuntime("Appending a non-existing path.", false);
    return;
  }
  // Giving the same index twice passes the path to itself, so Append has to cope with other being
  // this.
  to->Append(from);
}

BUILTIN(draw_path) {
  SetReal(Result, 0);
  const CPath* p = PathArg(argc, arg, 0);
  if (p == nullptr) {
    Builtin_ReportRuntime("Trying to drawn non-existing path.", false);
    return;
  }
  // Argument 3 chooses the mode. When true, arguments 1 and 2 are not read; when false, they are
  // the place where the path should start, such as 100 and 50.
  if (Bool(argc, arg, 3))
    p->Draw(0, 0, true);
  else
    p->Draw(Float(argc, arg, 1), Float(argc, arg, 2), false);
}

// The number in each row is the argument count and has to cover the highest index the function
// reads: path_insert_point reads 0 to 4, hence 5. Two names share F_path_get_name.
const BuiltinSpec kPathBuiltins[] = {
    {"path_exists", F_path_exists, 1},
    {"path_get_name", F_path_get_name, 1},
    {"path_name", F_path_get_name, 1},
    {"path_delete", F_path_delete, 1},
    {"path_duplicate", F_path_duplicate, 1},
    {"path_assign", F_path_assign, 2},
    {"path_get_length", F_path_get_length, 1},
    {"path_get_kind", F_path_get_kind, 1},
    {"path_get_closed", F_path_get_closed, 1},
    {"path_get_precision", F_path_get_precision, 1},
    {"path_get_number", F_path_get_number, 1},
    {"path_get_point_x", F_path_get_point_x, 2},
    {"path_get_point_y", F_path_get_point_y, 2},
    {"path_get_point_speed", F_path_get_point_speed, 2},
    {"path_get_x", F_path_get_x, 2},
    {"path_get_y", F_path_get_y, 2},
    {"path_get_speed", F_path_get_speed, 2},
    {"path_set_kind", F_path_set_kind, 2},
    {"path_set_closed", F_path_set_closed, 2},
    {"path_set_precision", F_path_set_precision, 2},
    {"path_add", F_path_add, 0},
    {"path_append", F_path_append, 2},
    {"path_add_point", F_path_add_point, 4},
    {"path_insert_point", F_path_insert_point, 5},
    {"path_change_point", F_path_change_point, 5},
    {"path_delete_point", F_path_delete_point, 2},
    {"path_clear_points", F_path_clear_points, 1},
    {"path_reverse", F_path_reverse, 1},
    {"path_mirror", F_path_mirror, 1},
    {"path_flip", F_path_flip, 1},
    {"path_rotate", F_path_rotate, 2},
    {"path_rescale", F_path_rescale, 3},
    {"path_shift", F_path_shift, 3},
};

// Kept apart from the other rows so that drawing can be registered on its own.
const BuiltinSpec kPathDrawing[] = {
    {"draw_path", F_draw_path, 4},
};

}  // namespace

void World_RegisterPaths() { Function_AddAll(kPathBuiltins); }
void World_RegisterPathDrawing() { Function_AddAll(kPathDrawing); }
