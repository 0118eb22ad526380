// Objects: the definitions instances are made from (flags, sprite, depth, parent, mask, physics
// settings and one event table per event type) and the object table that holds them by index.
// Each object also keeps the list of its own instances and the list of the instances of itself
// and all its descendants, which the instance and collision built-ins walk.
#pragma once

#include <cstdint>
#include <vector>

#include "base/linked_list.h"

#include "base/game_file.h"

class CInstance;
class CEvent;

// A node of an object's instance list.
// The instances of an object, in the order they were added.
using InstanceList = SLinkedList<CInstance>;
using InstanceListNode = InstanceList::Node;
// One entry of the snapshot of an object's own instance list: the node and its instance.
struct ObjectInstanceEntry {
  InstanceListNode* node;
  CInstance* item;
};

// Bits of the object's flags word.
enum : uint32_t {
  OBJECT_FLAG_SOLID = 1u << 0,
  OBJECT_FLAG_VISIBLE = 1u << 1,
  OBJECT_FLAG_PERSISTENT = 1u << 2,
};

// Event types: the twelve event tables of an object.
enum : int {
  EVENT_CREATE = 0,
  EVENT_DESTROY = 1,
  EVENT_ALARM = 2,
  EVENT_STEP = 3,
  EVENT_COLLISION = 4,
  EVENT_KEYBOARD = 5,
  EVENT_MOUSE = 6,
  EVENT_OTHER = 7,
  EVENT_DRAW = 8,
  EVENT_KEYPRESS = 9,
  EVENT_KEYRELEASE = 10,
  EVENT_TYPE_COUNT = 12,
};
// Event type of a time-line moment in the current-event globals.
constexpr int EVENT_TIMELINE = 100000;

// Highest parent index an object may name; also bounds every walk up a parent chain.
constexpr int OBJECT_PARENT_LIMIT = 100000;

struct ObjectEventTable {
  int32_t count = 0;
  CEvent** events = nullptr;  // count slots, a slot may be null
};

struct ObjectPoint {
  float x, y;
};

class CObjectQX {
 public:
  CObjectQX();
  explicit CObjectQX(int32_t index);
  ~CObjectQX();
  CObjectQX(const CObjectQX&) = delete;
  CObjectQX& operator=(const CObjectQX&) = delete;

  // Frees the name, the events and the instance-list nodes (not the instances) and restores
  // the construction values (the index is kept).
  void Reset();
  void SetName(const char* text);  // copies; an empty text leaves no name
  // Takes a text allocated through the memory manager as the name (null leaves no name).
  void SetNameOwned(char* text);

  // Appends the instance to its own list and to the all-instances list of itself and of every
  // ancestor.
  void AddInstance(CInstance* inst);
  // Removes the instance from its own list and the all-instances lists of itself and ancestors.
  void RemoveInstanceAll(CInstance* inst);

  // The object's own event (no inheritance); null when absent or without code text.
  CEvent* GetEvent(int type, int sub) const;
  // The event with inheritance (collisions also through the other object's ancestors).
  CEvent* GetEventRecursive(int type, int sub) const;
  bool HasEventRecursive(int type, int sub) const;
  // True when index names the parent, grandparent, ... of this object.
  bool IsDecendentOf(int index) const;
  // The event slot (type, sub), growing the table; null for a type or sub out of range.
  CEvent** EventSlot(int type, int sub);
  // Takes the object's own event (type, sub) out of its table (see Event_Retire); false when
  // there was none.
  bool ClearEvent(int type, int sub);
  // Compiles every event (source form); false at the first failure.
  bool Compile();

  bool IsSolid() const { return (m_Flags & OBJECT_FLAG_SOLID) != 0; }
  bool IsVisible() const { return (m_Flags & OBJECT_FLAG_VISIBLE) != 0; }
  bool IsPersistent() const { return (m_Flags & OBJECT_FLAG_PERSISTENT) != 0; }

  uint32_t m_Flags = OBJECT_FLAG_VISIBLE;
  int32_t m_SpriteIndex = -1;
  int32_t m_Depth = 0;
  int32_t m_ParentIndex = -1;  // -1: no parent
  int32_t m_MaskIndex = -1;
  char* m_pName = nullptr;  // owned
  int32_t m_Index = -1;
  uint8_t m_UsesPhysics = 0;
  uint8_t m_Sensor = 0;
  int32_t m_Shape = 0;
  int32_t m_Group = 0;
  float m_Density = 0, m_Restitution = 0, m_LinearDamping = 0, m_AngularDamping = 0;
  float m_Friction = 0;
  uint8_t m_Awake = 0, m_Kinematic = 0;
  int32_t m_PointCount = 0;
  ObjectPoint* m_pPoints = nullptr;  // owned
  CObjectQX* m_pParent = nullptr;    // resolved by Object_LinkParents
  ObjectEventTable m_Events[EVENT_TYPE_COUNT];
  InstanceList m_Instances;           // instances of exactly this object
  // m_Instances in order, remade by Object_InstanceOrder after any change (see instance_walk.h).
  std::vector<ObjectInstanceEntry> m_InstanceOrder;
  bool m_InstanceOrderStale = true;
  InstanceList m_InstancesRecursive;  // instances of this object and of its descendants
};

// --- The object table ------------------------------------------------------------------------

// The objects by index (null where none); read through Object_Data, changed by Object_Set.
extern std::vector<CObjectQX*> g_ObjectTable;
// The object of an index, or null when no object has that index. Inline: instance targets,
// events and the instance built-ins look objects up all the time.
inline CObjectQX* Object_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_ObjectTable.size()) return nullptr;
  return g_ObjectTable[static_cast<size_t>(index)];
}
// Puts an object into the table at its m_Index (taking ownership; replaces what stood there).
// Returns false for a negative index.
bool Object_Set(CObjectQX* object);
// Deletes every object (shutdown, tests).
void Object_ClearAll();
int Object_Count();  // one past the highest index in use
void Object_Init();
// The OBJT chunk reader: false (with the chunk named in the message) for a bad record or a
// parent chain with a cycle.
bool Object_Load(const GameChunk& chunk);
bool Object_Exists(int index);
// The object's name; "<undefined>" when no object has that index, "" when it has no name.
const char* Object_Name(int index);
int Object_Find(const char* name);  // -1 when none
int Object_Add();                   // a new empty object named "__newobject<index>"
// Takes the object out of the table at once; it is freed, with its events, by Object_FreeRetired.
bool Object_Delete(int index);
// Frees the deleted objects and the retired events (see Event_Retire). Called where no event runs
// and no dispatch loop is under way: at the start of a step and when the objects are freed.
void Object_FreeRetired();
// Resolves every object's parent pointer from its parent index. False when a chain has a cycle
// (the pointers of the objects on it are then left null).
bool Object_LinkParents();
// Changes a parent at run time; refused (false, nothing changes) for a missing object, a parent
// out of range or a parent that would close a cycle. Rebuilds the per-event lists.
bool Object_SetParent(int index, int parent);
bool Object_Prepare();
void Object_FreeAll();
