// Services of other subsystems that the built-in library calls before those subsystems exist.
// Each is defined weak in src/standin/library_services_standin.cpp, so the real definition
// elsewhere takes its place at link time; whoever builds the real one deletes it there and here
// and includes the real header in the library instead.
#pragma once

struct RValue;

// --- External library calls (extensions) --------------------------------------------------------
// Defines a function of an external library: calling convention 0 cdecl / 1 stdcall, argument
// and result kinds 0 real / 1 string. The id, or -1 when it cannot be defined (the stand-in
// defines nothing).
int DLL_Define(const char* dll, const char* name, int callType, int argCount, const int* argTypes,
               int resultType);
// Calls a defined function; false (result left as it is) when the id is not defined.
bool DLL_Call(int id, int argc, RValue* args, RValue* result);
// Unloads a library and unbinds its functions.
void DLL_Free(const char* dll);

// --- Saved games (game world) -------------------------------------------------------------------
// Write the game state to a file of the save area or into a byte buffer, and queue a load from a
// file or a buffer for the start of the next frame. The stand-ins do nothing.
void Run_SaveGameFile(const char* name);
void Run_LoadGameFile(const char* name);
void Run_SaveGameBuffer(int buffer);
void Run_QueueLoadGame(int buffer);

// --- Shell services (extensions) ------------------------------------------------------------
// Opens a file or address with the desktop's handler / starts a program (waiting for its end
// when `wait`), with `directory` as the working directory. True when the request was accepted
// (the stand-ins accept none).
bool Execute_Shell(const char* file, const char* parameters, const char* directory);
bool Execute_Program(const char* program, const char* arguments, const char* directory, bool wait);
