// Platform-services stand-in: no service is connected, so there is nothing to tick, dispatch or
// save.
#include "standin/platform_services.h"

void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
void Functions_Tick() {}
void IAP_DispatchEvent() {}
void RunQueuedScriptCallbacks() {}
void AchievementCache_SaveAtExit() {}
