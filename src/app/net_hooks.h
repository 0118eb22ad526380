// Installs the network layer's hooks: the networking event runs in the world, and the remote
// debugger and the debug form read the world through them.
#pragma once

void App_InstallNetHooks();
