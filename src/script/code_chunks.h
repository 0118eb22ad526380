// The chunks that carry compiled script code: the code table (CODE), and the reference chains of
// variables (VARI) and functions (FUNC) that are resolved into the bytecode at load.
#pragma once

#include <cstdint>

#include "base/game_file.h"

// One entry of the code table: its name and bytecode inside the image (checked at load; the
// words are 4-byte aligned).
struct GameCodeEntry {
  const char* name = nullptr;     // null when the entry has no name
  const uint32_t* words = nullptr;
  uint32_t length = 0;            // bytes of bytecode
  uint32_t offset = 0;            // file offset of the bytecode
};

// Whether the file carries compiled code (a CODE chunk of nonzero length was met).
bool GameCode_HasBytecode();
uint32_t GameCode_Count();
// Entry index; false for an index out of range or an empty slot.
bool GameCode_Entry(uint32_t index, GameCodeEntry* out);
void GameCode_Reset();

// Where the CODE chunk lies: reference chains must stay inside it. The loader sets it from its
// chunk index before the passes.
void GameCode_SetChunkBounds(uint32_t begin, uint32_t end);

// Header pass: keeps and checks the code table.
bool Code_Load(const GameChunk& chunk);
// Header pass: resolves each variable name to its id and writes it along the chain.
bool VARI_Load(const GameChunk& chunk);
// A code chunk of at least this many bytes has its string operands and reference chains worked
// on by several workers (the result is the same either way; tests lower it to run the split
// passes on small files).
void GameCode_SetSplitMinimum(uint32_t bytes);
// Main pass: turns string operands (string-table indices) into constant-table indices.
bool CODE_PatchStrings(const GameChunk& chunk);
// Main pass: resolves each function name to its index and writes it along the chain.
bool FUNC_Load(const GameChunk& chunk);
