// Expressions: constants, calls, variable reads and writes, operators, with the static type
// of every value the generated code leaves on the stack.
#include <cmath>
#include <cstring>

#include "script/compiler/codegen_internal.h"
#include "script/compiler/compiler_deps.h"
#include "script/vm/string_constants.h"

namespace codegen_detail {

namespace {

bool IsWholeNumber(double d, int64_t* out) {
  // Written as a negated range test so that NaN fails too. The upper bound is excluded because 2
  // to the power 63 does not fit in int64_t, and the cast below would be undefined for it.
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  if (d == 0.0 && std::signbit(d)) return false;  // -0 keeps its sign as a double
  const double r = std::nearbyint(d);
  if (r != d) return false;
  *out = static_cast<int64_t>(r);
  return true;
}

}  // namespace

// Picks the shortest form that holds the value: 7 fits in the instruction word, 40000 takes one
// more word, 3000000000 two more as a long, and 0.5 two more as a double.
void Generator::Constant(const CodeNode& n) {
  const uint32_t kind = n.constant.kind & KIND_MASK;
  if (kind == VALUE_STRING) {
    const char* text = n.constant.str != nullptr ? n.constant.str : "";
    const uint32_t index = VM_StringConstant_Add(text, std::strlen(text));
    Op1(OP_PUSH, VMT_STRING);
    Imm32(index);
    PushType(VMT_STRING);
    return;
  }
  if (kind != VALUE_REAL) return;
  const double d = n.constant.val;
  int64_t whole = 0;
  if (IsWholeNumber(d, &whole)) {
    if (whole >= -32768 && whole <= 32767) {
      // The mask keeps a negative number from spilling into the opcode and type bits: -1 becomes
      // 0xffff. The instruction carries no type, yet the value is tracked as an int.
      Op1(OP_PUSH, VMT_NONE, static_cast<uint32_t>(whole) & 0xffff);
      PushType(VMT_INT);
    } else if (whole >= INT32_MIN && whole <= INT32_MAX) {
      PushInt32Immediate(static_cast<int32_t>(whole));
      PushType(VMT_INT);
    } else {
      Op1(OP_PUSH, VMT_LONG);
      Imm64(static_cast<uint64_t>(whole));
      PushType(VMT_LONG);
    }
    return;
  }
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  Op1(OP_PUSH, VMT_DOUBLE);
  Imm64(bits);
  PushType(VMT_DOUBLE);
}

// Converts only the top value, so an operand must be converted before anything is pushed above it.
void Generator::MakeType(uint8_t type) {
  const uint8_t t = TopType();
  if (t == type) return;
  Op2(OP_CONV, t, type);
  PopType();
  PushType(type);
}

void Generator::Call(const CodeNode& n) {
  // Arguments are generated last to first, which leaves the first one on top: for f(a, b) the code
  // pushes b, then a, then calls with a count of 2. Their side effects run in that order too.
  for (int i = n.childCount() - 1; i >= 0; --i) {
    Expression(n.children[static_cast<size_t>(i)]);
    MakeType(VMT_VAR);
  }
  for (int i = 0; i < n.childCount(); ++i) PopType();
  Op1(OP_CALL, VMT_INT, static_cast<uint32_t>(n.childCount()));
  Imm32(static_cast<uint32_t>(n.value));
  PushType(VMT_VAR);
}

// Both tree forms of an unscoped access are recognised: a scope stored in the node, and a scope
// child holding the constant for none. An access with an explicit scope keeps it, even if the name
// is declared.
bool Generator::ScopedByDeclaration(const CodeNode& n) const {
  if (!g_->declaredGlobalsScoped) return false;
  if (n.kind == NODE_VARIABLE_CONSTANT_SCOPE) {
    if (n.scope != SCOPE_UNSPECIFIED) return false;
  } else {
    const CodeNode& scope = n.children[0];
    if (scope.kind != NODE_CONSTANT || (scope.constant.kind & KIND_MASK) != VALUE_REAL ||
        scope.constant.val != SCOPE_CONSTANT_NONE)
      return false;
  }
  return CompilerDeps_GlobalIsDeclared(n.value);
}

// For a store, the value must already be on the stack and its type popped by the caller; the scope
// and index are generated above it. A read leaves one variable value, a store leaves nothing.
void Generator::VariableAccess(const CodeNode& n, bool store, uint8_t valueType) {
  const uint32_t op = store ? OP_POP : OP_PUSH;
  const uint8_t t2 = store ? valueType : 0;
  const uint32_t id = static_cast<uint32_t>(n.value);
  if (n.kind == NODE_VARIABLE_CONSTANT_SCOPE) {
    const int32_t s = ScopedByDeclaration(n) ? SCOPE_GLOBAL : n.scope;
    if (VM_ScopeFitsWord(s)) {
      // Instance scopes are stored relative to their base, with a flag in the variable word to
      // tell them apart: SCOPE_INSTANCE_BASE + 5 is written as 5 with the flag set.
      const bool instance = s >= SCOPE_INSTANCE_BASE;
      const int32_t operand = instance ? s - SCOPE_INSTANCE_BASE : s;
      Word(VM_Encode(op, VMT_VAR, t2, static_cast<uint32_t>(operand) & 0xffff));
      Imm32(VM_VarWord(id, true, instance, true));
    } else {
      // A scope the 16-bit operand cannot hold travels on the stack instead.
      PushInt32Immediate(s);
      Word(VM_Encode(op, VMT_VAR, t2, 0));
      Imm32(VM_VarWord(id, false, false, true));
    }
  } else {
    if (ScopedByDeclaration(n)) {
      Op1(OP_PUSH, VMT_NONE, static_cast<uint32_t>(SCOPE_GLOBAL) & 0xffff);
      PushType(VMT_INT);
    } else {
      Expression(n.children[0]);
    }
    MakeType(VMT_INT);
    const bool indexed = n.childCount() > 1;
    if (indexed) {
      Expression(n.children[1]);
      MakeType(VMT_INT);
      CheckIndex();
      // Two indices are folded into one, row times ARRAY_ROW_STRIDE plus column, so a[2, 5] reads
      // element 2 * ARRAY_ROW_STRIDE + 5. Row and column are each checked before they are
      // combined, since the sum no longer shows which part was out of range.
      if (n.childCount() > 2) {
        PushInt32Immediate(ARRAY_ROW_STRIDE);
        PushType(VMT_INT);
        Op2(OP_MUL, VMT_INT, VMT_INT);
        PopType();
        Expression(n.children[2]);
        MakeType(VMT_INT);
        CheckIndex();
        Op2(OP_ADD, VMT_INT, VMT_INT);
        PopType();
      }
      PopType();  // the index
    }
    PopType();  // the scope
    Word(VM_Encode(op, VMT_VAR, t2, 0));
    Imm32(VM_VarWord(id, false, false, !indexed));
  }
  if (!store) PushType(VMT_VAR);
}

void Generator::Unary(const CodeNode& n) {
  Expression(n.children[0]);
  const uint8_t t = TopType();
  switch (n.value) {
    case TOKEN_NOT:
      // OP_NOT follows the type of its operand, so numbers become bools first: !5 must give false,
      // where the integer form would give -6.
      if (t == VMT_DOUBLE || t == VMT_FLOAT || t == VMT_INT || t == VMT_LONG || t == VMT_VAR)
        MakeType(VMT_BOOL);
      Op1(OP_NOT, TopType());
      break;
    case TOKEN_MINUS:
      // A negated bool would come back as a bool (true again): -(a > b) must give -1.
      if (t == VMT_BOOL) MakeType(VMT_INT);
      Op1(OP_NEG, TopType());
      break;
    case TOKEN_BIT_NOT:
      // A bool would get the logical not: ~(a && b) must complement the bits of 0 or 1.
      if (t == VMT_DOUBLE || t == VMT_FLOAT || t == VMT_VAR || t == VMT_BOOL) MakeType(VMT_INT);
      Op1(OP_NOT, TopType());
      break;
    default:
      break;  // unary plus: no code
  }
}

namespace {

struct BinaryOp {
  uint8_t opcode;
  bool comparison;
};

bool BinaryOpcode(int code, BinaryOp* out) {
  switch (code) {
    // Inside an expression a single = compares; assignments are statements and go through
    // Assignment.
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: *out = {OP_SEQ, true}; return true;
    case TOKEN_LESS: *out = {OP_SLT, true}; return true;
    case TOKEN_LESS_EQUAL: *out = {OP_SLE, true}; return true;
    case TOKEN_NOT_EQUAL: *out = {OP_SNE, true}; return true;
    case TOKEN_GREATER_EQUAL: *out = {OP_SGE, true}; return true;
    case TOKEN_GREATER: *out = {OP_SGT, true}; return true;
    // Logical and bitwise operators share opcodes and differ only in the operand types Binary
    // prepares: 6 && 1 works on two bools and is true, 6 & 1 works on two ints and is 0.
    case TOKEN_LOGICAL_AND:
    case TOKEN_BIT_AND: *out = {OP_AND, false}; return true;
    case TOKEN_LOGICAL_OR:
    case TOKEN_BIT_OR: *out = {OP_OR, false}; return true;
    case TOKEN_LOGICAL_XOR:
    case TOKEN_BIT_XOR: *out = {OP_XOR, false}; return true;
    case TOKEN_PLUS: *out = {OP_ADD, false}; return true;
    case TOKEN_MINUS: *out = {OP_SUB, false}; return true;
    case TOKEN_TIMES: *out = {OP_MUL, false}; return true;
    case TOKEN_DIVIDE: *out = {OP_DIV, false}; return true;
    case TOKEN_INT_DIVIDE: *out = {OP_REM, false}; return true;
    case TOKEN_MODULO: *out = {OP_MOD, false}; return true;
    case TOKEN_SHIFT_LEFT: *out = {OP_SHL, false}; return true;
    case TOKEN_SHIFT_RIGHT: *out = {OP_SHR, false}; return true;
    default: return false;
  }
}

}  // namespace

void Generator::Binary(const CodeNode& n) {
  BinaryOp op;
  if (!BinaryOpcode(n.value, &op)) return;
  const int code = n.value;
  auto operandRule = [&]() {
    if (code == TOKEN_LOGICAL_AND || code == TOKEN_LOGICAL_OR || code == TOKEN_LOGICAL_XOR) {
      MakeType(VMT_BOOL);
    } else if (code >= TOKEN_PLUS && code <= TOKEN_MODULO) {
      if (TopType() == VMT_BOOL) MakeType(VMT_INT);
    } else if (code == TOKEN_BIT_OR || code == TOKEN_BIT_AND || code == TOKEN_BIT_XOR ||
               code == TOKEN_SHIFT_LEFT || code == TOKEN_SHIFT_RIGHT) {
      MakeType(VMT_INT);
    }
  };
  // The left operand is converted before the right one is generated, while it is still on top. No
  // branch lies between the two, so the right side of && and || is evaluated whatever the left
  // side gives.
  Expression(n.children[0]);
  operandRule();
  Expression(n.children[1]);
  operandRule();
  const uint8_t r = PopType();
  const uint8_t l = PopType();
  Op2(op.opcode, r, l);
  if (op.comparison) {
    PushType(VMT_BOOL);
  } else {
    // The result takes the operand type with the larger stack size; on a tie the left type is
    // kept.
    PushType(VM_StackSize(r) > VM_StackSize(l) ? r : l);
  }
}

void Generator::Expression(const CodeNode& n) {
  switch (n.kind) {
    case NODE_CONSTANT: Constant(n); break;
    case NODE_CALL: Call(n); break;
    case NODE_VARIABLE:
    case NODE_VARIABLE_CONSTANT_SCOPE: VariableAccess(n, false, 0); break;
    case NODE_UNARY: Unary(n); break;
    case NODE_BINARY: Binary(n); break;
    default: break;
  }
}

}  // namespace codegen_detail
