// Priority queues: values with priorities, least and greatest found by a linear scan.
#include <cstring>

#include "script/ds/ds_containers.h"
#include "script/ds/ds_values.h"

CDS_Priority::~CDS_Priority() { Clear(); }

// A value and its priority share the same slot number in two arrays that grow together, 16 slots
// at a time. When growth is refused, the queue stays as it was. Equal values are not merged.
void CDS_Priority::Add(const RValue* value, const RValue* priority) {
  if (m_Count >= m_Capacity) {
    if (!DS_CanGrow(static_cast<int64_t>(m_Count) + 16)) return;
    m_pValues = DS_ResizeValues(m_pValues, m_Capacity, m_Count + 16);
    m_pPriorities = DS_ResizeValues(m_pPriorities, m_Capacity, m_Count + 16);
    m_Capacity = m_Count + 16;
  }
  DS_StoreCopy(&m_pValues[m_Count], value);
  DS_StoreCopy(&m_pPriorities[m_Count], priority);
  ++m_Count;
}

// Returns the lowest matching slot. Deletions move the last entry into the gap, so this need not
// be the value added first.
int CDS_Priority::FindValue(const RValue* value) const {
  for (int i = 0; i < m_Count; ++i)
    if (DS_CompareValues(&m_pValues[i], value) == 0) return i;
  return -1;
}

void CDS_Priority::ChangePriority(const RValue* value, const RValue* priority) {
  int i = FindValue(value);
  if (i >= 0) DS_StoreCopy(&m_pPriorities[i], priority);
}

// The result points into the priority array and holds only until that array is resized or its
// entries move.
RValue* CDS_Priority::FindPriority(const RValue* value) {
  int i = FindValue(value);
  return i >= 0 ? &m_pPriorities[i] : nullptr;
}

void CDS_Priority::DeleteValue(const RValue* value) {
  int i = FindValue(value);
  if (i < 0) return;
  int last = m_Count - 1;
  if (i != last) {
    DS_StoreCopy(&m_pValues[i], &m_pValues[last]);
    DS_StoreCopy(&m_pPriorities[i], &m_pPriorities[last]);
  }
  DS_ClearValue(&m_pValues[last]);
  DS_ClearValue(&m_pPriorities[last]);
  --m_Count;
}

// The strict comparison keeps the lowest slot on a tie: for priorities 5, 3, 3 the least is slot
// 1, not 2.
int CDS_Priority::Best(bool max) const {
  if (m_Count <= 0) return -1;
  int best = 0;
  for (int i = 1; i < m_Count; ++i) {
    int c = DS_CompareValues(&m_pPriorities[i], &m_pPriorities[best]);
    if (max ? c > 0 : c < 0) best = i;
  }
  return best;
}

RValue* CDS_Priority::FindMin() {
  int i = Best(false);
  return i >= 0 ? &m_pValues[i] : nullptr;
}

RValue* CDS_Priority::FindMax() {
  int i = Best(true);
  return i >= 0 ? &m_pValues[i] : nullptr;
}

void CDS_Priority::DeleteBest(bool max, RValue* out) {
  // Done before the search, so an empty queue still leaves out cleared.
  if (out != nullptr) DS_ClearValue(out);
  int best = Best(max);
  if (best < 0) return;
  if (out != nullptr) DS_StoreCopy(out, &m_pValues[best]);
  int last = m_Count - 1;
  // The records are moved as raw bytes below, so the old contents must be freed first or they
  // would be lost.
  RValue_Free(&m_pValues[best]);
  RValue_Free(&m_pPriorities[best]);
  if (best != last) {
    // Move the last records into the hole; the moved-from records are left as the real 0.
    m_pValues[best] = m_pValues[last];
    m_pPriorities[best] = m_pPriorities[last];
  }
  // After the move, two slots refer to the same contents; zeroing the last one keeps them from
  // being freed twice.
  std::memset(static_cast<void*>(&m_pValues[last]), 0, sizeof(RValue));
  std::memset(static_cast<void*>(&m_pPriorities[last]), 0, sizeof(RValue));
  --m_Count;
}

void CDS_Priority::DeleteMin(RValue* out) { DeleteBest(false, out); }
void CDS_Priority::DeleteMax(RValue* out) { DeleteBest(true, out); }

void CDS_Priority::Clear() {
  DS_FreeValues(m_pValues, m_Capacity);
  DS_FreeValues(m_pPriorities, m_Capacity);
  m_pValues = nullptr;
  m_pPriorities = nullptr;
  m_Capacity = 0;
  m_Count = 0;
}

// Takes over the source's capacity too and copies every slot up to it, including those beyond
// m_Count.
void CDS_Priority::Copy(const CDS_Priority* source) {
  if (source == this || source == nullptr) return;
  m_pValues = DS_ResizeValues(m_pValues, m_Capacity, source->m_Capacity);
  m_pPriorities = DS_ResizeValues(m_pPriorities, m_Capacity, source->m_Capacity);
  m_Capacity = source->m_Capacity;
  m_Count = source->m_Count;
  for (int i = 0; i < m_Capacity; ++i) {
    DS_StoreCopy(&m_pValues[i], &source->m_pValues[i]);
    DS_StoreCopy(&m_pPriorities[i], &source->m_pPriorities[i]);
  }
}
