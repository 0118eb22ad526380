// Stand-in for the platform services: the per-frame work of the services, in-app purchase
// events, callbacks queued for the script, the pending-achievement cache and the allowed screen
// orientations. Built into qx_extension; the real services replace this header and
// platform_services.cpp. The world reaches the per-frame calls through the hooks that app
// installs.
#pragma once

void Platform_SetAllowedOrientations(bool landscape, bool portrait, bool landscapeFlipped,
                                     bool portraitFlipped);
void Functions_Tick();                     // achievements queue, platform tick
void IAP_DispatchEvent();
void RunQueuedScriptCallbacks();
void AchievementCache_SaveAtExit();
