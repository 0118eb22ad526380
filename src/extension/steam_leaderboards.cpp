// Leaderboards by name. The client hands out leaderboard handles asynchronously, so the names
// looked up are kept in a small table, uploads and downloads whose handle has not arrived wait in
// a queue and are sent when the look-up succeeds, and each download is delivered to the game as an
// asynchronous event (69) whose map carries the entries as a JSON text. A download is a record of
// the asynchronous request list, so its id comes from the one request-id counter.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "base/console.h"
#include "base/number.h"
#include "extension/steam.h"
#include "extension/steam_internal.h"
#include "net/http_requests.h"
#include "script/ds/ds_map.h"

namespace {

constexpr int kSlots = 32;
// AddSlot refuses once 31 names are held, so the highest index in use is 30. The table-full
// message quotes this number, not kSlots.
constexpr int kCountedSlots = 31;

// A name as kept: at most 127 bytes and terminated.
struct LbName {
  char text[STEAM_LB_NAME_MAX + 1] = {};
  explicit LbName(const char* name) {
    // Long names are cut to fit, and as each name passes through here, two names that differ only
    // past STEAM_LB_NAME_MAX bytes are the same leaderboard to the table and the queue. A null
    // name stays the empty text.
    if (name != nullptr) std::snprintf(text, sizeof text, "%s", name);
  }
  bool operator==(const LbName& o) const { return std::strcmp(text, o.text) == 0; }
};

// A slot exists from the moment a name is asked for; its handle means something only once found is
// 1. Indexes are not stable, because a failed look-up moves the last slot into the gap, so
// anything that outlives a call must keep the name and search again.
struct LeaderboardSlot {
  SteamLeaderboard_t handle = 0;
  LbName name{nullptr};
  uint8_t found = 0;
  // Set when a find-or-create was sent for the name, so that a second create request sends nothing
  // more.
  uint8_t createRequested = 0;
};

// One upload or download waiting for a handle. An upload uses only score; a download uses kind,
// first, last and requestId. The queue owns it until RunQueue, DropRequestsOf or the shutdown
// deletes it.
struct LeaderboardRequest {
  LbName name{nullptr};
  uint8_t isPost = 0;
  int32_t kind = 0;
  int32_t score = 0;
  int32_t first = 0;
  int32_t last = 0;
  int32_t requestId = -1;  // the download's record (looked up by id: the list may have dropped it)
  LeaderboardRequest* next = nullptr;
};

// The result block of one download, held as its record's response buffer.
struct LeaderboardDownload {
  SteamLeaderboard_t handle;
  char name[128];
  int32_t count;
  // A fixed array lets the buffer be sized before the number of entries is known; the count is
  // clamped to it both when the block is filled and when it is read.
  LeaderboardEntry_t entries[STEAM_LB_MAX_ENTRIES];
};

LeaderboardSlot g_Slots[kSlots];
int g_SlotCount = 0;
LeaderboardRequest* g_Queue = nullptr;

// Handlers of calls under way; freed when their handler is done, or at shutdown.
class LeaderboardHandler {
 public:
  // Virtual because Done and the shutdown delete handlers through this base.
  virtual ~LeaderboardHandler() = default;
};
std::set<LeaderboardHandler*> g_Handlers;

// Deletes the very handler that calls it, so a callback must return straight afterwards and touch
// no member.
void Done(LeaderboardHandler* handler) {
  g_Handlers.erase(handler);
  delete handler;
}

// Only the counted part is searched: entries past g_SlotCount can still hold the names of removed
// slots and must not match.
int FindSlot(const LbName& name) {
  for (int i = 0; i < g_SlotCount; ++i)
    if (g_Slots[i].name == name) return i;
  return -1;
}

// A new counted slot, or -1 when the table is full.
int AddSlot(const LbName& name, bool createRequested) {
  if (g_SlotCount >= kCountedSlots) return -1;
  LeaderboardSlot& s = g_Slots[g_SlotCount];
  // Neither removal nor shutdown wipes the array, so a reused slot is reset here; a leftover found
  // of 1 would hand out the handle of another leaderboard.
  s = LeaderboardSlot{};
  s.name = name;
  s.createRequested = createRequested ? 1 : 0;
  return g_SlotCount++;
}

// Searched for at each use instead of keeping a pointer across the asynchronous call. Null means
// the record has left the list, and nothing remains to report to.
HTTP_REQ_CONTEXT* LiveContext(int32_t id) {
  for (HTTP_REQ_CONTEXT* r = *Http_RequestList(); r != nullptr; r = r->next)
    if (r->id == id) return r;
  return nullptr;
}

// A download that will not happen: its record completes with status -1.
void FailDownload(int32_t id) {
  // A record that is already gone is passed over. For a live one the negative status is what
  // Steam_LeaderboardScoresToJson later turns into the failed form of the event.
  if (HTTP_REQ_CONTEXT* r = LiveContext(id); r != nullptr) {
    r->httpStatus = -1;
    r->state = HTTP_REQ_DONE;
  }
}

// The result is never null, so callers can hand it straight to a %s format.
const char* NameOf(ISteamUserStats* stats, SteamLeaderboard_t handle) {
  const char* name = stats != nullptr ? stats->GetLeaderboardName(handle) : nullptr;
  return name != nullptr ? name : "";
}

// Repeats a failed upload from the handle and score that the result itself carries, so the retry
// count is the only thing it has to remember.
class CLeaderboardUploadHandler final : public LeaderboardHandler {
 public:
  void Bind(SteamAPICall_t call) { result_.Set(call, this, &CLeaderboardUploadHandler::OnUploaded); }
  void OnUploaded(LeaderboardScoreUploaded_t* r, bool ioFailure) {
    ISteamUserStats* stats = Steam_UserStats();
    const char* name = NameOf(stats, r->leaderboard);
    if (r->success != 0 && !ioFailure) {
      g_pDebugConsole->Output("uploaded score %d to lb %s\n", r->score, name);
      Done(this);
      return;
    }
    if (ioFailure)
      g_pDebugConsole->Output("IO Error uploading score %d to \"%s\"\n", r->score, name);
    else
      g_pDebugConsole->Output("Failed to upload score %d to \"%s\"\n", r->score, name);
    // The count is raised before the test, so a limit of 3 would give the first attempt and three
    // retries, with the fourth failure ending it (4 > 3). Without an interface there is nothing to
    // retry with, and it ends at once.
    if (++retries_ > STEAM_LB_MAX_RETRIES || stats == nullptr) {
      g_pDebugConsole->Output("Giving up uploading score %d to \"%s\" after %d retries\n", r->score, name,
                              STEAM_LB_MAX_RETRIES);
      Done(this);
      return;
    }
    g_pDebugConsole->Output("Retrying upload...\n");
    // The same handler takes the new call, which keeps it in g_Handlers and preserves its retry
    // count.
    Bind(stats->UploadLeaderboardScore(r->leaderboard, 1, r->score, nullptr, 0));
  }

