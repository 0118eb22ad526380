// The process-wide microsecond clock and the frame loop's precise wait.
#pragma once

#include <cstdint>

// Takes the start count (when the game starts and when the main loop is entered).
void Timing_Init();
// Microseconds since the last Timing_Init; never decreases. Safe from any thread.
int64_t Timing_Time();
// Waits `us` microseconds (capped at 3 s): sleeps whole milliseconds first when the wait is
// at least 2 ms, then spins, pumping the window messages on every turn. Zero or negative
// returns at once.
void Timing_Sleep(int64_t us);
// The frame loop's wait: forwards to Timing_Sleep.
void Timing_Wait(int64_t us);
// The raw start count of the first Timing_Init (a seed source for the random generator).
int64_t Timing_StartCount();

// The message pump that Timing_Sleep calls while it spins; the start-up code installs it.
using TimingMessagePump = void (*)();
void Timing_SetMessagePump(TimingMessagePump pump);
