#include "script/compiler/codegen.h"

#include <cmath>
#include <cstring>

#include "platform/memory_manager.h"
#include "script/code.h"
#include "script/compiler/compiler_deps.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

struct VMLabel {
  VMLabel(VMLabel* enclosing = nullptr, const char* labelName = "")
      : previous(enclosing), name(labelName) {}
  VMLabel* previous = nullptr;  // the enclosing construct's label, restored when it ends
  const char* name = "";
  int32_t offset = 0;
  std::vector<int32_t> fixups;  // byte offsets of branch words waiting for this label
  bool placed = false;
  int32_t breakCount = 0;  // branches taken to it by break (or, for a switch's continue, by it)
};

namespace {

class Generator {
 public:
  explicit Generator(VMCodeGen* gen) : g_(gen) {}

  void Statement(const CodeNode& n);
  void Expression(const CodeNode& n);
  void MakeType(uint8_t type);

 private:
  VMCodeGen* g_;

  // --- emission -------------------------------------------------------------------------------
  int32_t Here() const { return static_cast<int32_t>(g_->code.size()); }
  void Word(uint32_t w) {
    uint8_t bytes[4];
    std::memcpy(bytes, &w, 4);
    g_->code.insert(g_->code.end(), bytes, bytes + 4);
  }
  void Imm32(uint32_t v) { Word(v); }
  void Imm64(uint64_t v) {
    uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    g_->code.insert(g_->code.end(), bytes, bytes + 8);
  }
  void Op1(uint32_t op, uint32_t t1, uint32_t operand16 = 0) { Word(VM_Encode(op, t1, 0, operand16)); }
  void Op2(uint32_t op, uint32_t t1, uint32_t t2) { Word(VM_Encode(op, t1, t2, 0)); }

  void PushInt32Immediate(int32_t v) {
    Op1(OP_PUSH, VMT_INT);
    Imm32(static_cast<uint32_t>(v));
  }

  // --- labels -----------------------------------------------------------------------------------
  void Branch(uint32_t op, VMLabel* label) {
    if (label->placed) {
      Word(VM_EncodeBranch(op, (label->offset - Here()) / 4));
    } else {
      label->fixups.push_back(Here());
      Word(VM_EncodeBranch(op, 0));
    }
  }
  void Place(VMLabel* label) {
    label->offset = Here();
    label->placed = true;
    for (int32_t at : label->fixups) {
      uint32_t w;
      std::memcpy(&w, g_->code.data() + at, 4);
      w = (w & 0xff000000u) | (static_cast<uint32_t>((label->offset - at) / 4) & 0x00ffffffu);
      std::memcpy(g_->code.data() + at, &w, 4);
    }
    label->fixups.clear();
  }

  // --- type stack -------------------------------------------------------------------------------
  void PushType(uint8_t t) { g_->types.push_back(t); }
  uint8_t PopType() {
    if (g_->types.empty()) return VMT_NONE;
    const uint8_t t = g_->types.back();
    g_->types.pop_back();
    return t;
  }
  uint8_t TopType() const {
    return g_->types.empty() ? static_cast<uint8_t>(VMT_NONE) : g_->types.back();
  }

  // --- pieces -----------------------------------------------------------------------------------
  void Constant(const CodeNode& n);
  void Call(const CodeNode& n);
  void VariableAccess(const CodeNode& n, bool store, uint8_t valueType);
  void CheckIndex() { Word(VM_Encode(OP_BREAK, VMT_NONE, VMT_NONE, BREAK_CHECK_INDEX)); }
  void Unary(const CodeNode& n);
  void Binary(const CodeNode& n);
  void Assignment(const CodeNode& n);
  void Loop(const CodeNode& n);
  void Repeat(const CodeNode& n);
  void With(const CodeNode& n);
  void Switch(const CodeNode& n);
  void LeaveOpenConstructs();
  void Return(const CodeNode& n);
  void RecordLine(int position);
};

bool IsWholeNumber(double d, int64_t* out) {
  if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0)) return false;
  if (d == 0.0 && std::signbit(d)) return false;  // -0 keeps its sign as a double
  const double r = std::nearbyint(d);
  if (r != d) return false;
  *out = static_cast<int64_t>(r);
  return true;
}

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

