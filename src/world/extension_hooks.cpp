// The world's hooks into the extension layer and their defaults (no package, no service).
#include "world/extension_hooks.h"

namespace {

bool NothingToCall() { return true; }
void NothingToDo() {}

constexpr WorldExtensionHooks kDefaults = {NothingToCall, NothingToCall, NothingToDo,
                                           NothingToDo,   NothingToDo,   NothingToDo};

template <typename F>
F OrDefault(F hook, F fallback) {
  return hook != nullptr ? hook : fallback;
}

}  // namespace

WorldExtensionHooks g_WorldExtensionHooks = kDefaults;

void World_SetExtensionHooks(const WorldExtensionHooks& hooks) {
  WorldExtensionHooks& h = g_WorldExtensionHooks;
  h.callInitFunctions = OrDefault(hooks.callInitFunctions, kDefaults.callInitFunctions);
  h.callFinalFunctions = OrDefault(hooks.callFinalFunctions, kDefaults.callFinalFunctions);
  h.functionsTick = OrDefault(hooks.functionsTick, kDefaults.functionsTick);
  h.steamUpdate = OrDefault(hooks.steamUpdate, kDefaults.steamUpdate);
  h.dispatchPurchaseEvents = OrDefault(hooks.dispatchPurchaseEvents, kDefaults.dispatchPurchaseEvents);
  h.runQueuedScriptCallbacks = OrDefault(hooks.runQueuedScriptCallbacks, kDefaults.runQueuedScriptCallbacks);
}
