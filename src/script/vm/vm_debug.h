// Breakpoints, single stepping and the debugger switches of the virtual machine.
#pragma once

#include <cstdint>

#include "script/vm/vm.h"

struct VMExecState;

// Single step: set by the debugger with the code identity and line where stepping starts; the
// run loop raises break pending at the first instruction of another line or another code.
inline bool& g_VMSingleStep = g_VMRunSwitches.singleStep;
extern const void* g_VMStepSource;
extern int32_t g_VMStepLine;
inline bool& g_VMBreakPending = g_VMRunSwitches.breakPending;

// Whether instruction trace, single step or break pending is on: each instruction of the
// checked path then looks at them.
inline bool VM_AttentionOn() {
  return g_VMInstructionTrace || g_VMSingleStep || g_VMBreakPending;
}
void VM_SetInstructionTrace(bool on);

void VM_StartSingleStep(const void* source, int32_t line);
void VM_CheckSingleStep(VMExecState* s, int32_t line);

// The breakpoint table: 256 entries, the first 255 usable.
constexpr int VM_BREAKPOINT_ENTRIES = 256;
constexpr int VM_BREAKPOINT_NONE = 255;
// Returns the entry taken (or already holding the address), 255 when all are in use.
int VM_AddBreakpoint(uint32_t* address);
// Returns the freed entry, 255 when the address was not set.
int VM_DeleteBreakpoint(uint32_t* address);
void VM_ClearAllBreakpoints();
void VM_InsertBreakpoints();
void VM_RemoveBreakpoints();
// The address of an entry (null when free), for the debugger and tests.
uint32_t* VM_BreakpointAddress(int entry);

// Line of a code offset in a code's line table (-1 when unknown).
struct VMCodeRef;
int32_t VM_LineOf(const VMCodeRef& code, int32_t pc);
