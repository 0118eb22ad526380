// Objects' events, parent chains, instance lists and the table of objects by index.
#include "world/object.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/text_copy.h"
#include "script/variables/constants.h"
#include "world/event.h"
#include "world/event_lists.h"
#include "world/instance.h"
#include "world/instance_walk.h"
#include "world/run_state.h"

// Constant-initialised (the vector's default constructor is constexpr), so it is ready before
// any other file's start-up code and its reads carry no first-use guard.
constinit std::vector<CObjectQX*> g_ObjectTable;

namespace {

inline std::vector<CObjectQX*>& Table() { return g_ObjectTable; }

// Objects deleted at run time, waiting to be freed (see Object_Delete).
std::vector<CObjectQX*>& RetiredObjects() {
  static std::vector<CObjectQX*> retired;
  return retired;
}

// The parent of an object by index (not by the resolved pointer): what the event lookup and
// the descendant test follow, so a parent set at run time counts at once.
CObjectQX* ParentByIndex(const CObjectQX* o) {
  if (o->m_ParentIndex < 0 || o->m_ParentIndex >= OBJECT_PARENT_LIMIT) return nullptr;
  return Object_Data(o->m_ParentIndex);
}

// Highest sub-event an event table may hold: collisions name objects, the other types name
// keys, buttons and numbered events below 256.
int SubLimit(int type) { return type == EVENT_COLLISION ? OBJECT_PARENT_LIMIT : 256; }

}  // namespace

CObjectQX::CObjectQX() = default;

CObjectQX::CObjectQX(int32_t index) : m_Index(index) {}

CObjectQX::~CObjectQX() { Reset(); }

void CObjectQX::Reset() {
  SetName(nullptr);
  for (ObjectEventTable& t : m_Events) {
    for (int32_t i = 0; i < t.count; ++i) delete t.events[i];
    if (t.events != nullptr) QX_FREE(t.events);
    t = ObjectEventTable{};
  }
  if (m_pPoints != nullptr) QX_FREE(m_pPoints);
  m_pPoints = nullptr;
  m_PointCount = 0;
  m_Instances.Clear(kHashKeepValue);
  m_InstancesRecursive.Clear(kHashKeepValue);
  m_InstanceOrder.clear();
  m_InstanceOrderStale = true;
  ++g_InstanceListEdits;
  m_Flags = OBJECT_FLAG_VISIBLE;
  m_SpriteIndex = -1;
  m_Depth = 0;
  m_ParentIndex = -1;
  m_MaskIndex = -1;
  m_UsesPhysics = m_Sensor = 0;
  m_Shape = m_Group = 0;
  m_Density = m_Restitution = m_LinearDamping = m_AngularDamping = m_Friction = 0;
  m_Awake = m_Kinematic = 0;
  m_pParent = nullptr;
}

void CObjectQX::SetName(const char* text) {
  if (m_pName != nullptr) QX_FREE(m_pName);
  m_pName = nullptr;
  if (text == nullptr || text[0] == 0) return;
  m_pName = Text_Copy(text);
}

void CObjectQX::SetNameOwned(char* text) {
  SetName(nullptr);
  m_pName = text;
}

void CObjectQX::AddInstance(CInstance* inst) {
  m_Instances.Add(inst);
  m_InstanceOrderStale = true;
  ++g_InstanceListEdits;
  CObjectQX* o = this;
  for (int guard = 0; o != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
    o->m_InstancesRecursive.Add(inst);
    o = o->m_pParent;
  }
}

void CObjectQX::RemoveInstanceAll(CInstance* inst) {
  m_Instances.Remove(inst);
  m_InstanceOrderStale = true;
  ++g_InstanceListEdits;
  CObjectQX* o = this;
  for (int guard = 0; o != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
    o->m_InstancesRecursive.Remove(inst);
    o = o->m_pParent;
  }
}

const std::vector<ObjectInstanceEntry>& Object_InstanceOrder(CObjectQX* object) {
  if (object->m_InstanceOrderStale) {
    object->m_InstanceOrder.clear();
    object->m_InstanceOrder.reserve(static_cast<size_t>(object->m_Instances.Count()));
    for (InstanceListNode* n = object->m_Instances.First(); n != nullptr; n = n->next)
      object->m_InstanceOrder.push_back(ObjectInstanceEntry{n, n->item});
    object->m_InstanceOrderStale = false;
  }
  return object->m_InstanceOrder;
}

