// The constant string table: the texts that push.s instructions name by index. The bytecode
// generator adds the texts of string literals; the game data loader adds the texts that CODE
// string operands point at and rewrites each operand to the index. Texts live until shutdown.
#pragma once

#include <cstddef>
#include <cstdint>

// Adds a copy of the text (length bytes, no terminator needed) and returns its index (never 0;
// equal texts share one index). Returns 0 when the table is full.
uint32_t VM_StringConstant_Add(const char* text, size_t length);
uint32_t VM_StringConstant_Add(const char* text);
// Adds count texts as count calls of Add would, in order, and stores their indexes; a null
// text counts as empty. `hashes` holds VM_StringConstant_Hash of each text (a caller can work
// them out in parallel while it gathers the texts), or is null to have them worked out here.
// Returns how many were added: fewer than count when the table became full (the index at that
// place is 0).
size_t VM_StringConstant_AddMany(const char* const* texts, const uint32_t* lengths, const uint32_t* hashes,
                                 size_t count, uint32_t* indexes);
// The hash the table files a text under (a null text counts as empty).
uint32_t VM_StringConstant_Hash(const char* text, size_t length);
// Makes room for `count` more texts, so that a loader that is about to add many does not grow
// the table step by step. Changes no index.
void VM_StringConstant_Reserve(size_t count);
// The text of an index; null for index 0 and for indexes never handed out.
const char* VM_StringConstant_Get(uint32_t index);
// Length in bytes of the text of an index (0 for unknown indexes).
size_t VM_StringConstant_Length(uint32_t index);
// Frees every text (shutdown, tests).
void VM_StringConstant_Clear();
// Moves on with every Clear (starts at 1): a text pointer kept with the epoch it was read in is
// good while the epoch stays, since texts never move otherwise.
extern uint32_t g_VMStringConstantEpoch;
