// The run form of a piece of code: for each word offset where one of the commonest statements
// of a loop starts, a record of that statement already decoded (its shape, the local variables
// it names, its constant and its branch target), so the run loop runs the whole statement from
// the record instead of decoding its words each time. Built once per code object, on the first
// backward branch the code takes, and only for code that has such statements.
//
// The shapes (locals without index only, `a` and `b` variable ids, `k` an int immediate):
//   push.v a; push.e/.i k; add/sub.i.v; pop.v.v a        a += k, a -= k
//   push.v a; push.v b; add/sub/mul.v.v; pop.v.v a       a += b, a -= b, a *= b
//   push.v a; push.e/.i k; compare.i.v; bt/bf            a test of a against k and its branch
//   push.v a; push.v b; compare.v.v; bt/bf               a test of a against b and its branch
//   push.v a; push.s text; compare.s.v; bt/bf            a test of a string against a constant
//   dup.v; push.e/.i k; compare.i.v; bt/bf                a switch's case test on a number
//   dup.v; push.s text; compare.s.v; bt/bf               a switch's case test on a string
//   b                                                    the loop's jump back
// A record runs only while its variables hold plain reals (a case test: while the value tested
// is a plain real, or a string for a string case); otherwise the words run one by one.
// Records describe the words as compiled: while breakpoints are written into code, no run
// form is used at all.
#pragma once

#include <cstdint>

#include "script/vm/vm.h"

enum VMRunShape : uint8_t {
  RUN_NONE = 0,
  RUN_JUMP,
  RUN_ADD_K,
  RUN_SUB_K,
  RUN_ADD_V,
  RUN_SUB_V,
  RUN_MUL_V,
  RUN_CMP_K,  // + relation (0 slt .. 5 sgt): six shapes
  RUN_CMP_V = RUN_CMP_K + 6,
  RUN_CASE_K = RUN_CMP_V + 6,  // a = the comparison opcode, b = the int constant
  RUN_CASE_S,                    // a = the comparison opcode, b = the string constant's index
  RUN_CMP_S,                     // + relation: a = the variable, b = the string constant's index
  RUN_SHAPE_COUNT = RUN_CMP_S + 6,
};

struct VMRunRecord {
  uint8_t shape = RUN_NONE;
  uint8_t branchWhen = 0;  // tests: the relation's outcome that takes the branch (bt 1, bf 0)
  uint16_t length = 0;     // bytes of the statement's words
  int32_t a = 0;           // the variable read (and stored)
  int32_t b = 0;           // the second variable, or the int constant
  int32_t target = 0;      // tests and jumps: the offset the branch goes to
};

struct VMRunForm {
  VMRunRecord* records = nullptr;  // one per word of the code, or null when no statement fits
};

// True while breakpoints are written into code: run forms then stay unused.
extern bool g_VMCodePatched;

// The records of a code's run form when it has been built and may be used, else null.
inline const VMRunRecord* VM_RunFormIfBuilt(const VMCodeRef& code) {
  if (code.runForm == nullptr || *code.runForm == nullptr || g_VMCodePatched) return nullptr;
  return (*code.runForm)->records;
}

// Builds the run form of a code (never null; code without fitting statements gets a shared
// form without records).
VMRunForm* VM_BuildRunForm(const VMCodeRef& code);

// The same as VM_RunFormIfBuilt, building the run form first when the code has none yet.
inline const VMRunRecord* VM_RunFormOf(const VMCodeRef& code) {
  if (code.runForm == nullptr || g_VMCodePatched) return nullptr;
  if (*code.runForm == nullptr) *code.runForm = VM_BuildRunForm(code);
  return (*code.runForm)->records;
}
