// ResourceTable: the table of one kind of game resource (sprites, backgrounds; fonts, sounds,
// paths and time lines take the same shape): slots by index, each holding a resource and its
// name, both owned by the table. A slot is never reused: adding appends a slot, deleting empties
// one and keeps its index, so an index that a game holds never comes to mean another resource.
#pragma once

#include <cstddef>
#include <cstring>
#include <vector>

template <typename T>
class ResourceTable {
 public:
  ResourceTable() = default;
  ~ResourceTable() { Clear(); }
  ResourceTable(const ResourceTable&) = delete;
  ResourceTable& operator=(const ResourceTable&) = delete;

  int Count() const { return static_cast<int>(slots_.size()); }
  bool InRange(int index) const { return index >= 0 && static_cast<size_t>(index) < slots_.size(); }

  // The resource of a slot; null when the index is out of range or the slot is empty.
  T* Get(int index) const { return InRange(index) ? slots_[static_cast<size_t>(index)].item : nullptr; }
  // The name of a slot that holds a resource; null when out of range, empty or unnamed. The text
  // stays valid until the slot's name changes or the slot is emptied.
  const char* Name(int index) const {
    return Get(index) != nullptr ? slots_[static_cast<size_t>(index)].name : nullptr;
  }
  // The index of the first slot holding a resource named exactly `name`; -1 when none.
  int Find(const char* name) const {
    if (name == nullptr) return -1;
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].item != nullptr && slots_[i].name != nullptr && std::strcmp(slots_[i].name, name) == 0)
        return static_cast<int>(i);
    return -1;
  }

  // Appends a slot holding `item` (the table owns it from now on) and a copy of `name`; its index.
  int Add(T* item, const char* name) {
    slots_.push_back(Slot{item, CopyName(name)});
    return Count() - 1;
  }
  // Puts `item` into a slot in range (owned from now on), deleting the resource there; the name
  // stays. False, and `item` not taken, when the index is out of range.
  bool Put(int index, T* item) {
    if (!InRange(index)) return false;
    Slot& slot = slots_[static_cast<size_t>(index)];
    if (slot.item != item) delete slot.item;
    slot.item = item;
    return true;
  }
  // Gives a slot in range a copy of `name` (null: no name).
  void SetName(int index, const char* name) {
    if (!InRange(index)) return;
    Slot& slot = slots_[static_cast<size_t>(index)];
    char* copy = CopyName(name);
    delete[] slot.name;
    slot.name = copy;
  }
  // Deletes the resource and the name of a slot, which stays, empty; false when it held no
  // resource.
  bool Delete(int index) {
    if (Get(index) == nullptr) return false;
    Free(slots_[static_cast<size_t>(index)]);
    return true;
  }
  // Removes the last slot altogether (an add that failed gives its index back).
  void RemoveLast() {
    if (slots_.empty()) return;
    Free(slots_.back());
    slots_.pop_back();
  }
  // Deletes everything and leaves `count` empty slots (for a chunk reader to fill).
  void Reset(int count) {
    Clear();
    if (count > 0) slots_.resize(static_cast<size_t>(count));
  }
  void Clear() {
    for (Slot& slot : slots_) Free(slot);
    slots_.clear();
  }
  // Calls f(index, resource) for every slot that holds a resource, in index order.
  template <typename F>
  void ForEach(F f) const {
    for (size_t i = 0; i < slots_.size(); ++i)
      if (slots_[i].item != nullptr) f(static_cast<int>(i), slots_[i].item);
  }

 private:
  struct Slot {
    T* item = nullptr;
    char* name = nullptr;
  };

  static char* CopyName(const char* name) {
    if (name == nullptr) return nullptr;
    size_t n = std::strlen(name);
    char* copy = new char[n + 1];
    std::memcpy(copy, name, n + 1);
    return copy;
  }
  static void Free(Slot& slot) {
    delete slot.item;
    delete[] slot.name;
    slot.item = nullptr;
    slot.name = nullptr;
  }

  std::vector<Slot> slots_;
};
