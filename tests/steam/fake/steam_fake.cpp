// A stand-in for the store client library, for the tests. It exports what a real 64-bit Linux
// library exports (nothing else: no unversioned accessor), answers only the interface version
// strings the player pins, and logs every version string asked for. Its interface objects fill
// every slot the player must not call with a trap ("wrong slot N of <version>" in the log), and it
// delivers callbacks and call results as the Linux library does: blocks packed to 4, callbacks
// through slot 0 and call results through slot 1 of the callback base, after comparing the base's
// number and size slot with the block ("wrong size ..." / "wrong number ..." in the log).
//
// Builds: complete; STEAM_FAKE_NO_INITFLAT (a library from before SteamAPI_InitFlat);
// STEAM_FAKE_OLD as well (and before SteamInternal_FindOrCreateUserInterface: interfaces come from
// the client object); STEAM_FAKE_OMIT_UNREGISTER_CALL_RESULT (a needed export missing).
//
// State comes from a control file, "steam_fake.txt", beside the library (read again at every
// start); every call is appended to "steam_fake.log" beside it, one line each. What a call
// schedules arrives at the next SteamAPI_RunCallbacks.
//
// Control file: one setting a line, "#" lines ignored.
//   init 0|1                    whether the client starts (1)
//   refuse_version <version>    the client does not serve that interface version
//   logged_on 0|1               the user is logged on (1)
//   persona <text>              the user's persona name (rest of the line)
//   app_id <n>                  the running application's id (480)
//   user_id <n>                 the user's id
//   overlay_enabled 0|1
//   cloud 0|1 0|1               cloud enabled for the application, for the account
//   quota <total> <free>
//   file <name> [<text>]        a cloud file holding the rest of the line (none: 0 bytes)
//   stats_after <n>             the statistics arrive at RunCallbacks number n (1); 0: never
//   stats_result <n>            their result code (1)
//   stats_game_id <n>           the game id they carry (the application id)
//   stat_int <name> <v>, stat_float <name> <v>, achievement <name> 0|1
//   leaderboard <name>          an existing leaderboard
//   entry <lb> <user id> <rank> <score>
//   entries <lb> <count>        <count> generated entries (user ids 1000.., rank 1.., score 5000-i)
//   report_count <n>            downloads report n entries whatever the leaderboard holds
//   user <id> <persona>         another user's persona name
//   io_fail <op> <n>            the next n results of find|upload|download|share|publish fail (IO)
//   refuse <op> <n>             the next n of find|upload|share|publish|store|write are refused
//   screenshot_at <n>           a screenshot request at RunCallbacks number n
//   overlay_at <n> 0|1          the overlay opens (1) or closes at RunCallbacks number n
//   warning <text>              a warning through the hook at the first RunCallbacks
//   dlc <id> 0|1 0|1            owned, installed
#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "fake_state.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace fake {

State g;

