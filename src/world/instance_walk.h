// The step's walks over a room's active instances and over an object's own instances. Each
// list keeps a snapshot array of its instances in order, remade only after the list changed;
// a walk reads the array and fetches the instances a few places ahead, instead of chasing one
// link per instance (a chain of cache misses in a large room).
//
// The walks visit exactly what a walk along the links would that reads each next link before
// visiting an instance (so an instance may destroy itself, and instances created by an event
// are met as the links would meet them): while no list changes the array holds those next
// links; once an event changes any instance list, the walk goes on along the links from the
// next one it had read.
#pragma once

#include <cstddef>
#include <vector>

#include "world/instance.h"
#include "world/object.h"
#include "world/room.h"

// The list in order; remade when the list changed since the last call.
const std::vector<CInstance*>& ActiveList_Order(InstanceActiveList& list);
const std::vector<ObjectInstanceEntry>& Object_InstanceOrder(CObjectQX* object);

namespace instance_walk {

// Asks for the first two cache lines of an instance (the fields the walks and the events'
// built-in variables read) ahead of its visit.
inline void Prefetch(const CInstance* inst) {
  const char* at = reinterpret_cast<const char*>(inst);
  __builtin_prefetch(at);
  __builtin_prefetch(at + 64);
}

// The instance of an array entry, and the walk along the links from an entry on (each next
// link read before the visit).
inline CInstance* ItemOf(CInstance* entry) { return entry; }
inline CInstance* ItemOf(const ObjectInstanceEntry& entry) { return entry.item; }

template <typename Visit>
void FollowLinks(CInstance* from, Visit& visit) {
  for (CInstance* inst = from; inst != nullptr;) {
    CInstance* next = inst->i_next;
    visit(inst);
    inst = next;
  }
}

template <typename Visit>
void FollowLinks(const ObjectInstanceEntry& from, Visit& visit) {
  for (InstanceListNode* node = from.node; node != nullptr;) {
    InstanceListNode* next = node->next;
    visit(node->item);
    node = next;
  }
}

// Visits the instances of a snapshot array, fetching them `Ahead` places ahead.
template <size_t Ahead, typename Entry, typename Visit>
void Walk(const std::vector<Entry>& order, Visit& visit) {
  const Entry* items = order.data();
  const size_t count = order.size();
  const uint64_t edits = g_InstanceListEdits;
  for (size_t k = 0; k < Ahead && k < count; ++k) Prefetch(ItemOf(items[k]));
  for (size_t k = 0; k + 1 < count; ++k) {
    Entry next = items[k + 1];
    if (k + Ahead < count) Prefetch(ItemOf(items[k + Ahead]));
    visit(ItemOf(items[k]));
    if (g_InstanceListEdits == edits) continue;
    // An event changed a list: the array may be stale (or remade); follow the links.
    FollowLinks(next, visit);
    return;
  }
  if (count > 0) visit(ItemOf(items[count - 1]));
}

}  // namespace instance_walk

// Visits every instance of the active list in order; `Ahead` is how many places ahead the
// instances are fetched (more for short visits, fewer for visits that run events).
template <size_t Ahead, typename Visit>
void ActiveList_ForEach(InstanceActiveList& list, Visit visit) {
  instance_walk::Walk<Ahead>(ActiveList_Order(list), visit);
}

// Visits every instance of the object's own list in order, like ActiveList_ForEach.
template <size_t Ahead, typename Visit>
void ObjectInstances_ForEach(CObjectQX* object, Visit visit) {
  instance_walk::Walk<Ahead>(Object_InstanceOrder(object), visit);
}
