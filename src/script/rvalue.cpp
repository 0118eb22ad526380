// Script values: release, copy, deep copy and the element access of shared arrays.
//
// An array block is shared by reference count. The value that created a block (its owner)
// writes into it in place, so every holder sees the change; any other holder that writes while
// the block is shared takes its own duplicate first.
#include "script/rvalue.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/engine_entry.h"

ArrayAccessError g_ArrayAccessError;

namespace {

void SetReal(RValue* v, double d) {
  v->kind = VALUE_REAL;
  v->val = d;
}

// Splits an element index into row and column, row toward zero.
void SplitIndex(int index, int* row, int* column) {
  *row = index / ARRAY_ROW_STRIDE;
  *column = index - *row * ARRAY_ROW_STRIDE;
}

bool IndexInLimits(int row, int column) {
  return row >= 0 && row < ARRAY_ROW_STRIDE && column >= 0 && column < ARRAY_ROW_STRIDE;
}

void RecordAccessError(const ValueArray* block, int row, int column) {
  g_ArrayAccessError.flag = 1;
  g_ArrayAccessError.row = row;
  g_ArrayAccessError.column = column;
  int rowCount = block != nullptr ? block->rowCount : 0;
  g_ArrayAccessError.rowCount = rowCount;
  g_ArrayAccessError.rowLength =
      (block != nullptr && row >= 0 && row < rowCount) ? block->rows[row].length : -1;
}

void FreeBlock(ValueArray* block) {
  for (int r = 0; r < block->rowCount; ++r) {
    ValueArrayRow& row = block->rows[r];
    for (int c = 0; c < row.length; ++c) RValue_Free(&row.items[c]);
    QX_FREE(row.items);
  }
  QX_FREE(block->rows);
  QX_FREE(block);
}

// The number of elements (of `unit` bytes) the block behind `p` can hold: rows and their
// element lists keep spare room beyond their length, so appending one element at a time costs
// amortised constant time instead of a copy of the whole row per element.
uint32_t CapacityOf(const void* p, uint32_t unit) { return MemoryManager::GetSize(p) / unit; }

// The size to grow a list to when `needed` entries must fit: at least double the current room,
// never beyond the index limit, so a row is reallocated O(log n) times while it fills.
uint32_t GrownCount(uint32_t capacity, uint32_t needed) {
  uint32_t grown = capacity < 4 ? 4 : capacity * 2;
  if (grown > static_cast<uint32_t>(ARRAY_ROW_STRIDE)) grown = ARRAY_ROW_STRIDE;
  return grown < needed ? needed : grown;
}

// Grows the block so that (row, column) exists; both are already inside the limits.
// New rows are empty, new elements are real 0. Only the lengths count for scripts, the text
// and the buffer forms; the spare room behind them is never read.
RValue* GrowTo(ValueArray* block, int row, int column) {
  if (row >= block->rowCount) {
    uint32_t needed = static_cast<uint32_t>(row + 1);
    uint32_t capacity = CapacityOf(block->rows, sizeof(ValueArrayRow));
    if (needed > capacity) {
      uint32_t bytes = GrownCount(capacity, needed) * sizeof(ValueArrayRow);
      block->rows = static_cast<ValueArrayRow*>(QX_REALLOC(block->rows, bytes));
    }
    for (int r = block->rowCount; r <= row; ++r) block->rows[r] = ValueArrayRow{0, 0, nullptr};
    block->rowCount = row + 1;
  }
  ValueArrayRow& r = block->rows[row];
  if (column >= r.length) {
    uint32_t needed = static_cast<uint32_t>(column + 1);
    uint32_t capacity = r.capacity > 0 ? static_cast<uint32_t>(r.capacity)
                                       : CapacityOf(r.items, sizeof(RValue));
    if (needed > capacity) {
      capacity = GrownCount(capacity, needed);
      r.items = static_cast<RValue*>(QX_REALLOC(r.items, capacity * sizeof(RValue)));
    }
    r.capacity = static_cast<int32_t>(capacity);
    if (column == r.length) {
      r.items[column] = RValue{};  // one appended element, the common case: no fill call
    } else {
      memset(static_cast<void*>(&r.items[r.length]), 0,
             static_cast<size_t>(column + 1 - r.length) * sizeof(RValue));
    }
    r.length = column + 1;
  }
  return &r.items[column];
}

// Makes `dest` an array whose block it may write: a fresh block when it has none, a duplicate
// when the block is shared with another owner. `forceUnshare` duplicates any shared block.
void PrepareForWrite(RValue* dest, bool forceUnshare) {
  if (RValue_GetKind(dest) != VALUE_ARRAY) {
    RValue_Free(dest);
    dest->kind = VALUE_ARRAY;
    dest->pArray = nullptr;
  }
  ValueArray* block = dest->pArray;
  if (block == nullptr) {
    dest->pArray = ValueArray_Create(dest);
    return;
  }
  bool shared = block->refCount != 1;
  if (shared && (forceUnshare || (block->owner != nullptr && block->owner != dest))) {
    ValueArray* copy = ValueArray_Copy(block, dest);
    // The writer gives up its reference to the shared block.
    if (block->owner == dest) block->owner = nullptr;
    --block->refCount;
    dest->pArray = copy;
    return;
  }
  if (block->owner == nullptr) block->owner = dest;
}

}  // namespace

