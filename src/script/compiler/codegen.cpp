// Statements: control flow with labels and fix-ups, the constructs that keep something on the
// value stack (repeat's counter, switch's value, with's environment), the line table, and the
// generator's entry points.
#include "script/compiler/codegen.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/code.h"
#include "script/compiler/codegen_internal.h"
#include "script/compiler/compiler_deps.h"
#include "script/vm/instruction.h"

namespace codegen_detail {

// A plain assignment generates the value first and lets the store consume it. A compound one reads
// the target, generates the value on top of it, combines the two and stores the result. Either way
// the type stack ends as deep as it began.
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
  // The bitwise forms need an integer on top, so a double or variable value is converted first,
  // while a long keeps its width. In the arithmetic forms only a bool is converted: x += (a > b)
  // adds 0 or 1.
  if (op == TOKEN_OR_ASSIGN || op == TOKEN_AND_ASSIGN || op == TOKEN_XOR_ASSIGN) {
    if (TopType() != VMT_INT && TopType() != VMT_LONG) MakeType(VMT_INT);
  } else if (TopType() == VMT_BOOL) {
    MakeType(VMT_INT);
  }
  const uint8_t t = PopType();
  PopType();  // the target's value
  // The first type belongs to the value on top of the stack, the second to the one below it, here
  // the target as it was read.
  Op2(opcode, t, VMT_VAR);
  VariableAccess(target, true, VMT_VAR);
}

// The labels live in the calling method's frame, so the previous pair must be put back before that
// method returns. This also makes a break that follows a nested loop reach the outer loop again.
void Generator::Body(const CodeNode& n, VMLabel* breakTo, VMLabel* continueTo) {
  VMLabel* savedBreak = g_->breakLabel;
  VMLabel* savedContinue = g_->continueLabel;
  g_->breakLabel = breakTo;
  g_->continueLabel = continueTo;
  Statement(n);
  g_->breakLabel = savedBreak;
  g_->continueLabel = savedContinue;
}

// While, do ... until and for.
void Generator::Loop(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  VMLabel repeat{g_->continueLabel, "Repeat"};
  // The type is popped although the bool is still on the value stack: the branch generated right
  // after each use consumes it.
  auto condition = [&](const CodeNode& c) {
    Expression(c);
    MakeType(VMT_BOOL);
    PopType();
  };
  auto body = [&](const CodeNode& b, VMLabel* continueTo) { Body(b, &end, continueTo); };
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
    RecordLine(n.children[1].position);  // the until line, not the body's last
    condition(n.children[1]);
    // The loop goes round while the until test is false and falls through to End once it is true.
    Branch(OP_BF, &repeat);
    Place(&end);
  } else {
    VMLabel start{nullptr, "Start"};
    Statement(n.children[0]);
    Place(&start);
    RecordLine(n.children[1].position);
    condition(n.children[1]);
    Branch(OP_BF, &end);
    // The children are start, test, step and body, but the body is generated before the step.
    // Continue lands on the step: in a loop over i from 0 to 2, a continue at i = 1 still raises i
    // to 2.
    body(n.children[3], &repeat);
    Place(&repeat);
    Statement(n.children[2]);
    Branch(OP_B, &start);
    Place(&end);
  }
}

