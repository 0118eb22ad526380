// Extension packages: read from the game data file's EXTN chunk, prepared before the game runs
// (library functions bound, script-file functions compiled), found by scripts through the
// function table (id 500000 + the function's id) and called from both script engines. Each
// file's initialisation function runs at game start and its finalisation function at game end.
#pragma once

#include <cstdint>
#include <string>

#include "base/game_file.h"

class CExtensionPackage;
class CCode;
class ScriptInstance;
struct RValue;

// States of a function id.
constexpr int32_t EXTENSION_STATE_LIBRARY = 0;  // call the bound library function
constexpr int32_t EXTENSION_STATE_CODE = 1;     // run the compiled script text
constexpr int32_t EXTENSION_STATE_NOTHING = 2;  // nothing to run

// The EXTN reader: one package per non-null record. Every offset, count and text is checked; a
// damaged chunk fails loading with a message naming EXTN. Replaces the packages of an earlier
// load.
bool Extension_Load(const GameChunk& chunk);
// Drops the maker's own packages, binds the library functions and compiles the script-file
// functions; false after a compilation failure (shown with abort).
bool Extension_Prepare();

// Look-ups by name and id (-1, -100 and false when nothing matches).
int Extension_FunctionFind(const char* name);
int Extension_FunctionGetArgCount(int id);
bool Extension_FunctionGetName(int id, std::string* name);
int32_t Extension_FunctionGetKind(int id);  // EXTENSION_STATE_*, 0 for an id without entry
CCode* Extension_FunctionGetCode(int id);
int32_t Extension_MaxId();

// Calls (id: the script-level id minus 500000; result preset to real 0 by the caller). Both
// give false for an id outside 0..maxId. The virtual machine's path runs nothing for a function
// with compiled code (false); the tree interpreter's path runs it with self and other.
bool Extension_CallDLL(int id, int argc, RValue* args, RValue* result);
bool Extension_CallFunction(int id, ScriptInstance* self, ScriptInstance* other, int argc,
                            RValue* args, RValue* result);

// Game start and end: every file's initialisation (finalisation) function, in package and file
// order. A missing function is shown with abort and stops the walk (false).
bool Extension_CallInitFunctions();
bool Extension_CallFinalFunctions();

// The package table (entries may be null: a missing record or a dropped package).
int Extension_PackageCount();
CExtensionPackage* Extension_Package(int index);
// Adds a package at the end of the table, which takes it over (tests and tools).
void Extension_AddPackage(CExtensionPackage* package);
// Deletes every package and forgets the per-id tables (shutdown, tests, a new load).
void Extension_Reset();
