// The arguments of the running script: the sixteen global values argument0 to argument15 and
// the current argument count (the built-in variables argument, argumentN and argument_count).
// Script calls of the virtual machine and of the tree interpreter save, fill and restore them.
#pragma once

#include <cstdint>
#include <cstring>

#include "script/rvalue.h"

constexpr int SCRIPT_ARGUMENT_COUNT = 16;

extern RValue g_Arguments[SCRIPT_ARGUMENT_COUNT];
extern int g_ArgumentCount;

// Every slot at or above this index holds the cleared value (all bytes zero: the real 0), so a
// script call saves and clears only the slots below it, and most calls touch one or two slots
// instead of sixteen. Whatever writes a slot raises it first (Arguments_Touch); code that writes
// the array directly afterwards calls Arguments_Recount.
extern int g_ArgumentMark;

inline void Arguments_Touch(int slot) {
  if (slot >= g_ArgumentMark)
    g_ArgumentMark = slot < SCRIPT_ARGUMENT_COUNT ? slot + 1 : SCRIPT_ARGUMENT_COUNT;
}

// The argument values of one call: the caller's written values and argument_count are set
// aside, the call's own arguments (copies, at most 16; the slots past them cleared) put in their
// place, and everything put back when the frame ends. The new values are built before any slot
// changes, since `args` may be the argument slots themselves.
class ArgumentFrame {
 public:
  ArgumentFrame(int argc, const RValue* args);
  ~ArgumentFrame();
  ArgumentFrame(const ArgumentFrame&) = delete;
  ArgumentFrame& operator=(const ArgumentFrame&) = delete;
  int Count() const { return count_; }

 private:
  RValue saved_[SCRIPT_ARGUMENT_COUNT];  // the caller's slots below savedMark_
  int savedMark_;
  int savedCount_;
  int count_;
};

// Sets the mark from what the slots hold (one past the last slot that is not all zero bytes).
// Every run of code recounts, so the usual case (all slots cleared) is one pass of wide ORs.
inline void Arguments_Recount() {
  static_assert(sizeof(RValue) % 8 == 0);
  constexpr int kWords = SCRIPT_ARGUMENT_COUNT * static_cast<int>(sizeof(RValue)) / 8;
  const auto* bytes = reinterpret_cast<const unsigned char*>(g_Arguments);
  uint64_t any = 0;
  for (int i = 0; i < kWords; ++i) {
    uint64_t word;
    std::memcpy(&word, bytes + 8 * i, 8);
    any |= word;
  }
  if (any == 0) {
    g_ArgumentMark = 0;
    return;
  }
  static const RValue cleared{};
  int mark = SCRIPT_ARGUMENT_COUNT;
  while (mark > 0 && std::memcmp(&g_Arguments[mark - 1], &cleared, sizeof(RValue)) == 0) --mark;
  g_ArgumentMark = mark;
}
