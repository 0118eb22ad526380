// The process command line: kept whole (at most 8191 characters) in one array, split into
// tokens, and read into option flags that the other subsystems consult.
#pragma once

#include <cstdint>
#include <string>

constexpr int COMMAND_LINE_SIZE = 8192;  // bytes of the array, terminator included
constexpr int COMMAND_TOKEN_SIZE = 4096;

// The command-line array: 8191 characters at most, always terminated.
extern char g_CommandLineArray[COMMAND_LINE_SIZE];
// The current token of NextCommandLineToken.
extern char g_CommandLineToken[COMMAND_TOKEN_SIZE];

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

// The game data file name: empty until "data.win" beside the executable, -game or the open-file
// dialog names one.
extern std::string g_GameFileName;

// Joins argv into one line the way the system's command line reads: arguments separated by one
// blank, an argument that holds a blank (or is empty) wrapped in double quotes. The line is cut
// to 8191 characters, whatever its length, and stored in the command-line array.
void CommandLine_SetFromArgs(int argc, char** argv);
// Stores a ready line in the array (cut to 8191 characters).
void CommandLine_Set(const char* line);

// Copies the next token at position into the token buffer and returns the position after it.
// Characters below 33 separate tokens unless inside double quotes; a quote toggles quoting and is
// not copied. A token longer than the buffer is cut (the rest of it is skipped).
int NextCommandLineToken(int position, const char* text);

// Resets the flags and reads the options of the line (see command_line.cpp for the table).
void ParseCommandLine(const char* text);

// Called when a debug switch turns debug mode on (-debug, options.ini "Debug").
void CommandLine_EnableDebug();
