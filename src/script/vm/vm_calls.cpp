// call, ret, exit and the end of a script's code: built-in and extension functions run at once;
// a script call saves the caller in a frame and switches the state to the script's code, so
// scripts nest on the value stack without native recursion.
#include <cstring>
#include <memory>
#include <vector>

#include "platform/console.h"
#include "script/vm/vm_links.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm_state.h"

namespace {

// Local variable lists by call nesting depth, kept for reuse for the whole process (beside the
// call code so that a script call's take and release inline).
std::vector<CVariableList*>* const g_LocalPool = new std::vector<CVariableList*>();
size_t g_LocalDepth = 0;

void FreeArguments(uint8_t* sp, int count) {
  for (int i = 0; i < count; ++i) {
    RValue v;
    VM_ReadValue(sp + 16 * i, &v);
    RValue_Free(&v);
  }
}

// Runs a function that takes the argument array: the values are handed over 8-byte aligned (a
// copy when the stack slot is not), freed afterwards, and the result replaces them.
template <typename Call>
uint8_t* CallWithArguments(uint8_t* sp, int count, Call&& call) {
  RValue result;
  result.ptr = nullptr;
  result.kind = VALUE_REAL;
  result.spare = 0;
  if ((reinterpret_cast<uintptr_t>(sp) & 7) == 0) {
    call(&result, reinterpret_cast<RValue*>(sp));
    FreeArguments(sp, count);
  } else {
    RValue args[VM_MAX_CALL_ARGUMENTS];
    std::memcpy(args, sp, 16 * static_cast<size_t>(count));
    call(&result, args);
    for (int i = 0; i < count; ++i) RValue_Free(&args[i]);
  }
  sp += 16 * count - 16;
  VM_WriteValue(sp, result);
  return sp;
}

// The rare steps of the call path stay out of line, so the common path saves few registers.
__attribute__((noinline, cold)) void GrowLocalPool() { g_LocalPool->push_back(new CVariableList()); }
__attribute__((noinline)) void ClearLocals(CVariableList* list) { list->Clear(); }

inline CVariableList* TakeLocals() {
  std::vector<CVariableList*>& pool = *g_LocalPool;
  // Compared as pointers: no division by the element size on every call.
  if (pool.data() + g_LocalDepth == std::to_address(pool.end())) GrowLocalPool();
  CVariableList* list = pool.data()[g_LocalDepth++];
  if (list->Count() > 0) ClearLocals(list);
  return list;
}

inline void ReleaseLocals() {
  if (g_LocalDepth == 0) return;
  CVariableList* list = g_LocalPool->data()[--g_LocalDepth];
  if (list->Count() > 0) ClearLocals(list);
}

// 16 bytes moved as one vector. The moves below are spelled out by count so that they stay a
// handful of register moves: a loop over a run of slots may become a library copy or fill call,
// which costs more than the one or two slots a call usually moves.
typedef int64_t Slot16 __attribute__((vector_size(16), aligned(1), may_alias));

#define QX_SLOT_CASE(n) \
  case n:               \
    to[n - 1] = from[n - 1]; \
    [[fallthrough]];

// Copies the first n (0 to 16) slots.
inline void CopySlots(Slot16* to, const Slot16* from, int n) {
  switch (n) {
    QX_SLOT_CASE(16) QX_SLOT_CASE(15) QX_SLOT_CASE(14) QX_SLOT_CASE(13)
    QX_SLOT_CASE(12) QX_SLOT_CASE(11) QX_SLOT_CASE(10) QX_SLOT_CASE(9)
    QX_SLOT_CASE(8) QX_SLOT_CASE(7) QX_SLOT_CASE(6) QX_SLOT_CASE(5)
    QX_SLOT_CASE(4) QX_SLOT_CASE(3) QX_SLOT_CASE(2) QX_SLOT_CASE(1)
    default:
      break;
  }
}
#undef QX_SLOT_CASE

// Clears the first n (0 to 16) slots.
inline void ClearSlots(Slot16* to, int n) {
  static const Slot16 zeros[SCRIPT_ARGUMENT_COUNT] = {};
  CopySlots(to, zeros, n);
}

inline Slot16* ArgumentSlots() { return reinterpret_cast<Slot16*>(static_cast<void*>(g_Arguments)); }

// The caller's written slots (those below the mark) go into the frame, the call's `count`
// values from the stack move into the slots without copies, and the caller's other written
// slots are cleared; every slot from `count` up then holds the cleared value.
inline void SaveAndLoadArguments(VMFrame* f, const uint8_t* sp, int count) {
  Slot16* slots = ArgumentSlots();
  const int mark = g_ArgumentMark;
  f->argumentMark = mark;
  if (mark <= 2 && count <= 2) {
    // The common case: the first two slots as two fixed moves each way (a slot at or above the
    // mark is cleared, so moving it along changes nothing).
    const Slot16 zero = {0, 0};
    const Slot16* values = reinterpret_cast<const Slot16*>(sp);
    Slot16* saved = reinterpret_cast<Slot16*>(static_cast<void*>(f->arguments));
    saved[0] = slots[0];
    saved[1] = slots[1];
    slots[0] = count > 0 ? values[0] : zero;
    slots[1] = count > 1 ? values[1] : zero;
    g_ArgumentMark = count;
    return;
  }
  CopySlots(reinterpret_cast<Slot16*>(static_cast<void*>(f->arguments)), slots, mark);
  CopySlots(slots, reinterpret_cast<const Slot16*>(sp), count);
  if (mark > count) ClearSlots(slots + count, mark - count);
  g_ArgumentMark = count;
}

}  // namespace

