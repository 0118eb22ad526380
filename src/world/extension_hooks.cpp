// The world's hooks into the extension layer, at their defaults until app installs them.
#include "world/extension_hooks.h"

WorldExtensionHooks g_WorldExtensionHooks;
