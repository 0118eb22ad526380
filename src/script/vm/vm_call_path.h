// The script call path, inline so that the run loop takes a call and a return without a
// function call of its own: argument slots saved and filled, the callee found, the frame kept.
// The rare steps (a new frame record, an unknown script, built-in functions) stay out of line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "base/console.h"
#include "script/function_table.h"
#include "script/script.h"
#include "script/variables/variable_list.h"
#include "script/vm/vm_decode.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_var_access.h"

// Local variable lists by call nesting depth, kept for reuse for the whole process.
extern std::vector<CVariableList*>* const g_VMLocalPool;
extern size_t g_VMLocalDepth;

// Scripts found on the call path, by index: a call finds its callee with one compare instead of
// the script table's chain of loads. Entries hold only while the epoch stays; it moves on with
// every start and end of an outermost run (VM_ForgetScripts), so a script table or hooks
// changed between runs are never seen stale; nested runs share the outer run's entries.
// Aligned so that an entry is two whole cache lines and its place is the index shifted.
struct alignas(64) VMCachedScript {
  int32_t index = -1;
  uint32_t epoch = 0;
  // Epoch (high half) and index (low half) when a call can enter the code at once (it has
  // words), else 0: one compare tells the quick call path that the entry is current.
  uint64_t quickKey = 0;
  VMCodeRef code;
  // The code's decoded form, ready to run (linked where handlers are labels), kept by the quick
  // call path while no decoded form has been freed since (`formEpoch` against g_VMFormEpoch):
  // a call then starts the callee without looking its form up through the code reference.
  VMDecodedCode* form = nullptr;
  uint32_t formEpoch = 0;
};
constexpr uint64_t VM_QuickKey(uint32_t epoch, uint32_t index) {
  return (static_cast<uint64_t>(epoch) << 32) | index;
}
inline constexpr int32_t VM_SCRIPT_CACHE_SIZE = 256;  // a power of two
extern VMCachedScript g_VMScriptCache[VM_SCRIPT_CACHE_SIZE];
extern uint32_t g_VMScriptCacheEpoch;

// Empties every entry and starts the epochs again (when the epoch wrapped, old entries could
// match again).
void VM_ResetScriptCache();
// Drops the scripts the call path has kept (every outermost run's start and end does this).
inline void VM_ForgetScripts() {
  if (++g_VMScriptCacheEpoch == 0) [[unlikely]] VM_ResetScriptCache();
}

// Releases the strings and arrays among the `count` values at p (out of line: most calls pass
// reals only). Each is read as a copy (the stack slots may lie on a 4-byte boundary).
void VM_FreeHeldValues(const uint8_t* p, int count);

// Releases the call's values after the call: one pass over their kind words tells whether any
// holds more than a real, and only then are they released one by one.
inline uint32_t VM_KindAt(const uint8_t* p, int i) {
  uint32_t kind;
  std::memcpy(&kind, p + 16 * i + offsetof(RValue, kind), 4);
  return kind;
}

inline void VM_FreeValues(const uint8_t* p, int count) {
  uint32_t kinds = 0;
  if (count <= 3) [[likely]] {
    // Most calls pass at most three values: their kind words are read without a loop.
    if (count > 0) kinds = VM_KindAt(p, 0);
    if (count > 1) kinds |= VM_KindAt(p, 1);
    if (count > 2) kinds |= VM_KindAt(p, 2);
  } else {
    for (int i = 0; i < count; ++i) {
      kinds |= VM_KindAt(p, i);
      // Kept a plain loop: calls pass a few values, and a vector form would first test for many.
      asm("" : "+r"(kinds));
    }
  }
  if ((kinds & KIND_MASK) != VALUE_REAL) VM_FreeHeldValues(p, count);
}

// The result goes onto the stack as one 16-byte store, its fields read at the widths a built-in
// writes them (a real's number, then its kind word). A 16-byte load of a value written by
// several smaller stores moments before waits for them to reach the cache; the next
// instruction reads the slot whole, so it gets one store it can take its bytes from.
inline void VM_StoreResult(uint8_t* p, const RValue& result) {
  static_assert(sizeof(RValue) == 16 && offsetof(RValue, kind) == 8 && offsetof(RValue, spare) == 12);
  uint64_t bits;
  std::memcpy(&bits, &result, 8);
  uint32_t kind = result.kind;
  uint32_t spare = result.spare;
  // Held in registers: the compiler would otherwise merge the three loads into one wide load.
  asm("" : "+r"(bits), "+r"(kind), "+r"(spare));
  RValue_StoreWhole(p, bits, kind, spare);
}

