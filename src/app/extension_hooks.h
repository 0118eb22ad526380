// Connects the script engine and the world to the extension layer and the platform services,
// which lie above them (start-up; tests that need the extension layer's answers call it too).
#pragma once

void App_InstallExtensionHooks();
