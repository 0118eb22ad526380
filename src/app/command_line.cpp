#include "app/command_line.h"

#include <cstring>

#include "base/console.h"
#include "script/code.h"
#include "script/error.h"
#include "script/vm/vm.h"
#include "standin/physics_debug.h"

// The array starts with a marker text so that a memory dump shows where the line lives.
char g_CommandLineArray[COMMAND_LINE_SIZE] =
    "brindlegames_command_line_array_starts_here_No_Really!!__It DOES!!";
char g_CommandLineToken[COMMAND_TOKEN_SIZE];

void CommandLine_Set(const char* line) {
  if (line == nullptr) line = "";
  // Cut at 8191 characters for every length, so the terminator always fits.
  size_t n = strnlen(line, COMMAND_LINE_SIZE - 1);
  std::memcpy(g_CommandLineArray, line, n);
  g_CommandLineArray[n] = 0;
}

void CommandLine_SetFromArgs(int argc, char** argv) {
  g_CommandLineArgs.clear();
  for (int i = 0; i < argc; ++i) g_CommandLineArgs.push_back(argv[i] != nullptr ? argv[i] : "");
  std::string line;
  for (int i = 0; i < argc && line.size() < static_cast<size_t>(COMMAND_LINE_SIZE); ++i) {
    const char* arg = argv[i] != nullptr ? argv[i] : "";
    if (i > 0) line += ' ';
    bool quote = arg[0] == 0;
    for (const char* p = arg; *p != 0 && !quote; ++p)
      if (static_cast<unsigned char>(*p) < 33) quote = true;
    if (quote) line += '"';
    line += arg;
    if (quote) line += '"';
  }
  CommandLine_Set(line.c_str());
}

int NextCommandLineToken(int position, const char* text) {
  while (text[position] != 0 && static_cast<unsigned char>(text[position]) < 33) ++position;
  int out = 0;
  bool quoted = false;
  for (; text[position] != 0; ++position) {
    unsigned char c = static_cast<unsigned char>(text[position]);
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c < 33 && !quoted) break;
    // A token longer than the buffer keeps its first 4095 characters.
    if (out < COMMAND_TOKEN_SIZE - 1) g_CommandLineToken[out++] = static_cast<char>(c);
  }
  g_CommandLineToken[out] = 0;
  return position;
}

void CommandLine_EnableDebug() {
  g_CommandLineFlags.debug = 1;
  g_CommandLineFlags.debugOverlayFlags = 2;
  InstallPhysicsAssertHandler();
}

void ParseCommandLine(const char* text) {
  CommandLineFlags& f = g_CommandLineFlags;
  f.debug = 0;
  f.skipExternalCalls = 0;
  f.record = 0;
  f.playback = 0;
  f.useBytecode = 1;
  f.audio = 1;
  f.inAWindow = 0;
  f.debugOverlayFlags = 0;
  if (text == nullptr) return;

  int pos = 0;
  // Takes the value token of an option; an option at the end of the line gets an empty value.
  auto value = [&]() -> std::string {
    pos = NextCommandLineToken(pos, text);
    return g_CommandLineToken;
  };
  while (text[pos] != 0) {
    pos = NextCommandLineToken(pos, text);
    const std::string token = g_CommandLineToken;
    if (token == "-debug") {
      // Debug mode belongs to the authoring suite's runs, which name the game after -debug.
      if (g_GameFileName.empty()) CommandLine_EnableDebug();
    } else if (token == "-trace") {
      f.trace = 1;
    } else if (token == "-ext") {
      f.skipExternalCalls = 1;
    } else if (token == "-noerrors") {
      f.showErrors = 0;
    } else if (token == "-oldexec") {
      f.useBytecode = 0;
    } else if (token == "-noaudio") {
      f.audio = 0;
    } else if (token == "-inawindow") {
      f.inAWindow = 1;
    } else if (token == "-game") {
      std::string name = value();
      if (g_GameFileName.empty()) g_GameFileName = name;
    } else if (token == "-record") {
      f.record = 1;
      f.recordFile = value();
    } else if (token == "-playback") {
      f.playback = 1;
      f.recordFile = value();
    } else if (token == "-steam") {
      f.steam = 1;
    } else if (token == "-software") {
      f.softwareVertices = 1;
    } else if (token == "-intel") {
      f.manualClears = 1;
    } else if (token == "-vanillaGFX") {
      f.skipAdapterTest = 1;
    } else if (token == "-output") {
      f.outputFile = value();
      Console_SetOutputFile(f.outputFile);
    } else if (token == "-debugoutput") {
      f.debugOutputFile = value();
      Console_SetDebugOutputFile(f.debugOutputFile);
    }
    // Anything else (the program's own path among them) is ignored.
  }
  // The script engine keeps its own switches.
  g_fUseVM = f.useBytecode != 0;
  g_ShowErrorForm = f.showErrors != 0;
  g_VMCallTrace = f.trace != 0;
}