// A built-in's result before it runs: real 0 unless the function writes it.
inline RValue VM_RealZero() {
  RValue v;
  std::memset(&v, 0, sizeof v);  // kind VALUE_REAL, spare 0: one store
  return v;
}

// Out of line: the rare steps, so the common path saves few registers.
void VM_GrowLocalPool();
void VM_ClearLocals(CVariableList* list);
void VM_FreeFirstTwoArguments();
void VM_GrowFrames(VMExecState* s);
void VM_DropWithRecords(VMExecState* s, uint32_t count);
// Looks a script up through the hooks and keeps it: null when there is no such script.
const VMCodeRef* VM_FindAndCacheScript(int32_t index);
// A script without code: its values are dropped and the call gives real 0.
uint8_t* VM_CallEmptyScript(int count, uint8_t* sp);
// Built-in and extension functions: they run at once with the values on the stack.
uint8_t* VM_CallFunction(int32_t id, int count, uint8_t* sp, VMExecState* s);
// Fills a call entry's kept routine (see VM_EntryRoutine).
void VM_KeepEntryRoutine(VMEntry* e, int32_t id);

// The routine a call entry of built-in `id` may run directly, kept in the entry's node cache
// while the function table's epoch stays; null when the call goes the general way
// (script_execute, an extension function, an id without a routine).
inline TRoutine VM_EntryRoutine(VMEntry* e, int32_t id) {
  if (e->cacheGeneration != g_FunctionTable.epoch) [[unlikely]] VM_KeepEntryRoutine(e, id);
  TRoutine routine;
  std::memcpy(&routine, &e->cacheValue, sizeof routine);
  return routine;
}

// script_execute called from code: a first value naming a script with code enters that script
// in this run, as a direct call of it with the other values would; anything else goes to the
// built-in itself (which reports it).
uint8_t* VM_ExecuteScriptInRun(int32_t id, int count, uint8_t* sp, VMExecState* s);

// Whether built-in `id` is script_execute as the function table holds it, called the table's
// own way (a hook of another kind, or a routine put in its place, is called as it stands).
inline bool VM_IsScriptExecute(int32_t id) {
  const BuiltinFunction* record = Function_Record(id);
  return record != nullptr && record->function == Script_ExecuteRoutine &&
         g_VMLinks.callBuiltin == Function_CallBuiltin;
}

// Bytes of the with-records in use: compared as bytes, no division by the record size.
inline size_t VM_WithRecordBytes(const VMExecState* s) {
  return static_cast<size_t>(reinterpret_cast<const char*>(std::to_address(s->withRecords.end())) -
                             reinterpret_cast<const char*>(s->withRecords.data()));
}

// The local list of a call that has stored no local yet: empty for good, so reads find nothing
// exactly as in a fresh list; the first store takes a real list (VM_LocalsForWrite). Calls of
// scripts without locals then never touch the pool.
extern CVariableList* const g_VMNoLocals;

inline CVariableList* VM_TakeLocals() {
  std::vector<CVariableList*>& pool = *g_VMLocalPool;
  // Compared as pointers: no division by the element size on every call.
  if (pool.data() + g_VMLocalDepth == std::to_address(pool.end())) VM_GrowLocalPool();
  CVariableList* list = pool.data()[g_VMLocalDepth++];
  if (list->Count() > 0) VM_ClearLocals(list);
  return list;
}

inline void VM_ReleaseLocals() {
  if (g_VMLocalDepth == 0) return;
  CVariableList* list = g_VMLocalPool->data()[--g_VMLocalDepth];
  if (list->Count() > 0) VM_ClearLocals(list);
}

// The running call's local list for a store: taken from the pool on the first store.
inline CVariableList* VM_LocalsForWrite(VMExecState* s) {
  if (s->locals == g_VMNoLocals) VM_SetLocals(s, VM_TakeLocals());
  return s->locals;
}

// Gives back the running call's local list, when it took one.
inline void VM_ReleaseCallLocals(VMExecState* s) {
  if (s->locals != g_VMNoLocals) VM_ReleaseLocals();
}

inline VMSlot16* VM_ArgumentSlots() {
  return reinterpret_cast<VMSlot16*>(static_cast<void*>(g_Arguments));
}

// Any save or restore of argument slots beside the common one (more than two slots written,
// or more than two values passed): out of line, with the slots above the frame's own in the
// run state's spill row of the frame.
void VM_SaveAndLoadArgumentsSlow(VMExecState* s, VMFrame* f, const uint8_t* sp, int count);
void VM_RestoreArgumentsSlow(const VMExecState* s, const VMFrame& f);

