// The instance-id table: a CHash of 512 buckets keyed by the id, each bucket a chain in insertion
// order. An entry keeps the key it was added with; lookups compare the instance's current id, so
// an id changed without rehashing is found where it was filed only while it still hashes there.
#include "world/instance_table.h"

#include "base/hash_table.h"
#include "world/instance.h"

namespace {

using InstanceHash = CHash<CInstance>;

InstanceHash& Table() {
  static InstanceHash table(INSTANCE_HASH_BUCKETS);
  return table;
}

InstanceHash::Node* FirstOf(int32_t id) { return Table().BucketAt(static_cast<uint32_t>(id)).first; }

// The node of exactly this instance in one bucket, or null.
InstanceHash::Node* NodeIn(InstanceHash::Node* node, const CInstance* inst) {
  for (; node != nullptr; node = node->next)
    if (node->value == inst) return node;
  return nullptr;
}

}  // namespace

void Instance_Hash_Add(CInstance* inst) { Table().Insert(static_cast<uint32_t>(inst->i_id), inst); }

bool Instance_Hash_Remove(int32_t id, int mode) {
  for (InstanceHash::Node* node = FirstOf(id); node != nullptr; node = node->next) {
    CInstance* inst = node->value;
    if (inst->i_id != id) continue;
    Table().DeleteNode(node, kHashKeepValue);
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

bool Instance_Hash_RemoveInstance(CInstance* inst) {
  if (inst == nullptr) return false;
  InstanceHash& table = Table();
  InstanceHash::Node* node = NodeIn(FirstOf(inst->i_id), inst);
  // An id changed without moving the entry leaves it in its old bucket: an instance that is
  // deleted must leave the table all the same.
  for (uint32_t b = 0; node == nullptr && b <= table.Mask(); ++b) node = NodeIn(table.BucketAt(b).first, inst);
  if (node == nullptr) return false;
  table.DeleteNode(node, kHashKeepValue);
  return true;
}

CInstance* Instance_Find(int32_t id) {
  for (InstanceHash::Node* node = FirstOf(id); node != nullptr; node = node->next)
    if (node->value->i_id == id) return node->value;
  return nullptr;
}

int Instance_Hash_Count() { return Table().Count(); }

CInstance* Instance_IterateNext(InstanceTableIterator* it) {
  InstanceHash& table = Table();
  if (it->bucket < 0) return nullptr;
  InstanceHash::Iterator walk{it->bucket, nullptr, &table};
  if (!it->started) {
    walk = table.First();
    it->started = true;
  } else if (it->next != nullptr) {
    walk.node = static_cast<InstanceHash::Node*>(const_cast<void*>(it->next));
  } else {
    // The last one yielded ended its bucket: go on from the next bucket.
    walk.node = nullptr;
    while (walk.node == nullptr && static_cast<uint32_t>(++walk.bucket) <= table.Mask())
      walk.node = table.BucketAt(static_cast<uint32_t>(walk.bucket)).first;
  }
  if (walk.node == nullptr) {
    it->bucket = -1;
    return nullptr;
  }
  // The successor is taken now, so the caller may remove the instance it is given.
  it->bucket = walk.bucket;
  it->next = walk.node->next;
  return walk.node->value;
}

void Instance_DeleteAll() { Table().Clear(kHashDeleteValue); }