ValueArray* ValueArray_Create(RValue* owner) {
  auto* block = static_cast<ValueArray*>(QX_ALLOC(sizeof(ValueArray), true));
  block->refCount = 1;
  block->rows = nullptr;
  block->owner = owner;
  block->rowCount = 0;
  return block;
}

ValueArray* ValueArray_Copy(ValueArray* block, RValue* newOwner) {
  if (block == nullptr) return nullptr;
  ValueArray* copy = ValueArray_Create(newOwner);
  if (block->rowCount > 0 && block->rows != nullptr) {
    copy->rows = static_cast<ValueArrayRow*>(
        QX_ALLOC(static_cast<uint32_t>(block->rowCount) * sizeof(ValueArrayRow), true));
    copy->rowCount = block->rowCount;
    for (int r = 0; r < block->rowCount; ++r) {
      const ValueArrayRow& from = block->rows[r];
      ValueArrayRow& to = copy->rows[r];
      if (from.length <= 0 || from.items == nullptr) continue;
      to.items = static_cast<RValue*>(
          QX_ALLOC(static_cast<uint32_t>(from.length) * sizeof(RValue), true));
      to.length = from.length;
      for (int c = 0; c < from.length; ++c) RValue_Copy(&to.items[c], &from.items[c]);
    }
  }
  return copy;
}

void RValue_FreeHeld(RValue* v) {
  switch (RValue_GetKind(v)) {
    case VALUE_STRING:
      if (v->str != nullptr) {
        if (v->spare == TEXT_SHARED_MARK) SharedText_Release(v->str);
        else QX_FREE(v->str);
        v->str = nullptr;
      }
      v->spare = 0;
      break;
    case VALUE_ARRAY: {
      ValueArray* block = v->pArray;
      if (block != nullptr) {
        --block->refCount;
        if (block->owner == v) block->owner = nullptr;
        if (block->refCount < 1) FreeBlock(block);
      }
      v->kind = VALUE_REAL;
      v->ptr = nullptr;  // the real 0 as well: they share the storage
      break;
    }
    default:
      break;
  }
}

char* SharedText_Alloc(size_t length) {
  // Block sizes are 32 bits: a size that does not fit asks for the most, which the memory
  // manager refuses, rather than wrapping to a small block the caller would overrun.
  const size_t bytes = sizeof(SharedTextHeader) + length + 1;
  auto* block = static_cast<char*>(
      QX_ALLOC(bytes > UINT32_MAX || bytes < length ? UINT32_MAX : static_cast<uint32_t>(bytes), false));
  auto* header = reinterpret_cast<SharedTextHeader*>(block);
  header->refCount = 1;
  header->length = static_cast<uint32_t>(length);
  header->charCount = -1;
  header->oneByte = 0;
  char* chars = block + sizeof(SharedTextHeader);
  chars[length] = 0;
  return chars;
}

char* SharedText_New(const char* text, size_t length) {
  char* chars = SharedText_Alloc(length);
  if (length != 0) memcpy(chars, text, length);
  return chars;
}

void SharedText_Release(char* text) {
  SharedTextHeader* header = SharedText_Header(text);
  if (--header->refCount == 0) QX_FREE(header);
}

