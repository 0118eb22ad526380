// Built-ins of priority queues and grids.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "script/ds/ds.h"
#include "script/ds/ds_builtins_common.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"

using namespace ds_builtin;

// ---- priority queues ----

BUILTIN(ds_priority_create) { SetReal(Result, g_DSPriorities.Add(new CDS_Priority())); }

// The shared templates check the argument count and report a missing queue. After such a report
// Result is left as it came in.
BUILTIN(ds_priority_destroy) { DestroyBuiltin(g_DSPriorities, argc, arg); }

BUILTIN(ds_priority_clear) { ClearBuiltin(g_DSPriorities, argc, arg); }

BUILTIN(ds_priority_copy) { CopyBuiltin(g_DSPriorities, argc, arg); }

BUILTIN(ds_priority_size) { SizeBuiltin(g_DSPriorities, Result, argc, arg); }

BUILTIN(ds_priority_empty) { EmptyBuiltin(g_DSPriorities, Result, argc, arg); }

BUILTIN(ds_priority_add) {
  DS_ARGS(3);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) p->Add(&arg[1], &arg[2]);
}

BUILTIN(ds_priority_change_priority) {
  DS_ARGS(3);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) p->ChangePriority(&arg[1], &arg[2]);
}

// If the lookup yields a null pointer, SetCopy turns it into the real 0.
BUILTIN(ds_priority_find_priority) {
  DS_ARGS(2);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) SetCopy(Result, p->FindPriority(&arg[1]));
}

BUILTIN(ds_priority_delete_value) {
  DS_ARGS(2);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) p->DeleteValue(&arg[1]);
}

BUILTIN(ds_priority_delete_min) {
  DS_ARGS(1);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) {
    // The removed entry lands in a local value, is copied to Result and is then freed, since the
    // copy leaves the local with its own contents. Zeroing it first gives the copy and the free
    // something defined to work on, whether or not DeleteMin writes to it.
    RValue out{};
    p->DeleteMin(&out);
    SetCopy(Result, &out);
    RValue_Free(&out);
  }
}

// Reads without removing, so the entry is copied straight into Result and there is no local value
// to free, unlike in the delete form.
BUILTIN(ds_priority_find_min) {
  DS_ARGS(1);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) SetCopy(Result, p->FindMin());
}

BUILTIN(ds_priority_delete_max) {
  DS_ARGS(1);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) {
    // The same order as for the minimum: fill, copy, free. Freeing before the copy would leave
    // Result reading released contents.
    RValue out{};
    p->DeleteMax(&out);
    SetCopy(Result, &out);
    RValue_Free(&out);
  }
}

BUILTIN(ds_priority_find_max) {
  DS_ARGS(1);
  if (CDS_Priority* p = Need(g_DSPriorities, arg[0])) SetCopy(Result, p->FindMax());
}

BUILTIN(ds_priority_write) { WriteBuiltin(g_DSPriorities, Result, argc, arg); }

BUILTIN(ds_priority_read) { ReadBuiltin(g_DSPriorities, argc, arg); }

// ---- grids ----

