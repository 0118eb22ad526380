// Run-time errors of the virtual machine, the breakpoint table, the break instruction and
// single stepping.
#include "script/vm/vm_debug.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/console.h"
#include "script/vm/vm_error_hooks.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_decode.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_strings.h"
#include "script/vm/vm_verify.h"

bool g_VMErrorsCaught = false;
bool g_VMErrorOccurred = false;
const void* g_VMStepSource = nullptr;
int32_t g_VMStepLine = -1;

namespace {

char g_LastError[1024] = "";

struct Breakpoint {
  uint32_t savedWord;
  uint32_t* address;  // null: free
};
Breakpoint g_Breakpoints[VM_BREAKPOINT_ENTRIES];

void EndRun(VMExecState* s) {
  if (s == nullptr) return;
  s->stopped = true;
  s->pc = s->code.size;
}

void Report(VMExecState* s, const char* text) {
  std::snprintf(g_LastError, sizeof g_LastError, "%s", text);
  if (g_VMErrorsCaught) {
    EndRun(s);
    g_VMErrorOccurred = true;
    return;
  }
  if (g_VMLinks.fatalError != nullptr) g_VMLinks.fatalError(text);
  // A fatal handler that returns (tests, or no error form) still ends this run.
  EndRun(s);
  g_VMErrorOccurred = true;
}

}  // namespace

const char* VM_LastError() { return g_LastError; }

void VM_Error(VMExecState* s, const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  Report(s != nullptr ? s : g_pCurrentExec, text);
}

void VM_Error2(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::snprintf(g_LastError, sizeof g_LastError, "%s", text);
  if (g_VMErrorsCaught) {
    g_VMErrorOccurred = true;
    return;
  }
  if (g_VMLinks.fatalError != nullptr) g_VMLinks.fatalError(text);
  g_VMErrorOccurred = true;
}

namespace {

// Releases the variable values (strings' texts, arrays) one call left on the value stack: the
// code's types before the instruction that ran last say where they lie, counted from the
// call's base (the highest address of its values) down to its end `low`. The values that
// instruction reads are left to it (it may have taken them already). The types must fit the
// call's stack (`exact`: fill it exactly, as a caller's do below its call), or nothing is
// released; a with-environment, whose size varies, ends the walk.
void ReleaseCallValues(const VMCodeRef& code, int32_t pc, uint8_t* base, const uint8_t* low,
                       bool exact) {
  static std::vector<uint8_t> types;
  size_t count = 0;
  if (!VM_StackTypesBelow(code.words, code.size, pc, &types, &count)) return;
  size_t total = 0;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t bytes = VM_StackTypeSize(types[i]);
    if (bytes == 0) {
      count = i;
      exact = false;
      break;
    }
    total += bytes;
  }
  const size_t used = base >= low ? static_cast<size_t>(base - low) : 0;
  if (exact ? total != used : total > used) return;
  uint8_t* p = base;
  for (size_t i = 0; i < count; ++i) {
    p -= VM_StackTypeSize(types[i]);
    if (types[i] == VMT_VAR) {
      RValue v;
      VM_ReadValue(p, &v);
      if (RValue_GetKind(&v) != VALUE_REAL) {
        RValue_Free(&v);
        VM_WriteReal(p, 0.0);
      }
    }
  }
}

}  // namespace

void VM_UnwindAfterError(VMExecState* s) {
  // Values each call left on the stack, innermost first: the base of a call's values is its
  // frame's place (the run's first value sits 16 bytes below the top); a caller's values end
  // where its call's frame ends, the innermost call's at the run's stack pointer.
  // While breakpoint words lie in the code, its instructions cannot be followed: nothing is
  // released then rather than something wrongly.
  for (int32_t depth = g_VMCodePatched ? -1 : s->callDepth; depth >= 0; --depth) {
    const bool innermost = depth == s->callDepth;
    const VMFrame* f = innermost ? nullptr : &s->frames[static_cast<size_t>(depth)];
    uint8_t* base = depth == 0 ? s->stackTop - 16
                               : s->stackTop - s->frames[static_cast<size_t>(depth - 1)].frameDistance;
    const uint8_t* low = innermost ? (s->sp != nullptr ? s->sp : base)
                                   : s->stackTop - f->frameDistance + VM_FRAME_SIZE;
    ReleaseCallValues(innermost ? s->code : f->code, innermost ? s->pc : f->pc, base, low,
                      !innermost);
  }
  VM_ForgetStackTypes();
  // Script frames from the innermost out: the callee's argument values go, the caller's come
  // back, each call's local list is released.
  while (s->callDepth > 0) {
    VMFrame& f = s->frames[static_cast<size_t>(--s->callDepth)];
    VM_RestoreCallerArguments(s, f);
    g_ArgumentCount = f.argumentCount;
    VM_ReleaseCallLocals(s);
    s->locals = f.locals;
    s->self = f.self;
    s->other = f.other;
    VM_UpdateHomes(s);
  }
  s->withRecords.clear();
  VMString_FreeFromLevel(s->level);
}

