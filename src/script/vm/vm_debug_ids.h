// The addresses the remote debugger sees: 32-bit ids that this player hands out, never memory
// addresses. Each code gets a range of ids, so that its base plus a byte offset names an
// instruction; arrays and the game's strings get ids of their own. An id resolves back only to
// something alive: a code not yet deleted, an array reported and still held.
#pragma once

#include <cstdint>

class CCode;
struct ValueArray;

// The base id of a code's bytecode (assigned on first use); 0 for code without bytecode.
uint32_t DebugId_OfCode(CCode* code);
// The live code whose range holds the id, with the byte offset into it; null when none does.
CCode* DebugId_FindCode(uint32_t address, int32_t* offset);
// The id of the code whose words start at `words` (a running code), 0 when no live code has them.
uint32_t DebugId_OfWords(const uint8_t* words);
// Drops a code's range (its destructor calls this).
void DebugId_ForgetCode(CCode* code);

// An array's id: the array is held (kept alive) from its first report until DebugId_ForgetArrays.
uint32_t DebugId_OfArray(ValueArray* array);
// The array of an id that was reported and is held; null else.
ValueArray* DebugId_FindArray(uint32_t id);
// Lets go of every array held (the debugger disconnected).
void DebugId_ForgetArrays();

// Ids of the game's string table and of its strings.
constexpr uint32_t kDebugStringTableId = 0x7F000000u;
inline uint32_t DebugId_OfString(uint32_t index) { return kDebugStringTableId + 4 + index * 4; }
