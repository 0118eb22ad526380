// Script-engine stand-ins for the steps start-up runs (weak: the real engine replaces them).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void VM_ClearAllBreakpoints() {}
