// Stand-in for the Steam client binding. Built into qx_extension; the real binding replaces this
// header and steam.cpp. The world reaches Steam_Update through the hooks that app installs.
#pragma once

void Steam_Update();           // runs the client's callbacks once per step
void Steam_Shutdown();