 private:
  int retries_ = 0;
  CCallResult<CLeaderboardUploadHandler, LeaderboardScoreUploaded_t> result_;
};

class CLeaderboardDownloadHandler final : public LeaderboardHandler {
 public:
  explicit CLeaderboardDownloadHandler(int32_t id) : requestId_(id) {}
  void Bind(SteamAPICall_t call) { result_.Set(call, this, &CLeaderboardDownloadHandler::OnScoresDownloaded); }
  void OnScoresDownloaded(LeaderboardScoresDownloaded_t* r, bool ioFailure);

 private:
  int32_t requestId_;
  CCallResult<CLeaderboardDownloadHandler, LeaderboardScoresDownloaded_t> result_;
};

void CLeaderboardDownloadHandler::OnScoresDownloaded(LeaderboardScoresDownloaded_t* r, bool ioFailure) {
  HTTP_REQ_CONTEXT* context = LiveContext(requestId_);
  // The size is checked before the buffer is treated as a LeaderboardDownload; a smaller buffer
  // would be written past its end.
  if (context == nullptr || context->buffer == nullptr ||
      context->bufferSize < static_cast<int32_t>(sizeof(LeaderboardDownload))) {
    g_pDebugConsole->Output("ERROR: failed to identify context for leaderboard download result\n");
    Done(this);
    return;
  }
  if (ioFailure) {
    context->httpStatus = -1;
    g_pDebugConsole->Output("Download leaderboard scores: IO Failure\n");
    context->state = HTTP_REQ_DONE;
    Done(this);
    return;
  }
  // The completion function tests only for a negative value, so this marks success; the event
  // itself then reports status 0.
  context->httpStatus = 1;
  auto* block = reinterpret_cast<LeaderboardDownload*>(context->buffer);
  // A negative count becomes 0 and a larger one is cut to the length of the entries array.
  int32_t count = r->entryCount < 0 ? 0 : (r->entryCount > STEAM_LB_MAX_ENTRIES ? STEAM_LB_MAX_ENTRIES : r->entryCount);
  ISteamUserStats* stats = Steam_UserStats();
  block->count = count;
  block->handle = r->leaderboard;
  std::snprintf(block->name, sizeof block->name, "%s", NameOf(stats, r->leaderboard));
  g_pDebugConsole->Output("got scores for lb:%s %d entries\n", block->name, count);
  for (int32_t i = 0; i < count; ++i) {
    // Cleared first, so an entry the client does not fill reads as zeros and not as whatever the
    // buffer held.
    block->entries[i] = LeaderboardEntry_t{};
    if (stats != nullptr) stats->GetDownloadedLeaderboardEntry(r->entries, i, &block->entries[i], nullptr, 0);
  }
  // Set only after the block is complete, since this state marks the record as ready for its
  // completion function.
  context->state = HTTP_REQ_DONE;
  Done(this);
}

void DropRequestsOf(const LbName& name);
void RunQueue();

// Looks up one name and settles whatever waits for it: success stores the handle and sends the
// queued requests, a final failure drops them together with the slot. It holds its own copy of the
// name because the slot may move meanwhile.
class CLeaderboardFindHandler final : public LeaderboardHandler {
 public:
  CLeaderboardFindHandler(const LbName& name, bool create, int32_t sort, int32_t display)
      : name_(name), create_(create), sort_(sort), display_(display) {}
  void Send(ISteamUserStats* stats) {
    // The sort and display values reach the client only on the create path; a plain look-up passes
    // zeros that go unused.
    SteamAPICall_t call = create_ ? stats->FindOrCreateLeaderboard(name_.text, sort_, display_)
                                  : stats->FindLeaderboard(name_.text);
    result_.Set(call, this, &CLeaderboardFindHandler::OnFound);
  }
  void OnFound(LeaderboardFindResult_t* r, bool ioFailure) {
    // Searched for again on each result, since the failure of another look-up may have moved this
    // slot.
    int slot = FindSlot(name_);
    if (slot < 0) {
      g_pDebugConsole->Output("ERROR: failed to find entry for leaderboard: %s\n", name_.text);
      Done(this);
      return;
    }
    ISteamUserStats* stats = Steam_UserStats();
    if (ioFailure) {
      // Only an I/O failure is retried. An answer that the leaderboard was not found is final and
      // goes directly to the clean-up below.
      if (++retries_ <= STEAM_LB_MAX_RETRIES && stats != nullptr) {
        g_pDebugConsole->Output("IO Error finding leaderboard \"%s\" - retrying\n", name_.text);
        Send(stats);
        return;
      }
      g_pDebugConsole->Output("Giving up finding leaderboard \"%s\" after %d retries\n", name_.text,
                              STEAM_LB_MAX_RETRIES);
    } else if (r->found != 0) {
      g_pDebugConsole->Output("found leaderboard: %s\n", name_.text);
      // The slot must be complete before RunQueue runs, as that sends only requests whose slot has
      // found set and takes the handle from there.
      g_Slots[slot].found = 1;
      g_Slots[slot].handle = r->leaderboard;
      RunQueue();
      Done(this);
      return;
    } else {
      g_pDebugConsole->Output("Failed to find leaderboard \"%s\"\n", name_.text);
    }
    // No look-up is left to release these requests, so they would otherwise stay queued.
    DropRequestsOf(name_);
    // The last slot fills the gap to keep the table dense: with 5 slots and slot 1 failing, slot 4
    // is copied to 1 and the count becomes 4. A later request for the dropped name starts a fresh
    // look-up.
    if (g_SlotCount > 1) g_Slots[slot] = g_Slots[g_SlotCount - 1];
    --g_SlotCount;
    Done(this);
  }

