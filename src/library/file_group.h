// The "File.." group of built-in functions: files, ini files and the registry, JSON and HTTP.
// The group's sources read their arguments through script/builtin_args.h; this header adds the
// two readers they share and names the group's registrars.
#pragma once

#include "library/library_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"

namespace file_group {

// Argument i as text: the text of a string, else "" (also when it was not passed).
inline const char* ArgText(int argc, const RValue* arg, int i) {
  return i < argc && arg != nullptr ? builtin_args::Text(arg[i]) : "";
}
inline bool IsStringArg(int argc, const RValue* arg, int i) {
  return i < argc && arg != nullptr && builtin_args::IsString(arg[i]);
}

}  // namespace file_group

// The group's other registrars, in the order of the group: File_RegisterBuiltins (declared with
// the other families) empties the file tables, registers the file functions and then calls these.
void FileSystem_RegisterBuiltins();
void Ini_RegisterBuiltins();
void Json_RegisterBuiltins();
void Http_RegisterBuiltins();
