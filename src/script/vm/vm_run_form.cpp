// Building the run form of a piece of code (see vm_run_form.h).
#include "script/vm/vm_run_form.h"

#include <cstring>

#include "script/vm/instruction.h"
#include "script/vm/vm_state.h"

bool g_VMCodePatched = false;

namespace {

// Code that has no statement a record fits shares this form (nothing to free).
VMRunForm g_NoRecords;

constexpr uint32_t kSimpleVarMask = VARWORD_SCOPE_IN_WORD | VARWORD_ADD_INSTANCE | VARWORD_NO_INDEX;
constexpr uint32_t kSimpleVar = VARWORD_SCOPE_IN_WORD | VARWORD_NO_INDEX;
constexpr uint32_t kLocalScope = static_cast<uint32_t>(SCOPE_LOCAL) & 0xffffu;

// The words of the code from `at` on, read only inside it.
struct Reader {
  const uint8_t* words;
  uint32_t size;
  bool Has(uint32_t at, uint32_t bytes) const { return at <= size && bytes <= size - at; }
  uint32_t Word(uint32_t at) const { return VM_ReadU32(words + at); }
};

// A push of a local variable without index at `at` (8 bytes): its variable word.
bool LocalPush(const Reader& r, uint32_t at, uint32_t* varWord) {
  if (!r.Has(at, 8)) return false;
  const uint32_t w = r.Word(at);
  if (VM_Opcode(w) != OP_PUSH || VM_Type1(w) != VMT_VAR || VM_Operand16(w) != kLocalScope)
    return false;
  *varWord = r.Word(at + 4);
  return (*varWord & kSimpleVarMask) == kSimpleVar;
}

// A push of an int immediate at `at`: a short one in the word or a 4-byte one after it.
bool IntPush(const Reader& r, uint32_t at, int32_t* k, uint32_t* bytes) {
  if (!r.Has(at, 4)) return false;
  const uint32_t w = r.Word(at);
  if (VM_Opcode(w) != OP_PUSH) return false;
  if (VM_Type1(w) == VMT_NONE) {
    *k = VM_Operand16Signed(w);
    *bytes = 4;
    return true;
  }
  if (VM_Type1(w) != VMT_INT || !r.Has(at, 8)) return false;
  *k = VM_ReadI32(r.words + at + 4);
  *bytes = 8;
  return true;
}

// A case test of a switch at `at` (its dup.v already seen): the value on top compared with a
// constant, and the branch to the case's clause. The dup and the compare cancel out on the
// stack, so the record leaves it as it is.
VMRunRecord MatchCase(const Reader& r, uint32_t at) {
  VMRunRecord f;
  const uint32_t pushAt = at + 4;
  if (!r.Has(pushAt, 8)) return f;
  int32_t k = 0;
  uint32_t bytes = 0;
  uint32_t types;
  uint8_t shape;
  const uint32_t push = r.Word(pushAt);
  if (VM_Opcode(push) == OP_PUSH && VM_Type1(push) == VMT_STRING) {
    k = VM_ReadI32(r.words + pushAt + 4);
    bytes = 8;
    types = 0x56;
    shape = RUN_CASE_S;
  } else if (IntPush(r, pushAt, &k, &bytes)) {
    types = 0x52;
    shape = RUN_CASE_K;
  } else {
    return f;
  }
  const uint32_t opAt = pushAt + bytes;
  if (!r.Has(opAt, 8)) return f;
  const uint32_t op = r.Word(opAt), after = r.Word(opAt + 4);
  if (VM_Types(op) != types || VM_Opcode(op) < OP_SLT || VM_Opcode(op) > OP_SGT) return f;
  if (VM_Opcode(after) != OP_BT && VM_Opcode(after) != OP_BF) return f;
  f.shape = shape;
  f.a = static_cast<int32_t>(VM_Opcode(op));
  f.b = k;
  f.branchWhen = VM_Opcode(after) == OP_BT ? 1 : 0;
  f.length = static_cast<uint16_t>(opAt + 8 - at);
  f.target = static_cast<int32_t>(opAt + 4) + VM_BranchOffset(after) * 4;
  return f;
}

// The statement that starts at `at`, or a record with no shape.
VMRunRecord Match(const Reader& r, uint32_t at) {
  VMRunRecord f;
  const uint32_t w = r.Word(at);
  if (VM_Opcode(w) == OP_DUP && VM_Type1(w) == VMT_VAR && VM_Operand16(w) == 0)
    return MatchCase(r, at);
  if (VM_Opcode(w) == OP_B) {
    f.shape = RUN_JUMP;
    f.length = 4;
    f.target = static_cast<int32_t>(at) + VM_BranchOffset(w) * 4;
    return f;
  }
  uint32_t varA;
  if (!LocalPush(r, at, &varA)) return f;
  uint32_t second = at + 8;
  uint32_t varB = 0;
  int32_t k = 0;
  uint32_t bytes = 0;
  bool constant;
  if (r.Has(second, 8) && VM_Opcode(r.Word(second)) == OP_PUSH &&
      VM_Type1(r.Word(second)) == VMT_STRING) {
    // A string local tested against a constant text: read in place, never copied.
    const uint32_t opAt = second + 8;
    if (!r.Has(opAt, 8)) return f;
    const uint32_t op = r.Word(opAt), after = r.Word(opAt + 4);
    const uint32_t opcode = VM_Opcode(op);
    if (VM_Types(op) != 0x56u || opcode < OP_SLT || opcode > OP_SGT) return f;
    if (VM_Opcode(after) != OP_BT && VM_Opcode(after) != OP_BF) return f;
    f.shape = static_cast<uint8_t>(RUN_CMP_S + (opcode - OP_SLT));
    f.a = static_cast<int32_t>(varA & VARWORD_ID_MASK);
    f.b = VM_ReadI32(r.words + second + 4);
    f.branchWhen = VM_Opcode(after) == OP_BT ? 1 : 0;
    f.length = static_cast<uint16_t>(opAt + 8 - at);
    f.target = static_cast<int32_t>(opAt + 4) + VM_BranchOffset(after) * 4;
    return f;
  }
  if (IntPush(r, second, &k, &bytes)) {
    constant = true;
  } else if (LocalPush(r, second, &varB)) {
    constant = false;
    bytes = 8;
  } else {
    return f;
  }
  const uint32_t opAt = second + bytes;
  if (!r.Has(opAt, 8)) return f;
  const uint32_t op = r.Word(opAt);
  // The operator's types byte: an int on top of a value (constant), or two values.
  if (VM_Types(op) != (constant ? 0x52u : 0x55u)) return f;
  const uint32_t opcode = VM_Opcode(op);
  const uint32_t after = r.Word(opAt + 4);
  f.a = static_cast<int32_t>(varA & VARWORD_ID_MASK);
  f.b = constant ? k : static_cast<int32_t>(varB & VARWORD_ID_MASK);
  if (opcode >= OP_SLT && opcode <= OP_SGT) {
    if (VM_Opcode(after) != OP_BT && VM_Opcode(after) != OP_BF) return f;
    f.shape = static_cast<uint8_t>((constant ? RUN_CMP_K : RUN_CMP_V) + (opcode - OP_SLT));
    f.branchWhen = VM_Opcode(after) == OP_BT ? 1 : 0;
    f.length = static_cast<uint16_t>(opAt + 8 - at);
    f.target = static_cast<int32_t>(opAt + 4) + VM_BranchOffset(after) * 4;
    return f;
  }
  // A store back into the variable first pushed, by the same variable word.
  const uint32_t storeBack = (static_cast<uint32_t>(OP_POP) << 24) | (0x55u << 16) | kLocalScope;
  if (after != storeBack || !r.Has(opAt + 4, 8) || r.Word(opAt + 8) != varA) return f;
  uint8_t shape = RUN_NONE;
  if (opcode == OP_ADD) shape = constant ? RUN_ADD_K : RUN_ADD_V;
  else if (opcode == OP_SUB) shape = constant ? RUN_SUB_K : RUN_SUB_V;
  else if (opcode == OP_MUL && !constant) shape = RUN_MUL_V;
  if (shape == RUN_NONE) return f;
  f.shape = shape;
  f.length = static_cast<uint16_t>(opAt + 12 - at);
  return f;
}

}  // namespace

