// What the run loop and the step call in the extension layer and the platform services, which
// lie above the world. app installs their functions at start-up; until then (and in a
// default-made table) each answers as when no extension package or service exists. No member
// is ever null.
#pragma once

namespace world_extension_defaults {
inline bool NothingToCall() { return true; }
inline void NothingToDo() {}
}  // namespace world_extension_defaults

struct WorldExtensionHooks {
  // The packages' initialisation functions (game start); false when one is missing.
  bool (*callInitFunctions)() = world_extension_defaults::NothingToCall;
  // Their finalisation functions (game end).
  bool (*callFinalFunctions)() = world_extension_defaults::NothingToCall;
  // The services' per-frame work (achievements queue, platform tick), with the step's input.
  void (*functionsTick)() = world_extension_defaults::NothingToDo;
  // The Steam client's callbacks, once per step.
  void (*steamUpdate)() = world_extension_defaults::NothingToDo;
  // In-app purchase events and the callbacks queued for the script (the asynchronous phase).
  void (*dispatchPurchaseEvents)() = world_extension_defaults::NothingToDo;
  void (*runQueuedScriptCallbacks)() = world_extension_defaults::NothingToDo;
};
extern WorldExtensionHooks g_WorldExtensionHooks;
