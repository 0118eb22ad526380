// Stacks, queues, lists and priority queues: growable arrays of 16-byte script values.
#pragma once

#include <cstdint>

#include "script/ds/ds_values.h"
#include "script/rvalue.h"

class CDS_Stack {
 public:
  virtual ~CDS_Stack();
  void Push(const RValue* value);
  RValue* Pop();  // the slot (valid until the next change) or null when empty
  RValue* Top();
  void Clear();
  void Copy(const CDS_Stack* source);
  int Size() const { return m_Count; }
  bool Empty() const { return m_Count == 0; }
  char* WriteToString() const;
  bool ReadFromString(const char* text);

  int32_t m_Count = 0;
  int32_t m_Capacity = 0;
  RValue* m_pValues = nullptr;
};

class CDS_Queue {
 public:
  virtual ~CDS_Queue();
  void Enqueue(const RValue* value);
  RValue* Dequeue();
  RValue* Head();
  RValue* Tail();
  void Clear();
  void Copy(const CDS_Queue* source);
  int Size() const { return m_Tail - m_Head; }
  bool Empty() const { return m_Head == m_Tail; }
  char* WriteToString() const;
  bool ReadFromString(const char* text);

  int32_t m_Tail = 0;  // one past the last enqueued slot
  int32_t m_Head = 0;  // next slot to dequeue
  int32_t m_Capacity = 0;
  RValue* m_pValues = nullptr;
};

class CDS_List {
 public:
  virtual ~CDS_List();
  // Add and Replace store a real over a real inline (the common case of a script filling or
  // rewriting a list of numbers); anything else, and growth, goes out of line.
  void Add(const RValue* value) {
    if (m_Count < m_Capacity && DS_BothReal(&m_pValues[m_Count], value)) [[likely]] {
      DS_StoreCopy(&m_pValues[m_Count], value);
      ++m_Count;
      return;
    }
    AddGrowing(value);
  }
  void Insert(int position, const RValue* value);
  void Set(int position, const RValue* value, RValue* oldValue = nullptr);
  void Replace(int position, const RValue* value) {
    if (RValue* slot = Get(position)) DS_StoreCopy(slot, value);
  }
  void Delete(int position);
  int FindIndex(const RValue* value) const;
  // The element at `position`, null outside 0..count-1 (inline: every read of a list element
  // from a script comes here).
  RValue* Get(int position) {
    return static_cast<uint32_t>(position) < static_cast<uint32_t>(m_Count) ? &m_pValues[position] : nullptr;
  }
  // Destroys the structures that marked elements own, then releases every element.
  void Clear();
  // The copy takes values but not ownership: marks are not copied.
  void Copy(const CDS_List* source);
  void Sort(bool ascending);
  void Shuffle();
  int Size() const { return m_Count; }
  bool Empty() const { return m_Count == 0; }
  char* WriteToString() const;
  bool ReadFromString(const char* text);
  // Room for `capacity` elements in all (a list filled to a known size takes no more).
  bool Reserve(int64_t capacity);

  int32_t m_Count = 0;
  int32_t m_Capacity = 0;
  RValue* m_pValues = nullptr;
  bool m_Clearing = false;  // set while Clear destroys children, so a cycle cannot re-enter

 private:
  void AddGrowing(const RValue* value);
};

class CDS_Priority {
 public:
  virtual ~CDS_Priority();
  void Add(const RValue* value, const RValue* priority);
  void ChangePriority(const RValue* value, const RValue* priority);
  RValue* FindPriority(const RValue* value);
  void DeleteValue(const RValue* value);
  RValue* FindMin();
  RValue* FindMax();
  void DeleteMin(RValue* out);
  void DeleteMax(RValue* out);
  void Clear();
  void Copy(const CDS_Priority* source);
  int Size() const { return m_Count; }
  bool Empty() const { return m_Count == 0; }
  char* WriteToString() const;
  bool ReadFromString(const char* text);

  int32_t m_Count = 0;
  int32_t m_Capacity = 0;  // of both arrays
  RValue* m_pValues = nullptr;
  RValue* m_pPriorities = nullptr;

 private:
  int Best(bool max) const;
  void DeleteBest(bool max, RValue* out);
  int FindValue(const RValue* value) const;
};

// Largest number of records in one container array (1 GiB of values); growth past it is
// refused with a message on the debug console.
constexpr int64_t DS_MAX_VALUES = int64_t(1) << 26;
bool DS_CanGrow(int64_t newCapacity);

// Allocates / resizes an array of values: new records are the real 0; records past the new
// capacity are released. Returns the new array.
RValue* DS_ResizeValues(RValue* values, int oldCapacity, int newCapacity);
// Releases `count` records and frees the array.
void DS_FreeValues(RValue* values, int count);
