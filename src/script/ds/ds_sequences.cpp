// Stacks, queues and lists.
#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "script/ds/ds_containers.h"
#include "base/random.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"

// Keeps the values of stacks, queues and lists in flat arrays of records, one block per container.
// A new value enters through DS_StoreCopy; when the block is full the container asks DS_CanGrow
// first and, if refused, drops the value with its contents unchanged. DS_ResizeValues may move the
// block, so a pointer handed out by a pop or dequeue must be used before the container grows or is
// cleared. Slots outside the live range can still hold old values, which is why copying and the
// final release run over the capacity, not the count.
bool DS_CanGrow(int64_t newCapacity) {
  if (newCapacity <= DS_MAX_VALUES) return true;
  g_pDebugConsole->Output("ds: refusing to grow a data structure to %lld values\n",
                          static_cast<long long>(newCapacity));
  return false;
}

// Records cut off by shrinking are freed before the block is resized, since their texts and arrays
// would be unreachable afterwards. New records are zeroed to real 0, so a later store finds no
// garbage to release. The caller must pass the true old capacity and record the new one itself.
RValue* DS_ResizeValues(RValue* values, int oldCapacity, int newCapacity) {
  if (newCapacity < 0) newCapacity = 0;
  if (newCapacity > DS_MAX_VALUES) return values;  // callers check DS_CanGrow first
  for (int i = newCapacity; i < oldCapacity; ++i) RValue_Free(&values[i]);
  if (newCapacity == 0) {
    if (values != nullptr) QX_FREE(values);
    return nullptr;
  }
  uint32_t bytes = static_cast<uint32_t>(newCapacity) * sizeof(RValue);
  RValue* grown = static_cast<RValue*>(values ? QX_REALLOC(values, bytes) : QX_ALLOC(bytes, true));
  if (newCapacity > oldCapacity) {
    std::memset(static_cast<void*>(grown + oldCapacity), 0,
                static_cast<size_t>(newCapacity - oldCapacity) * sizeof(RValue));
  }
  return grown;
}

void DS_FreeValues(RValue* values, int count) {
  if (values == nullptr) return;
  for (int i = 0; i < count; ++i) RValue_Free(&values[i]);
  QX_FREE(values);
}

// Copies `count` records of `src` into a destination array of the same capacity.
static void CopyValues(RValue* dst, const RValue* src, int count) {
  for (int i = 0; i < count; ++i) DS_StoreCopy(&dst[i], &src[i]);
}

// ---- stack ----

CDS_Stack::~CDS_Stack() { DS_FreeValues(m_pValues, m_Capacity); }

// Growth leaves 16 free slots: an empty stack gets 16, and a stack of 5 whose text form was just
// read (capacity 5) goes to 21.
void CDS_Stack::Push(const RValue* value) {
  if (m_Count >= m_Capacity) {
    if (!DS_CanGrow(m_Count + 16)) return;
    m_pValues = DS_ResizeValues(m_pValues, m_Capacity, m_Count + 16);
    m_Capacity = m_Count + 16;
  }
  DS_StoreCopy(&m_pValues[m_Count++], value);
}

// The popped record is neither freed nor cleared. It stays readable in its slot until the next
// Push stores over it, so the caller should copy it at once.
RValue* CDS_Stack::Pop() {
  if (m_Count <= 0) return nullptr;
  return &m_pValues[--m_Count];
}

RValue* CDS_Stack::Top() { return m_Count > 0 ? &m_pValues[m_Count - 1] : nullptr; }

void CDS_Stack::Clear() {
  DS_FreeValues(m_pValues, m_Capacity);
  m_pValues = nullptr;
  m_Count = 0;
  m_Capacity = 0;
}

void CDS_Stack::Copy(const CDS_Stack* source) {
  if (source == this || source == nullptr) return;
  m_pValues = DS_ResizeValues(m_pValues, m_Capacity, source->m_Capacity);
  m_Capacity = source->m_Capacity;
  m_Count = source->m_Count;
  CopyValues(m_pValues, source->m_pValues, m_Capacity);
}

// ---- queue ----

CDS_Queue::~CDS_Queue() { DS_FreeValues(m_pValues, m_Capacity); }

void CDS_Queue::Enqueue(const RValue* value) {
  // Room is judged by the tail, not by the number of waiting values: slots already dequeued stay
  // in use until Dequeue moves the live records down.
  if (m_Tail >= m_Capacity) {
    if (!DS_CanGrow(static_cast<int64_t>(m_Tail) + 16)) return;
    m_pValues = DS_ResizeValues(m_pValues, m_Capacity, m_Tail + 16);
    m_Capacity = m_Tail + 16;
  }
  DS_StoreCopy(&m_pValues[m_Tail++], value);
}

