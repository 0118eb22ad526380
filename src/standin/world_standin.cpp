// Game world stand-ins (weak: the real world replaces them). Without a world the game has no
// frame to run, so the first frame ends the game.
#include "platform/startup.h"
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void Run_Frame() { g_RunningFlag = 0; }
QX_STANDIN void Run_StartOnce() { g_RunningFlag = 1; }
QX_STANDIN void Run_EndGame() {}
QX_STANDIN void Score_Init() {}
QX_STANDIN void Score_LoadFile() {}
QX_STANDIN void Score_SaveFile() {}
QX_STANDIN void Path_Init() {}
QX_STANDIN void TimeLine_Init() {}
QX_STANDIN void Object_Init() {}
QX_STANDIN void Room_Init() {}
QX_STANDIN bool Path_Load(const GameChunk&) { return true; }
QX_STANDIN bool TimeLine_Load(const GameChunk&) { return true; }
QX_STANDIN bool Object_Load(const GameChunk&) { return true; }
QX_STANDIN bool Room_Load(const GameChunk&) { return true; }
QX_STANDIN bool TimeLine_Prepare() { return true; }
QX_STANDIN bool Object_Prepare() { return true; }
QX_STANDIN bool Room_Prepare() { return true; }
QX_STANDIN void Room_SetCurrentIndex(int) {}
QX_STANDIN void Room_SetLastInstanceId(int) {}
QX_STANDIN void Room_SetLastTileId(int) {}
QX_STANDIN void World_FreeAll() {}
