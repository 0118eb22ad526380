// The six slot tables, owned-child destruction and the engine services over them.
#include <cstdarg>

#include "script/ds/ds.h"
#include "script/ds/ds_containers.h"
#include "script/builtin_args.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_map_class.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"

// Holds the global tables that turn a script's index into a container, and lets engine code work
// on containers through such indices. A service looks up the index, wraps a plain number or text
// in a temporary RValue and passes it to the container. An unknown index is reported as a runtime
// error by the services that go through Need, while the map services just return null or false.
// Services that give back a value clear `out` first, so it reads as real 0 when nothing is found.
DS_SlotTable<CDS_Stack> g_DSStacks;
DS_SlotTable<CDS_Queue> g_DSQueues;
DS_SlotTable<CDS_List> g_DSLists;
DS_SlotTable<CDS_Map> g_DSMaps;
DS_SlotTable<CDS_Priority> g_DSPriorities;
DS_SlotTable<CDS_Grid> g_DSGrids;

// Called while a parent is being cleared. A map already in its own clear is left alone, because
// deleting it would pull the records from under the running loop.
void DS_DestroyOwnedMap(int index) {
  CDS_Map* m = g_DSMaps.Get(index);
  if (m != nullptr && !m->IsClearing()) g_DSMaps.Destroy(index);
}

void DS_DestroyOwnedList(int index) {
  CDS_List* l = g_DSLists.Get(index);
  if (l != nullptr && !l->m_Clearing) g_DSLists.Destroy(index);
}

// Destroying a list can destroy maps it owns, and the other way round. That works in this order
// because a finished table has a count of 0, so a later lookup in it finds nothing.
void DS_DestroyAll() {
  g_DSStacks.DestroyAll();
  g_DSQueues.DestroyAll();
  g_DSLists.DestroyAll();
  g_DSMaps.DestroyAll();
  g_DSPriorities.DestroyAll();
  g_DSGrids.DestroyAll();
}

// The count covers used slots, including emptied ones, so callers must skip null entries. The
// pointer is the table's own array and goes stale when the table grows or is emptied.
CDS_Stack** DS_GetStacks(int* count) {
  if (count) *count = g_DSStacks.count;
  return g_DSStacks.items;
}
CDS_Queue** DS_GetQueues(int* count) {
  if (count) *count = g_DSQueues.count;
  return g_DSQueues.items;
}
CDS_Priority** DS_GetPriorities(int* count) {
  if (count) *count = g_DSPriorities.count;
  return g_DSPriorities.items;
}
CDS_Grid** DS_GetGrids(int* count) {
  if (count) *count = g_DSGrids.count;
  return g_DSGrids.items;
}

CDS_Map* DS_Map_Get(int index) { return g_DSMaps.Get(index); }

namespace {

// The services check their index as the built-ins do and report a missing structure the same way.
template <typename T>
T* Need(DS_SlotTable<T>& table, int index) {
  T* object = table.Get(index);
  if (object == nullptr) Builtin_ReportRuntime(kMissingDataStructure, false);
  return object;
}

}  // namespace

int DS_Map_CreateEmpty(int buckets) { return g_DSMaps.Add(new CDS_Map(buckets)); }

// A text, when given, wins over the number: an entry with key "hp", no text and real 5 stores the
// real 5. A null `entries` gives an empty map whatever the count.
int DS_Map_CreateFromEntries(int count, const DS_MapEntryInit* entries) {
  auto* map = new CDS_Map(4096);
  for (int i = 0; i < count && entries != nullptr; ++i) {
    RValue key = RValue_BorrowText(entries[i].keyText);
    RValue value = entries[i].valueText ? RValue_BorrowText(entries[i].valueText)
                                        : RValue_MakeReal(entries[i].real);
    map->Add(&key, &value);
  }
  return g_DSMaps.Add(map);
}

// `count` is the number of triples, not of arguments. Each triple is a key text, a double and a
// text pointer, and all three must be passed with exactly these types: an int in place of the
// double would be read wrongly.
int DS_Map_Create(int count, ...) {
  auto* map = new CDS_Map(4096);
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    // The three reads stand in separate statements because their order must match the order of the
    // arguments.
    const char* keyText = va_arg(ap, const char*);
    double real = va_arg(ap, double);
    const char* valueText = va_arg(ap, const char*);
    RValue key = RValue_BorrowText(keyText);
    RValue value = valueText ? RValue_BorrowText(valueText) : RValue_MakeReal(real);
    map->Add(&key, &value);
  }
  va_end(ap);
  return g_DSMaps.Add(map);
}

