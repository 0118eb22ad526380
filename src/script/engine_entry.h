// The entry points through which code objects, scripts and values reach the other parts of the
// script engine (compiler, tree interpreter, virtual machine). The extension functions are
// reached through script/extension_hooks.h.
#pragma once

#include "script/rvalue.h"

class CCode;
class ScriptInstance;

// --- compiler (src/script/compiler/) ------------------------------------------------------------
// The passes are declared by the compiler's own headers: lexer.h (Phase1_Lex), resolver.h
// (Phase2), parser.h (Phase3_Program, Phase3_Expression), folding.h (Phase4) and codegen.h
// (VMCodeGen_Init, VMCodeGen_Program, VMCodeGen_ExpressionCode, VMCodeGen_Finish).

// --- tree interpreter (src/script/interpreter/) ---------------------------------------------------
// Runs a compiled program (its statements) or expression (into result) on its parse tree with
// self and other, with a local variable list made for the run and destroyed after it. False
// after reporting an error through Code_Report_Error. Callers have checked that the code is
// compiled, not a constant, and that self and other exist.
bool Interpreter_Execute(CCode* code, ScriptInstance* self, ScriptInstance* other, RValue* result);

// --- virtual machine (src/script/vm/) -------------------------------------------------------------
// VM_ExecCode is declared in vm.h. Reports a run-time error raised outside an instruction
// (indexing a value that is not an array): fatal unless errors are caught.
void VM_Error2(const char* format, ...) __attribute__((format(printf, 1, 2)));
