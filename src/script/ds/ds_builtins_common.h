// Helpers shared by the ds_* built-in sources: results and the existence check with its
// message. Indices, positions, coordinates and sizes are read with builtin_args' Nearest
// (halves to even); the few arguments that are truncated toward zero with its Trunc.
#pragma once

#include "script/builtin_args.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"

namespace ds_builtin {

using namespace builtin_args;

// The result `r` set to a copy of `v` (the real 0 for no value); `mask` keeps the bits of the
// kind word that the copy keeps. A real into a real result (a built-in's result starts as the
// real 0) is stored inline; anything else is copied out of line, so that a built-in reading a
// number out of a structure needs no frame of its own.
void SetCopyHeld(RValue& r, const RValue* v, uint32_t mask);
inline void SetCopyMasked(RValue& r, const RValue* v, uint32_t mask) {
  if (v != nullptr && DS_BothReal(&r, v)) [[likely]] {
    r.val = v->val;
    r.kind = v->kind & mask;
    return;
  }
  SetCopyHeld(r, v, mask);
}

inline void SetCopy(RValue& r, const RValue* v) { SetCopyMasked(r, v, ~0u); }

// A copy with the map and list marks cleared (reads of list and map entries).
inline void SetCopyPlain(RValue& r, const RValue* v) { SetCopyMasked(r, v, KIND_MASK); }

inline void ReportMissing() { Builtin_ReportRuntime(kMissingDataStructure, false); }

// The structure at the index of `v`, or null after the report.
template <typename T>
T* Need(DS_SlotTable<T>& table, const RValue& v) {
  T* object = table.Get(Nearest(v));
  if (object == nullptr) ReportMissing();
  return object;
}

}  // namespace ds_builtin

// Built-ins are called with their registered argument count; a shorter call does nothing.
#define DS_ARGS(n) \
  if (argc < (n) || arg == nullptr) return

// The built-ins that every kind of structure has in the same shape: the structure at arg[0]
// (reported when missing) destroyed, cleared, copied from the one at arg[1], measured, written
// to text or read from the text at arg[1].
namespace ds_builtin {

template <typename T>
void DestroyBuiltin(DS_SlotTable<T>& table, int argc, RValue* arg) {
  DS_ARGS(1);
  if (Need(table, arg[0])) table.Destroy(Nearest(arg[0]));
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
  SetOwnedString(Result, object->WriteToString());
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
BUILTIN(ds_map_create);
BUILTIN(ds_map_clear);
BUILTIN(ds_map_destroy);
