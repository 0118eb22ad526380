// Services of the room and game control built-ins that the rest of the player may use.
#pragma once

#include <cstdint>

// The room commands behind room_goto_previous, room_goto_next and room_restart (and the actions
// that do the same): they set the pending room change along the room order. Moving before the
// first or after the last room is a fatal error that leaves the pending state -400.
void Command_RoomPrevious();
void Command_RoomNext();
void Command_RoomRestart();

// Sleeps ms milliseconds (rounded to whole microseconds, at most 3 s), pumping window messages;
// negative or NaN waits sleep 0, and the wait ends early when the game is quitting.
void Game_Sleep(double ms);
int64_t Game_SleepMicroseconds(double ms);
// The microseconds one sleep waits: the rounded request, at most the clock's longest precise
// wait (3 s), as every other precise wait of the player.
int64_t Game_SleepLength(double ms);
// The game is ending: an end or error abort is pending, or the window was closed since the wait
// began (`wasRunning`: the running flag was set then).
bool Game_IsQuitting(bool wasRunning);
