// What every family of built-in functions shares: the one definition form, the reading of
// arguments (kind checks and conversions), the writing of results, and the run-time reports
// with their standard texts. A family's source opens `using namespace builtin_args`.
//
// Arguments are read as reals whatever their kind unless a built-in checks the kind: a real
// (also one marked as a map or list index) gives its number; a string or an array has no
// number of its own (it shares the storage with the pointer) and reads as 0. A missing
// argument (index at or beyond argc) reads as 0 too.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/number.h"
#include "script/function_table.h"
#include "script/rvalue.h"

// The definition of a built-in: F_<name>(Result, self, other, argc, arg), of type TRoutine.
#define BUILTIN(name) \
  void F_##name(RValue& Result, ScriptInstance* self, ScriptInstance* other, int argc, RValue* arg)

// The standard texts of argument errors.
inline constexpr const char* kIllegalArgumentCount = "Illegal argument count";
inline constexpr const char* kIllegalArgumentType = "Illegal argument type";
inline constexpr const char* kMissingDataStructure = "Data structure with index does not exist.";
inline constexpr const char* kMissingSprite = "Trying to draw non-existing sprite.";

// Run-time reports of built-ins go to Error_Show_Runtime; a test may install a sink that
// receives them instead (null restores Error_Show_Runtime).
using Builtin_ErrorSink = void (*)(const char* message, bool fatal);
void Builtin_ReportRuntime(const char* message, bool fatal);
void Builtin_SetErrorSink(Builtin_ErrorSink sink);

// The argument check of the built-ins that take fixed kinds: the count must be `expected` and
// each argument's whole kind word must equal its entry of `kinds` (0 real, 1 string; a real
// marked as a map or list index does not pass). A wrong count reports "Illegal argument count",
// the first wrong kind "Illegal argument type" (both not fatal); false then.
bool CheckArgTypes(int argc, const RValue* arg, int expected, const uint32_t* kinds);

namespace builtin_args {

// --- one value ---------------------------------------------------------------------------
// Kind tests on the low 24 bits of the kind word (the map and list marks do not count).
inline bool IsReal(const RValue& v) { return RValue_GetKind(&v) == VALUE_REAL; }
inline bool IsString(const RValue& v) { return RValue_GetKind(&v) == VALUE_STRING; }
inline double Real(const RValue& v) { return IsReal(v) ? v.val : 0.0; }
// Rounded to the nearest integer, halves to even; truncated toward zero. Out of range: INT32_MIN.
inline int32_t Nearest(const RValue& v) { return Real_RoundToInt32(Real(v)); }
inline int32_t Trunc(const RValue& v) { return Real_ToInt32(Real(v)); }
// The text of a string value; "" for any other value and for a string without text.
inline const char* Text(const RValue& v) { return IsString(v) && v.str != nullptr ? v.str : ""; }

// --- argument i of argc --------------------------------------------------------------------
inline double Real(int argc, const RValue* arg, int i) {
  return i < argc && arg != nullptr ? Real(arg[i]) : 0.0;
}
inline float Float(int argc, const RValue* arg, int i) { return static_cast<float>(Real(argc, arg, i)); }
inline int32_t Nearest(int argc, const RValue* arg, int i) { return Real_RoundToInt32(Real(argc, arg, i)); }
// Narrowed to float first, then rounded.
inline int32_t Nearest32(int argc, const RValue* arg, int i) {
  return Real_RoundToInt32(static_cast<double>(Float(argc, arg, i)));
}
inline int32_t Trunc(int argc, const RValue* arg, int i) { return Real_ToInt32(Real(argc, arg, i)); }
// A flag: true at 0.5 or more.
inline bool Bool(int argc, const RValue* arg, int i) { return Real(argc, arg, i) >= 0.5; }
// The text of argument i when it is a string, else null.
inline const char* TextArg(int argc, const RValue* arg, int i) {
  return i < argc && arg != nullptr && IsString(arg[i]) ? Text(arg[i]) : nullptr;
}
// The text of argument i when it is a string, else "" (file names).
inline const char* TextOrEmpty(int argc, const RValue* arg, int i) {
  const char* text = TextArg(argc, arg, i);
  return text != nullptr ? text : "";
}

// Checks the count (exactly the length of `kinds`) and the kinds of the arguments: 'N' a real,
// 'T' a string, '*' anything (low 24 bits of the kind word). Reports "Illegal argument count" or
// "Illegal argument type" (not fatal) and gives false at the first fault.
bool CheckArgs(int argc, const RValue* arg, const char* kinds);

// --- results -------------------------------------------------------------------------------
// Each replaces whatever the result held (a string or array it held is released).
inline void SetReal(RValue& result, double value) { RValue_SetReal(&result, value); }
// A string holding a copy of `length` bytes of `text` (a new zero-terminated block).
void SetString(RValue& result, const char* text, size_t length);
void SetString(RValue& result, const char* text);
// A string that takes over `text`, a block from the memory manager (null: no text).
void SetOwnedString(RValue& result, char* text);

// --- resource tables -------------------------------------------------------------------------
// The delete, duplicate and assign built-ins shared by the resource kinds. `kind` names it in
// the reports ("sprite": "Trying to delete non-existing sprite."), `article` with its article
// ("a sprite": "Error assigning a sprite."). Delete gives 1 when the table deleted it, else 0;
// duplicate the new index, 0 for a missing resource; assign 1 or 0.
void DeleteResource(RValue& result, int index, bool (*exists)(int), bool (*remove)(int), const char* kind);
void DuplicateResource(RValue& result, int index, bool (*exists)(int), int (*duplicate)(int), const char* kind);
void AssignResource(RValue& result, bool assigned, const char* article);

}  // namespace builtin_args
