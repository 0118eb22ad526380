// A check of bytecode before it runs: every reachable instruction is decoded and the types of
// the values it takes from the value stack are followed along every path, so that no
// instruction can read a slot as a type it was not written as (a forged string pointer, a
// variable value made of integers), no branch leaves the code and the stack depth agrees
// wherever paths meet. Precompiled code from the game data file is checked before its first
// run (CCode::RunnableBytecode); code from the player's own generator passes it by construction.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// True when the code is well formed; otherwise false with a short reason and the offset.
bool VM_VerifyCode(const uint8_t* words, int32_t size, std::string* error);

// The type codes (bottom first) of the values on a code's stack before the instruction last run
// before pc (a run stopped there, or a call made from there); *untouched tells how many of them,
// from the bottom, that instruction does not read. False, with no types, for code that fails
// the check.
bool VM_StackTypesBelow(const uint8_t* words, int32_t size, int32_t pc, std::vector<uint8_t>* types,
                        size_t* untouched);
// Drops the analysis VM_StackTypesBelow keeps of the last code it was asked about (the code's
// memory may be freed and reused afterwards).
void VM_ForgetStackTypes();
// Bytes one type code occupies on the value stack; 0 for a with-environment, whose size varies.
uint32_t VM_StackTypeSize(uint8_t type);
