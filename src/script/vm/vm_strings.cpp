// The handle table behind string slots of the value stack.
#include "script/vm/vm_strings.h"

#include <cstddef>
#include <vector>

#include "base/memory_manager.h"

namespace {

struct StringSlot {
  char* text;
  uint32_t level;  // run nesting level that created it
  bool used;
};

struct StringTable {
  std::vector<StringSlot> slots{StringSlot{nullptr, 0, true}};  // handle 0: the null string
  std::vector<uint32_t> freeHandles;
  uint32_t live = 0;
  uint32_t level = 0;
};

StringTable& Table() {
  static StringTable table;
  return table;
}

}  // namespace

uint32_t VMString_Adopt(char* text) {
  if (text == nullptr) return 0;
  StringTable& t = Table();
  uint32_t handle;
  if (!t.freeHandles.empty()) {
    handle = t.freeHandles.back();
    t.freeHandles.pop_back();
    t.slots[handle] = StringSlot{text, t.level, true};
  } else {
    handle = static_cast<uint32_t>(t.slots.size());
    t.slots.push_back(StringSlot{text, t.level, true});
  }
  ++t.live;
  return handle;
}

const char* VMString_Get(uint32_t handle) {
  StringTable& t = Table();
  if (handle == 0 || handle >= t.slots.size() || !t.slots[handle].used) return nullptr;
  return t.slots[handle].text;
}

char* VMString_Take(uint32_t handle) {
  StringTable& t = Table();
  if (handle == 0 || handle >= t.slots.size() || !t.slots[handle].used) return nullptr;
  char* text = t.slots[handle].text;
  t.slots[handle] = StringSlot{nullptr, 0, false};
  t.freeHandles.push_back(handle);
  --t.live;
  return text;
}

void VMString_Free(uint32_t handle) {
  char* text = VMString_Take(handle);
  if (text != nullptr) QX_FREE(text);
}

uint32_t VMString_Copy(uint32_t handle) {
  const char* text = VMString_Get(handle);
  if (text == nullptr) return 0;
  size_t n = 0;
  while (text[n] != 0) ++n;
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  for (size_t i = 0; i <= n; ++i) copy[i] = text[i];
  return VMString_Adopt(copy);
}

uint32_t VMString_LiveCount() { return Table().live; }

void VMString_SetLevel(uint32_t level) { Table().level = level; }

void VMString_FreeFromLevel(uint32_t level) {
  StringTable& t = Table();
  for (uint32_t h = 1; h < t.slots.size(); ++h)
    if (t.slots[h].used && t.slots[h].level >= level) VMString_Free(h);
}
