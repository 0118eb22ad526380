// The configuration the whole player reads: the command-line flags, the game's options and its
// general header, and the running flag. Start-up (app/) fills these in from the command line and
// the game data file; the layers below only read them, so they live here, below every reader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Option flags (bytes). ParseCommandLine resets them before it reads the line.
struct CommandLineFlags {
  uint8_t debug = 0;            // -debug, or "Debug" in options.ini
  uint8_t trace = 0;            // -trace: virtual-machine tracing
  uint8_t skipExternalCalls = 0;  // -ext: external-library calls return at once
  uint8_t showErrors = 1;       // cleared by -noerrors: the error form is never shown
  uint8_t useBytecode = 1;      // cleared by -oldexec: scripts run on the tree interpreter
  uint8_t audio = 1;            // cleared by -noaudio
  uint8_t inAWindow = 0;        // -inawindow: the options' full-screen word counts as 0
  uint8_t record = 0;           // -record <file>
  uint8_t playback = 0;         // -playback <file>
  uint8_t steam = 0;            // -steam, or the general header's flag 0x1000
  uint8_t softwareVertices = 0; // -software
  uint8_t manualClears = 0;     // -intel
  uint8_t skipAdapterTest = 0;  // -vanillaGFX
  uint32_t debugOverlayFlags = 0;  // bit 1: the fps overlay; -debug sets 2
  std::string recordFile;       // one slot shared by -record and -playback
  std::string outputFile;       // -output
  std::string debugOutputFile;  // -debugoutput
};
extern CommandLineFlags g_CommandLineFlags;

// The program's command-line words as it was started (argv: the program's path first); empty
// when it was started without a command line. Read by parameter_count and parameter_string.
extern std::vector<std::string> g_CommandLineArgs;

// The game data file name: empty until "data.win" beside the executable, -game or the open-file
// dialog names one.
extern std::string g_GameFileName;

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

// The game name for the save directory: the header's name, else the data file's base name
// without its extension. Never empty for a loaded game ("game" as the last resort).
std::string GeneralHeader_GameName();
// The data file's base name without its extension ("game" when there is none).
std::string GeneralHeader_FileBaseName();

// Forgets the header (tests, a new load).
void GeneralHeader_Reset();

// 1 while the game runs: set by the game world's start, cleared by the quit message in the pump
// and by the game's end.
extern uint8_t g_RunningFlag;
