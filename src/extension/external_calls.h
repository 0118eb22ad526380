// Functions of external libraries bound by name and called with script values.
//
// A binding names a library (a file of the save area, else of the game directory, else the
// name as given to the system's loader), an exported function, its calling convention, its
// argument kinds and its result kind. Arguments are reals (passed as doubles) or texts; at most
// 16 arguments, and a function of 5 or more arguments takes reals only. A library is loaded once
// however many functions are bound from it; unloading it keeps the bindings, whose calls then
// yield real 0.
#pragma once

#include <cstdint>

struct RValue;

constexpr int DLL_MAX_ARGUMENTS = 16;
// Calling conventions: 1 the callee cleans the stack; any other value the caller.
constexpr int DLL_STDCALL = 1;
// Argument and result kinds.
constexpr int DLL_KIND_REAL = 0;
constexpr int DLL_KIND_TEXT = 1;

// Binds a function; argKinds holds argCount kinds (0 real, any other value text), resultKind 0
// real, 1 text. The binding's id, or -1: more than 16 arguments, a text argument among 5 or
// more, a library that does not load, a name exported neither plain nor decorated ("_name@n",
// n the argument bytes: 8 per real, 4 per text), a path or name too long. Nothing is shown.
int DLL_Define(const char* libraryName, const char* functionName, int callConvention,
               int argCount, const int* argKinds, int resultKind);
// Calls binding `id` with argc values into result, which becomes real 0 first. Nothing is called
// (result real 0) for a bad id, an argument count that differs from the binding's, an unloaded
// library, or while external calls are switched off (-ext). Each argument is passed as its
// declared kind from a value of that kind only: a text slot given anything but a string passes
// an empty text, a real slot given anything but a real passes 0. A text result is copied.
void DLL_Call(int id, int argc, const RValue* args, RValue* result);
// Unloads the library of that name (resolved as DLL_Define resolves it); its bindings stay and
// call nothing until the library is bound again.
void DLL_Free(const char* libraryName);
// Unloads every library that is still loaded.
void DLL_UnloadAll();

// The path a library name resolves to ("" when it is too long).
void DLL_ResolvePath(const char* libraryName, char* out, int capacity);
// The name tried when the plain one is not exported: "_<name>@<argument bytes>"; false when it
// does not fit in `capacity` bytes.
bool DLL_DecoratedName(const char* functionName, int argCount, const int* argKinds, char* out,
                       int capacity);
// Bindings made so far (tests).
int DLL_Count();
// Forgets every binding and unloads every library (tests, shutdown).
void DLL_Reset();
