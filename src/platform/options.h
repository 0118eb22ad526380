// The game options: program-wide settings from the options chunk (OPTN) of the game data file,
// with their defaults for a file without one, and the game's user constants.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/game_file.h"

struct GameOptions {
  uint8_t fullScreen = 0;         // 0x00; forced to 0 by -inawindow; no reader
  uint8_t option04 = 0;           // 0x04
  uint8_t newAudio = 0;           // 0x08: SOND and AUDO go to the new audio layer (Option_Init keeps it)
  uint8_t option0C = 0;           // 0x0C
  uint8_t showCursor = 1;         // 0x10
  int32_t option14 = 100;         // 0x14
  uint8_t option18 = 0;           // 0x18
  uint8_t option1C = 0;           // 0x1C
  int32_t windowColour = 0xFFFFFF;  // 0x20, engine colour 0x00BBGGRR
  uint8_t setDisplayMode = 0;     // 0x24
  int32_t colourDepthIndex = 0;   // 0x28
  int32_t resolutionIndex = 0;    // 0x2C
  int32_t frequencyIndex = 0;     // 0x30
  uint8_t option34 = 0;           // 0x34
  int32_t option38 = 0;           // 0x38
  uint8_t altEnterFullScreen = 1; // 0x3C
  uint8_t option40 = 1, option44 = 1, option48 = 1, option4C = 1, option50 = 1;  // 0x40-0x50
  int32_t option54 = 0;           // 0x54
  uint8_t freezeWhenInactive = 0; // 0x58
  uint8_t showLoadingBar = 1;     // 0x5C
  uint32_t option68 = 0;          // 0x68: a file offset, kept (Option_Init keeps it)
  uint8_t option6C = 0;           // 0x6C
  int32_t option70 = 255;         // 0x70: 255 until a chunk is read, then 0 or 1
  uint8_t option74 = 1;           // 0x74
  uint8_t option7C = 0;           // 0x7C
  uint8_t abortOnAllErrors = 0;   // 0x80
  uint8_t missingVariablesFail = 0;  // 0x84
  uint8_t option88 = 0;           // 0x88: read for format version >= 5 (Option_Init keeps it)
  // 0x8C: user constants, names and value texts (an absent text is null -> empty here).
  std::vector<std::string> constantNames;
  std::vector<std::string> constantValues;
  std::vector<uint8_t> constantHasName;  // 0 when the name offset was 0
  int32_t versionMajor = 0;       // from the constant "VersionMajor" (Option_Init keeps it)
  int32_t versionMinor = 0;       // from the constant "VersionMinor"
};
extern GameOptions g_GameOptions;

// Gives every option its default (the new-audio flag, word 0x68, word 0x88 and the version
// numbers keep their values). Called by the main pass before the chunks.
void Option_Init();
// The OPTN reader. The format version comes from the general header read before it.
bool Option_Load(const GameChunk& chunk);
// Hands the options that other subsystems keep copies of to them.
void Option_Apply();
