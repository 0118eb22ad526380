// Private to the virtual machine: the execution state of one VM_Exec, its frames and
// with-records, and the inline helpers that read and write typed slots of the value stack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "script/rvalue.h"
#include "script/arguments.h"
#include "script/script_instance.h"
#include "script/vm/instruction.h"
#include "script/vm/vm.h"

class CVariableList;
struct VMDecodedCode;
struct VMEntry;

// The value stack: a growable block; values grow downward from its top. Above the top lies a
// zeroed guard zone so that a malformed pop past the top reads harmless zeros before the
// per-instruction check ends the run.
inline constexpr uint32_t VM_STACK_STEP = 16384;
inline constexpr uint32_t VM_STACK_LOW_WATER = 1024;
inline constexpr uint32_t VM_STACK_GUARD = 4096;
inline constexpr uint32_t VM_STACK_LIMIT = 16u << 20;  // beyond this: "Stack overflow..."
inline constexpr int32_t VM_FRAME_SIZE = 304;          // bytes a script call frame occupies
// Argument slots a frame record saves itself; slots above go to the run state's spill rows.
inline constexpr int32_t VM_FRAME_KEPT_ARGUMENTS = 2;

// What a script call saves; kept beside the stack (the stack holds the frame's bytes only).
// The frame's place on the stack is kept as a distance from the stack top, so that stack growth
// does not invalidate it; the run state holds no frame pointer of its own (nothing reads one).
// Laid out small and in the order a return reads it: deep recursion walks one record per level,
// and a record of a few cache lines instead of six keeps more of them in the cache. Of the
// caller's argument slots only the first two are here; a caller that had written more keeps
// the rest in its run state's spill rows (VMExecState::argumentSpill).
struct VMFrame {
  // A call made from decoded code: the entry the caller goes on at and the caller's decoded
  // form, so that the return finds neither again (resume null: the call came from elsewhere).
  VMEntry* resume;
  VMDecodedCode* form;
  ScriptInstance* self;
  ScriptInstance* other;
  CVariableList* locals;
  int32_t pc;
  int32_t argumentCount;
  int32_t argumentMark;          // caller's argument mark: its slots 0 .. mark-1 are saved
  uint32_t frameDistance;        // this frame's address as distance from the stack top
  uint32_t formEpoch;            // g_VMFormEpoch when `resume` was kept
  uint32_t withRecordBytes;      // bytes of with-records that existed when the call was made
  RValue arguments[VM_FRAME_KEPT_ARGUMENTS];  // the caller's first argument slots
  VMCodeRef code;
};

// One with-environment; the stack words name it by index.
struct VMWithRecord {
  ScriptInstance* savedSelf;
  ScriptInstance* savedOther;
  std::vector<ScriptInstance*> list;  // list form: instances 1..n-1 (n is visited first)
  ScriptInstance* pending;            // pair form: the instance still to visit
};

// The run loop's view of the stack range (see vm_loop.cpp).
struct VMLoopBounds {
  uint8_t* lowest = nullptr;
  uint8_t* top = nullptr;
  uintptr_t span = 0;
};

struct VMExecState {
  uint8_t* stackBase = nullptr;  // lowest address of the block
  uint8_t* stackTop = nullptr;   // one past the highest value byte (guard zone follows)
  uint32_t stackSize = 0;
  CVariableList* locals = nullptr;
  ScriptInstance* self = nullptr;
  ScriptInstance* other = nullptr;
  // The list each home of a simple variable reads now, by VMVarHome (vm_var_access.h): the
  // locals, self's and other's variables, the globals, self's again for an unspecified name
  // while no name is declared global, the argument rows' home while there is a self, and an
  // empty list for any place that is not such a list now. Whatever changes locals, self or other brings it up to date
  // (VM_UpdateHomes, VM_SetLocals), and so does any change of the global scope.
  CVariableList* homes[9] = {};
  VMCodeRef code;
  int32_t operandSize = 0;
  int32_t pc = 0;
  int32_t callDepth = 0;
  int32_t frameCapacity = 0;   // frame records in `frames`
  uint8_t* sp = nullptr;       // kept current around out-of-line handlers
  bool stopped = false;        // an error ended the run
  uint32_t level = 0;          // nesting level of VM_Exec invocations
  VMLoopBounds bounds;
  std::vector<VMFrame> frames;  // frames[0 .. callDepth-1] are live; the rest wait for reuse
  // The caller's argument slots above the frame's own, for calls made while the caller had
  // written more of them: one row of SCRIPT_ARGUMENT_COUNT - VM_FRAME_KEPT_ARGUMENTS values per
  // frame index, grown when first needed.
  std::vector<RValue> argumentSpill;
  std::vector<VMWithRecord> withRecords;
};

