// Registrars of the general built-in families, one per family; app's list of built-in
// families calls them in start-up order.
#pragma once

class ScriptInstance;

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
// The "Interaction.." group's dialogs: messages, questions, text input, file dialogs, splash
// screens, the highscore display, the unsupported message settings.
void Interaction_RegisterBuiltins();
// The "Action.." group: the built-ins that drag-and-drop actions compile to.
void Action_RegisterBuiltins();

// Runs the parent's version of the running event, when the running event's object and its
// parent both exist (event_inherited and the inherited action).
void Event_PerformInherited(ScriptInstance* self, ScriptInstance* other);
// Draws the ten places of the highscore table, names at the left edge and scores ending at the
// right edge of the box, one tenth of its height apart (draw_highscore, the highscore action).
void Highscore_DrawTable(double x1, double y1, double x2, double y2);