namespace {

__attribute__((noinline)) void FreeFirstTwo() {
  RValue_Free(&g_Arguments[0]);
  RValue_Free(&g_Arguments[1]);
}

// The callee's slots are released (reals need nothing); those the caller had not written are
// cleared, then the caller's come back.
inline void RestoreArguments(const VMFrame& f) {
  const int mark = g_ArgumentMark;
  const int saved = f.argumentMark;
  Slot16* slots = ArgumentSlots();
  if (mark <= 2 && saved <= 2) {
    // The common case, as in the call: two fixed moves.
    if (((g_Arguments[0].kind | g_Arguments[1].kind) & KIND_MASK) != VALUE_REAL) FreeFirstTwo();
    const Slot16 zero = {0, 0};
    const Slot16* from = reinterpret_cast<const Slot16*>(static_cast<const void*>(f.arguments));
    slots[0] = saved > 0 ? from[0] : zero;
    slots[1] = saved > 1 ? from[1] : zero;
    g_ArgumentMark = saved;
    return;
  }
  uint32_t kinds = VALUE_REAL;
  for (int i = 0; i < mark; ++i) kinds |= g_Arguments[i].kind & KIND_MASK;
  if (kinds != VALUE_REAL)
    for (int i = 0; i < mark; ++i)
      if (RValue_GetKind(&g_Arguments[i]) != VALUE_REAL) RValue_Free(&g_Arguments[i]);
  if (mark > saved) ClearSlots(slots + saved, mark - saved);
  CopySlots(slots, reinterpret_cast<const Slot16*>(static_cast<const void*>(f.arguments)), saved);
  g_ArgumentMark = saved;
}

// Scripts found on the call path, by index: a call finds its callee with one compare instead of
// the script table's chain of loads. Entries hold only while the epoch stays; it moves on with
// every start and end of a run, so a changed script table or changed hooks are never seen stale.
struct CachedScript {
  int32_t index = -1;
  uint32_t epoch = 0;
  VMCodeRef code;
};
constexpr int32_t SCRIPT_CACHE_SIZE = 256;  // a power of two
CachedScript g_ScriptCache[SCRIPT_CACHE_SIZE];
uint32_t g_ScriptCacheEpoch = 1;

// Built-in and extension functions: they run at once with the values on the stack.
__attribute__((noinline)) uint8_t* CallFunction(int32_t id, int count, uint8_t* sp,
                                                VMExecState* s) {
  if (id >= VM_FUNCTION_EXTENSION_BASE) {
    int32_t index = id - VM_FUNCTION_EXTENSION_BASE;
    return CallWithArguments(sp, count, [&](RValue* result, RValue* args) {
      if (g_VMLinks.callExtension != nullptr) g_VMLinks.callExtension(index, count, args, result);
    });
  }
  if (g_VMCallTrace) {
    const char* name = g_VMLinks.builtinName != nullptr ? g_VMLinks.builtinName(id) : nullptr;
    g_pDebugConsole->Output("func call = %s\n", name != nullptr ? name : "<unknown>");
  }
  CInstance* self = s->self;
  CInstance* other = s->other;
  return CallWithArguments(sp, count, [&](RValue* result, RValue* args) {
    bool called = g_VMLinks.callBuiltin != nullptr &&
                  g_VMLinks.callBuiltin(id, result, self, other, count, args);
    if (!called) g_pDebugConsole->Output("call to non-existent function %d\n", id);
  });
}

// A script without code: its values are dropped and the call gives real 0.
__attribute__((noinline)) uint8_t* CallEmptyScript(int count, uint8_t* sp) {
  return CallWithArguments(sp, count, [](RValue*, RValue*) {});
}

__attribute__((noinline, cold)) void GrowFrames(VMExecState* s) { s->frames.emplace_back(); }

__attribute__((noinline)) void DropWithRecords(VMExecState* s, uint32_t count) {
  s->withRecords.resize(count);
}

// Looks a script up through the hooks and keeps it: null when there is no such script.
__attribute__((noinline)) const VMCodeRef* FindAndCacheScript(int32_t index) {
  VMCodeRef code;
  if (g_VMLinks.findScript == nullptr || !g_VMLinks.findScript(index, &code)) return nullptr;
  CachedScript& entry = g_ScriptCache[index & (SCRIPT_CACHE_SIZE - 1)];
  entry.index = index;
  entry.epoch = g_ScriptCacheEpoch;
  entry.code = code;
  return &entry.code;
}

}  // namespace

