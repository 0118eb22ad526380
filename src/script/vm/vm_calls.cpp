// call, ret, exit and the end of a script's code: built-in and extension functions run at once;
// a script call saves the caller in a frame and switches the state to the script's code, so
// scripts nest on the value stack without native recursion.
#include <cstring>
#include <memory>
#include <vector>

#include "base/console.h"
#include "script/vm/vm_links.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_call_path.h"

std::vector<CVariableList*>* const g_VMLocalPool = new std::vector<CVariableList*>();
size_t g_VMLocalDepth = 0;
CVariableList* const g_VMNoLocals = new CVariableList();
VMCachedScript g_VMScriptCache[VM_SCRIPT_CACHE_SIZE];
uint32_t g_VMScriptCacheEpoch = 1;

namespace {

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

}  // namespace

void VM_GrowLocalPool() { g_VMLocalPool->push_back(new CVariableList()); }

void VM_ClearLocals(CVariableList* list) { list->Clear(); }

void VM_FreeFirstTwoArguments() {
  RValue_Free(&g_Arguments[0]);
  RValue_Free(&g_Arguments[1]);
}

void VM_GrowFrames(VMExecState* s) {
  s->frames.emplace_back();
  s->frameCapacity = static_cast<int32_t>(s->frames.size());
}

void VM_DropWithRecords(VMExecState* s, uint32_t count) { s->withRecords.resize(count); }

const VMCodeRef* VM_FindAndCacheScript(int32_t index) {
  VMCodeRef code;
  if (g_VMLinks.findScript == nullptr || !g_VMLinks.findScript(index, &code)) return nullptr;
  VMCachedScript& entry = g_VMScriptCache[index & (VM_SCRIPT_CACHE_SIZE - 1)];
  entry.index = index;
  entry.epoch = g_VMScriptCacheEpoch;
  entry.quickKey = code.words != nullptr && code.size >= 4
                       ? VM_QuickKey(g_VMScriptCacheEpoch, static_cast<uint32_t>(index))
                       : 0;
  entry.code = code;
  return &entry.code;
}

uint8_t* VM_CallEmptyScript(int count, uint8_t* sp) {
  return CallWithArguments(sp, count, [](RValue*, RValue*) {});
}

uint8_t* VM_CallFunction(int32_t id, int count, uint8_t* sp, VMExecState* s) {
  if (id >= FUNCTION_ID_EXTENSION_BASE) {
    int32_t index = id - FUNCTION_ID_EXTENSION_BASE;
    return CallWithArguments(sp, count, [&](RValue* result, RValue* args) {
      if (g_VMLinks.callExtension != nullptr) g_VMLinks.callExtension(index, count, args, result);
    });
  }
  if (g_VMCallTrace) {
    const char* name = g_VMLinks.builtinName != nullptr ? g_VMLinks.builtinName(id) : nullptr;
    g_pDebugConsole->Output("func call = %s\n", name != nullptr ? name : "<unknown>");
  }
  ScriptInstance* self = s->self;
  ScriptInstance* other = s->other;
  return CallWithArguments(sp, count, [&](RValue* result, RValue* args) {
    bool called = g_VMLinks.callBuiltin != nullptr &&
                  g_VMLinks.callBuiltin(id, result, self, other, count, args);
    if (!called) g_pDebugConsole->Output("call to non-existent function %d\n", id);
  });
}

void VM_RestoreCallerArguments(const VMFrame& f) { VM_RestoreArgumentsInline(f); }

void VM_ResetScriptCache() {
  for (VMCachedScript& entry : g_VMScriptCache) entry = VMCachedScript{};
  g_VMScriptCacheEpoch = 1;
}

CVariableList* VM_PushCallFrame() { return VM_TakeLocals(); }

void VM_PopCallFrame() { VM_ReleaseLocals(); }

uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  return VM_CallInline(word, sp, operand, s);
}

uint8_t* VM_ReturnFromScript(uint8_t* valueSrc, int valueSize, VMExecState* s) {
  return VM_ReturnInline(valueSrc, valueSize, s);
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
