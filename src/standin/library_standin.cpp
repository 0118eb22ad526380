// Built-in function library stand-ins (weak: the real library replaces them).
#include "standin/standin.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN void File_CloseAll() {}
