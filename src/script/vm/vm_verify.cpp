// The bytecode check (see vm_verify.h): an abstract run over the type codes of the value stack.
#include "script/vm/vm_verify.h"

#include <cstdio>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "script/vm/instruction.h"

namespace {

// Follows bytecode without running it, tracking only the type code of each value on the stack.
// Reach records the type stack at an instruction and queues it, and Step applies one instruction
// to a copy of that stack and reaches its successors, until the queue is empty or a check fails.
// VM_VerifyCode wants just the verdict, while VM_StackTypesBelow keeps the finished analysis and
// repeats a single Step to learn what an instruction found on the stack and how deep it popped.
// The kept analysis is matched by address and size alone, so VM_ForgetStackTypes must run before
// different code can appear at the same address.
constexpr uint8_t kEnv = 7;                 // a with-environment record (its words vary in number)
constexpr size_t kMaxDepth = 1u << 16;      // type entries on one path
constexpr size_t kMaxStates = 1u << 20;     // instructions visited

using TypeStack = std::vector<uint8_t>;

struct Verifier {
  const uint8_t* words;
  int32_t size;
  std::string* error;
  std::unordered_map<int32_t, TypeStack> seen;  // the stack at each reached instruction
  std::vector<int32_t> work;
  // Step sets this to the full depth first, then Pop lowers it; cases that touch entries without
  // Pop set it by hand.
  size_t low = 0;  // the lowest stack depth the last Step popped down to

  bool Fail(int32_t pc, const char* why) {
    if (error != nullptr) {
      char text[160];
      std::snprintf(text, sizeof text, "%s at offset %d", why, pc);
      *error = text;
    }
    return false;
  }

  uint32_t Word(int32_t pc) const {
    uint32_t w;
    std::memcpy(&w, words + pc, 4);
    return w;
  }

  // Records the stack for a successor; paths that meet must agree.
  bool Reach(int32_t from, int32_t target, const TypeStack& stack) {
    // With a size of 12, the last instruction can start at 8, and targets 9 to 12 count as the
    // end. The stack may hold anything there.
    if (target > size - 4 && target <= size) return true;  // the end of the code
    if (target < 0 || target > size - 4 || (target & 3) != 0)
      return Fail(from, "branch outside the code");
    auto found = seen.find(target);
    if (found != seen.end()) {
      // Demanding equal stacks means each instruction is analysed once, so loops need no repeated
      // passes. A loop that leaves one extra value per round fails here when it returns to its
      // head.
      if (found->second != stack) return Fail(target, "value stack differs where paths meet");
      return true;
    }
    if (seen.size() >= kMaxStates) return Fail(from, "code too large to check");
    seen.emplace(target, stack);
    work.push_back(target);
    return true;
  }

  bool Pop(TypeStack& s, uint8_t type) {
    if (s.empty() || s.back() != type) return false;
    s.pop_back();
    if (s.size() < low) low = s.size();
    return true;
  }

  static bool Numeric(uint8_t t) { return t == VMT_DOUBLE || t == VMT_INT || t == VMT_LONG; }

  // The type an operator leaves, or 0xff for a pair it never accepts.
  static uint8_t ArithResult(uint32_t op, uint8_t left, uint8_t right) {
    // A var operand decides the result whatever the other type is, as its real type is known only
    // at run time.
    if (left == VMT_VAR || right == VMT_VAR) return VMT_VAR;
    if (Numeric(left) && Numeric(right)) {
      if (left == VMT_DOUBLE || right == VMT_DOUBLE) return VMT_DOUBLE;
      if (left == VMT_LONG || right == VMT_LONG) return VMT_LONG;
      return VMT_INT;
    }
    if (left == VMT_BOOL && right == VMT_BOOL && (op == OP_AND || op == OP_OR || op == OP_XOR))
      return VMT_BOOL;
    if (op == OP_ADD && left == VMT_STRING && right == VMT_STRING) return VMT_STRING;
    // Only number times string is accepted, with the number on the left; string times number falls
    // through to 0xff.
    if (op == OP_MUL && right == VMT_STRING && Numeric(left)) return VMT_STRING;
    return 0xff;
  }

  // Index and target of a variable word, popped in that order when not in the instruction.
  bool PopAddress(TypeStack& s, uint32_t varWord) {
    if ((varWord & VARWORD_NO_INDEX) == 0 && !Pop(s, VMT_INT)) return false;
    if ((varWord & VARWORD_SCOPE_IN_WORD) == 0 && !Pop(s, VMT_INT)) return false;
    return true;
  }

