// The handle table behind string slots of the value stack.
#include "script/vm/vm_strings.h"

#include <cstddef>
#include <vector>

#include "base/memory_manager.h"

namespace {

// Keeps string texts behind small integer handles and remembers for each whether the slot owns its
// text or only borrows it. Texts enter through NewHandle, which tags them with the current run
// level, and leave through VMString_TakeView, which gives up the handle and tells who has to free
// the text. All calls work on one table created at first use, without locking.
struct StringSlot {
  char* text;
  uint32_t level;  // run nesting level that created it
  bool used;
  bool borrowed;   // the text is not the slot's: never freed, copied when taken over
};

struct StringTable {
  std::vector<StringSlot> slots{StringSlot{nullptr, 0, true, false}};  // handle 0: the null string
  std::vector<uint32_t> freeHandles;
  uint32_t live = 0;
  uint32_t level = 0;
};

StringTable& Table() {
  static StringTable table;
  return table;
}

char* CopyOf(const char* text) {
  size_t n = 0;
  while (text[n] != 0) ++n;
  // One byte more than the length, because the loop below also copies the terminator.
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  for (size_t i = 0; i <= n; ++i) copy[i] = text[i];
  return copy;
}

uint32_t NewHandle(char* text, bool borrowed) {
  if (text == nullptr) return 0;
  StringTable& t = Table();
  uint32_t handle;
  // A released handle is reused, last released first: after 2 and then 5 are released, the next
  // new handle is 5. A handle kept past its release may therefore name another string.
  if (!t.freeHandles.empty()) {
    handle = t.freeHandles.back();
    t.freeHandles.pop_back();
    t.slots[handle] = StringSlot{text, t.level, true, borrowed};
  } else {
    handle = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(StringSlot{text, t.level, true, borrowed});
  }
  ++t.live;
  return handle;
}

// The slot of a handle in use, or null.
StringSlot* SlotOf(uint32_t handle) {
  StringTable& t = Table();
  if (handle == 0 || handle >= t.slots.size() || !t.slots[handle].used) return nullptr;
  return &t.slots[handle];
}

// The handle must be in use: releasing it twice would list it twice as free, and two strings would
// then share it. The text itself is not freed here.
void Release(uint32_t handle) {
  StringTable& t = Table();
  t.slots[handle] = StringSlot{nullptr, 0, false, false};
  t.freeHandles.push_back(handle);
  --t.live;
}

}  // namespace

uint32_t VMString_Adopt(char* text) { return NewHandle(text, false); }

uint32_t VMString_Borrow(const char* text) { return NewHandle(const_cast<char*>(text), true); }

const char* VMString_Get(uint32_t handle) {
  const StringSlot* slot = SlotOf(handle);
  return slot != nullptr ? slot->text : nullptr;
}

const char* VMString_TakeView(uint32_t handle, bool* owned) {
  *owned = false;
  StringSlot* slot = SlotOf(handle);
  if (slot == nullptr) return nullptr;
  // Read before Release, which overwrites the slot.
  const char* text = slot->text;
  *owned = !slot->borrowed;
  Release(handle);
  return text;
}

char* VMString_Take(uint32_t handle) {
  bool owned;
  const char* text = VMString_TakeView(handle, &owned);
  if (text == nullptr) return nullptr;
  return owned ? const_cast<char*>(text) : CopyOf(text);
}

void VMString_Free(uint32_t handle) {
  bool owned;
  const char* text = VMString_TakeView(handle, &owned);
  if (owned && text != nullptr) QX_FREE(const_cast<char*>(text));
}

uint32_t VMString_Copy(uint32_t handle) {
  const StringSlot* slot = SlotOf(handle);
  if (slot == nullptr) return 0;
  // The slot pointer must not be used after this call or the next one, since adding a slot can
  // move the whole vector.
  if (slot->borrowed) return VMString_Borrow(slot->text);
  return VMString_Adopt(CopyOf(slot->text));
}

uint32_t VMString_LiveCount() { return Table().live; }

void VMString_SetLevel(uint32_t level) { Table().level = level; }

// With level 2, strings tagged 2 or 3 are freed and those tagged 1 stay. Freeing never resizes the
// slots, so the loop is steady.
void VMString_FreeFromLevel(uint32_t level) {
  StringTable& t = Table();
  for (uint32_t h = 1; h < t.slots.size(); ++h)
    if (t.slots[h].used && t.slots[h].level >= level) VMString_Free(h);
}
