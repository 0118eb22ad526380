// The script engine's hooks into the extension layer, at their defaults until app installs them.
#include "script/extension_hooks.h"

ScriptExtensionHooks g_ScriptExtensionHooks;
