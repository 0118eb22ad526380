// The game options: program-wide settings from the options chunk (OPTN) of the game data file,
// with their defaults for a file without one, and the game's user constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_config.h"
#include "base/game_file.h"

// Gives every option its default (the new-audio flag, word 0x68, word 0x88 and the version
// numbers keep their values). Called by the main pass before the chunks.
void Option_Init();
// The OPTN reader. The format version comes from the general header read before it.
bool Option_Load(const GameChunk& chunk);
// Hands the options that other subsystems keep copies of to them.
void Option_Apply();
