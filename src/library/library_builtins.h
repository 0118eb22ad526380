// Registrars of the general built-in families, one per family; app's list of built-in
// families calls them in start-up order.
#pragma once

void Debug_Builtins_Register();         // show_debug_message
void GameControl_Builtins_Register();   // game_end
void Math_RegisterMath();               // kinds, rounding, elementary functions, geometry
void Math_RegisterRandom();             // random numbers
void Math_RegisterStrings();            // conversions, lengths, positions, characters
void String_RegisterEdits();            // changed copies of strings
void Misc_RegisterDates();              // date_*
void Misc_RegisterVariables();          // variables by name
void Misc_RegisterExternal();           // external_* (left out in Steam mode)
void Misc_RegisterProgram();            // program services, clipboard
void Misc_RegisterWin8();               // win8_* (do nothing here)
void Events_Register();                 // running events on demand
void GameRoom_Register();               // room and game control
// The "File.." group: files, ini files and the registry, JSON, HTTP requests. Registering empties
// the file tables.
void File_RegisterBuiltins();
