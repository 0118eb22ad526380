// What the script engine asks of the extension layer, which lies above it: the extension
// functions that a call by name may find, and the operating-system variables and constants
// that the built-in variable and constant tables register last. app installs the extension
// layer's functions at start-up; until then no extension function exists and nothing more is
// registered.
#pragma once

struct ScriptExtensionHooks {
  // Id of the extension function of that name, -1 when none.
  int (*functionFind)(const char* name);
  // Argument count of an extension function, -100 when it does not exist.
  int (*functionArgCount)(int id);
  // Adds the operating-system rows at the end of the built-in variable table.
  void (*registerVariables)();
  // Adds the operating-system constants at the end of the constant table.
  void (*declareConstants)();
};
extern ScriptExtensionHooks g_ScriptExtensionHooks;

// Installs the hooks; a null member puts back its default.
void Script_SetExtensionHooks(const ScriptExtensionHooks& hooks);
