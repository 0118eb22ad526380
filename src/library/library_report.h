// Run-time error reports and small result helpers shared by the general built-in families.
// Reports go to Error_Show_Runtime; a test may install a sink that receives them instead.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/rvalue.h"

using Library_ErrorSink = void (*)(const char* message, bool fatal);

void Library_ReportRuntime(const char* message, bool fatal);
// Null restores Error_Show_Runtime.
void Library_SetErrorSink(Library_ErrorSink sink);

// The argument check of the built-ins that take fixed kinds: the count must be `expected` and
// each argument's whole kind word must equal its entry of `kinds` (0 real, 1 string; a real
// marked as a map or list index does not pass). A wrong count reports "Illegal argument count",
// the first wrong kind "Illegal argument type" (both not fatal); false then.
bool CheckArgTypes(int argc, const RValue* arg, int expected, const uint32_t* kinds);

// Makes the result a string holding a copy of `length` bytes of `text` (a new block from the
// memory manager, zero-terminated). The result must hold no owned value yet.
void Library_SetString(RValue& result, const char* text, size_t length);
void Library_SetString(RValue& result, const char* text);
// The text of a string value; "" for a string without text.
const char* Library_Text(const RValue& value);
// True when the value's kind (low 24 bits) is a string / a real.
inline bool Library_IsString(const RValue& value) { return RValue_GetKind(&value) == VALUE_STRING; }
inline bool Library_IsReal(const RValue& value) { return RValue_GetKind(&value) == VALUE_REAL; }
// An argument read as a real. Only a real (a marked map or list index too) holds a number; the
// number of a string or an array shares its storage with the pointer, so those read as 0.
inline double Library_Real(const RValue& value) { return Library_IsReal(value) ? value.val : 0.0; }
