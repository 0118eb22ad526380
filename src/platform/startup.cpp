#include "platform/startup.h"

#include <cstdio>

int Platform_Main(int argc, char** argv) {
  // No game data file could be found and no display is available for the open-file dialog.
  fprintf(stderr, "usage: %s [-game <file>] [options]\n", argc > 0 ? argv[0] : "player");
  return 1;
}
