// Extension and platform-service stand-ins (weak: the real ones replace them).
#include "standin/standin.h"

// The linker keeps these bodies only where no ordinary definition is linked in. With a static
// library, a name already satisfied by a weak body does not make the linker pull in the library's
// own.
#define QX_STANDIN __attribute__((weak))

QX_STANDIN bool Extension_Load(const GameChunk&) { return true; }
QX_STANDIN bool Extension_Prepare() { return true; }
QX_STANDIN void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
QX_STANDIN void AchievementCache_SaveAtExit() {}
QX_STANDIN void Steam_Shutdown() {}
QX_STANDIN bool Extension_CallInitFunctions() { return true; }
QX_STANDIN bool Extension_CallFinalFunctions() { return true; }
QX_STANDIN void Functions_Tick() {}
QX_STANDIN void Steam_Update() {}
QX_STANDIN void IAP_DispatchEvent() {}
QX_STANDIN void RunQueuedScriptCallbacks() {}
