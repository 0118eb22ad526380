// SLinkedList: a doubly linked list of item pointers (the instance lists of every object).
// Nodes come from MemoryManager; items are owned only as far as Clear's policy says.
#pragma once

#include <cstdint>

#include "base/hash_table.h"
#include "base/memory_manager.h"

template <typename T>
class SLinkedList {
 public:
  struct Node {
    Node* next;
    Node* prev;
    T* item;
  };

  SLinkedList() = default;
  // Frees the nodes; the items are left alone.
  ~SLinkedList() { Clear(kHashKeepValue); }
  SLinkedList(const SLinkedList&) = delete;
  SLinkedList& operator=(const SLinkedList&) = delete;

  Node* Add(T* item) {
    Node* node = static_cast<Node*>(MemoryManager::Alloc(sizeof(Node), "SLinkedList", __LINE__, true));
    node->item = item;
    node->prev = last_;
    if (last_ != nullptr) last_->next = node;
    else first_ = node;
    last_ = node;
    ++count_;
    return node;
  }

  // Unlinks the first node holding `item` (the item itself is untouched).
  bool Remove(T* item) {
    for (Node* n = first_; n != nullptr; n = n->next) {
      if (n->item != item) continue;
      if (n->prev != nullptr) n->prev->next = n->next;
      else first_ = n->next;
      if (n->next != nullptr) n->next->prev = n->prev;
      else last_ = n->prev;
      MemoryManager::Free(n);
      --count_;
      return true;
    }
    return false;
  }

  void Clear(int policy) {
    Node* n = first_;
    while (n != nullptr) {
      Node* next = n->next;
      Container_ReleaseValue(n->item, policy);
      MemoryManager::Free(n);
      n = next;
    }
    first_ = last_ = nullptr;
    count_ = 0;
  }

  bool Contains(const T* item) const {
    for (Node* n = first_; n != nullptr; n = n->next)
      if (n->item == item) return true;
    return false;
  }

  Node* First() const { return first_; }
  Node* Last() const { return last_; }
  int32_t Count() const { return count_; }

 private:
  Node* first_ = nullptr;
  Node* last_ = nullptr;
  int32_t count_ = 0;
};
