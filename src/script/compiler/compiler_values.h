// The few value operations the compiler needs, kept in one place: constants in items and
// parse-tree nodes own their strings, allocated the way the value code frees them.
#pragma once

#include <cstddef>

#include "script/rvalue.h"

void CompilerValue_SetReal(RValue* v, double d);
// v becomes a string value holding a copy of `length` bytes of `text`.
void CompilerValue_SetString(RValue* v, const char* text, size_t length);
// Releases what v owns and leaves real 0.
void CompilerValue_Free(RValue* v);
// dest (assumed empty) becomes a copy of src; strings get their own copy.
void CompilerValue_Copy(RValue* dest, const RValue* src);
