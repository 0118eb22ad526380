// Stand-in for the operating-system queries (platform services): the built-in variables and
// script constants that say what system the game runs on. Built into qx_extension; the real
// queries replace this header and os_queries.cpp. The variable and constant tables register
// them last, through the hooks that app installs.
#pragma once

void RegisterOSVariables();    // os_type, os_device, os_version, os_browser, browser_*
void DeclareOSConstants();     // os_*, browser_*, device_*, achievement_*, asset_*, ...