bool DS_Map_AddReal(int index, const char* key, double value) {
  CDS_Map* map = g_DSMaps.Get(index);
  if (map == nullptr) return false;
  RValue k = RValue_BorrowText(key);
  RValue v = RValue_MakeReal(value);
  return map->Add(&k, &v);
}

bool DS_Map_AddString(int index, const char* key, const char* value) {
  CDS_Map* map = g_DSMaps.Get(index);
  if (map == nullptr) return false;
  RValue k = RValue_BorrowText(key);
  RValue v = RValue_BorrowText(value);
  return map->Add(&k, &v);
}

int DS_Queue_Create() { return g_DSQueues.Add(new CDS_Queue()); }

// A non-null text is queued and `real` ignored; otherwise the number is queued.
void DS_Queue_EnqueueValue(int index, double real, const char* text) {
  CDS_Queue* q = Need(g_DSQueues, index);
  if (q == nullptr) return;
  RValue v = text ? RValue_BorrowText(text) : RValue_MakeReal(real);
  q->Enqueue(&v);
}

// Takes `count` pairs of a double and a text pointer. A negative index is ignored silently,
// whereas an unused index from 0 up is reported.
void DS_Queue_Enqueue(int index, int count, ...) {
  if (index < 0 || count < 1) return;
  va_list ap;
  va_start(ap, count);
  for (int i = 0; i < count; ++i) {
    double real = va_arg(ap, double);
    const char* text = va_arg(ap, const char*);
    DS_Queue_EnqueueValue(index, real, text);
  }
  va_end(ap);
}

void DS_Queue_Dequeue(int index, RValue* out) {
  if (out == nullptr) return;
  DS_ClearValue(out);
  if (index < 0) return;
  CDS_Queue* q = Need(g_DSQueues, index);
  if (q == nullptr) return;
  // Dequeue returns a pointer into the queue's own array, so the value is copied out before
  // another call can reuse the slot. An empty queue leaves `out` at real 0.
  if (RValue* v = q->Dequeue()) DS_StoreCopy(out, v);
}

// A result of 0 means either an empty queue or a missing one.
int DS_Queue_Size(int index) {
  if (index < 0) return 0;
  CDS_Queue* q = Need(g_DSQueues, index);
  return q ? q->Size() : 0;
}

void DS_Queue_Clear(int index) {
  if (index < 0) return;
  if (CDS_Queue* q = Need(g_DSQueues, index)) q->Clear();
}

int DS_List_Create() { return g_DSLists.Add(new CDS_List()); }

void DS_List_AddReal(int index, double value) {
  if (CDS_List* l = Need(g_DSLists, index)) {
    RValue v = RValue_MakeReal(value);
    l->Add(&v);
  }
}

void DS_List_AddString(int index, const char* text) {
  if (CDS_List* l = Need(g_DSLists, index)) {
    RValue v = RValue_BorrowText(text);
    l->Add(&v);
  }
}

void DS_Stack_Push(int index, const RValue* value) {
  if (CDS_Stack* s = Need(g_DSStacks, index)) s->Push(value);
}

void DS_Stack_Pop(int index, RValue* out) {
  if (out == nullptr) return;
  DS_ClearValue(out);
  // Unlike the queue services, this has no early return for a negative index, so -1 is reported as
  // a missing structure.
  if (CDS_Stack* s = Need(g_DSStacks, index))
    if (RValue* v = s->Pop()) DS_StoreCopy(out, v);
}

void DS_Grid_SetCell(int index, int x, int y, const RValue* value) {
  if (CDS_Grid* g = Need(g_DSGrids, index)) g->SetCell(DS_OP_SET, index, x, y, value);
}

void DS_Grid_GetCell(int index, int x, int y, RValue* out) {
  if (out == nullptr) return;
  DS_ClearValue(out);
  if (CDS_Grid* g = Need(g_DSGrids, index))
    if (RValue* v = g->GetCell(index, x, y)) DS_StoreCopy(out, v);
}
