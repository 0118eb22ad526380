// Stand-in for the calls of functions in external libraries that the built-in library makes, and
// for its shell services (opening a file with the desktop's handler, starting a program). Built
// into qx_extension; the real external calls replace this header and external_calls.cpp.
#pragma once

struct RValue;

// Defines a function of an external library: calling convention 0 cdecl / 1 stdcall, argument
// and result kinds 0 real / 1 string. The id, or -1 when it cannot be defined (the stand-in
// defines nothing).
int DLL_Define(const char* dll, const char* name, int callType, int argCount, const int* argTypes,
               int resultType);
// Calls a defined function; false (result left as it is) when the id is not defined.
bool DLL_Call(int id, int argc, RValue* args, RValue* result);
// Unloads a library and unbinds its functions.
void DLL_Free(const char* dll);

// Opens a file or address with the desktop's handler / starts a program (waiting for its end
// when `wait`), with `directory` as the working directory. True when the request was accepted
// (the stand-in accepts none).
bool Execute_Shell(const char* file, const char* parameters, const char* directory);
bool Execute_Program(const char* program, const char* arguments, const char* directory, bool wait);
