// The bytecode virtual machine: runs one piece of bytecode for one instance. Script calls made
// by the bytecode run inside the same VM_Exec on the same value stack, without native recursion.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/rvalue.h"

class ScriptInstance;
struct VMDecodedCode;

// The code a run or a script call executes, as the VM sees it.
// The two counts lie side by side, so that the reference is six words: a script call copies it
// into the run state and saves the caller's.
struct VMCodeRef {
  const uint8_t* words = nullptr;  // first instruction word
  const char* name = "";           // code name for traces and errors
  const int32_t* lines = nullptr;  // line table: pairs {code offset, source position}
  const void* source = nullptr;    // source identity (single stepping compares it)
  // The code object's place for its decoded form (vm_decode.h): the VM makes the form there on
  // first use and the owner frees it with VM_FreeDecoded. Null: the code runs word by word.
  VMDecodedCode** decoded = nullptr;
  int32_t size = 0;                // bytes of code
  int32_t lineCount = 0;           // pairs in the line table
};

// Frees a decoded form the VM made (null does nothing).
void VM_FreeDecoded(VMDecodedCode* form);

// Runs code from offset 0 with the given self and other. When result is given and the code
// leaves a value on the stack, the 16 bytes at the stack pointer are moved into it.
void VM_ExecCode(const VMCodeRef& code, ScriptInstance* self, ScriptInstance* other,
                 RValue* result);

struct VMExecState;
// Executes one instruction whose word is already fetched (pc points past it); returns the new
// stack pointer.
uint8_t* VM_ExecOne(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* state);

// Start-up: empties the breakpoint table. Shutdown: nothing to do.
void VM_Init();
void VM_Shutdown();

// A heap copy of a text through the memory manager; null gives null.
char* VM_StrDup(const char* text);

// --- switches ------------------------------------------------------------------------------
extern bool g_VMCallTrace;         // "script = %s", "script call = %s", "func call = %s"
extern bool g_VMDisassembleOnEntry;
extern bool g_VMErrorsCaught;      // an expression evaluation catches errors: only its run ends
extern bool g_VMErrorOccurred;     // set when an error was caught
extern uint32_t g_VMDeepestStack;  // deepest stack use seen, in bytes
extern uint32_t g_VMBranchCount;   // every branch instruction counts; pumps every 4096
extern double g_VMEpsilon;         // comparison epsilon (math_set_epsilon)

// The switches that keep the run loop on its checked path, side by side so that the loop reads
// them all with one load after each out-of-line step. Each has its own name below.
struct VMRunSwitches {
  bool instructionTrace;     // every instruction (never switched on by the system)
  bool singleStep;           // see vm_debug.h
  bool breakPending;         // see vm_debug.h
  bool codePatched;          // see vm_decode.h
  bool generalDispatchOnly;  // see below
  uint8_t unused[3];  // never written: the word reads zero when every switch is off
};
static_assert(sizeof(VMRunSwitches) == 8, "the switches are read as one 8-byte word");
alignas(8) inline VMRunSwitches g_VMRunSwitches{};
inline bool& g_VMInstructionTrace = g_VMRunSwitches.instructionTrace;
// Test switch: every instruction goes through VM_ExecOne and its handlers instead of the run
// loop's own forms, so tests can check that both give the same results.
inline bool& g_VMGeneralDispatchOnly = g_VMRunSwitches.generalDispatchOnly;

// Whether every switch is off: the decoded forms may run.
inline bool VM_RunSwitchesOff() {
  uint64_t word;
  std::memcpy(&word, &g_VMRunSwitches, sizeof word);
  return word == 0;
}

// Text of the most recent VM error (also kept when errors are caught).
const char* VM_LastError();

// The execution state of the innermost running instruction, null outside a run.
extern VMExecState* g_pCurrentExec;
// Self, other, code name and pc of the innermost run (for error reports); false outside a run.
bool VM_CurrentPosition(ScriptInstance** self, ScriptInstance** other, const char** name,
                        int32_t* pc);