namespace {

DS_GridArea Region(const RValue* a) {
  DS_GridArea area{};
  area.disk = false;
  area.x1 = Nearest(a[0]);
  area.y1 = Nearest(a[1]);
  area.x2 = Nearest(a[2]);
  area.y2 = Nearest(a[3]);
  return area;
}

// Takes three arguments and keeps them as doubles, so 2.5 reaches the grid as 2.5, where Region
// would have made it 2.
DS_GridArea Disk(const RValue* a) {
  DS_GridArea area{};
  area.disk = true;
  area.xm = Real(a[0]);
  area.ym = Real(a[1]);
  area.r = Real(a[2]);
  return area;
}

// Shared body of the single-cell writes. A resultMode of 0 leaves Result alone, 1 returns the
// value passed in and 2 returns what the cell held before.
void CellOp(RValue& Result, int argc, RValue* arg, int op, int resultMode) {
  DS_ARGS(4);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  int index = Nearest(arg[0]), x = Nearest(arg[1]), y = Nearest(arg[2]);
  // The old value has to be copied before SetCell overwrites the cell. Outside the grid there is
  // no cell to read, so the result is the real 0, and SetCell is still called with the same
  // coordinates.
  if (resultMode == 2) SetCopy(Result, g->Inside(x, y) ? g->Cell(x, y) : nullptr);
  g->SetCell(op, index, x, y, &arg[3]);
  // Returns the argument and not the stored cell, so the result is the same when the coordinates
  // lie outside the grid.
  if (resultMode == 1) SetCopy(Result, &arg[3]);
}

// The arguments are the grid, then the area, then the value. A disk takes three area arguments and
// a region four, which puts the value at index 4 or 5 and makes the required count 5 or 6.
void AreaOp(int argc, RValue* arg, int op, bool disk) {
  DS_ARGS(disk ? 5 : 6);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  g->AreaOperate(op, disk ? Disk(arg + 1) : Region(arg + 1), &arg[disk ? 4 : 5]);
}

// The target grid comes first and the source second. Both are looked up before anything is
// written, so a missing source is reported and leaves the target as it was. Nothing here keeps the
// two indices from naming the same grid.
void GridRegionOp(int argc, RValue* arg, int op) {
  DS_ARGS(8);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  CDS_Grid* src = Need(g_DSGrids, arg[1]);
  if (src == nullptr) return;
  g->GridRegionOperate(op, src, Nearest(arg[2]), Nearest(arg[3]), Nearest(arg[4]), Nearest(arg[5]), Nearest(arg[6]),
                       Nearest(arg[7]));
}

enum Stat { SUM, MAX, MIN, MEAN };

// Needs one argument fewer than AreaOp, as there is no value after the area: 4 for a disk and 5
// for a region.
void StatOp(RValue& Result, int argc, RValue* arg, Stat stat, bool disk) {
  DS_ARGS(disk ? 4 : 5);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  DS_GridArea area = disk ? Disk(arg + 1) : Region(arg + 1);
  switch (stat) {
    case SUM: SetReal(Result, g->Sum(area)); break;
    case MEAN: SetReal(Result, g->Mean(area)); break;
    case MAX:
    case MIN: {
      // Max and Min hand back a whole RValue where Sum and Mean give a number, so the result
      // passes through a local that is copied and then freed.
      RValue out{};
      if (stat == MAX) g->Max(area, &out);
      else g->Min(area, &out);
      SetCopy(Result, &out);
      RValue_Free(&out);
      break;
    }
  }
}

enum Find { EXISTS, FIND_X, FIND_Y };

// One search serves all three questions. For a value found at column 4, row 2 they give 1, 4 and
// 2. A miss gives 0 for each, so a position of 0 is ambiguous until the exists form has been
// asked.
void FindOp(RValue& Result, int argc, RValue* arg, Find what, bool disk) {
  DS_ARGS(disk ? 5 : 6);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  int x = 0, y = 0;
  bool found = g->ValueFind(disk ? Disk(arg + 1) : Region(arg + 1), &arg[disk ? 4 : 5], &x, &y);
  double r = what == EXISTS ? (found ? 1 : 0) : (found ? (what == FIND_X ? x : y) : 0);
  SetReal(Result, r);
}

// The width and height a create or resize asks for, rounded as sizes are; a negative one makes
// a dimension of 0. A grid larger than a grid may be (CDS_Grid::SizeAllowed: its cells and
// columns past the bound of memory, a dimension past the 32-bit range among them) is refused with
// a non-fatal run-time error naming the call and the size.
bool GridSize(const char* call, const RValue& w, const RValue& h, int* width, int* height) {
  // Rounding stays in double so that the range is tested before the cast to int, which is
  // undefined for a value that does not fit. 2.5 gives 2, while -3 and NaN give 0.
  const double rw = std::nearbyint(Real(w)), rh = std::nearbyint(Real(h));
  *width = rw > 0 && rw <= INT32_MAX ? static_cast<int>(rw) : 0;
  *height = rh > 0 && rh <= INT32_MAX ? static_cast<int>(rh) : 0;
  // A dimension past the int range was set to 0 above, so SizeAllowed would not notice it: a width
  // of 3e9 arrives there as 0. The two tests on the doubles catch that case and have to stay.
  if (!(rw > INT32_MAX) && !(rh > INT32_MAX) && CDS_Grid::SizeAllowed(*width, *height)) return true;
  char message[160];
  // Prints the rounded request, not the stored dimensions, so a width of 3e9 shows as 3000000000
  // and not as 0.
  std::snprintf(message, sizeof message, "%s: a grid of %.15g x %.15g cells is too large", call,
                rw, rh);
  Builtin_ReportRuntime(message, false);
  return false;
}

}  // namespace

