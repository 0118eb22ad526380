// A check of bytecode before it runs: every reachable instruction is decoded and the types of
// the values it takes from the value stack are followed along every path, so that no
// instruction can read a slot as a type it was not written as (a forged string pointer, a
// variable value made of integers), no branch leaves the code and the stack depth agrees
// wherever paths meet. Precompiled code from the game data file is checked before its first
// run (CCode::RunnableBytecode); code from the player's own generator passes it by construction.
#pragma once

#include <cstdint>
#include <string>

// True when the code is well formed; otherwise false with a short reason and the offset.
bool VM_VerifyCode(const uint8_t* words, int32_t size, std::string* error);
