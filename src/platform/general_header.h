// The general header chunk (GEN8; GEN7 and GENL share its layout): the game's identity, window
// size and flags, id counters, format version and room order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/game_file.h"

// Flags word (word 17).
constexpr uint32_t HEADER_FLAG_FULLSCREEN = 0x1;
constexpr uint32_t HEADER_FLAG_WINDOW_STYLE1 = 0x20;
constexpr uint32_t HEADER_FLAG_WINDOW_STYLE2 = 0x40;
constexpr uint32_t HEADER_FLAG_SPLASH1 = 0x200;
constexpr uint32_t HEADER_FLAG_SPLASH2 = 0x400;
constexpr uint32_t HEADER_FLAG_SPLASH3 = 0x800;
constexpr uint32_t HEADER_FLAG_STEAM = 0x1000;
constexpr uint32_t HEADER_FLAG_ROAMING_SAVES = 0x2000;

// Bit of the function-use word that switches the game pads on.
constexpr uint64_t HEADER_USES_GAMEPADS = 0x04;

struct GeneralHeader {
  bool present = false;        // a general header chunk was read
  uint32_t offset = 0;         // file offset of the record
  uint8_t debugOff = 1;        // byte 0: 0 starts the debug server
  uint8_t version = 0;         // byte 1: format version
  const char* name1 = nullptr;  // word 1 (kept)
  const char* name2 = nullptr;  // word 2 (kept)
  uint32_t firstInstanceId = 0;  // word 3
  uint32_t firstTileId = 0;      // word 4
  int32_t currentRoom = 0;       // word 5
  uint32_t kept6to9[4] = {0, 0, 0, 0};
  const char* gameName = nullptr;  // word 10; null when absent
  int32_t width = 0, height = 0;   // words 15, 16 (version >= 8)
  uint32_t flags = 0;              // word 17 (version >= 8)
  uint32_t kept18 = 0;
  uint64_t kept19 = 0, kept21 = 0;
  int64_t kept23 = 0;
  const char* splashText = nullptr;  // word 25 (version >= 10)
  uint64_t kept26 = 0;               // words 26-27 (version >= 11)
  uint64_t functionUse = ~0ull;      // words 28-29 (version >= 12), all bits for older ones
  int32_t steamAppId = 0;            // word 30 (version >= 13)
  int splashMode = 0;                // 0 none, 1..3 from the flags (a later bit wins)
  int headerFormat = 0;              // 800 for GEN8, 700 for GEN7/GENL
  std::vector<int32_t> roomOrder;
};
extern GeneralHeader g_GeneralHeader;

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

// The game name for the save directory: the header's name, else the data file's base name
// without its extension. Never empty for a loaded game ("game" as the last resort).
std::string GeneralHeader_GameName();
// The data file's base name without its extension ("game" when there is none).
std::string GeneralHeader_FileBaseName();

// Forgets the header (tests, a new load).
void GeneralHeader_Reset();