// The caller's written slots (those below the mark) go into the frame, the call's `count`
// values from the stack move into the slots without copies, and the caller's other written
// slots are cleared; every slot from `count` up then holds the cleared value.
inline void VM_SaveAndLoadArguments(VMExecState* s, VMFrame* f, const uint8_t* sp, int count) {
  static_assert(VM_FRAME_KEPT_ARGUMENTS == 2);
  const int mark = g_ArgumentMark;
  f->argumentMark = mark;
  if (mark > 2 || count > 2) [[unlikely]] {
    VM_SaveAndLoadArgumentsSlow(s, f, sp, count);
    return;
  }
  // The common case: the first two slots as two fixed moves each way (a slot at or above the
  // mark is cleared, so moving it along changes nothing).
  VMSlot16* slots = VM_ArgumentSlots();
  const VMSlot16 zero = {0, 0};
  const VMSlot16* values = reinterpret_cast<const VMSlot16*>(sp);
  VMSlot16* saved = reinterpret_cast<VMSlot16*>(static_cast<void*>(f->arguments));
  saved[0] = slots[0];
  saved[1] = slots[1];
  slots[0] = count > 0 ? values[0] : zero;
  slots[1] = count > 1 ? values[1] : zero;
  g_ArgumentMark = count;
}

// The callee's slots are released (reals need nothing); those the caller had not written are
// cleared, then the caller's come back.
inline void VM_RestoreArgumentsInline(const VMExecState* s, const VMFrame& f) {
  const int mark = g_ArgumentMark;
  const int saved = f.argumentMark;
  if (mark > 2 || saved > 2) [[unlikely]] {
    VM_RestoreArgumentsSlow(s, f);
    return;
  }
  // The common case, as in the call: two fixed moves. The frame holds both slots whole (those
  // at or above the caller's mark were cleared when they were saved), so they come back as
  // they stand.
  VMSlot16* slots = VM_ArgumentSlots();
  if (((g_Arguments[0].kind | g_Arguments[1].kind) & KIND_MASK) != VALUE_REAL) VM_FreeFirstTwoArguments();
  const VMSlot16* from = reinterpret_cast<const VMSlot16*>(static_cast<const void*>(f.arguments));
  slots[0] = from[0];
  slots[1] = from[1];
  g_ArgumentMark = saved;
}

// Enters a script whose code is known (words not null, at least one word): the caller goes into
// a frame record, the `count` values on the stack become the argument slots, and the state
// switches to the callee (s->pc must hold the caller's pc past the call). A call from decoded
// code passes the caller's form and the entry its return goes on at (see VMFrame::resume).
// Returns the new stack pointer: the frame's place, where the arguments ended.
__attribute__((always_inline)) inline uint8_t* VM_EnterScript(const VMCodeRef& callee, int count,
                                                              uint8_t* sp, VMExecState* s,
                                                              VMDecodedCode* form = nullptr,
                                                              VMEntry* resume = nullptr) {
  // Frame records are kept for reuse: deep recursion fills them once.
  if (s->callDepth == s->frameCapacity) VM_GrowFrames(s);
  VMFrame& f = s->frames.data()[s->callDepth];
  f.resume = resume;
  f.form = form;
  f.self = s->self;
  f.other = s->other;
  f.locals = s->locals;
  f.pc = s->pc;
  f.argumentCount = g_ArgumentCount;
  f.formEpoch = g_VMFormEpoch;
  f.withRecordBytes = static_cast<uint32_t>(VM_WithRecordBytes(s));
  VM_SaveAndLoadArguments(s, &f, sp, count);
  f.code = s->code;

  uint8_t* frame = sp + 16 * count - VM_FRAME_SIZE;
  f.frameDistance = static_cast<uint32_t>(s->stackTop - frame);
  s->pc = 0;
  s->code = callee;
  g_ArgumentCount = count;
  VM_SetLocals(s, g_VMNoLocals);
  ++s->callDepth;
  return frame;
}

// The cache entry of the script a call id names when the call can enter it at once (a script
// with code, already found since the run began, no call trace, a valid argument count); null for
// every other call.
__attribute__((always_inline)) inline VMCachedScript* VM_QuickScript(int32_t id, int count,
                                                                     const uint8_t* sp,
                                                                     const VMExecState* s) {
  // Only script indices are ever cached, so a matching key also means a script id.
  const uint32_t index = static_cast<uint32_t>(id - FUNCTION_ID_SCRIPT_BASE);
  VMCachedScript& entry = g_VMScriptCache[index & (VM_SCRIPT_CACHE_SIZE - 1)];
  if (entry.quickKey != VM_QuickKey(g_VMScriptCacheEpoch, index) || g_VMCallTrace ||
      count > VM_MAX_CALL_ARGUMENTS || sp + 16 * count > s->stackTop)
    return nullptr;
  return &entry;
}

