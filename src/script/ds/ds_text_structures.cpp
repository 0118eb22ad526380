// WriteToString and ReadFromString of stacks, queues, lists, priority queues and grids.
// Reading builds the new contents aside and installs them only when the whole record is good.
#include <cstring>
#include <utility>

#include "base/memory_manager.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_grid.h"
#include "script/ds/ds_text.h"
#include "script/ds/ds_values.h"

namespace {

enum : int32_t { ID_STACK = 101, ID_QUEUE = 201, ID_LIST = 301, ID_PRIORITY = 501, ID_GRID = 601 };

// Reads `count` values into a new array of `capacity` records (the rest real 0); null and the
// failed flag on a bad record. A capacity of 0 gives null without failure.
RValue* ReadValues(DS_RecordReader& r, int count, int capacity) {
  if (capacity <= 0) return nullptr;
  if (!DS_CanGrow(capacity)) {
    r.CanHold(-1, 0);  // marks the record failed
    return nullptr;
  }
  RValue* values = DS_ResizeValues(nullptr, 0, capacity);
  for (int i = 0; i < count; ++i) {
    if (!DS_ReadValue(&values[i], r)) {
      DS_FreeValues(values, capacity);
      return nullptr;
    }
  }
  return values;
}

bool StartRecord(DS_RecordReader& r, int32_t id) { return r.Int() == id && !r.Failed(); }

// Stacks and lists share one record form: the id, the count, then the values in order.
char* WriteCountedValues(int32_t id, const RValue* values, int count) {
  DS_RecordWriter w;
  w.Int(id);
  w.Int(count);
  for (int i = 0; i < count; ++i) w.Value(&values[i]);
  return w.ToText();
}

// Reads that record and, only when all of it is good, puts its values in place of the old
// ones (the array then holds exactly `count` records).
bool ReadCountedValues(const char* text, int32_t id, RValue*& values, int32_t& count,
                       int32_t& capacity) {
  DS_RecordReader r(text);
  if (!StartRecord(r, id)) return false;
  int32_t newCount = r.Int();
  if (r.Failed() || !r.CanHold(newCount, 4)) return false;
  RValue* newValues = ReadValues(r, newCount, newCount);
  if (r.Failed()) return false;
  DS_FreeValues(values, capacity);
  values = newValues;
  count = capacity = newCount;
  return true;
}

}  // namespace

char* CDS_Stack::WriteToString() const { return WriteCountedValues(ID_STACK, m_pValues, m_Count); }

bool CDS_Stack::ReadFromString(const char* text) {
  return ReadCountedValues(text, ID_STACK, m_pValues, m_Count, m_Capacity);
}

char* CDS_Queue::WriteToString() const {
  DS_RecordWriter w;
  w.Int(ID_QUEUE);
  w.Int(m_Tail);
  w.Int(m_Head);
  w.Int(m_Capacity);
  for (int i = 0; i < m_Capacity; ++i) w.Value(&m_pValues[i]);
  return w.ToText();
}

bool CDS_Queue::ReadFromString(const char* text) {
  DS_RecordReader r(text);
  if (!StartRecord(r, ID_QUEUE)) return false;
  int32_t tail = r.Int(), head = r.Int(), capacity = r.Int();
  if (r.Failed() || head < 0 || head > tail || tail > capacity || !r.CanHold(capacity, 4))
    return false;
  RValue* values = ReadValues(r, capacity, capacity);
  if (r.Failed()) return false;
  DS_FreeValues(m_pValues, m_Capacity);
  m_pValues = values;
  m_Tail = tail;
  m_Head = head;
  m_Capacity = capacity;
  return true;
}

char* CDS_List::WriteToString() const { return WriteCountedValues(ID_LIST, m_pValues, m_Count); }

bool CDS_List::ReadFromString(const char* text) {
  return ReadCountedValues(text, ID_LIST, m_pValues, m_Count, m_Capacity);
}

char* CDS_Priority::WriteToString() const {
  DS_RecordWriter w;
  w.Int(ID_PRIORITY);
  w.Int(m_Count);
  for (int i = 0; i < m_Count; ++i) w.Value(&m_pPriorities[i]);
  for (int i = 0; i < m_Count; ++i) w.Value(&m_pValues[i]);
  return w.ToText();
}

bool CDS_Priority::ReadFromString(const char* text) {
  DS_RecordReader r(text);
  if (!StartRecord(r, ID_PRIORITY)) return false;
  int32_t count = r.Int();
  if (r.Failed() || !r.CanHold(count, 8)) return false;
  RValue* priorities = ReadValues(r, count, count);
  if (r.Failed()) return false;
  RValue* values = ReadValues(r, count, count);
  if (r.Failed()) {
    DS_FreeValues(priorities, count);
    return false;
  }
  Clear();
  m_pValues = values;
  m_pPriorities = priorities;
  m_Count = m_Capacity = count;
  return true;
}

char* CDS_Grid::WriteToString() const {
  DS_RecordWriter w;
  w.Int(ID_GRID);
  w.Int(m_Width);
  w.Int(m_Height);
  for (int x = 0; x < m_Width; ++x)
    for (int y = 0; y < m_Height; ++y) w.Value(&m_pColumns[x][y]);
  return w.ToText();
}

bool CDS_Grid::ReadFromString(const char* text) {
  DS_RecordReader r(text);
  if (!StartRecord(r, ID_GRID)) return false;
  int32_t width = r.Int(), height = r.Int();
  if (r.Failed() || width < 0 || height < 0) return false;
  int64_t cells = static_cast<int64_t>(width) * height;
  if (!SizeAllowed(width, height) || !r.CanHold(cells, 4)) return false;
  CDS_Grid fresh(0, 0);
  if (!fresh.Resize(width, height)) return false;
  for (int x = 0; x < width; ++x)
    for (int y = 0; y < height; ++y)
      if (!DS_ReadValue(&fresh.m_pColumns[x][y], r)) return false;
  // Swap the new cells in; the old ones go with `fresh`.
  std::swap(m_pColumns, fresh.m_pColumns);
  std::swap(m_Width, fresh.m_Width);
  std::swap(m_Height, fresh.m_Height);
  return true;
}
