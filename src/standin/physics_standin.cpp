// Physics stand-ins (weak: the real physics replaces them).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void InstallPhysicsAssertHandler() {}
