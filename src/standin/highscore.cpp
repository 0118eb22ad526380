// Highscore stand-in: no table is kept, read or written.
#include "standin/highscore.h"

void Score_Init() {}
void Score_LoadFile() {}
void Score_SaveFile() {}
