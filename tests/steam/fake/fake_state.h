// The test client library's state: what the control file "steam_fake.txt" beside the library sets
// up (read again at every start), the results waiting for the next SteamAPI_RunCallbacks, and the
// log "steam_fake.log" beside the library that every call is written to.
#pragma once

#include <cstdint>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "fake_abi.h"

namespace fake {

struct BoardEntry {
  uint64_t user;
  int32_t rank, score;
};

// A result to deliver: a callback by number (call 0) or the result of one call.
struct Pending {
  uint64_t call;
  int number;
  std::vector<uint8_t> block;
  bool ioFailure;
};

using WarningHook = void (*)(int severity, const char* text);

struct State {
  bool init = true, loggedOn = true, overlayEnabled = true, cloudApp = true, cloudAccount = true;
  std::string persona = "Tester";
  uint32_t appId = 480;
  uint64_t userId = 76561197960265729ull;
  uint64_t statsGameId = 0;
  bool statsGameIdSet = false;
  uint64_t quotaTotal = 100000, quotaFree = 90000;
  std::map<std::string, std::string> files;
  int statsAfter = 1, statsResult = 1;
  std::map<std::string, int32_t> statInts;
  std::map<std::string, float> statFloats;
  std::map<std::string, bool> achievements;
  std::vector<std::string> achievementsSet;  // set since the last store
  std::vector<std::string> boards;           // handle = index + 1
  std::map<std::string, std::vector<BoardEntry>> entries;
  std::map<uint64_t, std::string> users;
  std::map<std::string, int> ioFail, refuse;
  std::set<std::string> refusedVersions;
  bool reportCountSet = false;
  int32_t reportCount = 0;
  int screenshotAt = -1, overlayAt = -1, overlayActive = 0;
  std::string warning;
  std::map<uint32_t, std::pair<bool, bool>> dlc;

  int runs = 0;
  uint64_t nextCall = 1;
  std::vector<Pending> pending;
  std::vector<std::pair<CallbackBase*, int>> callbacks;
  std::map<uint64_t, CallbackBase*> results;
  WarningHook hook = nullptr;
};
extern State g;

// The handles the library gives out for the user and the pipe.
constexpr int32_t kUserHandle = 3;
constexpr int32_t kPipeHandle = 5;

// Appends one line to the log.
void Log(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Takes one of the next n failures of an operation.
bool Take(std::map<std::string, int>& counts, const char* op);

// A call result delivered at the next RunCallbacks; its handle.
template <class P>
uint64_t Schedule(const P& p, bool ioFailure) {
  Pending d{g.nextCall++, P::kCallback, std::vector<uint8_t>(sizeof p), ioFailure};
  std::memcpy(d.block.data(), &p, sizeof p);
  g.pending.push_back(d);
  return d.call;
}

// A callback delivered at the next RunCallbacks.
template <class P>
void Post(const P& p) {
  Pending d{0, P::kCallback, std::vector<uint8_t>(sizeof p), false};
  std::memcpy(d.block.data(), &p, sizeof p);
  g.pending.push_back(d);
}

// The interface object of a version string (null: not a version this library serves).
void* InterfaceOf(const char* version);
// The client object (SteamClient017).
void* ClientObject();
// Checks that the interfaces' used operations sit at their slots; logs each that does not.
void CheckSlots();

}  // namespace fake
