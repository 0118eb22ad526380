// The dummy process back end: no program is ever started.
#include "os/process/process.h"

namespace {

int64_t Spawn(const std::vector<std::string>&, const char*) { return -1; }
bool HasEnded(int64_t) { return true; }
void Detach(int64_t) {}

const ProcessBackend kDummy = {"dummy", Spawn, HasEnded, Detach};

}  // namespace

const ProcessBackend& Process_DummyBackend() { return kDummy; }
