// A small assembler for virtual machine tests: one instruction per line, written with the
// mnemonics and type suffixes the disassembler prints, so tests read as code.
//
//   label:                      a branch target
//   push.e 5                    short integer in operand16
//   push.i 70000 | push.d 1.5 | push.l 10000000000 | push.f 2.5 | push.b true
//   push.s "text"               a constant string (added to the constant string table)
//   push.v <var> / pop.v.i <var>  a variable word, <var> is SCOPE:ID with optional suffix []
//                               SCOPE: a number (in operand16), +N (instance 100000+N, bit 30),
//                               or "stack" (popped); "[]" pops an array index
//   pop.e.i A B                 stack rearrangement (operand16 = A | B << 8)
//   add.i.d                     t1 then t2; conv.i.d converts int to double
//   dup.v 0 | popz.v | ret.v | exit.i
//   call.i ID ARGC
//   b LABEL | bt +1 | bf -2     branch to a label or by a word offset
//   pushenv LABEL | popenv LABEL | popenv leave
//   break 0 | break 0xffff
//   .word 0x12345678            a raw word
//   ; comment
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VMAssembly {
  std::vector<uint32_t> words;
  std::string error;  // empty when the text assembled
  bool ok() const { return error.empty(); }
  const uint8_t* bytes() const { return reinterpret_cast<const uint8_t*>(words.data()); }
  int32_t size() const { return static_cast<int32_t>(words.size() * 4); }
};

VMAssembly VM_Assemble(const std::string& text);