// --- typed slots -------------------------------------------------------------------------------
inline int32_t VM_ReadI32(const uint8_t* p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint32_t VM_ReadU32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline int64_t VM_ReadI64(const uint8_t* p) {
  int64_t v;
  std::memcpy(&v, p, 8);
  return v;
}
inline double VM_ReadF64(const uint8_t* p) {
  double v;
  std::memcpy(&v, p, 8);
  return v;
}
inline float VM_ReadF32(const uint8_t* p) {
  float v;
  std::memcpy(&v, p, 4);
  return v;
}
inline void VM_WriteI32(uint8_t* p, int32_t v) { std::memcpy(p, &v, 4); }
inline void VM_WriteU32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void VM_WriteI64(uint8_t* p, int64_t v) { std::memcpy(p, &v, 8); }
inline void VM_WriteF64(uint8_t* p, double v) { std::memcpy(p, &v, 8); }
inline void VM_WriteF32(uint8_t* p, float v) { std::memcpy(p, &v, 4); }
inline void VM_ReadValue(const uint8_t* p, RValue* v) { std::memcpy(v, p, sizeof(RValue)); }
inline void VM_WriteValue(uint8_t* p, const RValue& v) { std::memcpy(p, &v, sizeof(RValue)); }
// A bool slot: the low byte of a 4-byte slot.
inline bool VM_ReadBool(const uint8_t* p) { return p[0] != 0; }
inline void VM_WriteBool(uint8_t* p, bool b) { VM_WriteI32(p, b ? 1 : 0); }
// 16 bytes moved as one vector.
typedef int64_t VMSlot16 __attribute__((vector_size(16), aligned(1), may_alias));
// A real value written with one 16-byte store: the next instruction often reads the whole value
// back at once, and a load spanning several recent smaller stores waits for them to reach the
// cache instead of taking its bytes straight from the store.
inline void VM_WriteReal(uint8_t* p, double d) {
  static_assert(VALUE_REAL == 0 && sizeof(RValue) == 16 && offsetof(RValue, kind) == 8);
  int64_t bits;
  std::memcpy(&bits, &d, 8);
  const VMSlot16 v = {bits, 0};  // kind VALUE_REAL, spare 0
  std::memcpy(p, &v, 16);
}
// A value a reader has just filled in, written to a slot: a plain real as its number in one
// store, anything else as it stands. The reader stored the kind and spare words one by one, so
// they are tested one by one (relaxed atomic loads are never merged): one 8-byte load of both,
// or a copy of the whole block, would wait for those stores to reach the cache.
inline void VM_WriteReadValue(uint8_t* p, const RValue& v) {
  if (__atomic_load_n(&v.kind, __ATOMIC_RELAXED) == VALUE_REAL &&
      __atomic_load_n(&v.spare, __ATOMIC_RELAXED) == 0)
    VM_WriteReal(p, v.val);
  else
    VM_WriteValue(p, v);
}
inline void VM_WriteStringValue(uint8_t* p, char* text) {
  RValue v;
  v.ptr = nullptr;
  v.str = text;
  v.kind = VALUE_STRING;
  v.spare = 0;
  VM_WriteValue(p, v);
}

// --- handlers shared by the dispatch loop (each returns the new stack pointer) ---------------
uint8_t* VM_DoArith(uint32_t opcode, uint32_t types, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoNeg(uint32_t types, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoNot(uint32_t types, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoSet(uint32_t opcode, uint32_t types, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoConv(uint32_t types, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoCall(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s);
uint8_t* VM_DoRet(uint32_t t1, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoExit(uint8_t* sp, VMExecState* s);
// Releases the callee's argument slots and puts the caller's (saved in frame f of s) back.
void VM_RestoreCallerArguments(const VMExecState* s, const VMFrame& f);
// The end of a script's code: return real 0 to the caller.
uint8_t* VM_ReturnFromScript(uint8_t* valueSrc, int valueSize, VMExecState* s);
uint8_t* VM_DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s);
uint8_t* VM_DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s);
uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoPopz(uint32_t t1, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, VMExecState* s);
uint8_t* VM_DoPopEnv(uint32_t types, uint32_t word, uint8_t* sp, VMExecState* s);
// popenv of a with over a list of instances (its words on top of the stack at sp) with an
// instance still to visit: makes that instance self and counts the position down. False, with
// nothing changed, for any other form, a bad record, or when every instance has been visited.
bool VM_WithListNext(VMExecState* s, uint8_t* sp);
uint8_t* VM_DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s);
// Makes room for at least bytes more below sp (moves the block; returns the moved sp).
uint8_t* VM_EnsureStack(VMExecState* s, uint8_t* sp, uint32_t bytes);
// Runs instructions until the run ends; leaves the final stack pointer in s->sp.
void VM_RunLoop(VMExecState* s, uint8_t* sp);
void VM_TraceInstruction(VMExecState* s, uint8_t* sp);
// Reports a failed variable store of id (index out of range, or read-only).
void VM_ReportStoreFailure(VMExecState* s, int32_t id);
// Frees what the run still holds when an error ended it: frames (argument slots, local lists),
// with-records and stack strings.
void VM_UnwindAfterError(VMExecState* s);

// Reports a run-time error: caught, it ends the run; otherwise fatal.
void VM_Error(VMExecState* s, const char* format, ...) __attribute__((format(printf, 2, 3)));
void VM_Error2(const char* format, ...) __attribute__((format(printf, 1, 2)));
