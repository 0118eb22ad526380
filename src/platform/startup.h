// Start-up, command line and shutdown of the player.
#pragma once

// Runs the whole player: parses the command line, loads the game and runs it until it ends.
// Returns the process exit code.
int Platform_Main(int argc, char** argv);
