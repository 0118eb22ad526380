// The fixture of the store client tests: a copy of the test client library in a directory of its
// own with a control file beside it, the binding pointed there, the built-ins registered once,
// console lines and run-time reports captured, and the events of finished downloads collected.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/builtin_families.h"
#include "base/game_config.h"
#include "extension/steam.h"
#include "net/http_requests.h"
#include "script/builtin_args.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/capture_console.h"
#include "support/captured_messages.h"
#include "support/test_files.h"
#include "support/test_values.h"

namespace steamtest {

// One raised event: its number and its map's entries (reals as "%g", texts as they are, a real
// marked "real:").
struct Event {
  int number = 0;
  std::string id, status, lbName, numEntries, entries;
};

inline std::string MapValue(CDS_Map* map, const char* key) {
  if (map == nullptr) return "<no map>";
  RValue k = RValue_BorrowText(key);
  DS_MapNode* node = map->Find(&k);
  if (node == nullptr) return "<missing>";
  if (RValue_GetKind(&node->value) == VALUE_STRING) return node->value.str != nullptr ? node->value.str : "";
  char text[64];
  std::snprintf(text, sizeof text, "real:%g", node->value.val);
  return text;
}

class SteamTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    int id;
    if (!Function_Find("steam_initialised", &id)) Builtins_RegisterAll();
  }
  void SetUp() override {
    static int serial = 0;
    dir_ = ::testing::TempDir() + "steam_client_" + std::to_string(++serial) + "/";
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    // Whatever the test did, the player called no slot it has no business calling and every block
    // it was handed fitted the object it was delivered to.
    EXPECT_EQ(WrongLines(), "") << "the test client library saw a wrong slot or layout";
    Steam_Shutdown();
    Steam_SetClientDirectory(nullptr);
    g_GeneralHeader.steamAppId = 0;
    Http_Shutdown();
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&result_);
  }

  // The library `fake` (none: no library) beside the control text, then Steam_Init with `appId`.
  void Start(const std::string& control, int32_t appId = 480, const char* fake = QX_STEAM_FAKE) {
    if (fake != nullptr) std::filesystem::copy_file(fake, dir_ + "libsteam_api.so");
    std::FILE* f = std::fopen((dir_ + "steam_fake.txt").c_str(), "wb");
    std::fputs(control.c_str(), f);
    std::fclose(f);
    Steam_SetClientDirectory(dir_.c_str());
    g_GeneralHeader.steamAppId = appId;
    Steam_Init();
  }
  // Steps of the game: the client's callbacks, then the events of finished downloads.
  void Step(int times = 1) {
    for (int i = 0; i < times; ++i) {
      Steam_Update();
      Http_DispatchDone(
          [](HTTP_REQ_CONTEXT*, int event, int32_t map, void* self) {
            Event e;
            e.number = event;
            CDS_Map* m = map >= 0 ? DS_Map_Get(map) : nullptr;
            e.id = MapValue(m, "id");
            e.status = MapValue(m, "status");
            e.lbName = MapValue(m, "lb_name");
            e.numEntries = MapValue(m, "num_entries");
            e.entries = MapValue(m, "entries");
            static_cast<SteamTest*>(self)->events_.push_back(e);
          },
          this);
    }
  }
  RValue& Call(const char* name, std::vector<RValue> args) {
    return testvalues::CallBuiltin(result_, 12345, name, args);
  }
  double CallReal(const char* name, std::vector<RValue> args) { return Call(name, std::move(args)).val; }
  std::string FakeLog() { return testfiles::ReadFile(dir_ + "steam_fake.log"); }
  // The lines of the library's log that report a trap, a wrong size or another wrong call.
  std::string WrongLines() {
    std::string wrong, log = FakeLog();
    for (size_t at = 0; at < log.size();) {
      size_t end = log.find('\n', at);
      if (end == std::string::npos) end = log.size();
      if (log.compare(at, 6, "wrong ") == 0) wrong += log.substr(at, end - at) + "\n";
      at = end + 1;
    }
    return wrong;
  }
  // Forgets what the library logged so far.
  void ClearFakeLog() { std::remove((dir_ + "steam_fake.log").c_str()); }
  std::string Lines() {
    std::string all;
    for (const std::string& l : testvalues::CapturedConsoleLines()) all += l;
    return all;
  }
  std::vector<std::string>& Reports() { return testvalues::CapturedReports(); }

  std::string dir_;
  RValue result_{};
  std::vector<Event> events_;
};

inline RValue Real(double d) { return testvalues::Real(d); }
inline RValue Text(const char* s) { return testvalues::BorrowedText(s); }

}  // namespace steamtest
