// The script engine's hooks into the extension layer and their defaults (no extension layer).
#include "script/extension_hooks.h"

namespace {

int NoFunction(const char*) { return -1; }
int NoArgCount(int) { return -100; }
void NothingToRegister() {}

constexpr ScriptExtensionHooks kDefaults = {NoFunction, NoArgCount, NothingToRegister, NothingToRegister};

template <typename F>
F OrDefault(F hook, F fallback) {
  return hook != nullptr ? hook : fallback;
}

}  // namespace

ScriptExtensionHooks g_ScriptExtensionHooks = kDefaults;

void Script_SetExtensionHooks(const ScriptExtensionHooks& hooks) {
  ScriptExtensionHooks& h = g_ScriptExtensionHooks;
  h.functionFind = OrDefault(hooks.functionFind, kDefaults.functionFind);
  h.functionArgCount = OrDefault(hooks.functionArgCount, kDefaults.functionArgCount);
  h.registerVariables = OrDefault(hooks.registerVariables, kDefaults.registerVariables);
  h.declareConstants = OrDefault(hooks.declareConstants, kDefaults.declareConstants);
}