 private:
  LbName name_;
  bool create_;
  int32_t sort_, display_;
  int retries_ = 0;
  CCallResult<CLeaderboardFindHandler, LeaderboardFindResult_t> result_;
};

void SendFind(const LbName& name, bool create, int32_t sort, int32_t display) {
  ISteamUserStats* stats = Steam_UserStats();
  if (stats == nullptr) return;
  auto* handler = new CLeaderboardFindHandler(name, create, sort, display);
  // Registered before the call is made, so the shutdown can free a handler whose result never
  // arrives.
  g_Handlers.insert(handler);
  handler->Send(stats);
}

void SendUpload(ISteamUserStats* stats, SteamLeaderboard_t handle, int32_t score) {
  if (stats == nullptr) return;
  auto* handler = new CLeaderboardUploadHandler();
  g_Handlers.insert(handler);
  handler->Bind(stats->UploadLeaderboardScore(handle, 1, score, nullptr, 0));
}

void SendDownload(ISteamUserStats* stats, SteamLeaderboard_t handle, int32_t kind, int32_t first, int32_t last,
                  int32_t id) {
  // The record was already created and its id may be with the game, so it is completed as failed
  // instead of being left open.
  if (stats == nullptr) {
    FailDownload(id);
    return;
  }
  auto* handler = new CLeaderboardDownloadHandler(id);
  g_Handlers.insert(handler);
  handler->Bind(stats->DownloadLeaderboardEntries(handle, kind, first, last));
}

// Sends one request without taking it over; RunQueue deletes it afterwards. Without an interface
// an upload is simply dropped, while a download still has a record to complete.
void Steam_LeaderboardQueue(const LeaderboardRequest& r, SteamLeaderboard_t handle) {
  ISteamUserStats* stats = Steam_UserStats();
  if (stats == nullptr) {
    if (!r.isPost) FailDownload(r.requestId);
    return;
  }
  const char* name = NameOf(stats, handle);
  if (r.isPost) {
    g_pDebugConsole->Output("Sending queued LB post: %s, %d \n", name, r.score);
    SendUpload(stats, handle, r.score);
  } else {
    g_pDebugConsole->Output("Sending queued LB get: %s, %d, %d, %d, %d \n", name, r.requestId, r.kind, r.first,
                            r.last);
    SendDownload(stats, handle, r.kind, r.first, r.last, r.requestId);
  }
}

void RunQueue() {
  // link is the address of the pointer that leads to the current request, so the head and a middle
  // element are unlinked in the same way.
  LeaderboardRequest** link = &g_Queue;
  while (*link != nullptr) {
    LeaderboardRequest* r = *link;
    int slot = FindSlot(r->name);
    // Requests for names still being looked up stay in place and wait for their own result.
    if (slot < 0 || g_Slots[slot].found == 0) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    Steam_LeaderboardQueue(*r, g_Slots[slot].handle);
    delete r;
  }
}

// Walks like RunQueue but selects by name. Dropped downloads complete with status -1, so the game
// still gets its event; uploads have no record to complete.
void DropRequestsOf(const LbName& name) {
  LeaderboardRequest** link = &g_Queue;
  while (*link != nullptr) {
    LeaderboardRequest* r = *link;
    if (!(r->name == name)) {
      link = &r->next;
      continue;
    }
    *link = r->next;
    if (!r->isPost) FailDownload(r->requestId);
    delete r;
  }
}

// Takes ownership and pushes at the head, so the queue is sent newest first: scores queued as 10,
// then 20, go out as 20, then 10.
void Enqueue(LeaderboardRequest* r) {
  r->next = g_Queue;
  g_Queue = r;
}

// Found lets the caller send at once, Pending obliges it to queue the request, and NoRoom means
// that neither a slot nor a look-up exists.
enum class Handle { Found, Pending, NoRoom };

// The handle of a name, or a find sent (or under way) for it, or no room in the table.
Handle GetHandle(const LbName& name, SteamLeaderboard_t* handle) {
  int slot = FindSlot(name);
  if (slot >= 0) {
    *handle = g_Slots[slot].handle;
    return g_Slots[slot].found != 0 ? Handle::Found : Handle::Pending;
  }
  // The slot goes in before the look-up is sent, because OnFound needs it there. Further requests
  // for the name then get Pending without another call.
  if (AddSlot(name, false) < 0) return Handle::NoRoom;
  SendFind(name, false, 0, 0);
  return Handle::Pending;
}

void ReportTableFull(const LbName& name) {
  g_pDebugConsole->Output("Too many leaderboards (at most %d): \"%s\" refused\n", kCountedSlots, name.text);
}

// The completion of a download record: the event's map.
int Steam_LeaderboardScoresToJson(HTTP_REQ_CONTEXT* context, void*, int32_t* mapIndex) {
  // A failed event carries the number 0 under lb_name and entries, where a successful one carries
  // strings, so a reader has to check status first.
  const bool failed = context->httpStatus < 0 || context->buffer == nullptr ||
                      context->bufferSize < static_cast<int32_t>(sizeof(LeaderboardDownload));
  int map = DS_Map_CreateEmpty();
  DS_Map_AddReal(map, "id", context->id);
  DS_Map_AddReal(map, "status", failed ? -1 : 0);
  if (failed) {
    DS_Map_AddReal(map, "lb_name", 0);
    DS_Map_AddReal(map, "num_entries", 0);
    DS_Map_AddReal(map, "entries", 0);
  } else {
    const auto* block = reinterpret_cast<const LeaderboardDownload*>(context->buffer);
    const int32_t count = block->count < 0 ? 0 : (block->count > STEAM_LB_MAX_ENTRIES ? STEAM_LB_MAX_ENTRIES : block->count);
    ISteamFriends* friends = Steam_Friends();
    std::string text = "{\n\"entries\": [\n";
    for (int32_t i = 0; i < count; ++i) {
      const LeaderboardEntry_t& e = block->entries[i];
      const char* user = friends != nullptr ? friends->GetFriendPersonaName(e.userId) : nullptr;
      // Large enough for the worst case: two numbers of 11 characters make 46 characters plus the
      // terminator.
      char numbers[64];
      // Closes the name's quote and ends the object, giving for example { "name":"Ann" ,
      // "score":50 , "rank":1 }.
      std::snprintf(numbers, sizeof numbers, "\" , \"score\":%d , \"rank\":%d }", e.score, e.globalRank);
      text += "{ \"name\":\"";
      // Persona names are free text; an unescaped quote or backslash would break the JSON.
      text += Steam_EscapeJsonString(user != nullptr ? user : "");
      text += numbers;
      // No comma follows the last entry, which JSON would reject.
      text += i + 1 < count ? ",\n" : "\n";
    }
    text += "]}";
    // One byte longer than the field, so the copy is terminated even if the field is full.
    char name[sizeof block->name + 1];
    std::memcpy(name, block->name, sizeof block->name);
    name[sizeof block->name] = '\0';
    DS_Map_AddString(map, "lb_name", name);
    DS_Map_AddReal(map, "num_entries", count);
    DS_Map_AddString(map, "entries", text.c_str());
  }
  *mapIndex = map;
  return STEAM_LB_EVENT;
}

// A download: its record now, the call when the handle is known (else queued). -1 when the user
// is not logged on.
double Download(const char* name, int32_t kind, int32_t first, int32_t last) {
  if (!Steam_LoggedOn()) {
    g_pDebugConsole->Output("Download scores failed: must be logged on\n");
    return -1;
  }
  // Made before the handle is known, so the game has an id to match with the event that comes
  // later.
  auto* context = new HTTP_REQ_CONTEXT(nullptr, static_cast<int32_t>(sizeof(LeaderboardDownload)),
                                       Steam_LeaderboardScoresToJson, nullptr, nullptr);
  const int32_t id = context->id;
  LbName lb(name);
  SteamLeaderboard_t handle = 0;
  switch (GetHandle(lb, &handle)) {
    case Handle::Found:
      SendDownload(Steam_UserStats(), handle, kind, first, last, id);
      break;
    case Handle::Pending: {
      auto* r = new LeaderboardRequest();
      r->name = lb;
      r->kind = kind;
      r->first = first;
      r->last = last;
      r->requestId = id;
      Enqueue(r);
      break;
    }
    case Handle::NoRoom:
      ReportTableFull(lb);
      // The id is returned all the same; the refusal reaches the game as an event with status -1.
      FailDownload(id);
      break;
  }
  return id;
}

}  // namespace

