// Built-ins of maps.
#include "script/ds/ds.h"
#include "script/ds/ds_builtins_common.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_map_class.h"

using namespace ds_builtin;

// Gives scripts access to maps by number: apart from creation, the built-ins take a map index in
// arg[0], resolve it through g_DSMaps, act on the map found and leave any answer in Result. The
// find functions work on the nodes a map returns and copy out either the key or the value. Child
// lists and maps are stored as real indices whose kind carries a mark, which makes the containing
// map their owner. The two plain C++ entry points near the end pack an index into an RValue and
// run the same built-ins, so engine and script calls share one path.
BUILTIN(ds_map_create) {
  // Engine callers pass a bucket count (truncated); scripts call it without arguments.
  int buckets = (argc >= 1 && arg != nullptr) ? Trunc(arg[0]) : 4096;
  SetReal(Result, DS_Map_CreateEmpty(buckets));
}

BUILTIN(ds_map_destroy) {
  DS_ARGS(1);
  int index = Nearest(arg[0]);
  // Only an index outside the table is reported. One inside it goes on to Destroy without a test
  // that a map is still there.
  if (!g_DSMaps.InTable(index)) {
    ReportMissing();
    return;
  }
  g_DSMaps.Destroy(index);
}

BUILTIN(ds_map_clear) { ClearBuiltin(g_DSMaps, argc, arg); }

BUILTIN(ds_map_copy) { CopyBuiltin(g_DSMaps, argc, arg); }

BUILTIN(ds_map_size) { SizeBuiltin(g_DSMaps, Result, argc, arg); }

BUILTIN(ds_map_empty) { EmptyBuiltin(g_DSMaps, Result, argc, arg); }

BUILTIN(ds_map_add) {
  DS_ARGS(3);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) SetReal(Result, m->Add(&arg[1], &arg[2]) ? 1 : 0);
}

BUILTIN(ds_map_set) {
  DS_ARGS(3);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) m->Set(&arg[1], &arg[2]);
}

BUILTIN(ds_map_set_pre) {
  DS_ARGS(3);
  // Copied before the lookup, so Result is the new value even when arg[0] names no map.
  SetCopy(Result, &arg[2]);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) m->Set(&arg[1], &arg[2]);
}

BUILTIN(ds_map_set_post) {
  DS_ARGS(3);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  RValue old{};
  // Set passes the displaced value back through old: if the key held 5 and 7 is stored, Result
  // becomes 5. Result takes its own copy, because old is released before returning.
  m->Set(&arg[1], &arg[2], &old);
  SetCopy(Result, &old);
  RValue_Free(&old);
}

BUILTIN(ds_map_replace) {
  DS_ARGS(3);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) SetReal(Result, m->Replace(&arg[1], &arg[2]) ? 1 : 0);
}

namespace {

// The list / map forms: the value must be the plain real index of an existing child, which
// the map then owns.
void AddChild(RValue& Result, int argc, RValue* arg, bool isMap, bool replace) {
  DS_ARGS(3);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  int child = Trunc(arg[2]);
  // Kind is tested first, so a string or other non-real value is refused without a table lookup.
  // The table searched depends on isMap: a valid list index is no proof of a map with that number.
  bool ok = arg[2].kind == 0 &&
            (isMap ? g_DSMaps.Get(child) != nullptr : g_DSLists.Get(child) != nullptr);
  if (!ok) {
    Builtin_ReportRuntime(isMap ? "Invalid map index for value" : "Invalid list index for value",
                       false);
    return;
  }
  // The mark goes on a local copy, leaving the caller's argument a plain real. Since kind was 0,
  // assigning the mark loses no other bits, and a real holds nothing that would need releasing
  // afterwards.
  RValue value = arg[2];
  value.kind = isMap ? KIND_MAP_MARK : KIND_LIST_MARK;
  bool r = replace ? m->Replace(&arg[1], &value) : m->Add(&arg[1], &value);
  SetReal(Result, r ? 1 : 0);
}

}  // namespace

// The first flag selects the child's table and mark, the second selects Replace over Add.
BUILTIN(ds_map_add_list) { AddChild(Result, argc, arg, false, false); }
BUILTIN(ds_map_add_map) { AddChild(Result, argc, arg, true, false); }
BUILTIN(ds_map_replace_list) { AddChild(Result, argc, arg, false, true); }
BUILTIN(ds_map_replace_map) { AddChild(Result, argc, arg, true, true); }

