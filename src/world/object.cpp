// Objects' instance lists and the table of objects by index.
#include "world/object.h"

#include <cstddef>
#include <vector>

#include "platform/memory_manager.h"

namespace {

std::vector<CObjectQX*>& Table() {
  static std::vector<CObjectQX*> table;
  return table;
}

// Parent chains come from data and scripts: a walk longer than the table has a cycle.
constexpr int PARENT_WALK_LIMIT = 100000;

}  // namespace

void InstanceList::Append(CInstance* inst) {
  auto* node = static_cast<InstanceListNode*>(QX_ALLOC(sizeof(InstanceListNode), true));
  node->inst = inst;
  node->prev = last;
  node->next = nullptr;
  if (last != nullptr)
    last->next = node;
  else
    first = node;
  last = node;
  ++count;
}

bool InstanceList::Remove(CInstance* inst) {
  for (InstanceListNode* n = first; n != nullptr; n = n->next) {
    if (n->inst != inst) continue;
    if (n->prev != nullptr) n->prev->next = n->next; else first = n->next;
    if (n->next != nullptr) n->next->prev = n->prev; else last = n->prev;
    QX_FREE(n);
    --count;
    return true;
  }
  return false;
}

bool InstanceList::Contains(const CInstance* inst) const {
  for (InstanceListNode* n = first; n != nullptr; n = n->next)
    if (n->inst == inst) return true;
  return false;
}

void InstanceList::Clear() {
  InstanceListNode* n = first;
  while (n != nullptr) {
    InstanceListNode* next = n->next;
    QX_FREE(n);
    n = next;
  }
  first = last = nullptr;
  count = 0;
}

CObjectQX::CObjectQX() = default;

CObjectQX::~CObjectQX() {
  m_Instances.Clear();
  m_InstancesRecursive.Clear();
  if (m_pName != nullptr) QX_FREE(m_pName);
}

void CObjectQX::AddInstance(CInstance* inst) {
  m_Instances.Append(inst);
  CObjectQX* o = this;
  for (int guard = 0; o != nullptr && guard < PARENT_WALK_LIMIT; ++guard) {
    o->m_InstancesRecursive.Append(inst);
    if (o->m_ParentIndex < 0 || o->m_ParentIndex == o->m_Index) break;
    o = Object_Data(o->m_ParentIndex);
  }
}

void CObjectQX::RemoveInstanceAll(CInstance* inst) {
  m_Instances.Remove(inst);
  CObjectQX* o = this;
  for (int guard = 0; o != nullptr && guard < PARENT_WALK_LIMIT; ++guard) {
    o->m_InstancesRecursive.Remove(inst);
    if (o->m_ParentIndex < 0 || o->m_ParentIndex == o->m_Index) break;
    o = Object_Data(o->m_ParentIndex);
  }
}

CObjectQX* Object_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= Table().size()) return nullptr;
  return Table()[static_cast<size_t>(index)];
}

bool Object_Set(CObjectQX* object) {
  if (object == nullptr || object->m_Index < 0) return false;
  size_t index = static_cast<size_t>(object->m_Index);
  if (index >= Table().size()) Table().resize(index + 1, nullptr);
  if (Table()[index] != object) delete Table()[index];
  Table()[index] = object;
  return true;
}

void Object_ClearAll() {
  for (CObjectQX* o : Table()) delete o;
  Table().clear();
}

int Object_Count() { return static_cast<int>(Table().size()); }
