// What the script engine asks of the extension layer, which lies above it: the extension
// functions that a call by name may find, and the operating-system variables and constants
// that the built-in variable and constant tables register last. app installs the extension
// layer's functions at start-up; until then (and in a default-made table) no extension function
// exists and nothing more is registered. No member is ever null.
#pragma once

namespace script_extension_defaults {
inline int NoFunction(const char*) { return -1; }
inline int NoArgCount(int) { return -100; }
inline void NothingToRegister() {}
}  // namespace script_extension_defaults

struct ScriptExtensionHooks {
  // Id of the extension function of that name, -1 when none.
  int (*functionFind)(const char* name) = script_extension_defaults::NoFunction;
  // Argument count of an extension function, -100 when it does not exist.
  int (*functionArgCount)(int id) = script_extension_defaults::NoArgCount;
  // Adds the operating-system rows at the end of the built-in variable table.
  void (*registerVariables)() = script_extension_defaults::NothingToRegister;
  // Adds the operating-system constants at the end of the constant table.
  void (*declareConstants)() = script_extension_defaults::NothingToRegister;
};
extern ScriptExtensionHooks g_ScriptExtensionHooks;
