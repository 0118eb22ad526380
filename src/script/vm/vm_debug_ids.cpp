// The remote debugger's ids for code, arrays and strings (see vm_debug_ids.h).
#include "script/vm/vm_debug_ids.h"

#include <cstddef>
#include <map>
#include <vector>

#include "script/code.h"
#include "script/rvalue.h"
#include "script/vm/vm_debug.h"

namespace {

// Code ranges start here and are never reused, so an id of a deleted code names nothing.
constexpr uint32_t kFirstCodeId = 0x00010000u;
// Array ids: a range of their own, below the string table's.
constexpr uint32_t kFirstArrayId = 0x60000000u;
constexpr size_t kMaxHeldArrays = 65536;

uint32_t g_NextCode = kFirstCodeId;
std::map<uint32_t, CCode*> g_Codes;  // base id -> code

struct HeldArray {
  uint32_t id;
  RValue holder;  // shares the array, so it cannot go while held
};
std::vector<HeldArray> g_Arrays;
uint32_t g_NextArray = kFirstArrayId;

int32_t CodeSize(CCode* code) {
  return code->m_pVM != nullptr && code->m_pVM->m_pBuffer != nullptr ? code->m_pVM->m_size : 0;
}

}  // namespace

uint32_t DebugId_OfCode(CCode* code) {
  if (code == nullptr) return 0;
  int32_t size = CodeSize(code);
  if (size <= 0) return 0;
  if (code->m_debugBase != 0) return code->m_debugBase;
  // The next range leaves a gap of one word, so no id is the end of one code and the start of
  // another; the ids run out only after about 4 GB of code was named.
  uint64_t next = static_cast<uint64_t>(g_NextCode) + ((static_cast<uint64_t>(size) + 3) & ~3ull) + 4;
  if (next >= kFirstArrayId) return 0;
  code->m_debugBase = g_NextCode;
  g_Codes[g_NextCode] = code;
  g_NextCode = static_cast<uint32_t>(next);
  return code->m_debugBase;
}

CCode* DebugId_FindCode(uint32_t address, int32_t* offset) {
  auto it = g_Codes.upper_bound(address);
  if (it == g_Codes.begin()) return nullptr;
  --it;
  CCode* code = it->second;
  uint32_t delta = address - it->first;
  if (delta >= static_cast<uint32_t>(CodeSize(code))) return nullptr;
  *offset = static_cast<int32_t>(delta);
  return code;
}

uint32_t DebugId_OfWords(const uint8_t* words) {
  if (words == nullptr) return 0;
  for (CCode* c = Code_Live_First(); c != nullptr; c = c->m_pLiveNext)
    if (c->m_pVM != nullptr && c->m_pVM->m_pBuffer == words) return DebugId_OfCode(c);
  return 0;
}

void DebugId_ForgetCode(CCode* code) {
  // A breakpoint must not outlive its code: its word would be written into freed memory.
  if (code->m_pVM != nullptr && code->m_pVM->m_pBuffer != nullptr) {
    const uint8_t* begin = code->m_pVM->m_pBuffer;
    const uint8_t* end = begin + code->m_pVM->m_size;
    for (int e = 0; e < VM_BREAKPOINT_ENTRIES; ++e) {
      uint32_t* at = VM_BreakpointAddress(e);
      auto* p = reinterpret_cast<const uint8_t*>(at);
      if (at != nullptr && p >= begin && p < end) VM_DeleteBreakpoint(at);
    }
  }
  auto it = g_Codes.find(code->m_debugBase);
  if (it != g_Codes.end() && it->second == code) g_Codes.erase(it);
  code->m_debugBase = 0;
}

uint32_t DebugId_OfArray(ValueArray* array) {
  if (array == nullptr) return 0;
  for (const HeldArray& h : g_Arrays)
    if (h.holder.pArray == array) return h.id;
  if (g_Arrays.size() >= kMaxHeldArrays || g_NextArray >= kDebugStringTableId) return 0;
  HeldArray h{g_NextArray++, RValue{}};
  RValue source{};
  source.kind = VALUE_ARRAY;
  source.pArray = array;
  RValue_Copy(&h.holder, &source);
  g_Arrays.push_back(h);
  return h.id;
}

ValueArray* DebugId_FindArray(uint32_t id) {
  for (const HeldArray& h : g_Arrays)
    if (h.id == id) return h.holder.pArray;
  return nullptr;
}

void DebugId_ForgetArrays() {
  std::vector<HeldArray> held;
  held.swap(g_Arrays);
  for (HeldArray& h : held) RValue_Free(&h.holder);
}
