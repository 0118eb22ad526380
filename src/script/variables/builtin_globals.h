// State the built-in global variables keep for the graphics until its room transitions exist.
#pragma once

#include <cstdint>
#include <string>

struct BuiltinGlobals {
  int32_t transitionSteps = 80;  // steps of a room transition (at least 1)
};
extern BuiltinGlobals g_BuiltinGlobals;

// The executable's directory without a trailing separator (program_directory).
std::string Variable_ProgramDirectory(const char* executablePath);

// The registration groups of the global rows, in the order Variable_BuiltIn_AddGlobalVars
// calls them: run and room rows, then input, caption, time, event and error rows, then the
// operating-system rows (through the extension hooks).
void Variable_BuiltIn_AddRunVars();
void Variable_BuiltIn_AddInputVars();
