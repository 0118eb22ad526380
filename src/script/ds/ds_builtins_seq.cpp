// Built-ins of the general functions, stacks, queues and lists.
#include "base/memory_manager.h"
#include "script/ds/ds_builtins_common.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"

using namespace ds_builtin;

// Gives scripts access to stacks, queues and lists by number: a create call adds a new container
// to the table of its kind and returns the index, and later calls resolve that index, act on the
// container and write any answer to Result. Work that is the same for the three kinds, such as
// clearing, copying and text conversion, goes to shared helpers, while element access is written
// out per kind. SetCopyHeld supports this by copying a value out with selected kind bits removed.
// The table at the end binds the script names to the functions and must be registered before
// scripts can use them.
void ds_builtin::SetCopyHeld(RValue& r, const RValue* v, uint32_t mask) {
  if (v == nullptr) {
    SetReal(r, 0);
    return;
  }
  // The mask has to follow the store, which writes r's kind. Only the copy is changed: if the mask
  // leaves out KIND_LIST_MARK, a marked element arrives in r without its mark, while the stored
  // element keeps its own.
  DS_StoreCopy(&r, v);
  r.kind &= mask;
}

BUILTIN(ds_set_precision) {
  DS_ARGS(1);
  DS_SetPrecision(Real(arg[0]));
}

BUILTIN(ds_exists) {
  DS_ARGS(2);
  int index = Nearest(arg[0]);
  bool exists = false;
  // The kinds live in separate tables, so the same number can be a list and a map at once and the
  // second argument must say which is meant. An unknown code answers 0 without a report.
  switch (Nearest(arg[1])) {
    case 1: exists = g_DSMaps.Get(index) != nullptr; break;
    case 2: exists = g_DSLists.Get(index) != nullptr; break;
    case 3: exists = g_DSStacks.Get(index) != nullptr; break;
    case 4: exists = g_DSQueues.Get(index) != nullptr; break;
    case 5: exists = g_DSGrids.Get(index) != nullptr; break;
    case 6: exists = g_DSPriorities.Get(index) != nullptr; break;
    default: break;
  }
  SetReal(Result, exists ? 1 : 0);
}

// ---- stacks ----

BUILTIN(ds_stack_create) { SetReal(Result, g_DSStacks.Add(new CDS_Stack())); }

BUILTIN(ds_stack_destroy) { DestroyBuiltin(g_DSStacks, argc, arg); }

BUILTIN(ds_stack_clear) { ClearBuiltin(g_DSStacks, argc, arg); }

BUILTIN(ds_stack_copy) { CopyBuiltin(g_DSStacks, argc, arg); }

BUILTIN(ds_stack_size) { SizeBuiltin(g_DSStacks, Result, argc, arg); }

BUILTIN(ds_stack_empty) { EmptyBuiltin(g_DSStacks, Result, argc, arg); }

BUILTIN(ds_stack_push) {
  DS_ARGS(2);
  if (CDS_Stack* s = Need(g_DSStacks, arg[0])) s->Push(&arg[1]);
}

BUILTIN(ds_stack_pop) {
  DS_ARGS(1);
  // Pop returns a slot inside the stack's own array, valid only until the next change, so it is
  // copied into Result at once. On an empty stack the pointer is null.
  if (CDS_Stack* s = Need(g_DSStacks, arg[0])) SetCopy(Result, s->Pop());
}

BUILTIN(ds_stack_top) {
  DS_ARGS(1);
  if (CDS_Stack* s = Need(g_DSStacks, arg[0])) SetCopy(Result, s->Top());
}

BUILTIN(ds_stack_write) { WriteBuiltin(g_DSStacks, Result, argc, arg); }
BUILTIN(ds_stack_read) { ReadBuiltin(g_DSStacks, argc, arg); }

// ---- queues ----

BUILTIN(ds_queue_create) { SetReal(Result, g_DSQueues.Add(new CDS_Queue())); }

BUILTIN(ds_queue_destroy) { DestroyBuiltin(g_DSQueues, argc, arg); }

BUILTIN(ds_queue_clear) { ClearBuiltin(g_DSQueues, argc, arg); }

BUILTIN(ds_queue_copy) { CopyBuiltin(g_DSQueues, argc, arg); }

BUILTIN(ds_queue_size) { SizeBuiltin(g_DSQueues, Result, argc, arg); }

BUILTIN(ds_queue_empty) { EmptyBuiltin(g_DSQueues, Result, argc, arg); }

BUILTIN(ds_queue_enqueue) {
  DS_ARGS(2);
  if (CDS_Queue* q = Need(g_DSQueues, arg[0])) q->Enqueue(&arg[1]);
}