RValue* CDS_Queue::Dequeue() {
  if (m_Head == m_Tail) return nullptr;
  RValue* result = &m_pValues[m_Head++];
  // With 20 values queued, the 17th dequeue sets head to 17, past 20 / 2, so slots 17 to 19 move
  // to 0 to 2, tail becomes 3 and head 0. A head above half the tail means fewer live records than
  // head, so source and target never overlap and slot 16, the result, is not touched.
  if (m_Head >= 17 && m_Head > m_Tail / 2) {
    // Move the live records down to the start. The dequeued record (at head - 1) lies past the
    // moved range, so it stays valid for the caller. Slots keep what they held otherwise, as
    // the text form shows every slot; the records left behind at the old places become copies
    // of their own, so that no two slots share a text.
    int live = m_Tail - m_Head;
    for (int i = 0; i < live; ++i) RValue_Free(&m_pValues[i]);
    std::memmove(static_cast<void*>(m_pValues), m_pValues + m_Head,
                 static_cast<size_t>(live) * sizeof(RValue));
    for (int i = 0; i < live; ++i) {
      RValue* stale = &m_pValues[m_Head + i];
      // After the move, this slot's bits still name the text that slot i now holds, so they are
      // wiped, not freed, before the copy.
      std::memset(static_cast<void*>(stale), 0, sizeof(RValue));
      RValue_Copy(stale, &m_pValues[i]);
    }
    m_Tail = live;
    m_Head = 0;
  }
  return result;
}

RValue* CDS_Queue::Head() { return m_Head == m_Tail ? nullptr : &m_pValues[m_Head]; }
RValue* CDS_Queue::Tail() { return m_Head == m_Tail ? nullptr : &m_pValues[m_Tail - 1]; }

void CDS_Queue::Clear() {
  DS_FreeValues(m_pValues, m_Capacity);
  m_pValues = nullptr;
  m_Tail = m_Head = m_Capacity = 0;
}

void CDS_Queue::Copy(const CDS_Queue* source) {
  if (source == this || source == nullptr) return;
  m_pValues = DS_ResizeValues(m_pValues, m_Capacity, source->m_Capacity);
  m_Capacity = source->m_Capacity;
  m_Tail = source->m_Tail;
  m_Head = source->m_Head;
  CopyValues(m_pValues, source->m_pValues, m_Capacity);
}

// ---- list ----

CDS_List::~CDS_List() {
  Clear();
  DS_FreeValues(m_pValues, m_Capacity);
  m_pValues = nullptr;
}

bool CDS_List::Reserve(int64_t capacity) {
  if (capacity <= m_Capacity) return true;
  if (!DS_CanGrow(capacity)) return false;
  m_pValues = DS_ResizeValues(m_pValues, m_Capacity, static_cast<int>(capacity));
  m_Capacity = static_cast<int>(capacity);
  return true;
}

void CDS_List::AddGrowing(const RValue* value) {
  if (m_Count >= m_Capacity) {
    // Growth is an eighth of the capacity but at least 16: 0 becomes 16, 64 becomes 80 and 800
    // becomes 900.
    int step = m_Capacity / 8;
    if (!Reserve(static_cast<int64_t>(m_Capacity) + (step < 16 ? 16 : step))) return;
  }
  DS_StoreCopy(&m_pValues[m_Count++], value);
}

// A position equal to the count appends; one beyond it is ignored, unlike Set, which extends the
// list.
void CDS_List::Insert(int position, const RValue* value) {
  if (position < 0 || position > m_Count) return;
  if (m_Count >= m_Capacity && !Reserve(static_cast<int64_t>(m_Count) + 16)) return;
  // The record past the end may hold a leftover value: release it before it is overwritten.
  RValue_Free(&m_pValues[m_Count]);
  std::memmove(static_cast<void*>(m_pValues + position + 1), m_pValues + position,
               static_cast<size_t>(m_Count - position) * sizeof(RValue));
  // The shifted neighbour now owns what these bits point to. Without the wipe, the store below
  // would free a block still in use.
  std::memset(static_cast<void*>(&m_pValues[position]), 0, sizeof(RValue));
  DS_StoreCopy(&m_pValues[position], value);
  ++m_Count;
}

