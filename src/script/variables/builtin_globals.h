// The built-in global variables the script engine serves itself: the script's arguments, the
// debug flag, the game's directories, the clock and the error
// state. The game world places each group among its own rows (the table's row order is fixed).
#pragma once

#include <cstdint>
#include <string>

// The executable's directory without a trailing separator (program_directory).
std::string Variable_ProgramDirectory(const char* executablePath);

// The groups, each registering its rows in their order.
void Variable_BuiltIn_AddArgumentVars();    // argument_relative .. argument_count, debug_mode
void Variable_BuiltIn_AddDirectoryVars();   // game_guid, working_directory, temp_directory,
                                            // program_directory
void Variable_BuiltIn_AddClockVars();       // current_time .. current_second
void Variable_BuiltIn_AddErrorVars();       // secure_mode, error_occurred, error_last
