// The bytecode generator's private parts, shared by its two source files: labels and the
// generator class (expressions in codegen_expressions.cpp, statements in codegen.cpp).
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "script/compiler/codegen.h"
#include "script/vm/instruction.h"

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

namespace codegen_detail {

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
    g_->code.append(bytes, 4);
  }
  void Imm32(uint32_t v) { Word(v); }
  void Imm64(uint64_t v) {
    uint8_t bytes[8];
    std::memcpy(bytes, &v, 8);
    g_->code.append(bytes, 8);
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
  // An unscoped access to a globalvar-declared name, generated with the global scope.
  bool ScopedByDeclaration(const CodeNode& n) const;
  void CheckIndex() { Word(VM_Encode(OP_BREAK, VMT_NONE, VMT_NONE, BREAK_CHECK_INDEX)); }
  void Unary(const CodeNode& n);
  void Binary(const CodeNode& n);
  void Assignment(const CodeNode& n);
  // The body of a loop or with: break and continue inside it go to the given labels.
  void Body(const CodeNode& n, VMLabel* breakTo, VMLabel* continueTo);
  void Loop(const CodeNode& n);
  void Repeat(const CodeNode& n);
  void With(const CodeNode& n);
  void Switch(const CodeNode& n);
  void LeaveOpenConstructs();
  void Return(const CodeNode& n);
  void RecordLine(int position);
};

}  // namespace codegen_detail