namespace {

// The directory of this library (asked each time: a test may load copies from several places).
std::string Dir() {
  Dl_info info{};
  dladdr(reinterpret_cast<void*>(&Dir), &info);
  std::string path = info.dli_fname != nullptr ? info.dli_fname : "./x";
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "./" : path.substr(0, slash + 1);
}

std::string Rest(std::istringstream& in) {
  std::string rest;
  std::getline(in, rest);
  if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
  return rest;
}

void ReadControl() {
  g = State{};
  std::ifstream in(Dir() + "steam_fake.txt");
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::istringstream s(line);
    std::string key;
    s >> key;
    if (key.empty() || key[0] == '#') continue;
    if (key == "init") s >> g.init;
    else if (key == "refuse_version") g.refusedVersions.insert(Rest(s));
    else if (key == "logged_on") s >> g.loggedOn;
    else if (key == "persona") g.persona = Rest(s);
    else if (key == "app_id") s >> g.appId;
    else if (key == "user_id") s >> g.userId;
    else if (key == "overlay_enabled") s >> g.overlayEnabled;
    else if (key == "cloud") s >> g.cloudApp >> g.cloudAccount;
    else if (key == "quota") s >> g.quotaTotal >> g.quotaFree;
    else if (key == "file") {
      std::string name;
      s >> name;
      g.files[name] = Rest(s);
    } else if (key == "stats_after") s >> g.statsAfter;
    else if (key == "stats_result") s >> g.statsResult;
    else if (key == "stats_game_id") { s >> g.statsGameId; g.statsGameIdSet = true; }
    else if (key == "stat_int") { std::string n; int32_t v = 0; s >> n >> v; g.statInts[n] = v; }
    else if (key == "stat_float") { std::string n; float v = 0; s >> n >> v; g.statFloats[n] = v; }
    else if (key == "achievement") { std::string n; int v = 0; s >> n >> v; g.achievements[n] = v != 0; }
    else if (key == "leaderboard") { g.boards.push_back(Rest(s)); g.entries[g.boards.back()]; }
    else if (key == "entry") {
      std::string lb;
      BoardEntry e{};
      s >> lb >> e.user >> e.rank >> e.score;
      g.entries[lb].push_back(e);
    } else if (key == "entries") {
      std::string lb;
      int n = 0;
      s >> lb >> n;
      for (int i = 0; i < n; ++i) g.entries[lb].push_back(BoardEntry{1000u + static_cast<uint64_t>(i), i + 1, 5000 - i});
    } else if (key == "user") { uint64_t id = 0; s >> id; g.users[id] = Rest(s); }
    else if (key == "io_fail") { std::string op; int n = 0; s >> op >> n; g.ioFail[op] = n; }
    else if (key == "refuse") { std::string op; int n = 0; s >> op >> n; g.refuse[op] = n; }
    else if (key == "report_count") { s >> g.reportCount; g.reportCountSet = true; }
    else if (key == "screenshot_at") s >> g.screenshotAt;
    else if (key == "overlay_at") s >> g.overlayAt >> g.overlayActive;
    else if (key == "warning") g.warning = Rest(s);
    else if (key == "dlc") { uint32_t id = 0; int o = 0, i = 0; s >> id >> o >> i; g.dlc[id] = {o != 0, i != 0}; }
  }
}

bool Start(const char* how) {
  ReadControl();
  CheckSlots();
  Log("%s %d", how, g.init ? 1 : 0);
  return g.init;
}

// The callback base is what the library expects: the number it was registered or bound for at
// offset 12, and a size slot that names the Linux size of the block.
bool Fits(CallbackBase* base, const Pending& d) {
  bool fits = true;
  if (base->number != d.number) {
    Log("wrong number %d in the callback object for %d", base->number, d.number);
    fits = false;
  }
  const int size = base->GetCallbackSizeBytes();
  if (size != static_cast<int>(d.block.size())) {
    Log("wrong size %d for callback %d (the block has %d)", size, d.number, static_cast<int>(d.block.size()));
    fits = false;
  }
  if ((base->flags & kRegistered) == 0) {
    Log("wrong flags %d for callback %d", base->flags, d.number);
    fits = false;
  }
  return fits;
}

bool Registered(CallbackBase* base, int number) {
  for (auto& c : g.callbacks)
    if (c.first == base && c.second == number) return true;
  return false;
}

}  // namespace

void Log(const char* format, ...) {
  FILE* f = std::fopen((Dir() + "steam_fake.log").c_str(), "ab");
  if (f == nullptr) return;
  va_list ap;
  va_start(ap, format);
  std::vfprintf(f, format, ap);
  va_end(ap);
  std::fputc('\n', f);
  std::fclose(f);
}

bool Take(std::map<std::string, int>& counts, const char* op) {
  auto it = counts.find(op);
  if (it == counts.end() || it->second <= 0) return false;
  --it->second;
  return true;
}

uint64_t WrongSlot(const char* iface, int slot) {
  Log("wrong slot %d of %s", slot, iface);
  return 0;
}

}  // namespace fake

using namespace fake;

// --- the exports ----------------------------------------------------------------------------------

#ifndef STEAM_FAKE_NO_INITFLAT
EXPORT int SteamAPI_InitFlat(char* message) {
  if (Start("SteamAPI_InitFlat")) return 0;
  std::snprintf(message, 1024, "%s", "the test client is not running");
  return 2;
}
#endif

EXPORT bool SteamAPI_Init() { return Start("SteamAPI_Init"); }

