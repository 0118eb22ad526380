#include "app/extension_hooks.h"

#include "script/extension_hooks.h"
#include "standin/extension.h"
#include "standin/os_queries.h"
#include "standin/platform_services.h"
#include "standin/steam.h"
#include "world/extension_hooks.h"

void App_InstallExtensionHooks() {
  ScriptExtensionHooks& script = g_ScriptExtensionHooks;
  script.functionFind = Extension_FunctionFind;
  script.functionArgCount = Extension_FunctionGetArgCount;
  script.registerVariables = RegisterOSVariables;
  script.declareConstants = DeclareOSConstants;

  WorldExtensionHooks& world = g_WorldExtensionHooks;
  world.callInitFunctions = Extension_CallInitFunctions;
  world.callFinalFunctions = Extension_CallFinalFunctions;
  world.functionsTick = Functions_Tick;
  world.steamUpdate = Steam_Update;
  world.dispatchPurchaseEvents = IAP_DispatchEvent;
  world.runQueuedScriptCallbacks = RunQueuedScriptCallbacks;
}
