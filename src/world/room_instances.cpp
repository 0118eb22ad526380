// A live room's instances: creation, deletion of marked instances, activation changes and the
// debug listing of the active list.
#include "base/console.h"
#include "world/instance.h"
#include "world/instance_table.h"
#include "world/instance_walk.h"
#include "world/object.h"
#include "world/room.h"
#include "world/run_state.h"

// Keeps a room's instances in an active and an inactive list, alongside the id hash and the
// objects' own lists. AddInstance returns null when no id is left; otherwise the instance is built
// before it is linked and hashed. Changes come in two steps: i_marked or i_deactivated is set
// first, and RemoveMarkedInstances or UpdateActivation later deletes or moves the instance, so
// flag and list may disagree in between.
CInstance* CRoom::AddInstance(float x, float y, int32_t object) {
  int32_t id = Room_NextInstanceId();
  if (id == ROOM_NO_ID) return nullptr;
  auto* inst = new CInstance(x, y, id, object, true);
  inst->CreatePhysicsShape(this);
  m_Active.Insert(inst);
  Instance_Hash_Add(inst);
  return inst;
}

// The flag alone picks the list to unlink from, so it has to match the list that really holds the
// instance.
void CRoom::DeleteInstance(CInstance* inst) {
  if (inst == nullptr) return;
  Instance_Hash_RemoveInstance(inst);
  if (inst->i_deactivated)
    m_Inactive.Remove(inst);
  else
    m_Active.Remove(inst);
  inst->Cleanup();
  delete inst;
}

void CRoom::RemoveMarkedInstances() {
  CInstance* inst = m_Active.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;
    if (inst->i_marked) {
      // g_DepthChanged holds plain pointers and would otherwise keep one to freed memory.
      PointerArray_Remove(&g_DepthChanged, inst);
      // A deactivated instance is not in this list, so it is unlinked from here.
      inst->i_deactivated = 0;
      DeleteInstance(inst);
    }
    inst = next;
  }
}

void CRoom::RemoveMarkedInstancesIfAny() {
  if (!g_InstancesMarked) return;
  // Lowered before the sweep, so that a mark announced during it survives for the next call.
  g_InstancesMarked = false;
  RemoveMarkedInstances();
}

void CRoom::LinkInstances() {
  for (CInstance* i = m_Active.first; i != nullptr; i = i->i_next) {
    if (i->i_object != nullptr) i->i_object->AddInstance(i);
    Instance_Hash_Add(i);
  }
  for (CInstance* i = m_Inactive.first; i != nullptr; i = i->i_next) Instance_Hash_Add(i);
}

void CRoom::UpdateActivation() { FileByActivation(true); }

void CRoom::FileByActivation(bool objectLists) {
  CInstance* inst = m_Inactive.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;
    if (!inst->i_deactivated) {
      m_Inactive.Remove(inst);
      m_Active.Insert(inst);
      // The sweep covers only the active list, so a mark made while the instance was inactive has
      // to be announced now.
      if (inst->i_marked) g_InstancesMarked = true;
      if (objectLists && inst->i_object != nullptr) inst->i_object->AddInstance(inst);
    }
    inst = next;
  }
  inst = m_Active.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;
    if (inst->i_deactivated) {
      m_Active.Remove(inst);
      m_Inactive.Append(inst);
      if (objectLists && inst->i_object != nullptr) inst->i_object->RemoveInstanceAll(inst);
    }
    inst = next;
  }
}

namespace {

void DeleteAll(InstanceActiveList& list) {
  CInstance* inst = list.first;
  while (inst != nullptr) {
    CInstance* next = inst->i_next;
    Instance_Hash_RemoveInstance(inst);
    inst->Cleanup();
    delete inst;
    inst = next;
  }
  // The instances were deleted without being unlinked, so the list's own pointers are dropped at
  // the end.
  list.Reset();
}

}  // namespace

const std::vector<CInstance*>& ActiveList_Order(InstanceActiveList& list) {
  // The vector is rebuilt only when stale, so a reference returned earlier shows new contents
  // after a later rebuild.
  if (list.orderStale) {
    list.order.clear();
    list.order.reserve(static_cast<size_t>(list.count > 0 ? list.count : 0));
    for (CInstance* i = list.first; i != nullptr; i = i->i_next) list.order.push_back(i);
    list.orderStale = false;
  }
  return list.order;
}

void CRoom::DeleteActiveInstances() { DeleteAll(m_Active); }
void CRoom::DeleteInactiveInstances() { DeleteAll(m_Inactive); }

void CRoom::DumpActiveList() {
  g_pDebugConsole->Output("Dump active list\n");
  int lines = 0;
  for (CInstance* inst = m_Active.first; inst != nullptr && lines < 1000; inst = inst->i_next, ++lines)
    g_pDebugConsole->Output("0x%p\t%f\t%s\n", static_cast<void*>(inst), inst->i_depth,
                            Object_Name(inst->i_objindex));
}
