// The six slot tables through which scripts know data structures by index. A new structure
// takes the lowest empty slot; the count of slots ever used never shrinks.
#pragma once

#include <cstdint>
#include <cstring>

#include "base/memory_manager.h"
#include "script/ds/ds_classes.h"

template <typename T>
struct DS_SlotTable {
  int32_t capacity = 0;
  T** items = nullptr;
  int32_t count = 0;
  // No slot below this index is empty: a new structure's search starts here, so that making many
  // structures in a row does not rescan the filled slots each time.
  int32_t lowestFree = 0;

  T* Get(int index) const {
    // One unsigned test covers both ends (the count is never negative).
    if (static_cast<uint32_t>(index) >= static_cast<uint32_t>(count)) return nullptr;
    return items[index];
  }
  bool InTable(int index) const { return index >= 0 && index < count; }

  int Add(T* object) {
    for (int i = lowestFree; i < count; ++i) {
      if (items[i] == nullptr) {
        items[i] = object;
        lowestFree = i + 1;
        return i;
      }
    }
    if (count >= capacity) {
      // Growth in proportion to the size: a table of many structures is not copied once per 16.
      int newCapacity = capacity + (capacity / 2 > 16 ? capacity / 2 : 16);
      auto* grown = static_cast<T**>(
          QX_ALLOC(static_cast<uint32_t>(newCapacity) * sizeof(T*), true));
      if (items != nullptr) {
        std::memcpy(grown, items, static_cast<size_t>(capacity) * sizeof(T*));
        QX_FREE(items);
      }
      items = grown;
      capacity = newCapacity;
    }
    items[count] = object;
    lowestFree = count + 1;
    return count++;
  }

  // Empties the slot first, then destroys: a structure reached again while it is being
  // destroyed finds its slot empty.
  void Destroy(int index) {
    T* object = Get(index);
    if (object == nullptr) return;
    items[index] = nullptr;
    if (index < lowestFree) lowestFree = index;
    delete object;
  }

  void DestroyAll() {
    for (int i = 0; i < count; ++i) Destroy(i);
    if (items != nullptr) QX_FREE(items);
    items = nullptr;
    capacity = 0;
    count = 0;
    lowestFree = 0;
  }
};

extern DS_SlotTable<CDS_Stack> g_DSStacks;
extern DS_SlotTable<CDS_Queue> g_DSQueues;
extern DS_SlotTable<CDS_List> g_DSLists;
extern DS_SlotTable<CDS_Map> g_DSMaps;
extern DS_SlotTable<CDS_Priority> g_DSPriorities;
extern DS_SlotTable<CDS_Grid> g_DSGrids;

// Destroys the map / list that a marked value owns (when its slot is filled and the structure
// is not being cleared right now, so a structure that contains itself survives its own clear).
void DS_DestroyOwnedMap(int index);
void DS_DestroyOwnedList(int index);

// Destroys every structure of every kind and empties the tables (shutdown, tests).
void DS_DestroyAll();
