// The game's code for the bytecode form (--bytecode): the writers of chunks that hold code
// (scripts, object events, room and instance creation code, time lines) register each code
// text here while they write, and store the returned code-table index instead of the text. The
// CODE writer then compiles every registered text with the player's own compiler and writes
// CODE, VARI and FUNC, and the debug side file (source texts and line tables) beside the output.
//
// Chunks are written in a fixed order (SCPT, ..., OBJT, ROOM before CODE), so everything is
// registered by the time CODE is written.
#pragma once

#include <string>

// Adds a code text; returns its index in the code table. `expression` marks code that is one
// expression rather than statements. `file` is the folder's file the text came from: a
// compile error names it with the line.
int PackCode_Add(const std::string& name, const std::string& text, bool expression = false,
                 const std::string& file = "");
// Adds a script: other code can call it by name, and its code gets an index (returned).
int PackCode_AddScript(const std::string& scriptName, const std::string& codeName,
                       const std::string& text, const std::string& file = "");
// A name that compiled code reads as a constant: a resource name with its index.
void PackCode_AddConstant(const std::string& name, double value);
// The data file being written; the debug side file goes beside it (the packer's second argument
// when not set).
void PackCode_SetOutputPath(const std::string& dataFile);
// The data file being written (as set, else the packer's second argument).
std::string PackCode_OutputPath();
// Number of code texts registered so far.
int PackCode_Count();
// Forgets everything registered (tests).
void PackCode_Reset();
