// The run loop. pc, the stack pointer and the code are kept in locals; the common instruction
// forms (constant pushes, locals and self variables without index, arithmetic and comparisons
// of ints, doubles and real values, branches) run here directly, everything else goes through
// VM_ExecOne with the state written back first. Observable behaviour is the same either way.
#include <cmath>
#include <cstring>

#include "script/variables/variables.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"

namespace {

inline bool IsReal(const uint8_t* slot) { return VM_ReadU32(slot + 8) == VALUE_REAL; }

// The relation of a comparison opcode on d = left - right with the epsilon.
inline bool Relation(uint32_t opcode, double d, double e) {
  switch (opcode) {
    case OP_SLT: return d < -e;
    case OP_SLE: return d <= e;
    case OP_SEQ: return d == 0 || (-e < d && d < e);
    case OP_SNE: return !(d == 0 || (-e < d && d < e));
    case OP_SGE: return d >= -e;
    default: return d > e;
  }
}

inline double Arith(uint32_t opcode, double l, double r) {
  switch (opcode) {
    case OP_ADD: return l + r;
    case OP_SUB: return l - r;
    case OP_MUL: return l * r;
    default: return l / r;
  }
}

// A variable word that names a scope in the instruction, without index or instance offset.
constexpr uint32_t kSimpleVarMask = VARWORD_SCOPE_IN_WORD | VARWORD_ADD_INSTANCE | VARWORD_NO_INDEX;
constexpr uint32_t kSimpleVar = VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX;

}  // namespace

