// Resolved items and the parse tree: what name resolution hands to the parser, and what the
// parser hands to folding, the tree interpreter and the bytecode generator.
#pragma once

#include <cstdint>
#include <vector>

#include "script/compiler/compiler_values.h"
#include "script/compiler/token_codes.h"
#include "script/rvalue.h"

// One resolved token. Kinds: 5 constant (value), 6 call (id = function id), 7 variable
// (id = variable id), -1 unresolved name; otherwise the token's own code.
struct CodeItem {
  int32_t kind;
  int32_t id;
  RValue value;  // owned (kind 5)
  int32_t position;
};

struct CodeItemList {
  std::vector<CodeItem> items;
  CodeItemList() = default;
  CodeItemList(const CodeItemList&) = delete;
  CodeItemList& operator=(const CodeItemList&) = delete;
  ~CodeItemList() { Clear(); }
  void Clear();
  int count() const { return static_cast<int>(items.size()); }
};

// Node kinds that are not token codes.
enum : int32_t {
  NODE_EMPTY_PROGRAM = -2,
  NODE_EMPTY = -1,
  NODE_CONSTANT = 5,
  NODE_CALL = 6,
  NODE_VARIABLE = 7,
  NODE_VARIABLE_CONSTANT_SCOPE = 8,  // made by folding: scope field, no index
  NODE_ASSIGN = 101,
  NODE_BLOCK = 1000,
  NODE_UNARY = 1010,
  NODE_BINARY = 1011,
  NODE_IF = 13,
  NODE_WHILE = 16,
  NODE_DO = 17,
  NODE_FOR = 18,
  NODE_REPEAT = 20,
  NODE_EXIT = 21,
  NODE_BREAK = 22,
  NODE_CONTINUE = 23,
  NODE_WITH = 24,
  NODE_RETURN = 25,
  NODE_SWITCH = 26,
  NODE_CASE = 27,
  NODE_DEFAULT = 28,
  NODE_VAR = 29,
  NODE_GLOBALVAR = 30,
  NODE_CASE_CONSTANT = 31,  // made by folding: a case whose label is a constant
};

// Scope constant of a variable written without a scope, and of a var-declared local.
constexpr double SCOPE_CONSTANT_NONE = -6.0;
constexpr double SCOPE_CONSTANT_LOCAL = -7.0;

struct CodeNode {
  int32_t kind = NODE_EMPTY;
  int32_t value = 0;  // operator code, function id or variable id
  int32_t scope = 0;  // kind 8 only
  int32_t position = 0;
  RValue constant{};  // kind 5 only; owned
  std::vector<CodeNode> children;

  CodeNode() { constant.val = 0; constant.kind = VALUE_REAL; constant.spare = 0; }
  CodeNode(const CodeNode&) = delete;
  CodeNode& operator=(const CodeNode&) = delete;
  CodeNode(CodeNode&& o) noexcept;
  CodeNode& operator=(CodeNode&& o) noexcept;
  ~CodeNode() { CompilerValue_Free(&constant); }

  // Back to a fresh node (kind -1, nothing owned).
  void Reset();
  int childCount() const { return static_cast<int>(children.size()); }
};
