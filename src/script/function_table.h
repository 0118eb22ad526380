// The built-in function table: every script-visible function, registered by name at start-up.
// Function ids: 0..count-1 built-ins, 100000 + n scripts, 500000 + n extension functions.
#pragma once

#include <cstdint>

#include "script/function_ids.h"
#include "script/rvalue.h"

class CInstance;

// The one form of every built-in function.
typedef void (*TRoutine)(RValue& Result, CInstance* selfinst, CInstance* otherinst, int argc,
                         RValue* arg);

struct BuiltinFunction {
  char name[64];
  TRoutine function;
  int32_t argCount;   // -1: any number
  int32_t callCount;  // -1 at registration
};

void Function_Add(const char* name, TRoutine function, int argCount);
void Function_Replace(const char* name, TRoutine function);
bool Function_Find(const char* name, int* id);
int Function_GetArgCount(int id);
bool Function_GetInfo(int id, const char** name, TRoutine* function, int* argCount);
void Function_Free();
void Function_Profile_Dump();
int Function_Count();
int Function_Capacity();  // records the table has room for (grows in steps of 500)
BuiltinFunction* Function_Record(int id);  // null outside 0..count-1

// Profiling switch of the tree interpreter: when set, the dump runs after each built-in call.
// No setting of this build turns it on.
extern bool g_FunctionProfiling;

// Registers every group of built-in functions, in start-up order (see register_builtins.cpp).
void Builtins_RegisterAll();
