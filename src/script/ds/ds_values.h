// Rules shared by every data structure: how two stored values compare, how set/add/multiply
// change a stored value, and the stable merge sort used for lists and grids.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/memory_manager.h"
#include "script/rvalue.h"

enum : int { DS_OP_SET = 1, DS_OP_ADD = 2, DS_OP_MULTIPLY = 3 };

// The precision that DS_CompareValues uses for reals; stores |x|.
void DS_SetPrecision(double x);
double DS_GetPrecision();

// -1, 0 or 1: reals (kind word 0) within the precision after rounding to single precision are
// equal; texts compare byte-wise unsigned; a real sorts before a string and anything else sorts
// after what it is compared with.
int DS_CompareValues(const RValue* a, const RValue* b);

// Applies set (1), add (2) or multiply (3) to `target` with `source`.
void DS_ValueOperate(int op, RValue* target, const RValue* source);

// Releases what a stored value holds and leaves it as the real 0.
inline void DS_ClearValue(RValue* v) {
  RValue_Free(v);
  v->kind = VALUE_REAL;
  v->val = 0.0;
}

// Stores a copy of `source` into a slot holding a string, an array or anything else (what the
// slot held is released first). Out of line: the callers' common case is real over real.
void DS_StoreCopyHeld(RValue* slot, const RValue* source);

// Whether both values are reals (marked or not): a copy between them releases and duplicates
// nothing.
inline bool DS_BothReal(const RValue* a, const RValue* b) {
  static_assert(VALUE_REAL == 0);
  return ((a->kind | b->kind) & KIND_MASK) == VALUE_REAL;
}

// Stores a copy of `source` into a slot that may hold anything (arrays are released first).
inline void DS_StoreCopy(RValue* slot, const RValue* source) {
  if (DS_BothReal(slot, source)) [[likely]] {
    // Real over real (the slot itself too): nothing to release or duplicate.
    slot->val = source->val;
    slot->kind = source->kind;
    return;
  }
  DS_StoreCopyHeld(slot, source);
}

// Whether a value is marked as the index of a map / of a list (owned nested structure).
inline bool DS_IsMapMark(uint32_t kind) { return (kind & 0xFFFFu) == 0 && (kind & 0x80000000u); }
inline bool DS_IsListMark(uint32_t kind) {
  return (kind & 0xFFFFu) == 0 && !(kind & 0x80000000u) && (kind & 0x40000000u);
}
inline uint32_t DS_WithoutMarks(uint32_t kind) { return kind & ~(KIND_MAP_MARK | KIND_LIST_MARK); }

// Stable bottom-up merge sort over raw 16-byte records (records are moved, not copied).
// `before(a, b)` says that b must be taken before a when a precedes b.
template <typename T, typename Before>
void DS_MergeSort(T* items, int64_t n, Before takeRightFirst) {
  if (n < 2) return;
  T* tmp = static_cast<T*>(QX_ALLOC(static_cast<uint32_t>(n * sizeof(T)), false));
  T* from = items;
  T* to = tmp;
  // Short runs by insertion first: same result, fewer passes.
  const int64_t run = 16;
  for (int64_t s = 0; s < n; s += run) {
    int64_t e = s + run < n ? s + run : n;
    for (int64_t i = s + 1; i < e; ++i) {
      for (int64_t j = i; j > s && takeRightFirst(items[j - 1], items[j]); --j) {
        T t;
        std::memcpy(static_cast<void*>(&t), &items[j], sizeof(T));
        std::memcpy(static_cast<void*>(&items[j]), &items[j - 1], sizeof(T));
        std::memcpy(static_cast<void*>(&items[j - 1]), &t, sizeof(T));
      }
    }
  }
  for (int64_t width = run; width < n; width *= 2) {
    for (int64_t lo = 0; lo < n; lo += 2 * width) {
      int64_t mid = lo + width < n ? lo + width : n;
      int64_t hi = lo + 2 * width < n ? lo + 2 * width : n;
      int64_t i = lo, j = mid, k = lo;
      while (i < mid && j < hi) {
        if (takeRightFirst(from[i], from[j])) std::memcpy(static_cast<void*>(&to[k++]), &from[j++], sizeof(T));
        else std::memcpy(static_cast<void*>(&to[k++]), &from[i++], sizeof(T));
      }
      if (i < mid) std::memcpy(static_cast<void*>(&to[k]), &from[i], static_cast<size_t>(mid - i) * sizeof(T)), k += mid - i;
      if (j < hi) std::memcpy(static_cast<void*>(&to[k]), &from[j], static_cast<size_t>(hi - j) * sizeof(T));
    }
    T* swap = from;
    from = to;
    to = swap;
  }
  if (from != items) std::memcpy(static_cast<void*>(items), from, static_cast<size_t>(n) * sizeof(T));
  QX_FREE(tmp);
}
