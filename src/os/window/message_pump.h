// The message pumps: the process's pump that alternates with the game's frames, and the window's
// own pump that runs while the window is being shown. Both hand every message to the window
// procedure that the game installs; the process's pump ends the game on the quit message by
// clearing the running flag.
#pragma once

#include <cstdint>

#include "os/window/window.h"

// The window procedure: handles one message, returns its result.
using WindowProcedure = int64_t (*)(const oswin::WindowMessage& message);
// Installs the procedure (null: messages are taken from the queue and dropped).
void Window_SetProcedure(WindowProcedure procedure);
// Hands one message to the installed procedure; 0 without one.
int64_t Window_Dispatch(const oswin::WindowMessage& message);

// Pumps every pending window message without waiting; the quit message clears the running flag
// and is the last one taken.
void ProcessMessages();
// Asks the pump to end the game (the quit message); without a window system to carry it the
// running flag is cleared at once.
void PostQuit();
// The window's own pump: every pending message to the procedure, the quit message as a close
// request, which the procedure answers by posting the quit again for the main loop. False once a
// close request was handled.
bool GameWindow_ProcessMessages();

// SIGINT and SIGTERM: the first one asks the game to end as closing the window does (the next
// pump clears the running flag; a pump inside running code ends the process with exit code 0,
// since code in an endless loop never returns to the frame loop); a second one ends the process
// at once with 128 + the signal number. Until the main thread takes the first one
// (Window_AcknowledgeStop) a watchdog judges its progress by its own running: when it has run
// 2 s of processor time since the signal without taking it, or has neither run nor waited for
// a core for 10 s, it is stuck where no pump runs and the process ends with 0. A main thread
// that is merely slow takes the signal and ends the game itself.
void Window_InstallStopSignals();
// The main thread has taken the stop signal and ends the game itself (the pumps call it where
// they first see the signal); the watchdog of the signal is then off.
void Window_AcknowledgeStop();
// Whether the game was asked to end from outside: a stop signal, or the window's close button
// (its close message taken by a pump). Either ends a modal form unanswered and, seen by the pump
// inside running code, the process.
bool Window_StopRequested();
// The stop poll of long work that runs no pump (an image decode): a stop request, or the
// window's close request waiting in the queue unread (looked for at most every 50 ms, on the
// thread that made the window; the pump takes it later as it takes every close request).
bool Window_StopPolled();
// Records that the window's close button was pressed (pumps that take the close message
// themselves, such as a modal form's loop).
void Window_NoteCloseRequest();
// The window system's connection lost (the display server gone, the player's connection killed
// from outside: xkill, a window manager's force-close), told by the back end from inside the
// window system's library, where nothing more may be drawn or asked of the display. The hook the
// game installs ends the game as a closed window does, without drawing, and ends the process; it
// returns only when the game's end is under way already (the failing call then returns to it).
// Without a hook the process ends with exit code 1.
using DisplayLostHook = void (*)();
void Window_SetDisplayLostHook(DisplayLostHook hook);
void Window_DisplayLost();
// Forgets both requests, and when the stop poll last looked: its next poll looks (tests).
void Window_ResetStopRequests();
// The pump that running code calls between its branches (see above).
void ProcessMessages_InCode();
