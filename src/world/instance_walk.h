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

}  // namespace instance_walk

// Visits every instance of the active list in order; `ahead` is how many places ahead the
// instances are fetched (more for short visits, fewer for visits that run events).
template <size_t Ahead, typename Visit>
void ActiveList_ForEach(InstanceActiveList& list, Visit visit) {
  const std::vector<CInstance*>& order = ActiveList_Order(list);
  CInstance* const* items = order.data();
  const size_t count = order.size();
  const uint64_t edits = g_InstanceListEdits;
  for (size_t k = 0; k < Ahead && k < count; ++k) instance_walk::Prefetch(items[k]);
  for (size_t k = 0; k < count; ++k) {
    CInstance* inst = items[k];
    CInstance* next = k + 1 < count ? items[k + 1] : nullptr;
    if (k + Ahead < count) instance_walk::Prefetch(items[k + Ahead]);
    visit(inst);
    if (g_InstanceListEdits == edits) continue;
    // An event changed a list: the array may be stale (or remade); follow the links.
    while (next != nullptr) {
      inst = next;
      next = inst->i_next;
      visit(inst);
    }
    return;
  }
}

// Visits every instance of the object's own list in order, like ActiveList_ForEach.
template <size_t Ahead, typename Visit>
void ObjectInstances_ForEach(CObjectQX* object, Visit visit) {
  const std::vector<ObjectInstanceEntry>& order = Object_InstanceOrder(object);
  const ObjectInstanceEntry* items = order.data();
  const size_t count = order.size();
  const uint64_t edits = g_InstanceListEdits;
  for (size_t k = 0; k < Ahead && k < count; ++k) instance_walk::Prefetch(items[k].item);
  for (size_t k = 0; k < count; ++k) {
    CInstance* inst = items[k].item;
    InstanceListNode* next = k + 1 < count ? items[k + 1].node : nullptr;
    if (k + Ahead < count) instance_walk::Prefetch(items[k + Ahead].item);
    visit(inst);
    if (g_InstanceListEdits == edits) continue;
    while (next != nullptr) {
      InstanceListNode* node = next;
      next = node->next;
      visit(node->item);
    }
    return;
  }
}
