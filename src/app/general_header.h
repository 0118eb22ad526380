// The general header chunk (GEN8; GEN7 and GENL share its layout): the game's identity, window
// size and flags, id counters, format version and room order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_config.h"
#include "base/game_file.h"


// The word positions of the room order for a format version: count word and first list word.
void GeneralHeader_RoomOrderWords(int version, int* countWord, int* listWord);

// Reads and checks a general header record from its chunk into *out. Fields that a version does
// not carry, and fields whose words the room order occupies, keep their defaults (absent).
// False, with GameFile_Error naming the chunk, when the record does not fit the chunk or a text
// offset is bad.
bool GeneralHeader_Read(const GameChunk& chunk, GeneralHeader* out);

// The header pass's reader: keeps the header, takes splash and Steam mode, sets the header
// format to 800 and registers the built-in functions (once per run, however many header chunks
// the file has).
bool GeneralHeader_LoadHeaderPass(const GameChunk& chunk);
// The main pass's reader: the id counters, the current room and the room order.
bool GEN8_Load(const GameChunk& chunk);