// The callee's decoded form kept in its cache entry, when it is still good to run as it stands
// (no form freed since it was kept, no breakpoint written); null otherwise.
__attribute__((always_inline)) inline VMDecodedCode* VM_KeptForm(const VMCachedScript& entry) {
  return entry.formEpoch == g_VMFormEpoch && !g_VMCodePatched ? entry.form : nullptr;
}

// Keeps the callee's decoded form in its cache entry once it is ready to run (with label
// dispatch, once the run loop has put its handlers in; until then the call takes the long way).
void VM_KeepScriptForm(VMCachedScript* entry);

inline uint8_t* VM_CallInline(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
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

  if (id >= FUNCTION_ID_EXTENSION_BASE || id < FUNCTION_ID_SCRIPT_BASE) {
    if (VM_IsScriptExecute(id)) [[unlikely]] return VM_ExecuteScriptInRun(id, count, sp, s);
    return VM_CallFunction(id, count, sp, s);
  }

  const int32_t index = id - FUNCTION_ID_SCRIPT_BASE;
  const VMCachedScript& entry = g_VMScriptCache[index & (VM_SCRIPT_CACHE_SIZE - 1)];
  const VMCodeRef* found = entry.index == index && entry.epoch == g_VMScriptCacheEpoch
                               ? &entry.code
                               : VM_FindAndCacheScript(index);
  if (found == nullptr) {
    VM_Error(s, "call to non-existent script\n");
    return sp;
  }
  const VMCodeRef& callee = *found;
  if (callee.words == nullptr || callee.size < 4) return VM_CallEmptyScript(count, sp);
  if (g_VMCallTrace) g_pDebugConsole->Output("script call = %s\n", callee.name);
  return VM_EnterScript(callee, count, sp, s);
}

// Leaves the running script for its caller (s->callDepth > 0): the caller's state, argument
// slots and local list come back, with-environments the callee left open go. Returns where the
// call's result goes: the frame's last 16 bytes, where the call's values began (the frame and
// the callee's leftovers vanish below it). The one place every return passes.
__attribute__((always_inline)) inline uint8_t* VM_LeaveScript(VMExecState* s) {
  --s->callDepth;
  VMFrame& f = s->frames.data()[s->callDepth];
  // A call keeps self and other, so the homes they give usually stay as they are.
  const bool scopeChanged = s->self != f.self || s->other != f.other;
  s->self = f.self;
  s->other = f.other;
  s->pc = f.pc;
  s->code = f.code;
  VM_ReleaseCallLocals(s);
  VM_SetLocals(s, f.locals);
  if (scopeChanged) VM_UpdateHomes(s);
  g_ArgumentCount = f.argumentCount;
  VM_RestoreArgumentsInline(s, f);
  // With-environments the callee left open (code that returned from inside a with) go too.
  if (VM_WithRecordBytes(s) > f.withRecordBytes)
    VM_DropWithRecords(s, static_cast<uint32_t>(f.withRecordBytes / sizeof(VMWithRecord)));
  return s->stackTop - f.frameDistance + VM_FRAME_SIZE - 16;
}

// A return of one whole value (16 bytes at valueSrc), the common case, inline in the run loop:
// the value is read before the caller comes back and written where the call's result goes.
__attribute__((always_inline)) inline uint8_t* VM_ReturnValue(const uint8_t* valueSrc, VMExecState* s) {
  VMSlot16 value;
  std::memcpy(&value, valueSrc, 16);
  uint8_t* dest = VM_LeaveScript(s);
  std::memcpy(dest, &value, 16);
  return dest;
}

// Any return: valueSize bytes at valueSrc (none: real 0) become the call's result.
inline uint8_t* VM_ReturnInline(uint8_t* valueSrc, int valueSize, VMExecState* s) {
  uint8_t value[16] = {};
  if (valueSrc != nullptr && valueSize > 0)
    std::memcpy(value, valueSrc, static_cast<size_t>(valueSize < 16 ? valueSize : 16));
  uint8_t* dest = VM_LeaveScript(s);
  std::memcpy(dest, value, 16);
  return dest;
}
