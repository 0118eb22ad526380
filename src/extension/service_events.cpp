// The services' per-frame work and the work that other threads hand to the main thread: the
// purchase event, the queue of script callbacks, the cloud result map, and the fixed answers of
// the platform (orientation).
//
// Values posted from other threads wait in lists of our own under their locks; only the main
// thread touches the game's data structures (the ds tables are not made for other threads).
#include <deque>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "base/thread.h"
#include "extension/achievement_cache.h"
#include "extension/platform_services.h"
#include "script/builtin_args.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map.h"
#include "script/error.h"
#include "script/rvalue.h"
#include "script/script.h"

ServiceHooks g_ServiceHooks;

namespace {

Mutex& PurchaseLock() {
  static Mutex lock("comsiapevents");
  return lock;
}

Mutex& CallbackLock() {
  static Mutex lock("comsqxlcallbacks");
  return lock;
}

// Purchase events: the values posted since the last dispatch, and whether one is pending.
struct PurchaseEvents {
  std::vector<double> posted;
  bool pending = false;
  int queue = -1;  // the ds_queue the game reads (iap_event_queue)
};
PurchaseEvents& Purchases() {
  static PurchaseEvents events;
  return events;
}

// One posted script call; its values are owned copies.
struct Callback {
  int script = -1;
  std::vector<RValue> args;
};
std::deque<Callback>& Callbacks() {
  static std::deque<Callback> callbacks;
  return callbacks;
}

}  // namespace

// --- purchases -----------------------------------------------------------------------------------

void IAP_PostEvent(double value) {
  PurchaseLock().Lock();
  Purchases().posted.push_back(value);
  Purchases().pending = true;
  PurchaseLock().Unlock();
}

void IAP_PostEventList(double id, int count, const double* values) {
  if (count < 0 || (count > 0 && values == nullptr)) count = 0;
  PurchaseLock().Lock();
  std::vector<double>& posted = Purchases().posted;
  posted.push_back(id);
  posted.push_back(count);
  posted.insert(posted.end(), values, values + count);
  PurchaseLock().Unlock();
}

int IAP_EventQueue() { return Purchases().queue; }

void IAP_DispatchEvent() {
  PurchaseEvents& p = Purchases();
  PurchaseLock().Lock();
  std::vector<double> posted;
  posted.swap(p.posted);
  const bool pending = p.pending;
  p.pending = false;
  PurchaseLock().Unlock();
  if (!posted.empty()) {
    // A queue the game destroyed is made again.
    int count = 0;
    CDS_Queue** queues = DS_GetQueues(&count);
    if (p.queue < 0 || p.queue >= count || queues[p.queue] == nullptr) p.queue = DS_Queue_Create();
    for (double value : posted) DS_Queue_EnqueueValue(p.queue, value, nullptr);
  }
  // The event runs outside the lock: its code may lead to new posts.
  if (pending && g_ServiceHooks.dispatchOtherEvent != nullptr) g_ServiceHooks.dispatchOtherEvent(66);
}

// --- script callbacks ----------------------------------------------------------------------------

void Callbacks_Post(int script, int argc, const RValue* args) {
  Callback c;
  c.script = script;
  if (argc < 0 || args == nullptr) argc = 0;
  c.args.resize(static_cast<size_t>(argc));
  for (int i = 0; i < argc; ++i) {
    c.args[static_cast<size_t>(i)] = RValue{};
    RValue_Copy(&c.args[static_cast<size_t>(i)], &args[i]);
  }
  CallbackLock().Lock();
  Callbacks().push_back(std::move(c));
  CallbackLock().Unlock();
}

void RunQueuedScriptCallbacks() {
  for (;;) {
    // One callback at a time leaves the queue under the lock and runs outside it, so that a
    // script may post callbacks itself.
    CallbackLock().Lock();
    if (Callbacks().empty()) {
      CallbackLock().Unlock();
      return;
    }
    Callback c = std::move(Callbacks().front());
    Callbacks().pop_front();
    CallbackLock().Unlock();
    if (c.script >= 0) {
      RValue result{};
      if (!Script_Perform(c.script, nullptr, nullptr, static_cast<int>(c.args.size()), &result, c.args.data()))
        Error_Show_Runtime(Code_Error_LastText(), false);
      RValue_Free(&result);
    }
    for (RValue& v : c.args) RValue_Free(&v);
  }
}

// --- cloud -------------------------------------------------------------------------------------

int Cloud_MakeResultMap(int32_t id, int32_t status, const uint8_t* response, uint32_t length) {
  // The response with two zero bytes behind it: a result text, a zero byte, a description.
  std::string text(reinterpret_cast<const char*>(response != nullptr ? response : reinterpret_cast<const uint8_t*>("")),
                   response != nullptr ? length : 0);
  text.push_back(0);
  text.push_back(0);
  const char* result = text.c_str();
  const char* description = result + std::char_traits<char>::length(result) + 1;
  const bool ok = status == 0;
  const bool failed = status < 0;
  const DS_MapEntryInit entries[] = {
      {"id", static_cast<double>(id), nullptr},
      {"status", static_cast<double>(status), nullptr},
      {"resultString", 0.0, ok ? result : nullptr},
      {"description", 0.0, ok ? description : nullptr},
      {"errorString", 0.0, failed ? result : nullptr},
  };
  return DS_Map_CreateFromEntries(5, entries);
}

// --- files ---------------------------------------------------------------------------------------

bool Services_FindFile(const char* name, char* path, int capacity) {
  path[0] = 0;
  if (LoadSave_SaveFileExists(name))
    LoadSave_SavePath(path, capacity, name);
  else if (LoadSave_BundleFileExists(name))
    LoadSave_BundlePath(path, capacity, name);
  return path[0] != 0;
}

// --- URLs ------------------------------------------------------------------------------------------

bool Url_MayOpen(const char* url) {
  if (url == nullptr) return false;
  // A scheme: a letter, then letters, digits, "+", "-" or ".", then ":".
  const char* p = url;
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!letter(*p)) return false;
  std::string scheme;
  while (letter(*p) || (*p >= '0' && *p <= '9') || *p == '+' || *p == '-' || *p == '.') {
    scheme += static_cast<char>(*p >= 'A' && *p <= 'Z' ? *p - 'A' + 'a' : *p);
    ++p;
  }
  if (*p != ':') return false;
  // Local files are never opened on a game's behalf.
  return scheme != "file";
}

// --- the frame -------------------------------------------------------------------------------------

void Functions_Tick() {
  AchievementCache_Process();
  OSPause_Tick();
}

void Platform_SetAllowedOrientations(bool, bool, bool, bool) {}
int Platform_GetDisplayOrientation() { return 0; }
