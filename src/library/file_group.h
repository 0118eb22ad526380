// The "File.." group of built-in functions: files, ini files and the registry, JSON and HTTP.
// Shared by the group's sources: the built-in form, the registration table and result helpers.
#pragma once

#include <cstddef>

#include "library/library_args.h"
#include "library/library_report.h"
#include "script/function_table.h"
#include "script/rvalue.h"

#define FILE_GROUP_BUILTIN(name) \
  void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

struct FileGroupEntry {
  const char* name;
  TRoutine function;
  int argCount;
};

template <size_t N>
void FileGroup_Add(const FileGroupEntry (&table)[N]) {
  for (const FileGroupEntry& e : table) Function_Add(e.name, e.function, e.argCount);
}

namespace file_group {

// Replaces whatever the result holds with a string holding a copy of the bytes.
inline void SetText(RValue& result, const char* text, size_t length) {
  RValue_Free(&result);
  Library_SetString(result, text, length);
}
inline void SetText(RValue& result, const char* text) {
  RValue_Free(&result);
  Library_SetString(result, text);
}
inline void SetEmptyText(RValue& result) { SetText(result, "", 0); }

// Argument i as text: the text of a string, else "" (also when it was not passed).
inline const char* TextArg(int argc, RValue* arg, int i) {
  return i < argc ? Library_Text(arg[i]) : "";
}
inline bool IsStringArg(int argc, RValue* arg, int i) {
  return i < argc && Library_IsString(arg[i]);
}

}  // namespace file_group

// The group's registrars, in the order of the group: File_RegisterBuiltins empties the file tables,
// registers the file functions and then calls the others.
void File_RegisterBuiltins();
void FileSystem_RegisterBuiltins();
void Ini_RegisterBuiltins();
void Json_RegisterBuiltins();
void Http_RegisterBuiltins();