  // The stack is taken by value because the recorded one must stay unchanged: later paths are
  // compared with it, and VM_StackTypesBelow reads it again.
  bool Step(int32_t pc, TypeStack s) {
    uint32_t word = Word(pc);
    uint32_t op = word >> 24, t1 = VM_Type1(word), t2 = VM_Type2(word);
    int32_t next = pc + 4;
    const uint8_t* operand = words + next;
    if (VM_HasExtraOperand(op)) {
      next += VM_TypeSize(t1);
      // Checked before any case reads the operand.
      if (next > size) return Fail(pc, "operand beyond the end of the code");
    }
    if (s.size() > kMaxDepth) return Fail(pc, "value stack too deep");
    low = s.size();
    auto bad = [&]() { return Fail(pc, "operand types do not match the value stack"); };

    switch (op) {
      case OP_CONV:
        if (t1 > VMT_STRING || t2 > VMT_STRING || !Pop(s, static_cast<uint8_t>(t1))) return bad();
        s.push_back(static_cast<uint8_t>(t2));
        break;
      case OP_MUL: case OP_DIV: case OP_REM: case OP_MOD: case OP_ADD: case OP_SUB:
      case OP_AND: case OP_OR: case OP_XOR: case OP_SHL: case OP_SHR: {
        if (!Pop(s, static_cast<uint8_t>(t1)) || !Pop(s, static_cast<uint8_t>(t2))) return bad();
        // The right operand was pushed last, so t1 is the top of the stack and t2 the left operand
        // below it.
        uint8_t result = ArithResult(op, static_cast<uint8_t>(t2), static_cast<uint8_t>(t1));
        if (result == 0xff) return bad();
        s.push_back(result);
        break;
      }
      case OP_NEG: case OP_NOT:
        // The type stays as it is, so nothing is popped or pushed.
        if (t1 <= VMT_STRING && (s.empty() || s.back() != t1)) return bad();
        break;
      case OP_SLT: case OP_SLE: case OP_SEQ: case OP_SNE: case OP_SGE: case OP_SGT:
        if (!Pop(s, static_cast<uint8_t>(t1)) || !Pop(s, static_cast<uint8_t>(t2))) return bad();
        s.push_back(VMT_BOOL);
        break;
      case OP_POP: {
        uint32_t varWord;
        std::memcpy(&varWord, operand, 4);
        if (t1 == VMT_VAR) {
          // Here the address lies above the value, so index and target are popped first. In the
          // VMT_INT form below, the value is on top and the address under it.
          if (!PopAddress(s, varWord) || !Pop(s, static_cast<uint8_t>(t2)) || t2 > VMT_STRING) return bad();
        } else if (t1 == VMT_INT) {
          if (!Pop(s, static_cast<uint8_t>(t2)) || t2 > VMT_STRING || !PopAddress(s, varWord)) return bad();
        } else if (t1 == VMT_NONE) {
          // Only the exchange of the two top values of one type is followed.
          int32_t a = static_cast<int8_t>(VM_Operand16(word) & 0xff) * 4;
          int32_t b = static_cast<int8_t>(VM_Operand16(word) >> 8) * 4;
          // The low byte counts 4-byte words and must equal the size of one value: for a type
          // taking 8 stack bytes, it has to be 2. The high byte must be 0.
          if (t2 > VMT_STRING || a != VM_StackSize(t2) || b != 0 || s.size() < 2 ||
              s[s.size() - 1] != t2 || s[s.size() - 2] != t2)
            return Fail(pc, "stack rearrangement that cannot be followed");
          // Swapping two equal types leaves the type stack the same, but both values are moved, so
          // they must not count as untouched.
          low = s.size() - 2;
        } else {
          return bad();
        }
        break;
      }
      case OP_DUP: {
        // The operand is one less than the number of values: 0 duplicates the top value, 1 the top
        // two, which must both be of type t1.
        size_t count = VM_Operand16(word) + 1u;
        if (t1 > VMT_STRING || s.size() < count) return bad();
        for (size_t i = 0; i < count; ++i)
          if (s[s.size() - 1 - i] != t1) return bad();
        s.insert(s.end(), s.end() - static_cast<std::ptrdiff_t>(count), s.end());
        break;
      }
      case OP_RET:
        if (t1 > VMT_STRING || !Pop(s, static_cast<uint8_t>(t1))) return bad();
        return true;  // the path ends
      case OP_EXIT:
        return true;
      case OP_POPZ:
        if (t1 <= VMT_STRING && !Pop(s, static_cast<uint8_t>(t1))) return bad();
        break;
      case OP_B:
        // Offsets count words from the branch itself, so an offset of 3 at 8 leads to 20.
        return Reach(pc, pc + 4 * VM_BranchOffset(word), s);
      case OP_BT: case OP_BF:
        if (!Pop(s, VMT_BOOL)) return bad();
        return Reach(pc, pc + 4 * VM_BranchOffset(word), s) && Reach(pc, next, s);
      case OP_PUSHENV: {
        if (!Pop(s, VMT_INT)) return bad();
        // One entry stands for the whole record, however many words it takes. Both successors
        // start with it on top.
        s.push_back(kEnv);
        return Reach(pc, pc + 4 * VM_BranchOffset(word), s) && Reach(pc, next, s);
      }
      case OP_POPENV: {
        if (s.empty() || s.back() != kEnv) return Fail(pc, "popenv without a with-environment");
        // The record counts as touched even on the path that keeps it for the next instance.
        low = s.size() - 1;
        // This form drops the record and goes on to the next instruction, with no branch back.
        if (VM_Types(word) == POPENV_LEAVE_TYPES) {
          s.pop_back();
          break;
        }
        // The way back still carries the record, so the stack must match the one recorded at the
        // target: the body has to leave the stack as it found it. The way out below continues
        // without the record.
        if (!Reach(pc, pc + 4 * VM_BranchOffset(word), s)) return false;  // the next instance
        s.pop_back();
        break;
      }
      case OP_PUSH:
        switch (t1) {
          case VMT_VAR: {
            uint32_t varWord;
            std::memcpy(&varWord, operand, 4);
            if (!PopAddress(s, varWord)) return bad();
            s.push_back(VMT_VAR);
            break;
          }
          case VMT_NONE: s.push_back(VMT_INT); break;
          case VMT_DOUBLE: case VMT_FLOAT: case VMT_INT: case VMT_LONG: case VMT_BOOL: case VMT_STRING:
            s.push_back(static_cast<uint8_t>(t1));
            break;
          default:
            break;  // pushes nothing
        }
        break;
      case OP_CALL: {
        if (t1 != VMT_INT) return bad();
        uint32_t count = VM_Operand16(word);
        if (count > static_cast<uint32_t>(VM_MAX_CALL_ARGUMENTS)) return Fail(pc, "too many call arguments");
        // Every argument must already be a var. A call with 2 arguments at depth 5 pops down to 3
        // and leaves depth 4 with its result.
        for (uint32_t i = 0; i < count; ++i)
          if (!Pop(s, VMT_VAR)) return bad();
        s.push_back(VMT_VAR);
        break;
      }
      case OP_BREAK:
        // The index is only looked at and stays on the stack for the instruction that uses it.
        if (VM_Operand16(word) == BREAK_CHECK_INDEX && (s.empty() || s.back() != VMT_INT)) return bad();
        break;
      default:
        break;  // unused opcodes do nothing
    }
    return Reach(pc, next, s);
  }
};

}  // namespace