void VM_RestoreCallerArguments(const VMFrame& f) { RestoreArguments(f); }

void VM_ForgetScripts() {
  if (++g_ScriptCacheEpoch == 0) {  // wrapped: old entries could match again
    for (CachedScript& entry : g_ScriptCache) entry = CachedScript{};
    g_ScriptCacheEpoch = 1;
  }
}

CVariableList* VM_PushCallFrame() { return TakeLocals(); }

void VM_PopCallFrame() { ReleaseLocals(); }

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  if (VM_Type1(word) != VMT_INT) {
    VM_Error(s, "DoCall :: Execution Engine type error");
    return sp;
  }
  int32_t id = VM_ReadI32(operand);
  int count = static_cast<int>(VM_Operand16(word));
  if (count > VM_MAX_CALL_ARGUMENTS || sp + 16 * count > s->stackTop) {
    VM_Error(s, "DoCall :: Execution Engine - bad argument count %d", count);
    return sp;
  }

  if (id >= VM_FUNCTION_EXTENSION_BASE || id < VM_FUNCTION_SCRIPT_BASE)
    return CallFunction(id, count, sp, s);

  const int32_t index = id - VM_FUNCTION_SCRIPT_BASE;
  const CachedScript& entry = g_ScriptCache[index & (SCRIPT_CACHE_SIZE - 1)];
  const VMCodeRef* found = entry.index == index && entry.epoch == g_ScriptCacheEpoch
                               ? &entry.code
                               : FindAndCacheScript(index);
  if (found == nullptr) {
    VM_Error(s, "call to non-existent script\n");
    return sp;
  }
  const VMCodeRef& callee = *found;
  if (callee.words == nullptr || callee.size < 4) return CallEmptyScript(count, sp);
  if (g_VMCallTrace) g_pDebugConsole->Output("script call = %s\n", callee.name);

  // Frame records are kept for reuse: deep recursion fills them once.
  if (s->frames.data() + s->callDepth == std::to_address(s->frames.end())) GrowFrames(s);
  VMFrame& f = s->frames.data()[s->callDepth];
  f.pc = s->pc;
  f.self = s->self;
  f.other = s->other;
  f.code = s->code;
  f.reserved = s->reserved;
  f.argumentCount = g_ArgumentCount;
  f.callerFrameDistance = s->frameDistance;
  f.locals = s->locals;
  f.withRecords = static_cast<uint32_t>(s->withRecords.size());
  SaveAndLoadArguments(&f, sp, count);

  uint8_t* frame = sp + 16 * count - VM_FRAME_SIZE;
  f.frameDistance = static_cast<uint32_t>(s->stackTop - frame);
  s->pc = 0;
  s->code = callee;
  s->reserved = 0;
  s->frameDistance = f.frameDistance;
  g_ArgumentCount = count;
  s->locals = TakeLocals();
  ++s->callDepth;
  return frame;
}

uint8_t* VM_ReturnFromScript(uint8_t* valueSrc, int valueSize, VMExecState* s) {
  --s->callDepth;
  VMFrame& f = s->frames.data()[s->callDepth];
  s->self = f.self;
  s->other = f.other;
  s->pc = f.pc;
  s->code = f.code;
  s->reserved = f.reserved;
  s->frameDistance = f.callerFrameDistance;
  ReleaseLocals();
  s->locals = f.locals;
  g_ArgumentCount = f.argumentCount;
  RestoreArguments(f);
  // With-environments the callee left open (code that returned from inside a with) go too.
  // Compared in bytes: no division by the record size on every return.
  if (static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(s->withRecords.end())) -
                          reinterpret_cast<const char*>(s->withRecords.data())) >
      f.withRecords * sizeof(VMWithRecord))
    DropWithRecords(s, f.withRecords);

  // The value lands in the frame's last 16 bytes; the frame and the callee's leftovers vanish.
  uint8_t* dest = s->stackTop - f.frameDistance + VM_FRAME_SIZE - 16;
  uint8_t value[16] = {};
  if (valueSize == 16) {
    std::memcpy(value, valueSrc, 16);  // a whole value, the common case: a fixed-size move
  } else if (valueSrc != nullptr && valueSize > 0) {
    std::memcpy(value, valueSrc, static_cast<size_t>(valueSize));
  }
  std::memcpy(dest, value, 16);
  return dest;
}

uint8_t* VM_DoRet(uint32_t t1, uint8_t* sp, VMExecState* s) {
  if (s->callDepth == 0) {
    s->pc = s->code.size;
    return sp;
  }
  int size = VM_StackSize(t1);
  if (sp + size > s->stackTop) size = 0;
  return VM_ReturnFromScript(sp, size, s);
}

uint8_t* VM_DoExit(uint8_t* sp, VMExecState* s) {
  if (s->callDepth == 0) {
    s->pc = s->code.size;
    return sp;
  }
  return VM_ReturnFromScript(nullptr, 0, s);
}
