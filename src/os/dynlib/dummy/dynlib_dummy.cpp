// The dummy shared-library back end: no library ever loads, so nothing is bound or called.
#include "os/dynlib/dynlib.h"

namespace {

void* Open(const char*) { return nullptr; }
void Close(void*) {}
void* Symbol(void*, const char*) { return nullptr; }
DynCallForm* MakeForm(int, const bool*, bool) { return nullptr; }
void FreeForm(DynCallForm*) {}
void Call(const DynCallForm*, void*, const double*, const char* const*, DynCallResult* out) {
  if (out != nullptr) *out = DynCallResult{};
}

const DynlibBackend kDummy = {"dummy", Open, Close, Symbol, MakeForm, FreeForm, Call};

}  // namespace

const DynlibBackend& Dynlib_DummyBackend() { return kDummy; }