bool VM_VerifyCode(const uint8_t* words, int32_t size, std::string* error) {
  if (size < 4 || words == nullptr) return true;  // nothing runs
  Verifier v{words, size, error, {}, {}};
  // Execution starts at offset 0 with an empty stack.
  if (!v.Reach(0, 0, TypeStack{})) return false;
  while (!v.work.empty()) {
    int32_t pc = v.work.back();
    v.work.pop_back();
    if (!v.Step(pc, v.seen[pc])) return false;
  }
  return true;
}

namespace {
// One code's analysis is kept until VM_ForgetStackTypes: an unwind through deep recursion asks
// about one code again and again.
const uint8_t* keptWords = nullptr;
int32_t keptSize = 0;
Verifier kept{nullptr, 0, nullptr, {}, {}};
}  // namespace

void VM_ForgetStackTypes() {
  keptWords = nullptr;
  keptSize = 0;
  kept = Verifier{nullptr, 0, nullptr, {}, {}};
}

bool VM_StackTypesBelow(const uint8_t* words, int32_t size, int32_t pc, std::vector<uint8_t>* types,
                        size_t* untouched) {
  types->clear();
  if (size < 4 || words == nullptr) return false;
  if (keptWords != words || keptSize != size) {
    // Cleared until the new analysis succeeds, so that a failed one is never taken for a kept one.
    keptWords = nullptr;
    kept = Verifier{words, size, nullptr, {}, {}};
    bool ok = kept.Reach(0, 0, TypeStack{});
    while (ok && !kept.work.empty()) {
      int32_t at = kept.work.back();
      kept.work.pop_back();
      ok = kept.Step(at, kept.seen[at]);
    }
    if (!ok) {
      kept.seen.clear();
      return false;
    }
    keptWords = words;
    keptSize = size;
  }
  // The instruction that ran last: the last one starting before pc.
  int32_t start = -1;
  // Only reached instructions are candidates, since operand words are not instructions. If 0, 8
  // and 12 were reached and pc is 12, the one at 8 is chosen.
  for (const auto& [at, stack] : kept.seen)
    if (at < pc && at > start) start = at;
  if (start < 0) return false;
  const TypeStack& before = kept.seen[start];
  // Run again only to set low. The successors were all recorded by the finished analysis, so Reach
  // merely compares stacks and adds nothing to seen.
  if (!kept.Step(start, before)) return false;
  // These are the types before the instruction, bottom first; the first *untouched of them lie
  // below everything it popped.
  types->assign(before.begin(), before.end());
  *untouched = kept.low;
  return true;
}

// A with-environment record has no fixed size, so 0 tells the caller to measure it in another way.
uint32_t VM_StackTypeSize(uint8_t type) { return type == kEnv ? 0 : VM_StackSize(type); }
