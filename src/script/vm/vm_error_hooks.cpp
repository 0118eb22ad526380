// What the run-time error report reads from the virtual machine: the running code and its line,
// the script call frames from the innermost outward, and the variable lists printed after the
// report (the running call's locals, self's variables, the globals).
#include "script/vm/vm_error_hooks.h"

#include "script/error.h"
#include "script/variables/variables.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/script_instance.h"

namespace {

// Fills a report frame for a code at an offset.
void Describe(const VMCodeRef& code, int32_t pc, ErrorCodeFrame* frame) {
  frame->name = code.name;
  frame->hasCode = true;
  frame->hasLineInfo = code.lines != nullptr && code.lineCount > 0;
  frame->line = frame->hasLineInfo ? VM_LineOf(code, pc) : 0;
  frame->lineText = "";
  if (frame->hasLineInfo && g_VMLinks.sourceLineText != nullptr) {
    // The position of the entry that covers pc (the last one not beyond it).
    int32_t position = -1;
    for (int32_t i = 0; i < code.lineCount && code.lines[i * 2] <= pc; ++i) position = code.lines[i * 2 + 1];
    if (position >= 0) frame->lineText = g_VMLinks.sourceLineText(code.source, position);
  }
}

bool CurrentCode(ErrorCodeFrame* frame) {
  VMExecState* s = g_pCurrentExec;
  if (s == nullptr) return false;
  // pc has moved past the failing instruction's word: its own offset is 4 less.
  Describe(s->code, s->pc >= 4 ? s->pc - 4 : 0, frame);
  return true;
}

int CallDepth() { return g_pCurrentExec != nullptr ? g_pCurrentExec->callDepth : 0; }

bool CallFrame(int index, ErrorCodeFrame* frame) {
  VMExecState* s = g_pCurrentExec;
  if (s == nullptr || index < 0 || index >= s->callDepth) return false;
  const VMFrame& f = s->frames[static_cast<size_t>(s->callDepth - 1 - index)];
  // The saved pc lies after the 8-byte call instruction of the caller.
  Describe(f.code, f.pc >= 8 ? f.pc - 8 : 0, frame);
  return true;
}

CVariableList* ListOf(int list) {
  VMExecState* s = g_pCurrentExec;
  switch (list) {
    case 0: return s != nullptr ? s->locals : nullptr;
    case 1: return s != nullptr && s->self != nullptr ? s->self->GetVariables() : nullptr;
    default: return Variable_Global_List();
  }
}

int VariableCount(int list) {
  CVariableList* l = ListOf(list);
  return l != nullptr ? l->Count() : 0;
}

void PrintVariables(int list, tagIConsole* console) {
  CVariableList* l = ListOf(list);
  if (l != nullptr) l->Dump(console);
}

}  // namespace

void VM_InstallErrorHooks() {
  g_ErrorHooks.currentCode = CurrentCode;
  g_ErrorHooks.callDepth = CallDepth;
  g_ErrorHooks.callFrame = CallFrame;
  g_ErrorHooks.variableCount = VariableCount;
  g_ErrorHooks.printVariables = PrintVariables;
}
