// The store client library's binding: opened through the shared-library layer, its fifteen
// entry points looked up by name in a fixed order.
#include "os/steam/steam_library.h"

#include <cerrno>
#include <cstring>

#include "os/dynlib/dynlib.h"

namespace {

void* g_Module = nullptr;
SteamApiProcs g_Procs{};

}  // namespace

const SteamApiProcs& SteamLib_Procs() { return g_Procs; }
bool SteamLib_IsLoaded() { return g_Module != nullptr; }

bool SteamLib_Open(const char* path, int* error) {
  SteamLib_Close();
  errno = 0;
  g_Module = path != nullptr ? Dynlib_Backend().Open(path) : nullptr;
  if (error != nullptr) *error = g_Module == nullptr ? (errno != 0 ? errno : ENOENT) : 0;
  return g_Module != nullptr;
}

bool SteamLib_FindProcs(void (*missing)(const char* name)) {
  if (g_Module == nullptr) return false;
  void* found[STEAM_API_PROC_COUNT];
  bool all = true;
  for (int i = 0; i < STEAM_API_PROC_COUNT; ++i) {
    found[i] = Dynlib_Backend().Symbol(g_Module, kSteamApiProcNames[i]);
    if (found[i] == nullptr) {
      all = false;
      if (missing != nullptr) missing(kSteamApiProcNames[i]);
    }
  }
  if (!all) return false;
  // The struct is fifteen function pointers in the order of the names: filled slot by slot.
  static_assert(sizeof(SteamApiProcs) == STEAM_API_PROC_COUNT * sizeof(void*));
  std::memcpy(&g_Procs, found, sizeof g_Procs);
  return true;
}

void SteamLib_Close() {
  g_Procs = SteamApiProcs{};
  if (g_Module != nullptr) Dynlib_Backend().Close(g_Module);
  g_Module = nullptr;
}