// The remaining count stays on the value stack, under whatever the body pushes, and its type stays
// on the type stack. With a count of 3 the body runs at 3, 2 and 1; the subtraction then gives 0,
// which converts to false and ends the loop.
void Generator::Repeat(const CodeNode& n) {
  VMLabel end{g_->breakLabel, "End"};
  VMLabel repeat{g_->continueLabel, "Repeat"};
  VMLabel next{g_->continueLabel, "Repeat"};
  Expression(n.children[0]);
  MakeType(VMT_INT);
  Op1(OP_DUP, VMT_INT);
  PushInt32Immediate(0);
  Op2(OP_SLE, VMT_INT, VMT_INT);
  // A count of 0 or less skips the body. The copy went into the comparison, so the counter itself
  // is still there for the drop at End.
  Branch(OP_BT, &end);
  Place(&repeat);
  g_->open.push_back({NODE_REPEAT, VMT_INT});
  Body(n.children[1], &end, &next);  // continue counts the pass like the end of the body does
  g_->open.pop_back();
  Place(&next);
  PushInt32Immediate(1);
  Op2(OP_SUB, VMT_INT, VMT_INT);
  Op1(OP_DUP, VMT_INT);
  Op2(OP_CONV, VMT_INT, VMT_BOOL);
  Branch(OP_BT, &repeat);
  Place(&end);
  // The early skip, a break and the normal end all arrive here with the counter still on the
  // stack, so one drop serves all three.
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
  // The two instructions point at each other: PUSHENV holds the distance to POPENV, and POPENV the
  // distance back to the start of the body. Continue goes to POPENV, like the normal end of the
  // body.
  Branch(OP_PUSHENV, &popEnv);
  Place(&start);
  g_->open.push_back({NODE_WITH, VMT_NONE});
  Body(n.children[1], &end, &popEnv);
  g_->open.pop_back();
  Place(&popEnv);
  Branch(OP_POPENV, &start);
  // The count is final only after the body was generated. Without a break nothing jumps to End and
  // the extra clean-up is left out; with one, the break path leaves the environment by its own
  // POPENV, which the normal path must jump over.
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
  // The value stays on the value stack during the tests, but its type is put back only once they
  // are all generated.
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
      // Each test uses up a copy, so the original is still there for the next case and for the
      // drop at End.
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
  // Labels wait here until the next real statement and are then all placed at its offset. In "case
  // 1: case 2: x = 5;" both labels land on the assignment. Clauses run on into each other because
  // no branch is generated between them.
  int pendingFrom = 1;
  for (int i = 1; i < count; ++i) {
    const CodeNode& s = n.children[static_cast<size_t>(i)];
    if (s.kind == NODE_CASE || s.kind == NODE_CASE_CONSTANT || s.kind == NODE_DEFAULT) continue;
    for (int j = pendingFrom; j < i; ++j) Place(&labels[static_cast<size_t>(j)]);
    pendingFrom = i + 1;
    Statement(s);
  }
  g_->open.pop_back();
  // Labels after the last statement have no code of their own and fall on End, where the value is
  // dropped.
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
  // The type stack and the open list stay as they are: statements after the exit or return are
  // still generated inside these constructs and need both unchanged.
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
  // With nothing open, the value is already on top and can be returned directly.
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
  auto& lines = g_->lines;
  // A statement that generated no code leaves its pair at the current offset, and the next
  // statement takes that pair over: {8, 10} becomes {8, 14}. Offsets in the table therefore
  // strictly increase.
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
      // A call leaves one result even when nobody uses it; without this drop the stack would grow
      // with every call statement.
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
      // Outside a loop, with or switch there is no label, and the statement generates nothing.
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
      // No code comes from a declaration; it is registered while generating, before the statements
      // that follow it are translated.
      for (const CodeNode& name : n.children) CompilerDeps_GlobalDeclare(name.value);
      break;
    default:
      break;  // var, case, default and empty statements generate nothing
  }
}

}  // namespace codegen_detail

namespace {

using codegen_detail::Generator;

// A buffer that keeps the generator's own block (large pages for long code) instead of a copy.
class GeneratedBuffer final : public VMBuffer {
 public:
  GeneratedBuffer(uint8_t* words, size_t size, size_t blockBytes)
      : VMBuffer(words, static_cast<int32_t>(size), false), blockBytes_(blockBytes) {
    m_checked = 1;  // the generator's own code needs no check before it runs
  }
  // The block is freed with the size Release reported. The pointer is cleared because the base
  // destructor runs next and must not see the freed block.
  ~GeneratedBuffer() override {
    LargePages_Free(m_pBuffer, blockBytes_);
    m_pBuffer = nullptr;
  }

 private:
  size_t blockBytes_;
};

template <typename T>
VMBuffer* TakeBuffer(LargePageArray<T>* values) {
  // The size is taken before Release gives the block away. It counts the bytes in use, whereas
  // blockBytes is what the block must be freed with.
  const size_t bytes = values->size() * sizeof(T);
  if (bytes == 0) {
    // No code: a buffer of its own all the same (the caller drops it).
    values->clear();
    return new VMBuffer(static_cast<uint8_t*>(QX_ALLOC(4, false)), 0, true);
  }
  size_t blockBytes = 0;
  auto* words = reinterpret_cast<uint8_t*>(values->Release(&blockBytes));
  return new GeneratedBuffer(words, bytes, blockBytes);
}

}  // namespace

// Clears what an earlier compilation left but does not touch recordLines or declaredGlobalsScoped,
// so those settings carry over from one compilation to the next.
void VMCodeGen_Init(VMCodeGen* gen, int codeCapacity, int lineCapacity) {
  gen->code.clear();
  gen->code.reserve(static_cast<size_t>(codeCapacity > 16 ? codeCapacity : 16));
  gen->lines.clear();
  // The capacity is given in bytes while the array counts 4-byte numbers: 64 bytes reserve 16
  // numbers, or 8 pairs.
  gen->lines.reserve(static_cast<size_t>(lineCapacity > 16 ? lineCapacity : 16) / 4);
  gen->types.clear();
  gen->types.reserve(1024);
  gen->continueLabel = nullptr;
  gen->breakLabel = nullptr;
  gen->open.clear();
  // Holds no source position, so the first statement is recorded even at position 0.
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

// The code buffer is never null, even for an empty program; only the line table may be. Both
// arrays give up their blocks, so the generator needs VMCodeGen_Init before it is used again.
void VMCodeGen_Finish(VMCodeGen* gen, VMBuffer** code, VMBuffer** lineInfo) {
  *code = TakeBuffer(&gen->code);
  *lineInfo = gen->lines.empty() ? nullptr : TakeBuffer(&gen->lines);
}

void VMCodeGen_Shutdown() {}
