// The constant table: the built-in constants registered at start-up and the game's own
// constants, and the resolution of a bare name (resources first, then constants).
// Entries are only appended; a name may stand twice, and lookups find the one added last.
#pragma once

#include <string>

#include "script/rvalue.h"

void Code_Constant_Add(const char* name, const RValue* value);
void Code_Constant_AddReal(const char* name, double value);
// Registers every built-in constant, then the operating-system constants. In Steam mode
// (-steam, or the general header's flag) the external-library calling conventions are left out.
void Code_Constant_Init();
// Resolves a bare name: a resource of that name gives its index; else the constant added last
// with exactly that name. out is always a real.
bool Code_Constant_Find(const char* name, RValue* out);
// The value of the constant added last whose name matches without regard to letter case.
const RValue* Code_Constant_FindValue(const char* name);
bool Code_Constant_IsValidName(const char* text);
// A game constant's name as it is registered: without its leading and trailing characters below
// code 33.
std::string Code_Constant_TrimName(const char* name);
// The first game constant name (trimmed) that is not valid, which makes Code_Constant_Prepare
// fail; empty when every name is valid.
std::string Code_Constant_InvalidName();
// Registers one game constant (name trimmed of blanks and control characters); its value is
// the value of valueText (see Code_Constant_SetEvaluator). False, with a message, for an
// invalid name.
bool Code_Constant_Check(const char* name, const char* valueText);
// Checks and registers every constant of the game options, in order; false at the first
// invalid name.
bool Code_Constant_Prepare();
bool Code_Constant_CheckAll();
void Code_Constant_Free();
int Code_Constant_Count();
// The name and value of entry index in registration order; null outside the table.
const char* Code_Constant_Name(int index);
const RValue* Code_Constant_Value(int index);
// Number of built-in constants in the registration list (Steam mode included).
int Code_Constant_BuiltinCount();

// Turns a constant's value text into its value; false when the text has no value (the constant
// is then 0). Without an installed evaluator a plain number is parsed directly and any other
// text is compiled as an expression and run with no instance.
typedef bool (*TConstantEvaluator)(const char* text, RValue* out);
void Code_Constant_SetEvaluator(TConstantEvaluator evaluator);

// The resource lookups by name that a bare name is resolved through before the constants, in
// this fixed order: a resource hides a constant of the same name, an object a sprite.
enum ConstantResourceKind {
  CONSTANT_RESOURCE_OBJECT,
  CONSTANT_RESOURCE_SPRITE,
  CONSTANT_RESOURCE_SOUND,
  CONSTANT_RESOURCE_AUDIO,
  CONSTANT_RESOURCE_BACKGROUND,
  CONSTANT_RESOURCE_PATH,
  CONSTANT_RESOURCE_FONT,
  CONSTANT_RESOURCE_TIMELINE,
  CONSTANT_RESOURCE_SCRIPT,
  CONSTANT_RESOURCE_ROOM,
  CONSTANT_RESOURCE_SHADER,
  CONSTANT_RESOURCE_KIND_COUNT
};
// A finder gives the index of the resource of that name, or -1. Each subsystem installs its
// own at start-up (scripts are looked up without one); null removes it.
typedef int (*TResourceFinder)(const char* name);
void Code_Constant_SetResourceFinder(int kind, TResourceFinder finder);
