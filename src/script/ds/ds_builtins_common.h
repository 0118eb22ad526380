// Helpers shared by the ds_* built-in sources: argument conversion, results and the
// existence check with its message.
#pragma once

#include "base/number.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"
#include "script/ds/ds_report.h"
#include "script/function_table.h"

namespace ds_builtin {

// Indices, positions, coordinates and sizes: nearest integer, halves to even.
inline int Idx(const RValue& v) { return Real_RoundToInt32(v.val); }
// The few arguments that are truncated toward zero.
inline int Trunc(const RValue& v) { return Real_ToInt32(v.val); }

inline void SetReal(RValue& r, double d) {
  RValue_Free(&r);
  r.kind = VALUE_REAL;
  r.val = d;
}

inline void SetCopy(RValue& r, const RValue* v) {
  if (v == nullptr) {
    SetReal(r, 0);
    return;
  }
  DS_StoreCopy(&r, v);
}

// A copy with the map and list marks cleared (reads of list and map entries).
inline void SetCopyPlain(RValue& r, const RValue* v) {
  SetCopy(r, v);
  r.kind &= KIND_MASK;
}

inline void SetText(RValue& r, char* text) {
  RValue_Free(&r);
  r.kind = VALUE_STRING;
  r.str = text;
}

inline void ReportMissing() { DS_ReportRuntime("Data structure with index does not exist.", false); }

// The structure at the index of `v`, or null after the report.
template <typename T>
T* Need(DS_SlotTable<T>& table, const RValue& v) {
  T* object = table.Get(Idx(v));
  if (object == nullptr) ReportMissing();
  return object;
}

}  // namespace ds_builtin

// Built-ins are called with their registered argument count; a shorter call does nothing.
#define DS_ARGS(n) \
  if (argc < (n) || arg == nullptr) return

#define DS_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg)

// The built-ins that every kind of structure has in the same shape: the structure at arg[0]
// (reported when missing) destroyed, cleared, copied from the one at arg[1], measured, written
// to text or read from the text at arg[1].
namespace ds_builtin {

template <typename T>
void DestroyBuiltin(DS_SlotTable<T>& table, int argc, RValue* arg) {
  DS_ARGS(1);
  if (Need(table, arg[0])) table.Destroy(Idx(arg[0]));
}

template <typename T>
void ClearBuiltin(DS_SlotTable<T>& table, int argc, RValue* arg) {
  DS_ARGS(1);
  if (T* object = Need(table, arg[0])) object->Clear();
}

template <typename T>
void CopyBuiltin(DS_SlotTable<T>& table, int argc, RValue* arg) {
  DS_ARGS(2);
  T* dst = Need(table, arg[0]);
  if (dst == nullptr) return;
  T* src = Need(table, arg[1]);
  if (src != nullptr) dst->Copy(src);
}

template <typename T>
void SizeBuiltin(DS_SlotTable<T>& table, RValue& Result, int argc, RValue* arg) {
  DS_ARGS(1);
  if (T* object = Need(table, arg[0])) SetReal(Result, object->Size());
}

template <typename T>
void EmptyBuiltin(DS_SlotTable<T>& table, RValue& Result, int argc, RValue* arg) {
  DS_ARGS(1);
  if (T* object = Need(table, arg[0])) SetReal(Result, object->Empty() ? 1 : 0);
}

template <typename T>
void WriteBuiltin(DS_SlotTable<T>& table, RValue& Result, int argc, RValue* arg) {
  DS_ARGS(1);
  T* object = Need(table, arg[0]);
  if (object == nullptr) return;
  SetText(Result, object->WriteToString());
}

template <typename T>
void ReadBuiltin(DS_SlotTable<T>& table, int argc, RValue* arg) {
  DS_ARGS(2);
  T* object = Need(table, arg[0]);
  if (object == nullptr) return;
  // An argument without text, or a text of another kind or malformed, changes nothing.
  if (RValue_GetKind(&arg[1]) != VALUE_STRING || arg[1].str == nullptr) return;
  object->ReadFromString(arg[1].str);
}

}  // namespace ds_builtin

void DS_RegisterSequences();
void DS_RegisterMaps();
void DS_RegisterPrioritiesAndGrids();

// The map built-ins that engine code calls through their ordinary entries.
void F_ds_map_create(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg);
void F_ds_map_clear(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg);
void F_ds_map_destroy(RValue& Result, CInstance* self, CInstance* other, int argc, RValue* arg);
