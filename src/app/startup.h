// Start-up, command line and shutdown of the player: the fixed order in which every subsystem is
// initialised, loaded, started, run and torn down, and the message pump that alternates with the
// game's frames.
#pragma once

#include <cstdint>

#include "base/game_config.h"
#include "os/window/message_pump.h"

// Runs the whole player: parses the command line, loads the game and runs it until it ends.
// Returns the process exit code: 0 after a game ran, 1 when there is no game file or the game
// could not be loaded or prepared.
int Platform_Main(int argc, char** argv);


// Connects the layers below to the game: the window procedure and full-screen switch of the
// game window, the message pump of the precise wait, and the caption and frame hand-off of
// message boxes. InitAll calls it first.
void Startup_InstallHooks();
bool InitAll();
// The start-up sequence; false when it stopped early (the reason is on the debug console and in
// Startup_FailureText()).
bool Velmor_StartUp();
bool DoTheWork();
// Registers every group of built-in functions, once per run.
void RegisterAllFunctions();
// Empties the table of built-in functions; the next header pass fills it again.
void ForgetAllFunctions();
void ShutdownAll();
// Points ds_grid_set, ds_grid_get and the vertex builder's writers at the forms that check their
// arguments (true, as registered) or at the release forms that check nothing (false). Release
// mode (qxl_release_mode with an argument above 0.5) passes false.
void SetFastFunctions(bool checked);
// Moves every file of the directory whose name holds "@" into the nested directories the "@"
// signs name (inside that directory only; names with "", "." or ".." parts are left alone).
void RenameAtFiles(const char* directory);
// The start-up splash, drawn into each of the five splash frames when the general header's splash
// mode is 1: the embedded splash image (made into a texture on the first call) stretched over
// the window; from the second call on it then waits 500 ms. Returns the number of calls that
// drew (nothing happens in other splash modes).
int DrawSplash();
// The hooks behind the splash built-ins: they do nothing.
bool Splash_ShowVideo(const char* file, bool loop);
bool Splash_ShowImage(const char* file);
bool Splash_ShowText(const char* file);

// Why start-up stopped ("" when it did not).
const char* Startup_FailureText();
