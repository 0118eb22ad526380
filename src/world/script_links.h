// How the script engine reaches the game world: the virtual machine's instance links (with
// targets, instance ids, built-in calls), dot access to other instances and objects, and the
// rows of the built-in variable table. Start-up installs them before any code runs; tests that
// run code over world instances install them the same way.
#pragma once

struct VMLinks;

// Puts the world's entries into a link table (the others are left as they are).
void World_AddScriptLinks(VMLinks* links);
// Installs the world's entries into the virtual machine's links (g_VMLinks) and the variable
// links (g_VariableLinks). The built-in variable table is filled by the next
// Variable_BuiltIn_Init.
void World_InstallScriptLinks();
