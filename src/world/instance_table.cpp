// The instance-id table: 512 buckets by the low bits of the id, each a chain in insertion order.
#include "world/instance_table.h"

#include <cstddef>
#include <vector>

#include "world/instance.h"

namespace {

std::vector<CInstance*> g_Buckets[INSTANCE_HASH_BUCKETS];
int g_Count = 0;

std::vector<CInstance*>& BucketOf(int32_t id) {
  return g_Buckets[static_cast<uint32_t>(id) & (INSTANCE_HASH_BUCKETS - 1)];
}

}  // namespace

void Instance_Hash_Add(CInstance* inst) {
  BucketOf(inst->i_id).push_back(inst);
  ++g_Count;
}

bool Instance_Hash_Remove(int32_t id, int mode) {
  std::vector<CInstance*>& bucket = BucketOf(id);
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i]->i_id != id) continue;
    CInstance* inst = bucket[i];
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
    --g_Count;
    if (mode == 1) {
      delete inst;  // the destructor does the clean-up
    } else if (mode == 2) {
      inst->i_object = nullptr;  // freed without leaving the object lists' clean-up to run
      delete inst;
    }
    return true;
  }
  return false;
}

namespace {

bool EraseFrom(std::vector<CInstance*>& bucket, CInstance* inst) {
  for (size_t i = 0; i < bucket.size(); ++i) {
    if (bucket[i] != inst) continue;
    bucket.erase(bucket.begin() + static_cast<std::ptrdiff_t>(i));
    --g_Count;
    return true;
  }
  return false;
}

}  // namespace

bool Instance_Hash_RemoveInstance(CInstance* inst) {
  if (inst == nullptr) return false;
  if (EraseFrom(BucketOf(inst->i_id), inst)) return true;
  // An id changed without moving the entry leaves it in its old bucket: an instance that is
  // deleted must leave the table all the same.
  for (auto& bucket : g_Buckets)
    if (EraseFrom(bucket, inst)) return true;
  return false;
}

CInstance* Instance_Find(int32_t id) {
  for (CInstance* inst : BucketOf(id))
    if (inst->i_id == id) return inst;
  return nullptr;
}

int Instance_Hash_Count() { return g_Count; }

CInstance* Instance_IterateNext(InstanceTableIterator* it) {
  while (it->bucket >= 0 && it->bucket < INSTANCE_HASH_BUCKETS) {
    std::vector<CInstance*>& bucket = g_Buckets[it->bucket];
    // The instance yielded last may have left the table: its successor moved into its place.
    if (it->position > 0 && (it->position > static_cast<int>(bucket.size()) ||
                             bucket[static_cast<size_t>(it->position - 1)] != it->last))
      --it->position;
    if (it->position < static_cast<int>(bucket.size())) {
      it->last = bucket[static_cast<size_t>(it->position++)];
      return it->last;
    }
    ++it->bucket;
    it->position = 0;
  }
  it->bucket = -1;
  return nullptr;
}

void Instance_DeleteAll() {
  for (auto& bucket : g_Buckets) {
    for (CInstance* inst : bucket) delete inst;
    bucket.clear();
  }
  g_Count = 0;
}