RValue RValue_MakeText(const char* text) {
  if (text == nullptr) {
    RValue none{};
    none.kind = VALUE_STRING;
    return none;
  }
  return RValue_MakeTextN(text, strlen(text));
}

void RValue_SetText(RValue* v, const char* text) {
  RValue copy = RValue_MakeText(text);  // made first: the text may be v's own
  RValue_Free(v);
  *v = copy;
}

char* RValue_WritableText(RValue* v) {
  if (!RValue_HasSharedText(v)) return v->str;
  if (SharedText_Header(v->str)->refCount == 1) {
    SharedText_Header(v->str)->charCount = -1;  // the caller may change what was measured
    return v->str;
  }
  char* shared = v->str;
  v->str = SharedText_New(shared, SharedText_Header(shared)->length);
  SharedText_Release(shared);
  return v->str;
}

char* RValue_TakeText(RValue* v) {
  char* text = v->str;
  if (RValue_HasSharedText(v)) {
    size_t length = SharedText_Header(text)->length;
    auto* plain = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
    memcpy(plain, text, length + 1);
    SharedText_Release(text);
    text = plain;
  }
  v->str = nullptr;
  v->spare = 0;
  return text;
}

void RValue_Copy(RValue* dest, const RValue* src) {
  if (dest == src) return;
  if (RValue_GetKind(dest) == VALUE_ARRAY) {
    // Callers pass a destination without an array; one that holds an array anyway is released
    // rather than leaked, after the copy, since the source may live inside that array.
    RValue copy{};
    RValue_Copy(&copy, src);
    RValue_Free(dest);
    *dest = copy;
    return;
  }
  uint32_t kind = src->kind;
  RValue copy{};
  copy.kind = kind;
  switch (kind & KIND_MASK) {
    case VALUE_STRING:
      // Shared texts gain a reference; an owned or borrowed one is copied once into a shared
      // block (the source keeps its own text).
      if (src->str != nullptr) {
        if (src->spare == TEXT_SHARED_MARK) {
          ++SharedText_Header(src->str)->refCount;
          copy.str = src->str;
        } else {
          copy.str = RValue_MakeTextN(src->str, strlen(src->str)).str;
        }
        copy.spare = TEXT_SHARED_MARK;
      }
      break;
    case VALUE_ARRAY:
      copy.pArray = src->pArray;
      if (copy.pArray != nullptr) ++copy.pArray->refCount;
      break;
    default:
      // A real, or a kind this code does not know: the payload is copied as it stands.
      copy.ptr = src->ptr;
      break;
  }
  // Released after the new reference is taken: the old text may be the one being copied.
  if (RValue_GetKind(dest) == VALUE_STRING) RValue_Free(dest);
  *dest = copy;
}

void RValue_CopyDeep(RValue* dest, const RValue* src) {
  if (dest == src) return;
  if ((src->kind & KIND_MASK) != VALUE_ARRAY) {
    RValue_Copy(dest, src);
    return;
  }
  ValueArray* copy = ValueArray_Copy(src->pArray, dest);
  if (RValue_GetKind(dest) == VALUE_STRING) {
    RValue_Free(dest);
  } else if (RValue_GetKind(dest) == VALUE_ARRAY) {
    // The new block was made with `dest` as owner; releasing the old one must not clear that.
    RValue old = *dest;
    if (old.pArray != nullptr && old.pArray->owner == dest) old.pArray->owner = &old;
    RValue_Free(&old);
  }
  dest->kind = src->kind;
  dest->pArray = copy;
}

bool RValue_GetArrayElement(RValue* dest, RValue* arrayValue, int index) {
  if (RValue_GetKind(arrayValue) != VALUE_ARRAY) {
    if (index != -1) VM_Error2("trying to index variable that is not an array");
    RValue_Copy(dest, arrayValue);
    return true;
  }
  ValueArray* block = arrayValue->pArray;
  if (block != nullptr && block->owner == nullptr) block->owner = arrayValue;
  if (index == -1) {
    RValue_Copy(dest, arrayValue);
    return true;
  }
  int row, column;
  SplitIndex(index, &row, &column);
  return RValue_GetArrayElementAt(dest, arrayValue, row, column);
}

