// call, ret, exit and the end of a script's code: built-in and extension functions run at once;
// a script call saves the caller in a frame and switches the state to the script's code, so
// scripts nest on the value stack without native recursion.
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "base/console.h"
#include "script/function_table.h"
#include "script/vm/vm_links.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_dispatch.h"

std::vector<CVariableList*>* const g_VMLocalPool = new std::vector<CVariableList*>();
size_t g_VMLocalDepth = 0;
CVariableList* const g_VMNoLocals = new CVariableList();
VMCachedScript g_VMScriptCache[VM_SCRIPT_CACHE_SIZE];
uint32_t g_VMScriptCacheEpoch = 1;

void VM_FreeHeldValues(const uint8_t* p, int count) {
  for (int i = 0; i < count; ++i) {
    RValue v;
    VM_ReadValue(p + 16 * i, &v);
    RValue_Free(&v);
  }
}

namespace {

__attribute__((noinline, cold)) void TraceBuiltin(int32_t id) {
  const char* name = g_VMLinks.builtinName != nullptr ? g_VMLinks.builtinName(id) : nullptr;
  g_pDebugConsole->Output("func call = %s\n", name != nullptr ? name : "<unknown>");
}

__attribute__((noinline, cold)) void ReportMissingFunction(int32_t id) {
  g_pDebugConsole->Output("call to non-existent function %d\n", id);
}

// Runs the built-in or extension function `id` on the argument array (8-byte aligned); the
// result is real 0 unless the function writes it.
inline void RunFunction(int32_t id, int count, RValue* args, RValue* result, const VMExecState* s) {
  if (id >= FUNCTION_ID_EXTENSION_BASE) {
    if (g_VMLinks.callExtension != nullptr)
      g_VMLinks.callExtension(id - FUNCTION_ID_EXTENSION_BASE, count, args, result);
    return;
  }
  if (g_VMCallTrace) [[unlikely]] TraceBuiltin(id);
  // The function table's own call, as the game world installs it, is made inline: one indirect
  // call (the routine) instead of two. Any other hook is called as it stands.
  const auto hook = g_VMLinks.callBuiltin;
  const bool called = hook == Function_CallBuiltin
                          ? Function_CallRoutine(id, result, s->self, s->other, count, args)
                          : hook != nullptr && hook(id, result, s->self, s->other, count, args);
  if (!called) [[unlikely]] ReportMissingFunction(id);
}

// The values do not lie on an 8-byte boundary: the function gets an aligned copy of them, and
// the copies are what is released afterwards.
__attribute__((noinline)) uint8_t* CallWithCopiedArguments(int32_t id, int count, uint8_t* sp,
                                                           VMExecState* s) {
  // The call instruction checks the count; the copy's own bound is checked here all the same.
  if (count < 0 || count > VM_MAX_CALL_ARGUMENTS) {
    VM_Error(s, "DoCall :: Execution Engine - bad argument count %d", count);
    return sp;
  }
  RValue args[VM_MAX_CALL_ARGUMENTS];
  std::memcpy(args, sp, 16 * static_cast<size_t>(count));
  RValue result = VM_RealZero();
  RunFunction(id, count, args, &result, s);
  VM_FreeValues(reinterpret_cast<const uint8_t*>(args), count);
  sp += 16 * count - 16;
  VM_StoreResult(sp, result);
  return sp;
}

// The values at sp are released and the result takes their place.
inline uint8_t* ResultInPlace(const RValue& result, int count, uint8_t* sp) {
  VM_FreeValues(sp, count);
  sp += 16 * count - 16;
  VM_StoreResult(sp, result);
  return sp;
}

// The moves below are spelled out by count so that they stay a handful of register moves
// (VMSlot16: 16 bytes moved as one vector): a loop over a run of slots may become a library copy
// or fill call, which costs more than the one or two slots a call usually moves.

#define QX_SLOT_CASE(n) \
  case n:               \
    to[n - 1] = from[n - 1]; \
    [[fallthrough]];

// Copies the first n (0 to 16) slots.
inline void CopySlots(VMSlot16* to, const VMSlot16* from, int n) {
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
inline void ClearSlots(VMSlot16* to, int n) {
  static const VMSlot16 zeros[SCRIPT_ARGUMENT_COUNT] = {};
  CopySlots(to, zeros, n);
}

constexpr size_t kSpillRow = SCRIPT_ARGUMENT_COUNT - VM_FRAME_KEPT_ARGUMENTS;

// Releases the strings and arrays among the first `count` argument slots. Out of line, so that
// a restore of slots holding only reals saves no registers.
__attribute__((noinline)) void FreeArguments(int count) {
  for (int i = 0; i < count; ++i)
    if (RValue_GetKind(&g_Arguments[i]) != VALUE_REAL) RValue_Free(&g_Arguments[i]);
}

}  // namespace

// The caller's first slots stay in the frame record, the rest (when it had written more) go to
// the frame's spill row; the call's values move into the slots and the caller's other written
// slots are cleared.
void VM_SaveAndLoadArgumentsSlow(VMExecState* s, VMFrame* f, const uint8_t* sp, int count) {
  VMSlot16* slots = VM_ArgumentSlots();
  // The mark never exceeds the slots; said here so that no copy below can be seen to run past.
  const int mark = f->argumentMark < SCRIPT_ARGUMENT_COUNT ? f->argumentMark : SCRIPT_ARGUMENT_COUNT;
  // The frame's own slots are moved whole (a slot at or above the mark holds the cleared value).
  VMSlot16* kept = reinterpret_cast<VMSlot16*>(static_cast<void*>(f->arguments));
  kept[0] = slots[0];
  kept[1] = slots[1];
  if (mark > VM_FRAME_KEPT_ARGUMENTS) [[unlikely]] {
    const size_t row = static_cast<size_t>(f - s->frames.data()) * kSpillRow;
    if (s->argumentSpill.size() < row + kSpillRow) s->argumentSpill.resize(row + kSpillRow);
    CopySlots(reinterpret_cast<VMSlot16*>(static_cast<void*>(s->argumentSpill.data() + row)),
              slots + VM_FRAME_KEPT_ARGUMENTS, mark - VM_FRAME_KEPT_ARGUMENTS);
  }
  CopySlots(slots, reinterpret_cast<const VMSlot16*>(sp), count);
  if (mark > count) ClearSlots(slots + count, mark - count);
  g_ArgumentMark = count;
}

void VM_RestoreArgumentsSlow(const VMExecState* s, const VMFrame& f) {
  // Neither mark exceeds the slots; said here so that no copy below can be seen to run past.
  const int mark = g_ArgumentMark < SCRIPT_ARGUMENT_COUNT ? g_ArgumentMark : SCRIPT_ARGUMENT_COUNT;
  const int saved = f.argumentMark < SCRIPT_ARGUMENT_COUNT ? f.argumentMark : SCRIPT_ARGUMENT_COUNT;
  VMSlot16* slots = VM_ArgumentSlots();
  uint32_t kinds = 0;
  for (int i = 0; i < mark; ++i) {
    kinds |= g_Arguments[i].kind;
    // Kept a plain loop: a call passes a few values, and a vector form would first test for many.
    asm("" : "+r"(kinds));
  }
  if ((kinds & KIND_MASK) != VALUE_REAL) FreeArguments(mark);
  if (mark > saved) ClearSlots(slots + saved, mark - saved);
  // The frame's own slots come back whole (those at or above the caller's mark were cleared).
  const VMSlot16* kept = reinterpret_cast<const VMSlot16*>(static_cast<const void*>(f.arguments));
  slots[0] = kept[0];
  slots[1] = kept[1];
  if (saved > VM_FRAME_KEPT_ARGUMENTS) [[unlikely]] {
    const size_t row = static_cast<size_t>(&f - s->frames.data()) * kSpillRow;
    CopySlots(slots + VM_FRAME_KEPT_ARGUMENTS,
              reinterpret_cast<const VMSlot16*>(static_cast<const void*>(s->argumentSpill.data() + row)),
              saved - VM_FRAME_KEPT_ARGUMENTS);
  }
  g_ArgumentMark = saved;
}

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
  entry.form = nullptr;
  entry.formEpoch = 0;
  return &entry.code;
}

