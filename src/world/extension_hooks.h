// What the run loop and the step call in the extension layer and the platform services, which
// lie above the world. app installs their functions at start-up; until then each answers as when
// no extension package or service exists.
#pragma once

struct WorldExtensionHooks {
  bool (*callInitFunctions)();         // the packages' initialisation functions; false when one is missing
  bool (*callFinalFunctions)();        // their finalisation functions (game end)
  void (*functionsTick)();             // the services' per-frame work (achievements queue, platform tick)
  void (*steamUpdate)();               // the Steam client's callbacks, once per step
  void (*dispatchPurchaseEvents)();    // in-app purchase events (the asynchronous phase)
  void (*runQueuedScriptCallbacks)();  // callbacks queued for the script (the asynchronous phase)
};
extern WorldExtensionHooks g_WorldExtensionHooks;

// Installs the hooks; a null member puts back its default.
void World_SetExtensionHooks(const WorldExtensionHooks& hooks);
