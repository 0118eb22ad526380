// Which engine runs the game's code. The tree interpreter needs parse trees, which only code
// compiled from source text has: a game that carries bytecode always runs on the virtual
// machine, and -oldexec is then ignored with a log line.
#pragma once

// Call once the game's code table is known (after the header pass of loading). Switches the
// virtual machine back on when -oldexec asked for the tree interpreter but the game carries
// bytecode. Returns whether the virtual machine is in use.
bool Code_ChooseEngine();