void VM_KeepScriptForm(VMCachedScript* entry) {
  VMDecodedCode* form = VM_DecodedOf(entry->code);
  if (form == nullptr || (!VM_SWITCH_DISPATCH && !form->linked)) return;
  entry->form = form;
  entry->formEpoch = g_VMFormEpoch;  // read after the form is made (maybe anew)
}

uint8_t* VM_CallEmptyScript(int count, uint8_t* sp) {
  return ResultInPlace(VM_RealZero(), count, sp);
}

// The values on the stack are the argument array itself (no copy when the stack pointer is
// 8-byte aligned, as it is after whole values); after the call they are released and the
// result takes their place.
uint8_t* VM_CallFunction(int32_t id, int count, uint8_t* sp, VMExecState* s) {
  if ((reinterpret_cast<uintptr_t>(sp) & 7) != 0) [[unlikely]]
    return CallWithCopiedArguments(id, count, sp, s);
  RValue result = VM_RealZero();
  RunFunction(id, count, reinterpret_cast<RValue*>(sp), &result, s);
  return ResultInPlace(result, count, sp);
}

void VM_KeepEntryRoutine(VMEntry* e, int32_t id) {
  const BuiltinFunction* record = id < FUNCTION_ID_SCRIPT_BASE ? Function_Record(id) : nullptr;
  TRoutine routine = record != nullptr && record->function != Script_ExecuteRoutine ? record->function
                                                                                     : nullptr;
  std::memcpy(&e->cacheValue, &routine, sizeof routine);
  e->cacheGeneration = g_FunctionTable.epoch;
}

void VM_RestoreCallerArguments(const VMExecState* s, const VMFrame& f) {
  VM_RestoreArgumentsInline(s, f);
}

void VM_ResetScriptCache() {
  for (VMCachedScript& entry : g_VMScriptCache) entry = VMCachedScript{};
  g_VMScriptCacheEpoch = 1;
}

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
