// The least of an object that instances and variable access need: its index, the defaults an
// instance takes from it, and its two instance lists. The game world builds the object table,
// parents and events on this record.
#pragma once

#include <cstdint>

class CInstance;

// A node of an object's instance list.
struct InstanceListNode {
  InstanceListNode* next;
  InstanceListNode* prev;
  CInstance* inst;
};

// A doubly linked list of instances in the order they were added.
struct InstanceList {
  InstanceListNode* first = nullptr;
  InstanceListNode* last = nullptr;
  int32_t count = 0;

  void Append(CInstance* inst);
  // Unlinks the node of inst; false when it is not in the list.
  bool Remove(CInstance* inst);
  bool Contains(const CInstance* inst) const;
  void Clear();
};

// Bits of the object's flags word.
enum : uint32_t {
  OBJECT_FLAG_SOLID = 1u << 0,
  OBJECT_FLAG_VISIBLE = 1u << 1,
  OBJECT_FLAG_PERSISTENT = 1u << 2,
};

class CObjectQX {
 public:
  CObjectQX();
  ~CObjectQX();
  CObjectQX(const CObjectQX&) = delete;
  CObjectQX& operator=(const CObjectQX&) = delete;

  // Appends the instance to its own list and to the all-instances list of itself and of every
  // ancestor.
  void AddInstance(CInstance* inst);
  // Removes the instance from its own list and the all-instances lists of itself and ancestors.
  void RemoveInstanceAll(CInstance* inst);

  bool IsSolid() const { return (m_Flags & OBJECT_FLAG_SOLID) != 0; }
  bool IsVisible() const { return (m_Flags & OBJECT_FLAG_VISIBLE) != 0; }
  bool IsPersistent() const { return (m_Flags & OBJECT_FLAG_PERSISTENT) != 0; }

  int32_t m_Index = -1;
  char* m_pName = nullptr;  // owned
  int32_t m_SpriteIndex = -1;
  int32_t m_MaskIndex = -1;
  int32_t m_Depth = 0;
  int32_t m_ParentIndex = -100;  // -100: no parent
  uint32_t m_Flags = 0;
  InstanceList m_Instances;           // instances of exactly this object
  InstanceList m_InstancesRecursive;  // instances of this object and of its descendants
};

// The object of an index, or null when no object has that index.
CObjectQX* Object_Data(int index);
// Puts an object into the table at its m_Index (taking ownership; replaces what stood there).
// Returns false for a negative index.
bool Object_Set(CObjectQX* object);
// Deletes every object (shutdown, tests).
void Object_ClearAll();
int Object_Count();  // one past the highest index in use