BUILTIN(ds_queue_dequeue) {
  DS_ARGS(1);
  if (CDS_Queue* q = Need(g_DSQueues, arg[0])) SetCopy(Result, q->Dequeue());
}

BUILTIN(ds_queue_head) {
  DS_ARGS(1);
  if (CDS_Queue* q = Need(g_DSQueues, arg[0])) SetCopy(Result, q->Head());
}

BUILTIN(ds_queue_tail) {
  DS_ARGS(1);
  if (CDS_Queue* q = Need(g_DSQueues, arg[0])) SetCopy(Result, q->Tail());
}

BUILTIN(ds_queue_write) { WriteBuiltin(g_DSQueues, Result, argc, arg); }
BUILTIN(ds_queue_read) { ReadBuiltin(g_DSQueues, argc, arg); }

// ---- lists ----

BUILTIN(ds_list_create) { SetReal(Result, g_DSLists.Add(new CDS_List())); }

BUILTIN(ds_list_destroy) {
  DS_ARGS(1);
  int index = Nearest(arg[0]);
  // Only an index outside the table is reported. A list that is already gone, for example one
  // destroyed earlier through a list that owned it, can therefore be destroyed again without a
  // message.
  if (!g_DSLists.InTable(index)) {
    ReportMissing();
    return;
  }
  g_DSLists.Destroy(index);  // an empty slot is left alone silently
}

BUILTIN(ds_list_clear) { ClearBuiltin(g_DSLists, argc, arg); }

BUILTIN(ds_list_copy) { CopyBuiltin(g_DSLists, argc, arg); }

BUILTIN(ds_list_size) { SizeBuiltin(g_DSLists, Result, argc, arg); }

BUILTIN(ds_list_empty) { EmptyBuiltin(g_DSLists, Result, argc, arg); }

BUILTIN(ds_list_add) {
  DS_ARGS(2);
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Add(&arg[1]);
}

BUILTIN(ds_list_insert) {
  DS_ARGS(3);
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Insert(Nearest(arg[1]), &arg[2]);
}

BUILTIN(ds_list_replace) {
  DS_ARGS(3);
  // Replace never extends the list: a position outside 0..count-1 changes nothing and gives no
  // message. With three elements, both 3 and -1 are ignored.
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Replace(Nearest(arg[1]), &arg[2]);
}

BUILTIN(ds_list_delete) {
  DS_ARGS(2);
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Delete(Nearest(arg[1]));
}

BUILTIN(ds_list_find_index) {
  DS_ARGS(2);
  // The list index is truncated here, so 2.7 selects list 2, whereas ds_list_destroy rounds the
  // same number to 3.
  CDS_List* l = g_DSLists.Get(Trunc(arg[0]));
  if (l == nullptr) {
    ReportMissing();
    return;
  }
  SetReal(Result, l->FindIndex(&arg[1]));
}

BUILTIN(ds_list_find_value) {
  DS_ARGS(2);
  CDS_List* l = Need(g_DSLists, arg[0]);
  if (l == nullptr) return;
  // A position past either end answers 0, which a script cannot tell from a stored 0. It has to
  // compare with ds_list_size when the difference matters.
  if (const RValue* value = l->Get(Nearest(arg[1]))) SetCopyPlain(Result, value);
  else SetReal(Result, 0);  // outside the list
}

// Sets an ownership mark on an element already in the list, so that clearing the list later also
// destroys the structure the element refers to. Shared by the two built-ins below, which differ
// only in the mark.
static void MarkElement(RValue& Result, int argc, RValue* arg, uint32_t mark) {
  DS_ARGS(2);
  CDS_List* l = Need(g_DSLists, arg[0]);
  if (l == nullptr) return;
  // This points into the list's storage, so the change below affects the element itself and not a
  // copy.
  RValue* v = l->Get(Nearest(arg[1]));
  if (v == nullptr) {
    SetReal(Result, 0);
    return;
  }
  // Or-ing keeps the bits already in kind. On a plain real, whose kind is 0, the result is just
  // the mark.
  v->kind |= mark;
  SetCopyPlain(Result, v);
}

BUILTIN(ds_list_mark_as_list) { MarkElement(Result, argc, arg, KIND_LIST_MARK); }
BUILTIN(ds_list_mark_as_map) { MarkElement(Result, argc, arg, KIND_MAP_MARK); }

BUILTIN(ds_list_sort) {
  DS_ARGS(2);
  // Any number from 0.5 up sorts ascending: 1 does, while 0 and 0.4 sort descending.
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Sort(Real(arg[1]) >= 0.5);
}

BUILTIN(ds_list_shuffle) {
  DS_ARGS(1);
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Shuffle();
}

