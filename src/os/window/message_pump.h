// The message pump that alternates with the game's frames: window events are handed to the
// window procedure, and the quit message ends the game by clearing the running flag.
#pragma once

// Pumps every pending window event without waiting; a quit clears the running flag.
void ProcessMessages();
// Asks the pump to end the game (the quit message).
void PostQuit();