// --- single step ---------------------------------------------------------------------------
void VM_SetInstructionTrace(bool on) {
  g_VMInstructionTrace = on;
}

void VM_StartSingleStep(const void* source, int32_t line) {
  g_VMStepSource = source;
  g_VMStepLine = line;
  g_VMSingleStep = true;
}

void VM_CheckSingleStep(VMExecState* s, int32_t line) {
  if (s->code.source != g_VMStepSource || line != g_VMStepLine) {
    g_VMBreakPending = true;
    g_VMSingleStep = false;
  }
}

// --- breakpoints ---------------------------------------------------------------------------
void VM_Init() {
  VM_ClearAllBreakpoints();
  VM_InstallErrorHooks();
}
void VM_Shutdown() {}

int VM_AddBreakpoint(uint32_t* address) {
  if (address == nullptr) return VM_BREAKPOINT_NONE;
  for (int i = 0; i < VM_BREAKPOINT_NONE; ++i)
    if (g_Breakpoints[i].address == address) return i;
  for (int i = 0; i < VM_BREAKPOINT_NONE; ++i) {
    if (g_Breakpoints[i].address == nullptr) {
      g_Breakpoints[i].address = address;
      g_Breakpoints[i].savedWord = *address;
      return i;
    }
  }
  return VM_BREAKPOINT_NONE;
}

int VM_DeleteBreakpoint(uint32_t* address) {
  if (address == nullptr) return VM_BREAKPOINT_NONE;
  for (int i = 0; i < VM_BREAKPOINT_NONE; ++i) {
    if (g_Breakpoints[i].address == address) {
      // Written into the code: the instruction goes back, or it would stay a break for good.
      if (g_VMCodePatched) *address = g_Breakpoints[i].savedWord;
      g_Breakpoints[i] = Breakpoint{0, nullptr};
      return i;
    }
  }
  return VM_BREAKPOINT_NONE;
}

void VM_ClearAllBreakpoints() {
  if (g_VMCodePatched) VM_RemoveBreakpoints();  // the code gets its instructions back first
  for (Breakpoint& b : g_Breakpoints) b = Breakpoint{0, nullptr};
}

// While breakpoint words lie in code, no decoded form is used (it describes the words as
// compiled).
void VM_InsertBreakpoints() {
  for (Breakpoint& b : g_Breakpoints) {
    if (b.address != nullptr) {
      *b.address = VM_BREAKPOINT_WORD;
      g_VMCodePatched = true;
    }
  }
}

void VM_RemoveBreakpoints() {
  for (int i = VM_BREAKPOINT_ENTRIES - 1; i >= 0; --i)
    if (g_Breakpoints[i].address != nullptr) *g_Breakpoints[i].address = g_Breakpoints[i].savedWord;
  g_VMCodePatched = false;
}

uint32_t* VM_BreakpointAddress(int entry) {
  if (entry < 0 || entry >= VM_BREAKPOINT_ENTRIES) return nullptr;
  return g_Breakpoints[entry].address;
}

// --- the break instruction -------------------------------------------------------------------
uint8_t* VM_DoBreak(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  (void)operand;
  uint32_t code = VM_Operand16(word);
  if (code == BREAK_CHECK_INDEX) {
    int32_t index = VM_ReadI32(sp);
    if (index < 0) VM_Error(s, "Array index must be +'ve");
    else if (index >= 32000) VM_Error(s, "Array index must be < %d", 32000);
    return sp;
  }
  if (code != BREAK_DEBUGGER) return sp;

  // A breakpoint or a pending step: pause, then run the instruction that lies under it.
  s->pc -= 4 + s->operandSize * (VM_HasExtraOperand(word >> 24) ? 1 : 0);
  s->operandSize = 0;
  VM_RemoveBreakpoints();
  if (g_VMLinks.debuggerConnected != nullptr && g_VMLinks.debuggerConnected() &&
      g_VMLinks.debugPauseLoop != nullptr)
    g_VMLinks.debugPauseLoop();
  if (s->pc < 0 || s->pc > s->code.size - 4) {
    VM_InsertBreakpoints();
    return sp;
  }
  uint32_t real = VM_ReadU32(s->code.words + s->pc);
  s->pc += 4;
  // A break compiled into the code itself has nothing under it: it is done.
  if (!(real >> 24 == OP_BREAK && VM_Operand16(real) == BREAK_DEBUGGER))
    sp = VM_ExecOne(real, sp, s->code.words + s->pc, s);
  VM_InsertBreakpoints();
  return sp;
}
