// Steam stand-in: the client is never initialised.
#include "standin/steam.h"

void Steam_Update() {}
void Steam_Shutdown() {}
