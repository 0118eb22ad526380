// Registrars of the general built-in families. Builtins_RegisterAll calls the three group
// registrars; each calls the family registrars of its group in order.
#pragma once

// "Math..": mathematics, random numbers and strings.
void Math_Register();
void Math_RegisterMath();
void Math_RegisterRandom();
void Math_RegisterStrings();

// "Misc..": dates, events, variables by name, external calls, program services, win8_* names.
void Misc_Register();
void Misc_RegisterDates();
void Misc_RegisterProgram();
void Misc_RegisterVariables();
void Misc_RegisterExternal();
void Misc_RegisterWin8();

// Running events on demand (event_perform and friends).
void Events_Register();

// "Game..": room and game control.
void GameRoom_Register();
