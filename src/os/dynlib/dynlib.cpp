// Choice of the shared-library back end.
#include "os/dynlib/dynlib.h"

#include <cstring>

namespace {
// Null stands for the libffi back end; Dynlib_Backend reads this at each call, so a new selection
// takes effect at once.
const DynlibBackend* g_Forced = nullptr;
}

const DynlibBackend& Dynlib_Backend() { return g_Forced != nullptr ? *g_Forced : Dynlib_FfiBackend(); }

void Dynlib_SelectBackend(const char* name) {
  g_Forced = nullptr;
  if (name != nullptr && std::strcmp(name, "dummy") == 0) g_Forced = &Dynlib_DummyBackend();
}
