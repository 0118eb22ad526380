#include "app/extension_hooks.h"

#include "app/startup.h"
#include "extension/extension.h"
#include "extension/os_queries.h"
#include "extension/platform_services.h"
#include "os/window/main_window.h"
#include "script/extension_hooks.h"
#include "script/vm/vm_links.h"
#include "extension/steam.h"
#include "world/extension_hooks.h"
#include "world/run_loop.h"

void App_InstallExtensionHooks() {
  ScriptExtensionHooks& script = g_ScriptExtensionHooks;
  script.functionFind = Extension_FunctionFind;
  script.functionArgCount = Extension_FunctionGetArgCount;
  script.registerVariables = RegisterOSVariables;
  script.declareConstants = DeclareOSConstants;

  // Both script engines call extension functions; the tree interpreter with self and other.
  g_VMLinks.callExtension = Extension_CallDLL;
  g_VMLinks.callExtensionWithInstances = Extension_CallFunction;

  WorldExtensionHooks& world = g_WorldExtensionHooks;
  world.callInitFunctions = Extension_CallInitFunctions;
  world.callFinalFunctions = Extension_CallFinalFunctions;
  world.functionsTick = Functions_Tick;
  world.steamUpdate = Steam_Update;
  world.dispatchPurchaseEvents = IAP_DispatchEvent;
  world.runQueuedScriptCallbacks = RunQueuedScriptCallbacks;

  g_ServiceHooks.setFastFunctions = SetFastFunctions;
  g_ServiceHooks.dispatchOtherEvent = Run_PerformOtherEventAll;
  // The system's pause (another application took the foreground) reaches os_is_paused.
  // The input layer keeps this entry when it installs its own.
  WindowInputSink sink = GameWindow_InputSink();
  sink.PauseEvent = OSPause_Raise;
  GameWindow_SetInputSink(sink);
}