std::string Steam_EscapeJsonString(const char* text) {
  std::string out;
  if (text == nullptr) return out;
  for (const char* p = text; *p != 0; ++p) {
    // Where char is signed, bytes from 0x80 up would be negative and fall into the
    // control-character branch.
    const unsigned char c = static_cast<unsigned char>(*p);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c == 0x7F) {
      char code[8];
      std::snprintf(code, sizeof code, "\\u%04X", c);
      out += code;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// A result of 1 means that the request was accepted or had been made before, not that the
// leaderboard exists; that is known only when OnFound runs.
double Steam_CreateLeaderboard(const char* name, double sortMethod, double displayType) {
  if (!Steam_LoggedOn()) {
    g_pDebugConsole->Output("Create leaderboard failed: must be logged on\n");
    return 0;
  }
  LbName lb(name);
  const int32_t sort = Real_ToInt32(sortMethod), display = Real_ToInt32(displayType);
  int slot = FindSlot(lb);
  if (slot >= 0) {
    if (g_Slots[slot].found != 0 || g_Slots[slot].createRequested != 0) return 1;
    g_Slots[slot].createRequested = 1;
  } else if (AddSlot(lb, true) < 0) {
    ReportTableFull(lb);
    return 0;
  }
  SendFind(lb, true, sort, display);
  return 1;
}

// Returns 1 when the score was sent or queued. Whether the client took it shows only in the
// console output of the upload handler.
double Steam_UploadScore(const char* name, double score) {
  if (!Steam_LoggedOn()) {
    g_pDebugConsole->Output("Upload score failed: must be logged on\n");
    return 0;
  }
  LbName lb(name);
  SteamLeaderboard_t handle = 0;
  switch (GetHandle(lb, &handle)) {
    case Handle::Found:
      SendUpload(Steam_UserStats(), handle, Real_ToInt32(score));
      return 1;
    case Handle::Pending: {
      auto* r = new LeaderboardRequest();
      r->name = lb;
      r->isPost = 1;
      r->score = Real_ToInt32(score);
      Enqueue(r);
      return 1;
    }
    case Handle::NoRoom:
      break;
  }
  ReportTableFull(lb);
  return 0;
}

double Steam_DownloadScoresAroundUser(const char* name, double first, double last) {
  return Download(name, STEAM_LB_AROUND_USER, Real_ToInt32(first), Real_ToInt32(last));
}

double Steam_DownloadScores(const char* name, double first, double last) {
  return Download(name, STEAM_LB_GLOBAL, Real_ToInt32(first), Real_ToInt32(last));
}

double Steam_DownloadFriendsScores(const char* name) { return Download(name, STEAM_LB_FRIENDS, 0, 0); }

void Steam_LeaderboardsShutdown() {
  while (g_Queue != nullptr) {
    LeaderboardRequest* r = g_Queue;
    g_Queue = r->next;
    delete r;
  }
  // Handlers are deleted directly, since Done would erase from the set while it is being walked.
  for (LeaderboardHandler* h : g_Handlers) delete h;
  g_Handlers.clear();
  g_SlotCount = 0;
}