CEvent* CObjectQX::GetEvent(int type, int sub) const {
  if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0) return nullptr;
  const ObjectEventTable& t = m_Events[type];
  if (sub >= t.count) return nullptr;
  CEvent* e = t.events[sub];
  return e != nullptr && e->m_pText != nullptr ? e : nullptr;
}

CEvent* CObjectQX::GetEventRecursive(int type, int sub) const {
  int defining = 0;
  return Event_FindInHierarchy(m_Index, type, sub, &defining);
}

bool CObjectQX::HasEventRecursive(int type, int sub) const {
  const CObjectQX* o = this;
  for (int guard = 0; o != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
    if (o->GetEvent(type, sub) != nullptr) return true;
    o = ParentByIndex(o);
  }
  return false;
}

bool CObjectQX::IsDecendentOf(int index) const {
  const CObjectQX* o = ParentByIndex(this);
  for (int guard = 0; o != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard) {
    if (o->m_Index == index) return true;
    o = ParentByIndex(o);
  }
  return false;
}

CEvent** CObjectQX::EventSlot(int type, int sub) {
  if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0 || sub >= SubLimit(type)) return nullptr;
  ObjectEventTable& t = m_Events[type];
  if (sub >= t.count) {
    auto* grown = static_cast<CEvent**>(
        QX_REALLOC(t.events, static_cast<uint32_t>(sub + 1) * sizeof(CEvent*)));
    if (grown == nullptr) return nullptr;
    for (int i = t.count; i <= sub; ++i) grown[i] = nullptr;
    t.events = grown;
    t.count = sub + 1;
  }
  return &t.events[sub];
}

bool CObjectQX::ClearEvent(int type, int sub) {
  if (type < 0 || type >= EVENT_TYPE_COUNT || sub < 0) return false;
  ObjectEventTable& t = m_Events[type];
  if (sub >= t.count || t.events[sub] == nullptr) return false;
  Event_Retire(t.events[sub]);
  t.events[sub] = nullptr;
  return true;
}

bool CObjectQX::Compile() {
  for (int type = 0; type < EVENT_TYPE_COUNT; ++type) {
    for (int sub = 0; sub < m_Events[type].count; ++sub) {
      event_type = type;
      event_number = sub;
      CEvent* e = m_Events[type].events[sub];
      if (e != nullptr && !e->Compile()) return false;
    }
  }
  return true;
}

// --- table -----------------------------------------------------------------------------------

bool Object_Set(CObjectQX* object) {
  if (object == nullptr || object->m_Index < 0 || object->m_Index >= OBJECT_PARENT_LIMIT)
    return false;
  size_t index = static_cast<size_t>(object->m_Index);
  if (index >= Table().size()) Table().resize(index + 1, nullptr);
  if (Table()[index] != object) delete Table()[index];
  Table()[index] = object;
  return true;
}

void Object_ClearAll() {
  for (CObjectQX* o : Table()) delete o;
  Table().clear();
  Object_FreeRetired();
}

int Object_Count() { return static_cast<int>(Table().size()); }

void Object_Init() {
  Object_ClearAll();
  // Object names read as their indexes in the game's code.
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_OBJECT, Object_Find);
}

void Object_FreeAll() {
  Object_ClearAll();
  Object_FreeEventLists();
}

bool Object_Exists(int index) { return Object_Data(index) != nullptr; }

const char* Object_Name(int index) {
  CObjectQX* o = Object_Data(index);
  if (o == nullptr) return "<undefined>";
  return o->m_pName != nullptr ? o->m_pName : "";
}

int Object_Find(const char* name) {
  if (name == nullptr) return -1;
  // The table's order is that of a 512-bucket hash keyed by index: bucket by bucket, and within
  // a bucket by ascending index, so of two equal names the one in the lower bucket is found.
  constexpr size_t kBuckets = 512;
  const std::vector<CObjectQX*>& table = Table();
  for (size_t bucket = 0; bucket < kBuckets && bucket < table.size(); ++bucket) {
    for (size_t i = bucket; i < table.size(); i += kBuckets) {
      const CObjectQX* o = table[i];
      if (o != nullptr && o->m_pName != nullptr && strcmp(o->m_pName, name) == 0) return o->m_Index;
    }
  }
  return -1;
}

int Object_Add() {
  int index = Object_Count();
  auto* o = new CObjectQX(index);
  char name[32];
  snprintf(name, sizeof name, "__newobject%d", index);
  o->SetName(name);
  if (!Object_Set(o)) {
    delete o;
    return -1;
  }
  return index;
}

