// Helpers of the compiler tests: run the passes over a text and describe what came out.
#pragma once

#include <memory>
#include <string>

#include "script/code.h"
#include "script/compiler/parse_tree.h"

// Registers the test functions once: "f0" (0 arguments), "f1" (1), "f2" (2), "fany" (any).
void CompilerTest_RegisterFunctions();

struct CompileResult {
  bool ok = false;
  std::string message;   // the compile error's message ("" when none)
  int position = -1;     // its byte position
  std::string tree;      // the tree dump when the passes succeeded
  std::unique_ptr<CCode> code;
  std::unique_ptr<CodeNode> root;
};

// Runs lexing, resolution, parsing (program or expression) and, unless `fold` is false, folding.
CompileResult CompilerTest_Compile(const std::string& text, bool expression = false,
                                   bool fold = true);
// Generates the code of a compiled program or expression root; the caller deletes both buffers.
void CompilerTest_Generate(const CodeNode* root, bool expression, VMBuffer** code, VMBuffer** lines);
// The generated code of a program or expression as "mnemonic operand | ..." (disassembly
// without offsets and bytes), or "error: <message>".
std::string CompilerTest_Listing(const std::string& text, bool expression = false);
std::string CompilerTest_Compact(const std::string& disassembly);
// The token kinds of a text as "kind:text kind:text ...", or "error@position".
std::string CompilerTest_Tokens(const std::string& text);