BUILTIN(ds_grid_create) {
  DS_ARGS(2);
  int width = 0, height = 0;
  if (!GridSize("ds_grid_create", arg[0], arg[1], &width, &height)) {
    // Set explicitly, because Result starts as the real 0, which a script could take for the index
    // of a grid.
    SetReal(Result, -1);
    return;
  }
  SetReal(Result, g_DSGrids.Add(new CDS_Grid(width, height)));
}

BUILTIN(ds_grid_destroy) { DestroyBuiltin(g_DSGrids, argc, arg); }

BUILTIN(ds_grid_copy) { CopyBuiltin(g_DSGrids, argc, arg); }

BUILTIN(ds_grid_resize) {
  DS_ARGS(3);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  // Written as a negated comparison so that NaN is refused as well. This report passes true,
  // unlike the non-fatal one in GridSize.
  if (!(Real(arg[1]) > 0) || !(Real(arg[2]) > 0)) {
    Builtin_ReportRuntime("Error: Can not resize a grid with a dimension of 0\n", true);
    return;
  }
  int width = 0, height = 0;
  // A size refused by GridSize has already been reported there, and the grid keeps its old
  // dimensions.
  if (GridSize("ds_grid_resize", arg[1], arg[2], &width, &height)) g->Resize(width, height);
}

BUILTIN(ds_grid_width) {
  DS_ARGS(1);
  if (CDS_Grid* g = Need(g_DSGrids, arg[0])) SetReal(Result, g->Width());
}

BUILTIN(ds_grid_height) {
  DS_ARGS(1);
  if (CDS_Grid* g = Need(g_DSGrids, arg[0])) SetReal(Result, g->Height());
}

// Takes a value for the cells, so it cannot share ClearBuiltin, which calls Clear without
// arguments.
BUILTIN(ds_grid_clear) {
  DS_ARGS(2);
  if (CDS_Grid* g = Need(g_DSGrids, arg[0])) g->Clear(&arg[1]);
}

// With a cell holding 3 that is set to 7, ds_grid_set_pre returns 7, ds_grid_set_post returns 3
// and the plain form leaves Result untouched.
BUILTIN(ds_grid_set) { CellOp(Result, argc, arg, DS_OP_SET, 0); }
BUILTIN(ds_grid_set_pre) { CellOp(Result, argc, arg, DS_OP_SET, 1); }
BUILTIN(ds_grid_set_post) { CellOp(Result, argc, arg, DS_OP_SET, 2); }
BUILTIN(ds_grid_add) { CellOp(Result, argc, arg, DS_OP_ADD, 0); }
BUILTIN(ds_grid_multiply) { CellOp(Result, argc, arg, DS_OP_MULTIPLY, 0); }
// The last argument chooses the area: false reads a region, true a disk. It also decides how many
// arguments are required, so it must agree with the count in the table below.
BUILTIN(ds_grid_set_region) { AreaOp(argc, arg, DS_OP_SET, false); }
BUILTIN(ds_grid_add_region) { AreaOp(argc, arg, DS_OP_ADD, false); }
BUILTIN(ds_grid_multiply_region) { AreaOp(argc, arg, DS_OP_MULTIPLY, false); }
BUILTIN(ds_grid_set_disk) { AreaOp(argc, arg, DS_OP_SET, true); }
BUILTIN(ds_grid_add_disk) { AreaOp(argc, arg, DS_OP_ADD, true); }
BUILTIN(ds_grid_multiply_disk) { AreaOp(argc, arg, DS_OP_MULTIPLY, true); }
BUILTIN(ds_grid_set_grid_region) { GridRegionOp(argc, arg, DS_OP_SET); }
BUILTIN(ds_grid_add_grid_region) { GridRegionOp(argc, arg, DS_OP_ADD); }
BUILTIN(ds_grid_multiply_grid_region) { GridRegionOp(argc, arg, DS_OP_MULTIPLY); }

BUILTIN(ds_grid_get) {
  DS_ARGS(3);
  CDS_Grid* g = Need(g_DSGrids, arg[0]);
  if (g == nullptr) return;
  // The bounds are left to GetCell, which gets the grid index along with the coordinates. Should
  // it yield null, the result is the real 0.
  SetCopy(Result, g->GetCell(Nearest(arg[0]), Nearest(arg[1]), Nearest(arg[2])));
}

