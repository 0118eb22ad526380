/*
 * Runs source text through the compiler's passes and turns the outcome of each stage into plain
 * strings that tests can compare. Compiling goes through lexing, resolution, parsing and optional
 * folding, stops at the first pass that fails, and returns either a tree dump or the error. A
 * listing goes further: it generates code from the finished tree, disassembles it and squeezes the
 * result onto one line. The token text needs the lexer alone and no code object.
 */
#include "compiler_test_util.h"

#include <gtest/gtest.h>

#include "script/variables/variable_names.h"
#include "script/vm/string_constants.h"

#include "script/compiler/codegen.h"
#include "script/compiler/compile_report.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/folding.h"
#include "script/compiler/lexer.h"
#include "script/compiler/parser.h"
#include "script/compiler/resolver.h"
#include "script/compiler/tree_dump.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "script/variables/variables.h"
#include "world/script_links.h"
#include "support/free_tables.h"

namespace {
// Sets a real 0, so a caller always gets a defined result.
void Nothing(RValue& result, ScriptInstance*, ScriptInstance*, int, RValue*) {
  result.kind = VALUE_REAL;
  result.val = 0;
}
}  // namespace

void CompilerTest_RegisterFunctions() {
  int id;
  // "f0" stands for the whole setup: once it is found, the tables are neither initialised nor
  // filled a second time.
  if (Function_Find("f0", &id)) return;
  // Built-in variables (x, y, ...) and constants (self, other, true, ...) as the player has them.
  World_InstallScriptLinks();
  Variable_BuiltIn_Init();
  Variable_Global_Init();
  Code_Constant_Init();
  Function_Add("f0", Nothing, 0);
  Function_Add("f1", Nothing, 1);
  Function_Add("f2", Nothing, 2);
  Function_Add("fany", Nothing, -1);
}

CompileResult CompilerTest_Compile(const std::string& text, bool expression, bool fold) {
  CompilerTest_RegisterFunctions();
  CompileResult r;
  // The code object keeps a pointer to the text: keep a copy alive with it.
  auto* owned = new std::string(text);
  r.code.reset(new CCode(owned->c_str(), expression ? 1 : 0));
  // Owns the texts until the process ends, since the returned code object outlives this call.
  // Holding them by pointer matters: a short string stored by value would move its characters when
  // the vector grows.
  static std::vector<std::unique_ptr<std::string>> texts;
  texts.emplace_back(owned);
  r.root.reset(new CodeNode());
  CodeTokenList tokens;
  CodeItemList items;
  // The && keeps resolution from running on the tokens of a failed lex.
  bool ok = Phase1_Lex(r.code.get(), &tokens) && Phase2(r.code.get(), &tokens, &items);
  if (ok) {
    ok = expression ? Phase3_Expression(r.code.get(), &items, r.root.get())
                    : Phase3_Program(r.code.get(), &items, r.root.get());
  }
  if (ok && fold) ok = Phase4(r.code.get(), r.root.get());
  r.ok = ok;
  if (!ok) {
    r.message = Compile_LastMessage();
    r.position = Compile_LastPosition();
  } else {
    // Dumped after folding, so 1 + 2 * 3 shows as (const 7) unless fold is false.
    r.tree = Code_TreeDump(*r.root);
  }
  return r;
}

void CompilerTest_Generate(const CodeNode* root, bool expression, VMBuffer** code, VMBuffer** lines) {
  VMCodeGen gen;
  VMCodeGen_Init(&gen, 16, 16);
  if (expression) VMCodeGen_ExpressionCode(&gen, root);
  else VMCodeGen_Program(&gen, root);
  *code = nullptr;
  *lines = nullptr;
  VMCodeGen_Finish(&gen, code, lines);
}

std::string CompilerTest_Listing(const std::string& text, bool expression) {
  CompileResult r = CompilerTest_Compile(text, expression);
  // Return before generation, which needs a completely parsed tree.
  if (!r.ok) return std::string("error: ").append(r.message);
  VMBuffer* code = nullptr;
  VMBuffer* lines = nullptr;
  CompilerTest_Generate(r.root.get(), expression, &code, &lines);
  const std::string listing =
      CompilerTest_Compact(VM_DisassembleAllText(code->m_pBuffer, code->m_size));
  delete code;
  delete lines;
  return listing;
}

// Turns "00000000 : 05000fc0", its padding and "push.e    5" into "push.e 5", and joins the lines
// with " | ".
std::string CompilerTest_Compact(const std::string& disassembly) {
  std::string out;
  size_t start = 0;
  while (start < disassembly.size()) {
    size_t end = disassembly.find('\n', start);
    // A last line without a line feed runs to the end of the text; start then passes the size and
    // the loop ends.
    if (end == std::string::npos) end = disassembly.size();
    std::string line = disassembly.substr(start, end - start);
    start = end + 1;
    // Offset (8), separator (3) and the padded bytes fill the first 36 columns.
    if (line.size() > 36) line = line.substr(36);
    // Collapse the padding between mnemonic and operand.
    std::string compact;
    for (char c : line) {
      // Drops leading blanks and all but the first of a run, including runs inside a quoted
      // operand.
      if (c == ' ' && (compact.empty() || compact.back() == ' ')) continue;
      compact.push_back(c);
    }
    while (!compact.empty() && compact.back() == ' ') compact.pop_back();
    if (!out.empty()) out += " | ";
    out += compact;
  }
  return out;
}

std::string CompilerTest_Tokens(const std::string& text) {
  CodeTokenList tokens;
  if (!Phase1_LexText(nullptr, text.c_str(), &tokens)) {
    // On failure the last token in the list marks the offending symbol: "x = @" gives error@4.
    return std::string("error@").append(std::to_string(tokens.tokens.back().position));
  }
  std::string out;
  for (const CodeToken& t : tokens.tokens) {
    if (!out.empty()) out += ' ';
    out += std::to_string(t.kind);
    // Relies on identifier, number and string being neighbouring kinds.
    if (t.kind >= TOKEN_IDENTIFIER && t.kind <= TOKEN_STRING) {
      out += ':';
      out.append(tokens.Text(t), static_cast<size_t>(t.length));
      out.append(static_cast<size_t>(tokens.Padding(t)), ' ');
    }
  }
  return out;
}

namespace {

// The initialiser registers the environment before main runs; googletest then owns it, and the
// variable is needed only to make the call happen.
const auto* const g_FreeTables = ::testing::AddGlobalTestEnvironment(new FreeScriptTables);

}  // namespace
