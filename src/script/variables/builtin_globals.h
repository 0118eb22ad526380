// Values the built-in global variables report that start-up and the graphics hand over: the
// debug-mode flag of the general header, the room transition steps and the three directories.
#pragma once

#include <cstdint>
#include <string>

struct BuiltinGlobals {
  bool debugMode = false;       // bit 0 of the general header's first word is clear
  int32_t transitionSteps = 80;  // steps of a room transition (at least 1)
  std::string workingDirectory;  // directory of the game data file, with its separator
  std::string tempDirectory;     // the run's temporary directory
  std::string programDirectory;  // directory of the executable, without a trailing separator
};
extern BuiltinGlobals g_BuiltinGlobals;

// Computes working_directory from the game data file's path: everything up to and including
// the last slash (else the last backslash); a path without either gives the current directory
// with a separator. Logs the result on the debug console.
void Variable_SetWorkingDirectory(const char* gameFilePath);
// Stores program_directory from the executable's path (its directory, no trailing separator).
void Variable_SetProgramDirectory(const char* executablePath);
void Variable_SetTempDirectory(const char* path);
void Variable_SetDebugMode(bool debugMode);

// The registration groups of the global rows, in the order Variable_BuiltIn_AddGlobalVars
// calls them: run and room rows, then input, caption, time, event and error rows, then the
// operating-system rows.
void Variable_BuiltIn_AddRunVars();
void Variable_BuiltIn_AddInputVars();
void RegisterOSVariables();