// Release forms: no messages, but a cell outside the grid (or a missing grid) is still refused.
BUILTIN(ds_grid_set_release) {
  DS_ARGS(4);
  // Asks the table directly, because Need would report a missing grid. The null test below must
  // come before Inside.
  CDS_Grid* g = g_DSGrids.Get(Nearest(arg[0]));
  int x = Nearest(arg[1]), y = Nearest(arg[2]);
  if (g != nullptr && g->Inside(x, y)) DS_StoreCopy(g->Cell(x, y), &arg[3]);
}

BUILTIN(ds_grid_get_release) {
  DS_ARGS(3);
  CDS_Grid* g = g_DSGrids.Get(Nearest(arg[0]));
  int x = Nearest(arg[1]), y = Nearest(arg[2]);
  // A missing grid and a cell outside it both read as the real 0, the same as a cell that holds 0.
  SetCopy(Result, (g != nullptr && g->Inside(x, y)) ? g->Cell(x, y) : nullptr);
}

BUILTIN(ds_grid_get_sum) { StatOp(Result, argc, arg, SUM, false); }
BUILTIN(ds_grid_get_max) { StatOp(Result, argc, arg, MAX, false); }
BUILTIN(ds_grid_get_min) { StatOp(Result, argc, arg, MIN, false); }
BUILTIN(ds_grid_get_mean) { StatOp(Result, argc, arg, MEAN, false); }
BUILTIN(ds_grid_get_disk_sum) { StatOp(Result, argc, arg, SUM, true); }
BUILTIN(ds_grid_get_disk_max) { StatOp(Result, argc, arg, MAX, true); }
BUILTIN(ds_grid_get_disk_min) { StatOp(Result, argc, arg, MIN, true); }
BUILTIN(ds_grid_get_disk_mean) { StatOp(Result, argc, arg, MEAN, true); }
BUILTIN(ds_grid_value_exists) { FindOp(Result, argc, arg, EXISTS, false); }
BUILTIN(ds_grid_value_x) { FindOp(Result, argc, arg, FIND_X, false); }
BUILTIN(ds_grid_value_y) { FindOp(Result, argc, arg, FIND_Y, false); }
BUILTIN(ds_grid_value_disk_exists) { FindOp(Result, argc, arg, EXISTS, true); }
BUILTIN(ds_grid_value_disk_x) { FindOp(Result, argc, arg, FIND_X, true); }
BUILTIN(ds_grid_value_disk_y) { FindOp(Result, argc, arg, FIND_Y, true); }

BUILTIN(ds_grid_shuffle) {
  DS_ARGS(1);
  if (CDS_Grid* g = Need(g_DSGrids, arg[0])) g->Shuffle();
}

BUILTIN(ds_grid_write) { WriteBuiltin(g_DSGrids, Result, argc, arg); }

BUILTIN(ds_grid_read) { ReadBuiltin(g_DSGrids, argc, arg); }

BUILTIN(ds_grid_sort) {
  // Wants exactly three arguments, where DS_ARGS would also accept more.
  if (argc != 3 || arg == nullptr) return;
  // Compares the whole kind word without a mask, so an argument with any bit set there ends the
  // call without a message.
  if (arg[0].kind != 0 || arg[1].kind != 0 || arg[2].kind != 0) return;
  // Truncates toward zero, unlike the other grid calls: an index of 1.9 means grid 1 here, but 2
  // where Nearest is used.
  CDS_Grid* g = g_DSGrids.Get(Trunc(arg[0]));
  if (g == nullptr) {
    ReportMissing();
    return;
  }
  // The third argument becomes a direction of 1 or -1: 1 gives 1, while 0, 0.5 and NaN give -1.
  g->Sort(Trunc(arg[1]), Real(arg[2]) > 0.5 ? 1 : -1);
}

// Switches only the plain set and get. The other cell calls, ds_grid_set_pre and ds_grid_add among
// them, keep their checks in both modes. The table below names the checked forms, so the release
// forms need a call here after registration.
void DS_RegisterGridAccessors(bool checked) {
  Function_Replace("ds_grid_set", checked ? F_ds_grid_set : F_ds_grid_set_release);
  Function_Replace("ds_grid_get", checked ? F_ds_grid_get : F_ds_grid_get_release);
}