bool Object_Delete(int index) {
  CObjectQX* o = Object_Data(index);
  if (o == nullptr) return true;
  // Children keep their parent index but lose the pointer into the deleted object.
  for (CObjectQX* c : Table())
    if (c != nullptr && c->m_pParent == o) c->m_pParent = nullptr;
  // Its instances stay, bound to no object, and leave the all-instances lists of its ancestors.
  // The object's own lists are kept until it is freed: a dispatch loop may be walking them (the
  // object may delete itself in its own event).
  for (InstanceListNode* n = o->m_Instances.First(); n != nullptr; n = n->next) {
    CInstance* inst = n->item;
    CObjectQX* a = o->m_pParent;
    for (int guard = 0; a != nullptr && guard < OBJECT_PARENT_LIMIT; ++guard, a = a->m_pParent)
      a->m_InstancesRecursive.Remove(inst);
    if (inst->i_object == o) inst->i_object = nullptr;
  }
  for (int32_t i = 0; i < g_ObjectChanged.count; ++i) {
    CInstance* inst = g_ObjectChanged.items[i];
    if (inst->i_previousobject == o) inst->i_previousobject = nullptr;
    if (inst->i_object == o) inst->i_object = nullptr;
  }
  Table()[static_cast<size_t>(index)] = nullptr;
  // Its events may be running: they are retired, and the object is freed with them.
  for (ObjectEventTable& t : o->m_Events)
    for (int32_t i = 0; i < t.count; ++i) {
      Event_Retire(t.events[i]);
      t.events[i] = nullptr;
    }
  RetiredObjects().push_back(o);
  return true;
}

void Object_FreeRetired() {
  std::vector<CObjectQX*> retired;
  retired.swap(RetiredObjects());
  for (CObjectQX* o : retired) delete o;
  Event_FreeRetired();
}

namespace {

// True when following parent indexes from `start` comes back to an object already seen.
bool ChainHasCycle(const CObjectQX* start) {
  int steps = 0;
  const CObjectQX* slow = start;
  const CObjectQX* fast = start;
  while (fast != nullptr && steps < OBJECT_PARENT_LIMIT) {
    fast = ParentByIndex(fast);
    if (fast == nullptr) return false;
    fast = ParentByIndex(fast);
    slow = ParentByIndex(slow);
    if (fast != nullptr && fast == slow) return true;
    ++steps;
  }
  return fast != nullptr;
}

}  // namespace

bool Object_LinkParents() {
  bool ok = true;
  for (CObjectQX* o : Table()) {
    if (o == nullptr) continue;
    if (ChainHasCycle(o)) {
      g_pDebugConsole->Output("Object %d (%s): its parent chain loops\n", o->m_Index,
                              Object_Name(o->m_Index));
      o->m_pParent = nullptr;
      ok = false;
      continue;
    }
    CObjectQX* p = ParentByIndex(o);
    if (p != nullptr) o->m_pParent = p;
  }
  return ok;
}

bool Object_SetParent(int index, int parent) {
  CObjectQX* o = Object_Data(index);
  if (o == nullptr) return false;
  if (parent >= 0) {
    CObjectQX* p = Object_Data(parent);
    if (p == nullptr) return false;
    if (parent == index || p->IsDecendentOf(index)) {
      g_pDebugConsole->Output("object_set_parent: %s cannot have %s as its parent (a loop)\n",
                              Object_Name(index), Object_Name(parent));
      return false;
    }
  }
  // The instances of this branch leave the old ancestors' all-instances lists and join the new
  // ones: an instance left behind in a list would outlive its deletion there.
  std::vector<CInstance*> branch;
  for (InstanceListNode* n = o->m_InstancesRecursive.First(); n != nullptr; n = n->next)
    branch.push_back(n->item);
  for (CObjectQX* a = o->m_pParent; a != nullptr; a = a->m_pParent)
    for (CInstance* inst : branch) a->m_InstancesRecursive.Remove(inst);
  o->m_ParentIndex = parent >= 0 ? parent : -1;
  o->m_pParent = parent >= 0 ? Object_Data(parent) : nullptr;
  for (CObjectQX* a = o->m_pParent; a != nullptr; a = a->m_pParent)
    for (CInstance* inst : branch) a->m_InstancesRecursive.Add(inst);
  Object_BuildEventLists();
  return true;
}

bool Object_Prepare() {
  g_pDebugConsole->Output("Preparing %d objects:\n", Object_Count());
  for (CObjectQX* o : Table()) {
    if (o == nullptr) continue;
    g_pDebugConsole->Output("\tObjects %d: %s\n", o->m_Index, Object_Name(o->m_Index));
    event_object = o->m_Index;
    if (!o->Compile()) return false;
  }
  Object_LinkParents();
  return true;
}
