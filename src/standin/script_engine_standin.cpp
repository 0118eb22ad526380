// Stand-ins for the parts of the script engine that code objects call (see
// script/engine_entry.h and script/vm/vm.h). Each fails cleanly; the part that builds the real
// entry point deletes its stand-in here. Weak, so that a real definition takes precedence.
#include <cstdarg>
#include <cstdio>

#include "base/console.h"
#include "script/code.h"
#include "script/engine_entry.h"
#include "script/error.h"
#include "script/vm/vm.h"

#define QX_STANDIN __attribute__((weak))

QX_STANDIN int Extension_FunctionFind(const char* name) { return -1; }

QX_STANDIN int Extension_FunctionGetArgCount(int id) { return -100; }

QX_STANDIN bool g_VMErrorOccurred = false;
