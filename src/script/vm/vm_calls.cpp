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

inline CVariableList* TakeLocals() {
  std::vector<CVariableList*>& pool = *g_LocalPool;
  // Compared as pointers: no division by the element size on every call.
  if (pool.data() + g_LocalDepth == std::to_address(pool.end())) pool.push_back(new CVariableList());
  CVariableList* list = pool.data()[g_LocalDepth++];
  if (list->Count() > 0) list->Clear();
  return list;
}

inline void ReleaseLocals() {
  if (g_LocalDepth == 0) return;
  CVariableList* list = g_LocalPool->data()[--g_LocalDepth];
  if (list->Count() > 0) list->Clear();
}

// 16 bytes moved as one vector: a fixed run of these stays a handful of register stores, where
// a fill or copy of the whole argument array may become a slow string instruction.
typedef int64_t Slot16 __attribute__((vector_size(16), aligned(1), may_alias));

// Puts the call's `count` values from the stack into the argument slots and clears the rest.
inline void LoadArguments(const uint8_t* sp, int count) {
  Slot16* slots = reinterpret_cast<Slot16*>(static_cast<void*>(g_Arguments));
  const Slot16* values = reinterpret_cast<const Slot16*>(sp);
  const Slot16 zero = {0, 0};
#pragma GCC unroll 16
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT; ++i) slots[i] = zero;
  for (int i = 0; i < count; ++i) slots[i] = values[i];
}

// The caller's sixteen slots into the frame, then the call's values into the slots; and back on
// return. On processors with 32-byte vector moves these run as half as many moves (chosen once).
inline void SaveAndLoadArguments(RValue* saved, const uint8_t* sp, int count) {
  std::memcpy(saved, g_Arguments, sizeof g_Arguments);
  LoadArguments(sp, count);
}
inline void RestoreArguments(const RValue* saved) { std::memcpy(g_Arguments, saved, sizeof g_Arguments); }

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
typedef int64_t Slot32 __attribute__((vector_size(32), aligned(1), may_alias));

__attribute__((target("avx2"), noinline)) void SaveAndLoadArguments32(RValue* saved, const uint8_t* sp,
                                                                     int count) {
  Slot32* slots = reinterpret_cast<Slot32*>(static_cast<void*>(g_Arguments));
  Slot32* into = reinterpret_cast<Slot32*>(static_cast<void*>(saved));
  const Slot32 zero = {0, 0, 0, 0};
#pragma GCC unroll 8
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT / 2; ++i) {
    into[i] = slots[i];
    slots[i] = zero;
  }
  Slot16* single = reinterpret_cast<Slot16*>(static_cast<void*>(g_Arguments));
  const Slot16* values = reinterpret_cast<const Slot16*>(sp);
  for (int i = 0; i < count; ++i) single[i] = values[i];
}
__attribute__((target("avx2"), noinline)) void RestoreArguments32(const RValue* saved) {
  Slot32* slots = reinterpret_cast<Slot32*>(static_cast<void*>(g_Arguments));
  const Slot32* from = reinterpret_cast<const Slot32*>(static_cast<const void*>(saved));
#pragma GCC unroll 8
  for (int i = 0; i < SCRIPT_ARGUMENT_COUNT / 2; ++i) slots[i] = from[i];
}
bool DetectWideMoves() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2");
}
const bool g_WideMoves = DetectWideMoves();
#else
constexpr bool g_WideMoves = false;
inline void SaveAndLoadArguments32(RValue* saved, const uint8_t* sp, int count) {
  SaveAndLoadArguments(saved, sp, count);
}
inline void RestoreArguments32(const RValue* saved) { RestoreArguments(saved); }
#endif

}  // namespace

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

  if (id >= VM_FUNCTION_EXTENSION_BASE) {
    int32_t index = id - VM_FUNCTION_EXTENSION_BASE;
    return CallWithArguments(sp, count, [&](RValue* result, RValue* args) {
      if (g_VMLinks.callExtension != nullptr) g_VMLinks.callExtension(index, count, args, result);
    });
  }

  if (id < VM_FUNCTION_SCRIPT_BASE) {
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

  VMCodeRef callee;
  if (g_VMLinks.findScript == nullptr || !g_VMLinks.findScript(id - VM_FUNCTION_SCRIPT_BASE, &callee)) {
    VM_Error(s, "call to non-existent script\n");
    return sp;
  }
  if (callee.words == nullptr || callee.size < 4) {
    return CallWithArguments(sp, count, [](RValue*, RValue*) {});
  }
  if (g_VMCallTrace) g_pDebugConsole->Output("script call = %s\n", callee.name);

  // Frame records are kept for reuse: deep recursion fills them once.
  if (s->frames.data() + s->callDepth == std::to_address(s->frames.end())) s->frames.emplace_back();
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
  // The caller's argument values are kept whole; the call's values move in without copies.
  if (g_WideMoves) SaveAndLoadArguments32(f.arguments, sp, count);
  else SaveAndLoadArguments(f.arguments, sp, count);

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
  // The callee's slots are released (reals need nothing), then the caller's come back.
  uint32_t kinds = 0;
#pragma GCC unroll 16
  for (const RValue& a : g_Arguments) kinds |= a.kind & KIND_MASK;
  if (kinds != VALUE_REAL)
    for (RValue& a : g_Arguments)
      if (RValue_GetKind(&a) != VALUE_REAL) RValue_Free(&a);
  if (g_WideMoves) RestoreArguments32(f.arguments);
  else RestoreArguments(f.arguments);
  // With-environments the callee left open (code that returned from inside a with) go too.
  // Compared in bytes: no division by the record size on every return.
  if (static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(s->withRecords.end())) -
                          reinterpret_cast<const char*>(s->withRecords.data())) >
      f.withRecords * sizeof(VMWithRecord))
    s->withRecords.resize(f.withRecords);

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
