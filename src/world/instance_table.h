// The instance-id table: every instance of the current room, active or deactivated, by id.
// 512 buckets selected by the low bits of the id; within a bucket, oldest first.
#pragma once

#include <cstdint>

class CInstance;

constexpr int INSTANCE_HASH_BUCKETS = 512;

void Instance_Hash_Add(CInstance* inst);
// mode 0: only removes the entry; 1: also cleans up and deletes the instance; 2: deletes it
// without clean-up. False when the id is absent.
bool Instance_Hash_Remove(int32_t id, int mode);
// Removes the entry of exactly this instance (ids may repeat while rooms are copied); false
// when it is not in the table. The instance itself is left alone.
bool Instance_Hash_RemoveInstance(CInstance* inst);
// The instance of an id, or null.
CInstance* Instance_Find(int32_t id);
int Instance_Hash_Count();
// Walks the table bucket by bucket (0 upwards), each bucket in chain order; the bucket index
// becomes -1 at the end. Removing the instance just yielded is allowed before the next call.
struct InstanceTableIterator {
  int bucket = 0;
  const void* next = nullptr;  // the table's node after the one yielded last
  bool started = false;
};
CInstance* Instance_IterateNext(InstanceTableIterator* it);
// Removes and deletes every instance (shutdown, tests).
void Instance_DeleteAll();