void Generator::MakeType(uint8_t type) {
  const uint8_t t = TopType();
  if (t == type) return;
  Op2(OP_CONV, t, type);
  PopType();
  PushType(type);
}

void Generator::Call(const CodeNode& n) {
  for (int i = n.childCount() - 1; i >= 0; --i) {
    Expression(n.children[static_cast<size_t>(i)]);
    MakeType(VMT_VAR);
  }
  for (int i = 0; i < n.childCount(); ++i) PopType();
  Op1(OP_CALL, VMT_INT, static_cast<uint32_t>(n.childCount()));
  Imm32(static_cast<uint32_t>(n.value));
  PushType(VMT_VAR);
}

void Generator::VariableAccess(const CodeNode& n, bool store, uint8_t valueType) {
  const uint32_t op = store ? OP_POP : OP_PUSH;
  const uint8_t t2 = store ? valueType : 0;
  const uint32_t id = static_cast<uint32_t>(n.value);
  if (n.kind == NODE_VARIABLE_CONSTANT_SCOPE) {
    const int32_t s = n.scope;
    if (VM_ScopeFitsWord(s)) {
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
    Expression(n.children[0]);
    MakeType(VMT_INT);
    const bool indexed = n.childCount() > 1;
    if (indexed) {
      Expression(n.children[1]);
      MakeType(VMT_INT);
      CheckIndex();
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
      if (t == VMT_DOUBLE || t == VMT_FLOAT || t == VMT_INT || t == VMT_LONG || t == VMT_VAR)
        MakeType(VMT_BOOL);
      Op1(OP_NOT, TopType());
      break;
    case TOKEN_MINUS:
      Op1(OP_NEG, t);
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

struct BinaryOp {
  uint8_t opcode;
  bool comparison;
};

bool BinaryOpcode(int code, BinaryOp* out) {
  switch (code) {
    case TOKEN_ASSIGN:
    case TOKEN_EQUAL: *out = {OP_SEQ, true}; return true;
    case TOKEN_LESS: *out = {OP_SLT, true}; return true;
    case TOKEN_LESS_EQUAL: *out = {OP_SLE, true}; return true;
    case TOKEN_NOT_EQUAL: *out = {OP_SNE, true}; return true;
    case TOKEN_GREATER_EQUAL: *out = {OP_SGE, true}; return true;
    case TOKEN_GREATER: *out = {OP_SGT, true}; return true;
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

void Generator::Assignment(const CodeNode& n) {
  const CodeNode& target = n.children[0];
  const CodeNode& value = n.children[1];
  const int op = n.value;
  if (op == TOKEN_ASSIGN) {
    Expression(value);
    VariableAccess(target, true, PopType());
    return;
  }
  VariableAccess(target, false, 0);
  Expression(value);
  uint32_t opcode = OP_ADD;
  switch (op) {
    case TOKEN_ADD_ASSIGN: opcode = OP_ADD; break;
    case TOKEN_SUB_ASSIGN: opcode = OP_SUB; break;
    case TOKEN_MUL_ASSIGN: opcode = OP_MUL; break;
    case TOKEN_DIV_ASSIGN: opcode = OP_DIV; break;
    case TOKEN_OR_ASSIGN: opcode = OP_OR; break;
    case TOKEN_AND_ASSIGN: opcode = OP_AND; break;
    default: opcode = OP_XOR; break;
  }
  if (op == TOKEN_OR_ASSIGN || op == TOKEN_AND_ASSIGN || op == TOKEN_XOR_ASSIGN) {
    if (TopType() != VMT_INT && TopType() != VMT_LONG) MakeType(VMT_INT);
  } else if (TopType() == VMT_BOOL) {
    MakeType(VMT_INT);
  }
  const uint8_t t = PopType();
  PopType();  // the target's value
  Op2(opcode, t, VMT_VAR);
  VariableAccess(target, true, VMT_VAR);
}

// While, do ... until and for.
void Generator::Loop(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  VMLabel repeat{g_->continueLabel, "Repeat"};
  auto condition = [&](const CodeNode& c) {
    Expression(c);
    MakeType(VMT_BOOL);
    PopType();
  };
  auto body = [&](const CodeNode& b, VMLabel* continueTo) {
    VMLabel* savedBreak = g_->breakLabel;
    VMLabel* savedContinue = g_->continueLabel;
    g_->breakLabel = &end;
    g_->continueLabel = continueTo;
    Statement(b);
    g_->breakLabel = savedBreak;
    g_->continueLabel = savedContinue;
  };
  if (n.kind == NODE_WHILE) {
    Place(&repeat);
    condition(n.children[0]);
    Branch(OP_BF, &end);
    body(n.children[1], &repeat);
    Branch(OP_B, &repeat);
    Place(&end);
  } else if (n.kind == NODE_DO) {
    // continue goes to the test: jumping back to the body's start would skip it for good.
    VMLabel test{g_->continueLabel, "Repeat"};
    Place(&repeat);
    body(n.children[0], &test);
    Place(&test);
    condition(n.children[1]);
    Branch(OP_BF, &repeat);
    Place(&end);
  } else {
    VMLabel start{nullptr, "Start"};
    Statement(n.children[0]);
    Place(&start);
    condition(n.children[1]);
    Branch(OP_BF, &end);
    body(n.children[3], &repeat);
    Place(&repeat);
    Statement(n.children[2]);
    Branch(OP_B, &start);
    Place(&end);
  }
}

void Generator::Repeat(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  VMLabel repeat{g_->continueLabel, "Repeat"};
  VMLabel next{g_->continueLabel, "Repeat"};
  Expression(n.children[0]);
  MakeType(VMT_INT);
  Op1(OP_DUP, VMT_INT);
  PushInt32Immediate(0);
  Op2(OP_SLE, VMT_INT, VMT_INT);
  Branch(OP_BT, &end);
  Place(&repeat);
  VMLabel* savedBreak = g_->breakLabel;
  VMLabel* savedContinue = g_->continueLabel;
  g_->breakLabel = &end;
  g_->continueLabel = &next;  // continue counts the pass like the end of the body does
  g_->open.push_back({NODE_REPEAT, VMT_INT});
  Statement(n.children[1]);
  g_->open.pop_back();
  g_->breakLabel = savedBreak;
  g_->continueLabel = savedContinue;
  Place(&next);
  PushInt32Immediate(1);
  Op2(OP_SUB, VMT_INT, VMT_INT);
  Op1(OP_DUP, VMT_INT);
  Op2(OP_CONV, VMT_INT, VMT_BOOL);
  Branch(OP_BT, &repeat);
  Place(&end);
  Op1(OP_POPZ, VMT_INT);
  PopType();  // the counter
}

void Generator::With(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  VMLabel popEnv{g_->continueLabel, "PopEnv"};
  VMLabel start{nullptr, "Start"};
  VMLabel cleanUpEnd{nullptr, "CleanUpEnd"};
  Expression(n.children[0]);
  MakeType(VMT_INT);
  PopType();
  Branch(OP_PUSHENV, &popEnv);
  Place(&start);
  VMLabel* savedBreak = g_->breakLabel;
  VMLabel* savedContinue = g_->continueLabel;
  g_->breakLabel = &end;
  g_->continueLabel = &popEnv;
  g_->open.push_back({NODE_WITH, VMT_NONE});
  Statement(n.children[1]);
  g_->open.pop_back();
  g_->breakLabel = savedBreak;
  g_->continueLabel = savedContinue;
  Place(&popEnv);
  Branch(OP_POPENV, &start);
  if (end.breakCount == 0) {
    Place(&end);
  } else {
    Branch(OP_B, &cleanUpEnd);
    Place(&end);
    Word(VM_Encode(OP_POPENV, 0, VMT_NONE, 0));
    Place(&cleanUpEnd);
  }
}

void Generator::Switch(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  Expression(n.children[0]);
  const uint8_t t = PopType();
  VMLabel* savedBreak = g_->breakLabel;
  VMLabel* savedContinue = g_->continueLabel;
  g_->breakLabel = &end;
  // A continue inside the switch must drop the switch value before it leaves for the loop.
  VMLabel continuePop{savedContinue, "Switch Continue"};
  if (savedContinue != nullptr) g_->continueLabel = &continuePop;

  // Test sequence: one label per case and default, in order.
  const int count = n.childCount();
  std::vector<VMLabel> labels(static_cast<size_t>(count));
  for (int i = 1; i < count; ++i) {
    const CodeNode& s = n.children[static_cast<size_t>(i)];
    VMLabel& label = labels[static_cast<size_t>(i)];
    if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT) {
      label.name = "Switch Clause";
      Op1(OP_DUP, t);
      Expression(s.children[0]);
      const uint8_t lt = PopType();
      Op2(OP_SEQ, lt, t);
      Branch(OP_BT, &label);
    } else if (s.kind == NODE_DEFAULT) {
      label.name = "Switch Default";
      Branch(OP_B, &label);
    }
  }
  Branch(OP_B, &end);

  PushType(t);  // the value stays on the stack while the clauses run
  g_->open.push_back({NODE_SWITCH, t});
  int pendingFrom = 1;
  for (int i = 1; i < count; ++i) {
    const CodeNode& s = n.children[static_cast<size_t>(i)];
    if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT || s.kind == NODE_DEFAULT) continue;
    for (int j = pendingFrom; j < i; ++j) Place(&labels[static_cast<size_t>(j)]);
    pendingFrom = i + 1;
    Statement(s);
  }
  g_->open.pop_back();
  for (int j = pendingFrom; j < count; ++j) {
    const CodeNode& s = n.children[static_cast<size_t>(j)];
    if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT || s.kind == NODE_DEFAULT)
      Place(&labels[static_cast<size_t>(j)]);
  }
  Place(&end);
  Op1(OP_POPZ, t);
  PopType();
  g_->breakLabel = savedBreak;
  g_->continueLabel = savedContinue;
  if (continuePop.breakCount > 0) {
    VMLabel after{nullptr, "End"};
    Branch(OP_B, &after);
    Place(&continuePop);
    Op1(OP_POPZ, t);
    Branch(OP_B, savedContinue);
    Place(&after);
  }
}

// Undoes every open repeat, switch and with, innermost first, before the code leaves.
void Generator::LeaveOpenConstructs() {
  for (auto it = g_->open.rbegin(); it != g_->open.rend(); ++it) {
    if (it->kind == NODE_WITH) {
      Word(VM_Encode(OP_POPENV, 0, VMT_NONE, 0));
    } else {
      Op1(OP_POPZ, it->type);
    }
  }
}

void Generator::Return(const CodeNode& n) {
  Expression(n.children[0]);
  MakeType(VMT_VAR);
  PopType();
  if (g_->open.empty()) {
    Op1(OP_RET, VMT_VAR);
    return;
  }
  // The value must survive the clean-up below it: park it in a hidden local of this call.
  const uint32_t id = static_cast<uint32_t>(CompilerDeps_VariableFind(CODEGEN_RETURN_LOCAL));
  const uint32_t local = static_cast<uint32_t>(SCOPE_LOCAL) & 0xffff;
  Word(VM_Encode(OP_POP, VMT_VAR, VMT_VAR, local));
  Imm32(VM_VarWord(id, true, false, true));
  LeaveOpenConstructs();
  Word(VM_Encode(OP_PUSH, VMT_VAR, 0, local));
  Imm32(VM_VarWord(id, true, false, true));
  Op1(OP_RET, VMT_VAR);
}

void Generator::RecordLine(int position) {
  if (!g_->recordLines || position == g_->lastLinePosition) return;
  const int32_t offset = Here();
  std::vector<int32_t>& lines = g_->lines;
  if (lines.size() >= 2 && lines[lines.size() - 2] == offset) {
    lines.back() = position;
  } else {
    lines.push_back(offset);
    lines.push_back(position);
  }
  g_->lastLinePosition = position;
}

void Generator::Statement(const CodeNode& n) {
  if (n.kind != NODE_BLOCK && n.kind != NODE_EMPTY) RecordLine(n.position);
  switch (n.kind) {
    case NODE_BLOCK:
      for (const CodeNode& s : n.children) Statement(s);
      break;
    case NODE_CALL:
      Call(n);
      Op1(OP_POPZ, VMT_VAR);
      PopType();
      break;
    case NODE_ASSIGN:
      Assignment(n);
      break;
    case NODE_IF: {
      VMLabel elseLabel{nullptr, "Else"};
      VMLabel end{nullptr, "End"};
      Expression(n.children[0]);
      MakeType(VMT_BOOL);
      PopType();
      Branch(OP_BF, &elseLabel);
      Statement(n.children[1]);
      if (n.childCount() > 2) {
        Branch(OP_B, &end);
        Place(&elseLabel);
        Statement(n.children[2]);
        Place(&end);
      } else {
        Place(&elseLabel);
      }
      break;
    }
    case NODE_WHILE:
    case NODE_DO:
    case NODE_FOR:
      Loop(n);
      break;
    case NODE_REPEAT:
      Repeat(n);
      break;
    case NODE_WITH:
      With(n);
      break;
    case NODE_SWITCH:
      Switch(n);
      break;
    case NODE_EXIT:
      LeaveOpenConstructs();
      Op1(OP_EXIT, VMT_INT);
      break;
    case NODE_RETURN:
      Return(n);
      break;
    case NODE_BREAK:
      if (g_->breakLabel != nullptr) {
        ++g_->breakLabel->breakCount;
        Branch(OP_B, g_->breakLabel);
      }
      break;
    case NODE_CONTINUE:
      if (g_->continueLabel != nullptr) {
        ++g_->continueLabel->breakCount;
        Branch(OP_B, g_->continueLabel);
      }
      break;
    case NODE_GLOBALVAR:
      for (const CodeNode& name : n.children) CompilerDeps_GlobalDeclare(name.value);
      break;
    default:
      break;  // var, case, default and empty statements generate nothing
  }
}

// The buffers handed to code objects own their words through the memory manager.
VMBuffer* MakeBuffer(const void* data, size_t size) {
  auto* words = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(size > 0 ? size : 4), false));
  if (size > 0) std::memcpy(words, data, size);
  return new VMBuffer(words, static_cast<int32_t>(size), true);
}

}  // namespace