// The number is the registered argument count and must cover the highest argument the built-in
// reads, since a shorter call returns early. ds_grid_set_region has 6: the grid, four for the
// region and the value. The release accessors have no entry of their own, as
// DS_RegisterGridAccessors puts them behind the plain names.
const BuiltinSpec kPriorityAndGridBuiltins[] = {
    {"ds_priority_create", F_ds_priority_create, 0},
    {"ds_priority_destroy", F_ds_priority_destroy, 1},
    {"ds_priority_clear", F_ds_priority_clear, 1},
    {"ds_priority_copy", F_ds_priority_copy, 2},
    {"ds_priority_size", F_ds_priority_size, 1},
    {"ds_priority_empty", F_ds_priority_empty, 1},
    {"ds_priority_add", F_ds_priority_add, 3},
    {"ds_priority_change_priority", F_ds_priority_change_priority, 3},
    {"ds_priority_find_priority", F_ds_priority_find_priority, 2},
    {"ds_priority_delete_value", F_ds_priority_delete_value, 2},
    {"ds_priority_delete_min", F_ds_priority_delete_min, 1},
    {"ds_priority_find_min", F_ds_priority_find_min, 1},
    {"ds_priority_delete_max", F_ds_priority_delete_max, 1},
    {"ds_priority_find_max", F_ds_priority_find_max, 1},
    {"ds_priority_write", F_ds_priority_write, 1},
    {"ds_priority_read", F_ds_priority_read, 2},
    {"ds_grid_create", F_ds_grid_create, 2},
    {"ds_grid_destroy", F_ds_grid_destroy, 1},
    {"ds_grid_copy", F_ds_grid_copy, 2},
    {"ds_grid_resize", F_ds_grid_resize, 3},
    {"ds_grid_width", F_ds_grid_width, 1},
    {"ds_grid_height", F_ds_grid_height, 1},
    {"ds_grid_clear", F_ds_grid_clear, 2},
    {"ds_grid_set", F_ds_grid_set, 4},
    {"ds_grid_set_pre", F_ds_grid_set_pre, 4},
    {"ds_grid_set_post", F_ds_grid_set_post, 4},
    {"ds_grid_add", F_ds_grid_add, 4},
    {"ds_grid_multiply", F_ds_grid_multiply, 4},
    {"ds_grid_set_region", F_ds_grid_set_region, 6},
    {"ds_grid_add_region", F_ds_grid_add_region, 6},
    {"ds_grid_multiply_region", F_ds_grid_multiply_region, 6},
    {"ds_grid_set_disk", F_ds_grid_set_disk, 5},
    {"ds_grid_add_disk", F_ds_grid_add_disk, 5},
    {"ds_grid_multiply_disk", F_ds_grid_multiply_disk, 5},
    {"ds_grid_set_grid_region", F_ds_grid_set_grid_region, 8},
    {"ds_grid_add_grid_region", F_ds_grid_add_grid_region, 8},
    {"ds_grid_multiply_grid_region", F_ds_grid_multiply_grid_region, 8},
    {"ds_grid_get", F_ds_grid_get, 3},
    {"ds_grid_get_sum", F_ds_grid_get_sum, 5},
    {"ds_grid_get_max", F_ds_grid_get_max, 5},
    {"ds_grid_get_min", F_ds_grid_get_min, 5},
    {"ds_grid_get_mean", F_ds_grid_get_mean, 5},
    {"ds_grid_get_disk_sum", F_ds_grid_get_disk_sum, 4},
    {"ds_grid_get_disk_max", F_ds_grid_get_disk_max, 4},
    {"ds_grid_get_disk_min", F_ds_grid_get_disk_min, 4},
    {"ds_grid_get_disk_mean", F_ds_grid_get_disk_mean, 4},
    {"ds_grid_value_exists", F_ds_grid_value_exists, 6},
    {"ds_grid_value_x", F_ds_grid_value_x, 6},
    {"ds_grid_value_y", F_ds_grid_value_y, 6},
    {"ds_grid_value_disk_exists", F_ds_grid_value_disk_exists, 5},
    {"ds_grid_value_disk_x", F_ds_grid_value_disk_x, 5},
    {"ds_grid_value_disk_y", F_ds_grid_value_disk_y, 5},
    {"ds_grid_shuffle", F_ds_grid_shuffle, 1},
    {"ds_grid_write", F_ds_grid_write, 1},
    {"ds_grid_read", F_ds_grid_read, 2},
    {"ds_grid_sort", F_ds_grid_sort, 3},
};

void DS_RegisterPrioritiesAndGrids() { Function_AddAll(kPriorityAndGridBuiltins); }

// A further group of ds_* built-ins needs its registration called from here as well.
void DS_Register() {
  DS_RegisterSequences();
  DS_RegisterMaps();
  DS_RegisterPrioritiesAndGrids();
}
