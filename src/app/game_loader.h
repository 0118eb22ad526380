// The game data file loader: finds the file, reads it whole, reads options.ini and the debug side
// file beside it, walks its chunks in a header pass and a main pass handing each chunk to its
// reader, and prepares the game.
#pragma once

#include <cstdint>

#include "base/game_file.h"

class IniFile;

// Finds and reads the game file (the name in g_GameFileName, made absolute), options.ini and the
// side file. False when there is no game file name or the file cannot be read whole.
bool VelmorLoadGame();
// The header pass over the loaded image: strings, general header (which registers the built-in
// functions), code table and variable references. False when the file is bad.
bool LoadGameHeader();
// The main pass: false when a chunk is bad or unknown.
bool LoadGameData();
bool ProcessChunks();
// The debug side file's chunks (STRG, DBGI, SCPT) over its own image.
bool ProcessDebugChunks(uint8_t* image, uint32_t size);
void ReadIniOptions(IniFile* ini);
bool InitGraphics();
bool PrepareGame();

// Checks the container of an image: "FORM", the size word, and that the chunks tile the file.
// False (with GameFile_Error) when they do not.
bool GameFile_CheckContainer(const GameFileReader& image, bool needTag);

// The debug side file: source text and line information of code entry index (null / false when
// the side file or the entry is missing).
const char* DebugSide_Source(uint32_t index);
bool DebugSide_LineInfo(uint32_t index, const uint32_t** words, uint32_t* count);

// The game's options.ini as read at load (from the game directory), or null when it has none.
IniFile* GameLoader_OptionsIni();

// Forgets every table of a load (tests).
void GameLoader_Reset();
