// CHash: a hash table keyed by a 32-bit number with a fixed power-of-two bucket count (no
// rehashing). Keys are not unique: Insert never checks, and Find and Delete take the oldest
// node of a key. Tables keyed by text or script values hash the key with CRC-32 first.
// Nodes and the bucket array come from MemoryManager; the table owns its values only as far as
// the policy passed to Delete, Clear and Destroy says.
#pragma once

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "base/memory_manager.h"

// What the removing operations do with a value.
enum HashValuePolicy : int {
  kHashKeepValue = 0,    // left alone
  kHashDeleteValue = 1,  // deleted with its destructor
  kHashFreeValue = 2,    // released with MemoryManager::Free
};

template <typename V>
inline void Container_ReleaseValue(V* value, int policy) {
  if (value == nullptr) return;
  if (policy == kHashDeleteValue) {
    if constexpr (std::is_object_v<V>) delete value;
  } else if (policy == kHashFreeValue) {
    MemoryManager::Free(const_cast<std::remove_const_t<V>*>(value));
  }
}

template <typename V>
class CHash {
 public:
  struct Node {
    Node* prev;
    Node* next;
    uint32_t key;
    V* value;
  };
  struct Bucket {
    Node* first;
    Node* last;
  };
  // Bucket index and node of a walk over the table; past the end: index -1 and no node.
  struct Iterator {
    int32_t bucket;
    Node* node;
    const CHash* table;
  };

  // `bucketCount` is rounded up to a power of two (at least 1).
  explicit CHash(uint32_t bucketCount) {
    uint32_t n = 1;
    while (n < bucketCount && n < (1u << 24)) n <<= 1;  // at most 16M buckets
    buckets_ = static_cast<Bucket*>(MemoryManager::Alloc(n * sizeof(Bucket), "Hash", __LINE__, true));
    mask_ = n - 1;
    count_ = 0;
  }
  // Frees the nodes and the bucket array; values are left alone.
  ~CHash() {
    Clear(kHashKeepValue);
    MemoryManager::Free(buckets_);
  }
  CHash(const CHash&) = delete;
  CHash& operator=(const CHash&) = delete;

  // Clear with the policy, then the bucket array and the table itself.
  static void Destroy(CHash* table, int policy) {
    if (table == nullptr) return;
    table->Clear(policy);
    delete table;
  }

  Node* Insert(uint32_t key, V* value) {
    Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "Hash", __LINE__, true));
    node->key = key;
    node->value = value;
    Bucket& b = buckets_[key & mask_];
    node->prev = b.last;
    if (b.last != nullptr) b.last->next = node;
    else b.first = node;
    b.last = node;
    ++count_;
    return node;
  }

  V* Find(uint32_t key) const {
    Node* node = FindNode(key);
    return node != nullptr ? node->value : nullptr;
  }

  Node* FindNode(uint32_t key) const {
    for (Node* n = buckets_[key & mask_].first; n != nullptr; n = n->next)
      if (n->key == key) return n;
    return nullptr;
  }

  bool Delete(uint32_t key, int policy) {
    Node* node = FindNode(key);
    if (node == nullptr) return false;
    Unlink(node);
    Container_ReleaseValue(node->value, policy);
    MemoryManager::Free(node);
    --count_;
    return true;
  }

  // Removes one given node (for walkers that already hold it).
  void DeleteNode(Node* node, int policy) {
    if (node == nullptr) return;
    Unlink(node);
    Container_ReleaseValue(node->value, policy);
    MemoryManager::Free(node);
    --count_;
  }

  void Clear(int policy) {
    for (int64_t i = mask_; i >= 0; --i) {
      Node* n = buckets_[i].first;
      buckets_[i].first = nullptr;
      buckets_[i].last = nullptr;
      while (n != nullptr) {
        Node* next = n->next;
        Container_ReleaseValue(n->value, policy);
        MemoryManager::Free(n);
        --count_;
        n = next;
      }
    }
  }

  // Iteration: buckets in ascending order, nodes of a bucket in insertion order.
  Iterator First() const {
    Iterator it{-1, nullptr, this};
    for (uint32_t i = 0; i <= mask_; ++i)
      if (buckets_[i].first != nullptr) return Iterator{static_cast<int32_t>(i), buckets_[i].first, this};
    return it;
  }
  void Next(Iterator* it) const {
    if (it->node == nullptr) return;
    if (it->node->next != nullptr) {
      it->node = it->node->next;
      return;
    }
    for (uint32_t i = static_cast<uint32_t>(it->bucket) + 1; i <= mask_; ++i)
      if (buckets_[i].first != nullptr) {
        it->bucket = static_cast<int32_t>(i);
        it->node = buckets_[i].first;
        return;
      }
    it->bucket = -1;
    it->node = nullptr;
  }

  int32_t Count() const { return count_; }
  uint32_t Mask() const { return mask_; }
  const Bucket& BucketAt(uint32_t i) const { return buckets_[i & mask_]; }

 private:
  void Unlink(Node* node) {
    Bucket& b = buckets_[node->key & mask_];
    if (node->prev != nullptr) node->prev->next = node->next;
    else b.first = node->next;
    if (node->next != nullptr) node->next->prev = node->prev;
    else b.last = node->prev;
  }

  Bucket* buckets_;
  uint32_t mask_;
  int32_t count_;
};