BUILTIN(ds_map_delete) {
  DS_ARGS(2);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) m->Delete(&arg[1]);
}

BUILTIN(ds_map_exists) {
  DS_ARGS(2);
  if (CDS_Map* m = Need(g_DSMaps, arg[0])) SetReal(Result, m->Exists(&arg[1]) ? 1 : 0);
}

BUILTIN(ds_map_find_value) {
  DS_ARGS(2);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  DS_MapNode* n = m->Find(&arg[1]);
  SetCopyPlain(Result, n ? &n->value : nullptr);
}

BUILTIN(ds_map_find_previous) {
  DS_ARGS(2);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  // The result is the neighbour's key, not its value, so a script can pass it to the next call and
  // step through the map.
  DS_MapNode* n = m->FindPrevious(&arg[1]);
  SetCopyPlain(Result, n ? &n->key : nullptr);
}

BUILTIN(ds_map_find_next) {
  DS_ARGS(2);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  DS_MapNode* n = m->FindNext(&arg[1]);
  SetCopyPlain(Result, n ? &n->key : nullptr);
}

BUILTIN(ds_map_find_first) {
  DS_ARGS(1);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  DS_MapNode* n = m->FindFirst();
  SetCopyPlain(Result, n ? &n->key : nullptr);
}

BUILTIN(ds_map_find_last) {
  DS_ARGS(1);
  CDS_Map* m = Need(g_DSMaps, arg[0]);
  if (m == nullptr) return;
  DS_MapNode* n = m->FindLast();
  SetCopyPlain(Result, n ? &n->key : nullptr);
}

BUILTIN(ds_map_write) { WriteBuiltin(g_DSMaps, Result, argc, arg); }

BUILTIN(ds_map_read) { ReadBuiltin(g_DSMaps, argc, arg); }

void DS_Map_Destroy(int index) {
  RValue result{};
  RValue a{};
  // The zeroed kind already means a real, so filling in val is enough to make a valid index
  // argument.
  a.val = index;
  F_ds_map_destroy(result, nullptr, nullptr, 1, &a);
  RValue_Free(&result);
}

void DS_Map_Clear(int index) {
  RValue result{};
  RValue a{};
  a.val = index;
  F_ds_map_clear(result, nullptr, nullptr, 1, &a);
  RValue_Free(&result);
}

// A function can be called from scripts by name only if it has a row here. The number has to agree
// with the count in the function's DS_ARGS, so change both together.
const BuiltinSpec kMapBuiltins[] = {
    {"ds_map_create", F_ds_map_create, 0},
    {"ds_map_destroy", F_ds_map_destroy, 1},
    {"ds_map_clear", F_ds_map_clear, 1},
    {"ds_map_copy", F_ds_map_copy, 2},
    {"ds_map_size", F_ds_map_size, 1},
    {"ds_map_empty", F_ds_map_empty, 1},
    {"ds_map_add", F_ds_map_add, 3},
    {"ds_map_set", F_ds_map_set, 3},
    {"ds_map_set_pre", F_ds_map_set_pre, 3},
    {"ds_map_set_post", F_ds_map_set_post, 3},
    {"ds_map_add_list", F_ds_map_add_list, 3},
    {"ds_map_add_map", F_ds_map_add_map, 3},
    {"ds_map_replace", F_ds_map_replace, 3},
    {"ds_map_replace_list", F_ds_map_replace_list, 3},
    {"ds_map_replace_map", F_ds_map_replace_map, 3},
    {"ds_map_delete", F_ds_map_delete, 2},
    {"ds_map_exists", F_ds_map_exists, 2},
    {"ds_map_find_value", F_ds_map_find_value, 2},
    {"ds_map_find_previous", F_ds_map_find_previous, 2},
    {"ds_map_find_next", F_ds_map_find_next, 2},
    {"ds_map_find_first", F_ds_map_find_first, 1},
    {"ds_map_find_last", F_ds_map_find_last, 1},
    {"ds_map_write", F_ds_map_write, 1},
    {"ds_map_read", F_ds_map_read, 2},
};

void DS_RegisterMaps() { Function_AddAll(kMapBuiltins); }