void VMCodeGen_Init(VMCodeGen* gen, int codeCapacity, int lineCapacity) {
  gen->code.clear();
  gen->code.reserve(static_cast<size_t>(codeCapacity > 16 ? codeCapacity : 16));
  gen->lines.clear();
  gen->lines.reserve(static_cast<size_t>(lineCapacity > 16 ? lineCapacity : 16) / 4);
  gen->types.clear();
  gen->types.reserve(1024);
  gen->continueLabel = nullptr;
  gen->breakLabel = nullptr;
  gen->open.clear();
  gen->lastLinePosition = -1;
}

void VMCodeGen_Program(VMCodeGen* gen, const CodeNode* root) {
  if (root->kind != NODE_BLOCK) return;
  Generator g(gen);
  for (const CodeNode& s : root->children) g.Statement(s);
}

void VMCodeGen_ExpressionCode(VMCodeGen* gen, const CodeNode* root) {
  Generator g(gen);
  g.Expression(*root);
  g.MakeType(VMT_VAR);
}

void VMCodeGen_Finish(VMCodeGen* gen, VMBuffer** code, VMBuffer** lineInfo) {
  *code = MakeBuffer(gen->code.data(), gen->code.size());
  *lineInfo = gen->lines.empty()
                  ? nullptr
                  : MakeBuffer(gen->lines.data(), gen->lines.size() * sizeof(int32_t));
  gen->code.clear();
  gen->lines.clear();
}

void VMCodeGen_Shutdown() {}