void VM_RunLoop(VMExecState* s, uint8_t* sp) {
  const uint8_t* words = s->code.words;
  int32_t size = s->code.size;
  int32_t pc = s->pc;
  uint8_t* lowest = sp;  // lowest stack pointer seen: growth and the deepest-use record

// Hand one instruction to the general dispatcher and take the state back.
#define VM_SLOW_PATH()                                  \
  do {                                                  \
    s->pc = pc;                                         \
    s->sp = sp;                                         \
    sp = VM_ExecOne(word, sp, words + pc, s);           \
    pc = s->pc;                                         \
    words = s->code.words;                              \
    size = s->code.size;                                \
    if (s->stopped) goto done;                          \
  } while (0)

  for (;;) {
    if (pc < 0 || pc + 4 > size) {
      // End of the code: a script call returns real 0, the outermost code ends the run.
      if (s->callDepth == 0) break;
      s->pc = pc;
      sp = VM_ReturnFromScript(nullptr, 0, s);
      pc = s->pc;
      words = s->code.words;
      size = s->code.size;
      continue;
    }
    if (sp < lowest) {
      lowest = sp;
      uint32_t used = static_cast<uint32_t>(s->stackTop - sp);
      if (used > g_VMDeepestStack) g_VMDeepestStack = used;
      if (static_cast<size_t>(sp - s->stackBase) < VM_STACK_LOW_WATER) {
        uint8_t* moved = VM_EnsureStack(s, sp, 0);
        if (s->stopped) break;
        lowest = moved;
        sp = moved;
      }
    } else if (sp > s->stackTop) {
      s->pc = pc;
      VM_Error(s, "Execution Error - value stack underflow");
      break;
    }
    if (g_VMInstructionTrace | g_VMSingleStep | g_VMBreakPending) {
      s->pc = pc;
      if (g_VMInstructionTrace) VM_TraceInstruction(s, sp);
      if (g_VMSingleStep) VM_CheckSingleStep(s, VM_LineOf(s->code, pc));
      if (g_VMBreakPending) {
        g_VMBreakPending = false;
        pc += 4;
        uint32_t word = VM_STEP_WORD;
        VM_SLOW_PATH();
        continue;
      }
    }

    uint32_t word = VM_ReadU32(words + pc);
    pc += 4;
    uint32_t opcode = word >> 24;
    uint32_t types = (word >> 16) & 0xff;

    switch (opcode) {
      case OP_PUSH:
        switch (types & 15) {
          case VMT_NONE:
            sp -= 4;
            VM_WriteI32(sp, VM_Operand16Signed(word));
            continue;
          case VMT_INT:
          case VMT_FLOAT:
          case VMT_BOOL:
            if (pc + 4 > size) break;
            sp -= 4;
            std::memcpy(sp, words + pc, 4);
            pc += 4;
            continue;
          case VMT_DOUBLE:
          case VMT_LONG:
            if (pc + 8 > size) break;
            sp -= 8;
            std::memcpy(sp, words + pc, 8);
            pc += 8;
            continue;
          case VMT_VAR: {
            if (pc + 4 > size) break;
            uint32_t varWord = VM_ReadU32(words + pc);
            if ((varWord & kSimpleVarMask) != kSimpleVar) break;
            int32_t scope = VM_Operand16Signed(word);
            int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
            RValue v;
            v.ptr = nullptr;
            v.kind = VALUE_REAL;
            v.spare = 0;
            bool ok;
            if (scope == SCOPE_LOCAL) ok = s->locals->GetVar(id, -1, &v);
            else if (scope == SCOPE_SELF && s->self != nullptr) ok = Variable_GetValue(s->self, id, -1, &v);
            else if (scope == SCOPE_UNSPECIFIED && s->self != nullptr && !Variable_Global_IsDeclared(id))
              ok = Variable_GetValue(s->self, id, -1, &v);
            else break;
            if (!ok) {
              RValue_Free(&v);
              break;  // the general path reads again and reports
            }
            pc += 4;
            sp -= 16;
            VM_WriteValue(sp, v);
            continue;
          }
          default:
            break;
        }
        break;

      case OP_POP: {
        if ((types & 15) != VMT_VAR || pc + 4 > size) break;
        uint32_t valueType = types >> 4;
        uint32_t varWord = VM_ReadU32(words + pc);
        if ((varWord & kSimpleVarMask) != kSimpleVar) break;
        int32_t scope = VM_Operand16Signed(word);
        if (scope != SCOPE_LOCAL && scope != SCOPE_SELF) break;
        if (scope == SCOPE_SELF && s->self == nullptr) break;
        RValue v;
        v.ptr = nullptr;
        v.kind = VALUE_REAL;
        v.spare = 0;
        if (valueType == VMT_VAR) {
          VM_ReadValue(sp, &v);
          sp += 16;
        } else if (valueType == VMT_INT) {
          v.val = VM_ReadI32(sp);
          sp += 4;
        } else if (valueType == VMT_DOUBLE) {
          v.val = VM_ReadF64(sp);
          sp += 8;
        } else {
          break;
        }
        pc += 4;
        int32_t id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
        if (scope == SCOPE_LOCAL) {
          s->locals->SetVar(id, -1, &v);
        } else {
          g_ArrayAccessError.flag = 0;
          if (!Variable_SetValue(s->self, id, -1, &v)) {
            s->pc = pc;
            VM_ReportStoreFailure(s, id);
          }
        }
        RValue_Free(&v);
        if (s->stopped) goto done;
        continue;
      }

      case OP_ADD:
      case OP_SUB:
      case OP_MUL:
      case OP_DIV:
        if (types == 0x22 && opcode != OP_DIV) {
          uint32_t r = VM_ReadU32(sp), l = VM_ReadU32(sp + 4);
          VM_WriteU32(sp + 4, opcode == OP_ADD ? l + r : opcode == OP_SUB ? l - r : l * r);
          sp += 4;
          continue;
        }
        if (types == 0x00) {
          double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 8);
          if (opcode == OP_DIV && std::fabs(r) < 1e-10) break;
          VM_WriteF64(sp + 8, Arith(opcode, l, r));
          sp += 8;
          continue;
        }
        if (types == 0x55 && IsReal(sp) && IsReal(sp + 16)) {
          double r = VM_ReadF64(sp), l = VM_ReadF64(sp + 16);
          if (opcode == OP_DIV && std::fabs(r) < 1e-10) break;
          VM_WriteReal(sp + 16, Arith(opcode, l, r));
          sp += 16;
          continue;
        }
        if (types == 0x52 && IsReal(sp + 4)) {  // int on top, real value below
          double r = VM_ReadI32(sp), l = VM_ReadF64(sp + 4);
          if (opcode == OP_DIV && r == 0) break;
          VM_WriteReal(sp + 4, Arith(opcode, l, r));
          sp += 4;
          continue;
        }
        if (types == 0x25 && IsReal(sp)) {  // real value on top, int below
          double r = VM_ReadF64(sp), l = VM_ReadI32(sp + 16);
          if (opcode == OP_DIV && std::fabs(r) < 1e-10) break;
          VM_WriteReal(sp + 4, Arith(opcode, l, r));
          sp += 4;
          continue;
        }
        break;

      case OP_SLT:
      case OP_SLE:
      case OP_SEQ:
      case OP_SNE:
      case OP_SGE:
      case OP_SGT: {
        double d;
        int consumed;
        if (types == 0x22) {
          d = static_cast<double>(static_cast<int64_t>(VM_ReadI32(sp + 4)) - VM_ReadI32(sp));
          consumed = 8;
        } else if (types == 0x00) {
          d = VM_ReadF64(sp + 8) - VM_ReadF64(sp);
          consumed = 16;
        } else if (types == 0x55 && IsReal(sp) && IsReal(sp + 16)) {
          d = VM_ReadF64(sp + 16) - VM_ReadF64(sp);
          consumed = 32;
        } else if (types == 0x52 && IsReal(sp + 4)) {
          d = VM_ReadF64(sp + 4) - VM_ReadI32(sp);
          consumed = 20;
        } else if (types == 0x25 && IsReal(sp)) {
          d = VM_ReadI32(sp + 16) - VM_ReadF64(sp);
          consumed = 20;
        } else {
          break;
        }
        sp += consumed - 4;
        VM_WriteBool(sp, Relation(opcode, d, g_VMEpsilon));
        continue;
      }

      case OP_CONV:
        if (types == 0x52) {  // int to variable value
          double v = VM_ReadI32(sp);
          sp -= 12;
          VM_WriteReal(sp, v);
          continue;
        }
        if (types == 0x50) {  // double to variable value
          double v = VM_ReadF64(sp);
          sp -= 8;
          VM_WriteReal(sp, v);
          continue;
        }
        if (types == 0x45 && IsReal(sp)) {  // real value to bool
          bool b = VM_ReadF64(sp) > 0.5;
          sp += 12;
          VM_WriteBool(sp, b);
          continue;
        }
        if (types == 0x54) {  // bool to variable value
          double v = VM_ReadBool(sp) ? 1.0 : 0.0;
          sp -= 12;
          VM_WriteReal(sp, v);
          continue;
        }
        break;

      case OP_B:
        if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
          g_VMLinks.processMessages();
        pc += VM_BranchOffset(word) * 4 - 4;
        continue;
      case OP_BT:
      case OP_BF: {
        if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
          g_VMLinks.processMessages();
        bool b = VM_ReadBool(sp);
        sp += 4;
        if (b == (opcode == OP_BT)) pc += VM_BranchOffset(word) * 4 - 4;
        continue;
      }

      case OP_POPZ:
        if ((types & 15) == VMT_VAR && IsReal(sp)) {
          sp += 16;
          continue;
        }
        if ((types & 15) == VMT_INT || (types & 15) == VMT_BOOL) {
          sp += 4;
          continue;
        }
        break;

      default:
        break;
    }
    VM_SLOW_PATH();
  }
done:
#undef VM_SLOW_PATH
  s->pc = pc;
  s->sp = sp;
}