void CDS_List::Set(int position, const RValue* value, RValue* oldValue) {
  if (position < 0) return;
  if (position >= m_Count) {
    int64_t newCount = static_cast<int64_t>(position) + 1;
    // Setting position 20 of an empty list asks for 21 + 16 = 37 records, and the count becomes
    // 21.
    if (newCount > m_Capacity && !Reserve(newCount + 16)) return;
    // Skipped-over positions become the real 0, not leftovers of earlier elements.
    for (int64_t i = m_Count; i < newCount; ++i) DS_ClearValue(&m_pValues[i]);
    m_Count = static_cast<int32_t>(newCount);
  }
  // The old value must be copied out before the next line overwrites it; for a position just added
  // it is the real 0.
  if (oldValue != nullptr) DS_StoreCopy(oldValue, &m_pValues[position]);
  DS_StoreCopy(&m_pValues[position], value);
}

void CDS_List::Delete(int position) {
  if (position < 0 || position >= m_Count) return;
  RValue_Free(&m_pValues[position]);
  std::memmove(static_cast<void*>(m_pValues + position), m_pValues + position + 1,
               static_cast<size_t>(m_Count - position - 1) * sizeof(RValue));
  // The last slot still duplicates the record moved down before it, so it is zeroed without a
  // free.
  std::memset(static_cast<void*>(&m_pValues[m_Count - 1]), 0, sizeof(RValue));
  --m_Count;
}

// Returns the first match. Two reals match when they differ by less than the precision set through
// DS_SetPrecision, so equality need not be exact.
int CDS_List::FindIndex(const RValue* value) const {
  for (int i = 0; i < m_Count; ++i)
    if (DS_CompareValues(&m_pValues[i], value) == 0) return i;
  return -1;
}

// Destroys the maps and lists that marked elements own, then frees the elements. The flag stops
// re-entry when a child leads back to this list. The block and its capacity are kept for reuse.
void CDS_List::Clear() {
  if (m_Clearing) return;
  m_Clearing = true;
  for (int i = 0; i < m_Count; ++i) {
    RValue* v = &m_pValues[i];
    if (DS_IsMapMark(v->kind)) DS_DestroyOwnedMap(Real_ToInt32(v->val));
    else if (DS_IsListMark(v->kind)) DS_DestroyOwnedList(Real_ToInt32(v->val));
    // A destroyed child's clear cannot reach this list's elements: they stay valid here.
    v->kind &= 0xFFFFu;
    RValue_Free(v);
  }
  m_Count = 0;
  m_Clearing = false;
}

void CDS_List::Copy(const CDS_List* source) {
  if (source == this || source == nullptr) return;
  m_pValues = DS_ResizeValues(m_pValues, m_Capacity, source->m_Capacity);
  m_Capacity = source->m_Capacity;
  m_Count = source->m_Count;
  for (int i = 0; i < m_Capacity; ++i) {
    DS_StoreCopy(&m_pValues[i], &source->m_pValues[i]);
    // The copy keeps a child's index as a plain real but not its ownership; otherwise clearing
    // both lists would destroy the same child twice.
    m_pValues[i].kind = DS_WithoutMarks(m_pValues[i].kind);
  }
}

void CDS_List::Sort(bool ascending) {
  // Stable for ascending; descending ends with equal values in reverse order, as a sort that
  // swaps while the predecessor is less than or equal does.
  if (ascending) {
    // DS_CompareValues puts reals before texts, so an ascending list starts with its numbers.
    DS_MergeSort(m_pValues, m_Count,
                 [](const RValue& a, const RValue& b) { return DS_CompareValues(&a, &b) > 0; });
  } else {
    DS_MergeSort(m_pValues, m_Count,
                 [](const RValue& a, const RValue& b) { return DS_CompareValues(&a, &b) <= 0; });
  }
}

// Does eight random swaps per element, so 10 elements take 80 rounds and 160 calls of
// Random_IntMod. Records are swapped bit by bit: ownership moves with the bits, and nothing is
// copied or freed.
void CDS_List::Shuffle() {
  if (m_Count <= 0) return;
  int64_t rounds = static_cast<int64_t>(m_Count) * 8;
  for (int64_t k = 0; k < rounds; ++k) {
    int a = static_cast<int>(Random_IntMod(m_Count));
    int b = static_cast<int>(Random_IntMod(m_Count));
    RValue t = m_pValues[a];
    m_pValues[a] = m_pValues[b];
    m_pValues[b] = t;
  }
}
