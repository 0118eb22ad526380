/*
 * Rewrites the parse tree in place, children before parents, so that a folded result can fold
 * again one level up: in 2 * 3 + 1 the product is 6 before the sum is examined. On the same walk,
 * var declarations fill g_LocalNames and the variable nodes that follow consult it. The first
 * error ends the walk at every level. The name table is shared by all compilations, so Phase4
 * clears it before and after its walk.
 */
#include "script/compiler/folding.h"

#include <vector>

#include "base/number.h"
#include "script/compiler/compile_report.h"
#include "script/interpreter/value_operators.h"

namespace {

// Names declared with var so far in the current code object: a flag per user id, plus the ids
// set, so that clearing costs only what was declared.
class LocalNames {
 public:
  void Clear() {
    for (int index : set_) flags_[static_cast<size_t>(index)] = 0;
    set_.clear();
  }
  void Add(int id) {
    // Ids below 100000 are never recorded as local. Id 100005 gives index 5, and an empty table
    // grows to 5 + 1024 flags.
    const int index = id - 100000;
    if (index < 0) return;
    if (static_cast<size_t>(index) >= flags_.size()) flags_.resize(static_cast<size_t>(index) + 1024, 0);
    if (flags_[static_cast<size_t>(index)] == 0) {
      flags_[static_cast<size_t>(index)] = 1;
      set_.push_back(index);
    }
  }
  bool Contains(int id) const {
    const int index = id - 100000;
    return index >= 0 && static_cast<size_t>(index) < flags_.size() &&
           flags_[static_cast<size_t>(index)] != 0;
  }

 private:
  std::vector<uint8_t> flags_;
  std::vector<int> set_;
};

LocalNames g_LocalNames;

bool IsConstant(const CodeNode& n) { return n.kind == NODE_CONSTANT; }
bool IsRealConstant(const CodeNode& n, double value) {
  return n.kind == NODE_CONSTANT && (n.constant.kind & KIND_MASK) == VALUE_REAL &&
         n.constant.val == value;
}

// Replaces the node by a constant holding `value` (taken over) at the node's position.
void BecomeConstant(CodeNode* node, RValue* value) {
  const int position = node->position;
  node->Reset();
  node->kind = NODE_CONSTANT;
  node->position = position;
  node->constant = *value;
  // Emptied without a free, because the node now owns any string the value held.
  value->val = 0.0;
  value->kind = VALUE_REAL;
}

void Walk(CCode* code, CodeNode* node) {
  for (CodeNode& child : node->children) {
    Walk(code, &child);
    if (Compile_HasError()) return;
  }
  switch (node->kind) {
    case NODE_VAR:
      // Names count from here on in tree order; an access visited before its var statement keeps
      // the scope it had.
      for (const CodeNode& name : node->children) g_LocalNames.Add(name.value);
      break;
    case NODE_VARIABLE: {
      CodeNode& scope = node->children[0];
      // Only an unscoped access becomes local; a scope written out in the source wins over var.
      if (IsRealConstant(scope, SCOPE_CONSTANT_NONE) && g_LocalNames.Contains(node->value))
        scope.constant.val = SCOPE_CONSTANT_LOCAL;
      // A node with more children than its scope keeps the general kind, even when the scope is
      // constant.
      if (IsConstant(scope) && node->childCount() == 1) {
        if ((scope.constant.kind & KIND_MASK) != VALUE_REAL) {
          Compile_Error(code, scope.position, "Left hand side must be a real value.");
          return;
        }
        node->kind = NODE_VARIABLE_CONSTANT_SCOPE;
        node->scope = Real_RoundToInt32(scope.constant.val);
      }
      break;
    }
    case NODE_UNARY: {
      CodeNode& operand = node->children[0];
      if (!IsConstant(operand)) break;
      RValue value;
      // The operator overwrites its operand, so it works on a copy that is either moved into the
      // node or freed on error.
      CompilerValue_Copy(&value, &operand.constant);
      const OperatorResult r = Interp_Unary(node->value, &value);
      if (r.error != nullptr) {
        CompilerValue_Free(&value);
        Compile_Error(code, operand.position, r.error);
        return;
      }
      BecomeConstant(node, &value);
      break;
    }
    case NODE_BINARY: {
      CodeNode& left = node->children[0];
      CodeNode& right = node->children[1];
      if (!IsConstant(left) || !IsConstant(right)) break;
      RValue value;
      CompilerValue_Copy(&value, &left.constant);
      // The result replaces the left copy in value; the right constant stays with its node.
      const OperatorResult r = Interp_Binary(node->value, &value, &right.constant);
      if (r.error != nullptr) {
        CompilerValue_Free(&value);
        Compile_Error(code, right.position, r.error);
        return;
      }
      BecomeConstant(node, &value);
      break;
    }
    case NODE_CASE:
      // The label was walked first, so "case 1 + 2" is already the constant 3 here.
      if (IsConstant(node->children[0])) node->kind = NODE_CASE_CONSTANT;
      break;
    default:
      break;
  }
}

}  // namespace

bool Phase4(CCode* code, CodeNode* root) {
  g_LocalNames.Clear();
  Compile_ClearError();
  Walk(code, root);
  g_LocalNames.Clear();
  return !Compile_HasError();
}

void Code_Compiler_Shutdown() {}