EXPORT void SteamAPI_RunCallbacks() {
  ++g.runs;
  if (g.runs == 1 && g.hook != nullptr && !g.warning.empty()) g.hook(1, g.warning.c_str());
  if (g.runs == g.statsAfter) {
    StatsReceived p{};
    p.gameId = g.statsGameIdSet ? g.statsGameId : g.appId;
    p.result = g.statsResult;
    p.userId = g.userId;
    Post(p);
  }
  if (g.runs == g.screenshotAt) Post(ScreenshotRequested{});
  if (g.runs == g.overlayAt) Post(OverlayActivated{static_cast<uint8_t>(g.overlayActive)});
  // What the deliveries schedule waits for the next call.
  std::vector<Pending> now;
  now.swap(g.pending);
  for (Pending& d : now) {
    if (BlockSize(d.number) != static_cast<int>(d.block.size())) Log("wrong block %d", d.number);
    if (d.call == 0) {
      std::vector<std::pair<CallbackBase*, int>> targets = g.callbacks;
      for (auto& [base, number] : targets) {
        // A handler may have unregistered this one meanwhile.
        if (number != d.number || !Registered(base, number)) continue;
        if (Fits(base, d)) base->Run(d.block.data());
      }
      continue;
    }
    auto it = g.results.find(d.call);
    if (it == g.results.end()) continue;
    CallbackBase* base = it->second;
    g.results.erase(it);
    // A call result whose object does not fit the block fails as an IO failure.
    const bool fits = Fits(base, d);
    base->flags = static_cast<uint8_t>(base->flags & ~kRegistered);
    base->Run(d.block.data(), d.ioFailure || !fits, d.call);
  }
}

EXPORT void SteamAPI_Shutdown() { Log("SteamAPI_Shutdown"); }
EXPORT int32_t SteamAPI_GetHSteamUser() { return kUserHandle; }
EXPORT int32_t SteamAPI_GetHSteamPipe() { return kPipeHandle; }

#ifndef STEAM_FAKE_OLD
EXPORT void* SteamInternal_FindOrCreateUserInterface(int32_t user, const char* version) {
  Log("FindOrCreateUserInterface %d %s", user, version != nullptr ? version : "(null)");
  // Utilities belong to no user; everything else to the user the library gave out.
  const int32_t want = version != nullptr && std::strncmp(version, "SteamUtils", 10) == 0 ? 0 : kUserHandle;
  if (user != want) {
    Log("wrong user handle %d for %s", user, version != nullptr ? version : "(null)");
    return nullptr;
  }
  return InterfaceOf(version);
}
#endif

EXPORT void* SteamInternal_CreateInterface(const char* version) {
  Log("CreateInterface %s", version != nullptr ? version : "(null)");
  return version != nullptr && std::strcmp(version, "SteamClient017") == 0 ? ClientObject() : nullptr;
}

EXPORT void SteamAPI_RegisterCallback(void* callback, int number) {
  auto* base = static_cast<CallbackBase*>(callback);
  base->flags = static_cast<uint8_t>(base->flags | kRegistered);
  g.callbacks.emplace_back(base, number);
}

EXPORT void SteamAPI_UnregisterCallback(void* callback) {
  auto* base = static_cast<CallbackBase*>(callback);
  base->flags = static_cast<uint8_t>(base->flags & ~kRegistered);
  for (size_t i = 0; i < g.callbacks.size();) {
    if (g.callbacks[i].first == base)
      g.callbacks.erase(g.callbacks.begin() + static_cast<long>(i));
    else
      ++i;
  }
}

EXPORT void SteamAPI_RegisterCallResult(void* callback, uint64_t call) {
  auto* base = static_cast<CallbackBase*>(callback);
  base->flags = static_cast<uint8_t>(base->flags | kRegistered);
  g.results[call] = base;
}

#ifndef STEAM_FAKE_OMIT_UNREGISTER_CALL_RESULT
EXPORT void SteamAPI_UnregisterCallResult(void* callback, uint64_t call) {
  auto* base = static_cast<CallbackBase*>(callback);
  auto it = g.results.find(call);
  if (it != g.results.end() && it->second == base) {
    g.results.erase(it);
    base->flags = static_cast<uint8_t>(base->flags & ~kRegistered);
  }
}
#endif
