// Installs the network layer's hooks: the networking event runs in the world, the remote
// debugger and the debug form read the world through them, and the images that the sprite and
// background tables load from web addresses go through the request list.
#pragma once

void App_InstallNetHooks();