BUILTIN(ds_list_write) { WriteBuiltin(g_DSLists, Result, argc, arg); }
BUILTIN(ds_list_read) { ReadBuiltin(g_DSLists, argc, arg); }

BUILTIN(ds_list_set) {
  DS_ARGS(3);
  if (CDS_List* l = Need(g_DSLists, arg[0])) l->Set(Nearest(arg[1]), &arg[2]);
}

BUILTIN(ds_list_set_post) {
  DS_ARGS(3);
  CDS_List* l = Need(g_DSLists, arg[0]);
  if (l == nullptr) return;
  RValue old{};
  // old takes the element's previous value: if the position held 4 and 9 is stored, Result becomes
  // 4. Result needs its own copy, since old is released right after.
  l->Set(Nearest(arg[1]), &arg[2], &old);
  SetCopy(Result, &old);
  RValue_Free(&old);
}

BUILTIN(ds_list_set_pre) {
  DS_ARGS(3);
  CDS_List* l = Need(g_DSLists, arg[0]);
  if (l == nullptr) return;
  // Result is the newly stored value here, the counterpart of ds_list_set_post. Unlike
  // ds_map_set_pre, an index that names no list leaves before Result is written.
  l->Set(Nearest(arg[1]), &arg[2]);
  SetCopy(Result, &arg[2]);
}

// A new built-in needs a row here to be reachable from scripts. Its number has to agree with the
// DS_ARGS count in the function, so the two change together.
const BuiltinSpec kSequenceBuiltins[] = {
    {"ds_set_precision", F_ds_set_precision, 1},
    {"ds_exists", F_ds_exists, 2},
    {"ds_stack_create", F_ds_stack_create, 0},
    {"ds_stack_destroy", F_ds_stack_destroy, 1},
    {"ds_stack_clear", F_ds_stack_clear, 1},
    {"ds_stack_copy", F_ds_stack_copy, 2},
    {"ds_stack_size", F_ds_stack_size, 1},
    {"ds_stack_empty", F_ds_stack_empty, 1},
    {"ds_stack_push", F_ds_stack_push, 2},
    {"ds_stack_pop", F_ds_stack_pop, 1},
    {"ds_stack_top", F_ds_stack_top, 1},
    {"ds_stack_write", F_ds_stack_write, 1},
    {"ds_stack_read", F_ds_stack_read, 2},
    {"ds_queue_create", F_ds_queue_create, 0},
    {"ds_queue_destroy", F_ds_queue_destroy, 1},
    {"ds_queue_clear", F_ds_queue_clear, 1},
    {"ds_queue_copy", F_ds_queue_copy, 2},
    {"ds_queue_size", F_ds_queue_size, 1},
    {"ds_queue_empty", F_ds_queue_empty, 1},
    {"ds_queue_enqueue", F_ds_queue_enqueue, 2},
    {"ds_queue_dequeue", F_ds_queue_dequeue, 1},
    {"ds_queue_head", F_ds_queue_head, 1},
    {"ds_queue_tail", F_ds_queue_tail, 1},
    {"ds_queue_write", F_ds_queue_write, 1},
    {"ds_queue_read", F_ds_queue_read, 2},
    {"ds_list_create", F_ds_list_create, 0},
    {"ds_list_destroy", F_ds_list_destroy, 1},
    {"ds_list_clear", F_ds_list_clear, 1},
    {"ds_list_copy", F_ds_list_copy, 2},
    {"ds_list_size", F_ds_list_size, 1},
    {"ds_list_empty", F_ds_list_empty, 1},
    {"ds_list_add", F_ds_list_add, 2},
    {"ds_list_insert", F_ds_list_insert, 3},
    {"ds_list_replace", F_ds_list_replace, 3},
    {"ds_list_delete", F_ds_list_delete, 2},
    {"ds_list_find_index", F_ds_list_find_index, 2},
    {"ds_list_find_value", F_ds_list_find_value, 2},
    {"ds_list_mark_as_list", F_ds_list_mark_as_list, 2},
    {"ds_list_mark_as_map", F_ds_list_mark_as_map, 2},
    {"ds_list_sort", F_ds_list_sort, 2},
    {"ds_list_shuffle", F_ds_list_shuffle, 1},
    {"ds_list_write", F_ds_list_write, 1},
    {"ds_list_read", F_ds_list_read, 2},
    {"ds_list_set", F_ds_list_set, 3},
    {"ds_list_set_post", F_ds_list_set_post, 3},
    {"ds_list_set_pre", F_ds_list_set_pre, 3},
};

void DS_RegisterSequences() { Function_AddAll(kSequenceBuiltins); }