VMRunForm* VM_BuildRunForm(const VMCodeRef& code) {
  if (code.words == nullptr || code.size < 4) return &g_NoRecords;
  const Reader r{code.words, static_cast<uint32_t>(code.size)};
  const uint32_t count = r.size / 4;
  VMRunRecord* records = nullptr;
  // Instruction by instruction from the start, as the code runs when nothing jumps.
  for (uint32_t at = 0; at + 4 <= r.size; at += static_cast<uint32_t>(VM_InstructionSize(r.Word(at)))) {
    const VMRunRecord f = Match(r, at);
    if (f.shape == RUN_NONE || f.shape == RUN_JUMP) continue;
    if (records == nullptr) records = new VMRunRecord[count]();
    records[at / 4] = f;
  }
  if (records == nullptr) return &g_NoRecords;
  // Jumps only where they lead to a statement with a record: elsewhere the word runs as it is.
  for (uint32_t at = 0; at + 4 <= r.size; at += static_cast<uint32_t>(VM_InstructionSize(r.Word(at)))) {
    const VMRunRecord f = Match(r, at);
    if (f.shape != RUN_JUMP) continue;
    if (f.target >= 0 && static_cast<uint32_t>(f.target) + 4 <= r.size &&
        records[f.target / 4].shape != RUN_NONE)
      records[at / 4] = f;
  }
  auto* form = new VMRunForm;
  form->records = records;
  return form;
}

void VM_FreeRunForm(VMRunForm* form) {
  if (form == nullptr || form == &g_NoRecords) return;
  delete[] form->records;
  delete form;
}