bool RValue_GetArrayElementAt(RValue* dest, RValue* arrayValue, int row, int column) {
  if (RValue_GetKind(arrayValue) != VALUE_ARRAY) {
    VM_Error2("trying to index variable that is not an array");
    RValue_Copy(dest, arrayValue);
    return true;
  }
  ValueArray* block = arrayValue->pArray;
  if (block != nullptr && block->owner == nullptr) block->owner = arrayValue;
  if (block != nullptr && row >= 0 && row < block->rowCount && column >= 0 &&
      column < block->rows[row].length) {
    RValue element{};
    RValue_Copy(&element, &block->rows[row].items[column]);
    RValue_Free(dest);
    *dest = element;
    return true;
  }
  RecordAccessError(block, row, column);
  RValue_Free(dest);
  SetReal(dest, 0.0);
  return false;
}

void RValue_SetArrayElement(RValue* dest, RValue* src, int index) {
  if (index == -1 && RValue_GetKind(dest) != VALUE_ARRAY && RValue_GetKind(src) != VALUE_ARRAY) {
    // Neither side holds an array, so the source cannot live inside the destination: copied
    // in place (a string shares the source's text).
    RValue_Copy(dest, src);
    return;
  }
  if (index == -1) {
    if (RValue_GetKind(src) == VALUE_ARRAY && src->pArray != nullptr &&
        src->pArray->owner == nullptr)
      src->pArray->owner = src;
    // Copied aside first: the source may live inside the destination's own block.
    RValue copy{};
    RValue_Copy(&copy, src);
    RValue_Free(dest);
    *dest = copy;
    return;
  }
  int row, column;
  SplitIndex(index, &row, &column);
  RValue_SetArrayElementAt(dest, src, row, column);
}

bool RValue_SetArrayElementAt(RValue* dest, RValue* src, int row, int column) {
  // Checked before anything changes, so a bad index neither resizes the array nor turns the
  // variable into one.
  if (!IndexInLimits(row, column)) {
    RecordAccessError(RValue_GetKind(dest) == VALUE_ARRAY ? dest->pArray : nullptr, row, column);
    return false;
  }
  RValue copy{};
  uint32_t kind = src->kind & KIND_MASK;
  if (kind != VALUE_STRING && kind != VALUE_ARRAY) {
    // What RValue_Copy does for these kinds (no storage of their own): payload and kind word.
    copy.ptr = src->ptr;
    copy.kind = src->kind;
    // The common store: into an array this value alone holds, over an element holding no
    // storage or just past a row's end within its room. The same as the general path below,
    // without its calls.
    ValueArray* block = RValue_GetKind(dest) == VALUE_ARRAY ? dest->pArray : nullptr;
    if (block != nullptr && block->refCount == 1 && row < block->rowCount &&
        (block->owner == dest || block->owner == nullptr)) {
      ValueArrayRow& r = block->rows[row];
      RValue* slot = nullptr;
      if (column < r.length) {
        uint32_t held = r.items[column].kind & KIND_MASK;
        if (held != VALUE_STRING && held != VALUE_ARRAY) slot = &r.items[column];
      } else if (column == r.length && column < r.capacity) {
        slot = &r.items[column];
        r.length = column + 1;
      }
      if (slot != nullptr) {
        block->owner = dest;
        *slot = copy;
        return true;
      }
    }
  } else {
    RValue_Copy(&copy, src);
  }
  PrepareForWrite(dest, false);
  RValue* slot = GrowTo(dest->pArray, row, column);
  RValue_Free(slot);
  *slot = copy;
  return true;
}

RValue* RValue_GetElementSlot(RValue* value, int index) {
  int row, column;
  SplitIndex(index, &row, &column);
  if (!IndexInLimits(row, column)) {
    RecordAccessError(RValue_GetKind(value) == VALUE_ARRAY ? value->pArray : nullptr, row, column);
    return nullptr;
  }
  PrepareForWrite(value, true);
  return GrowTo(value->pArray, row, column);
}

RValue* RValue_IsValidIndex(RValue* value, int index) {
  if (RValue_GetKind(value) != VALUE_ARRAY || value->pArray == nullptr) return nullptr;
  int row, column;
  SplitIndex(index, &row, &column);
  ValueArray* block = value->pArray;
  if (row < 0 || row >= block->rowCount || column < 0 || column >= block->rows[row].length)
    return nullptr;
  return &block->rows[row].items[column];
}
