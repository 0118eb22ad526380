// Bytecode generator: translates a checked and folded parse tree into virtual-machine code in
// one pass, tracking the static type of every value it leaves on the value stack and inserting
// conversions where an operator needs them. Forward branches resolve through labels whose
// fix-up lists hold byte offsets (the code buffer moves as it grows).
#pragma once

#include <cstdint>
#include <vector>

#include "base/large_pages.h"
#include "script/compiler/parse_tree.h"

class VMBuffer;

struct VMLabel;

// One compilation's generator state.
struct VMCodeGen {
  // The code and the line table of a long text take megabytes: they live in large pages and
  // are handed to their buffers without a copy.
  LargePageArray<uint8_t> code;
  LargePageArray<int32_t> lines;  // pairs {code byte offset, source position}
  std::vector<uint8_t> types;  // the static type stack
  VMLabel* continueLabel = nullptr;
  VMLabel* breakLabel = nullptr;
  // Constructs that leave something on the value stack or an environment to leave, innermost
  // last: what an exit or return inside them must undo.
  struct Open {
    int kind;  // NODE_REPEAT, NODE_SWITCH or NODE_WITH
    uint8_t type;  // the switch value's type
  };
  std::vector<Open> open;
  bool recordLines = true;
  int lastLinePosition = -1;
  // Code that runs without the compiler's globalvar declarations (the packer's bytecode form:
  // the player loads it with none) names declared globals with the global scope itself. An
  // unscoped access to a declared name reads the global on both paths.
  bool declaredGlobalsScoped = false;
};

void VMCodeGen_Init(VMCodeGen* gen, int codeCapacity, int lineCapacity);
// The statements of a block root; any other root generates nothing.
void VMCodeGen_Program(VMCodeGen* gen, const CodeNode* root);
// The expression's value, made a variable value, left on the stack (no ret).
void VMCodeGen_ExpressionCode(VMCodeGen* gen, const CodeNode* root);
// Hands over the code and the line table (null when empty).
void VMCodeGen_Finish(VMCodeGen* gen, VMBuffer** code, VMBuffer** lineInfo);
void VMCodeGen_Shutdown();

// Name of the hidden local variable that carries a return value while an exit path leaves the
// enclosing with, repeat and switch constructs. Not a valid identifier, so no script can name it.
constexpr const char* CODEGEN_RETURN_LOCAL = "$return";
