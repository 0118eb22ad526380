// The pending-achievement queue, its file and its state machine.
#include "extension/achievement_cache.h"

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <list>

#include "base/files.h"
#include "base/memory_manager.h"
#include "base/thread.h"

namespace {

// The waiting entries and the progress of the one being posted. A std::list is needed because
// current must stay valid while Append adds entries behind it.
struct Queue {
  std::list<AchievementEntry> entries;
  bool dirty = false;
  bool enabled = false;
  // Atomic because AchievementCache_SetState stores into it without taking QueueLock.
  std::atomic<int32_t> state{ACHIEVEMENT_IDLE};
  // Tells whether current may be used; it has to be cleared whenever that entry is erased or
  // moved.
  bool hasCurrent = false;
  std::list<AchievementEntry>::iterator current;
  // Counted in calls of AchievementCache_Process, not in time.
  int32_t countdown = 0;
};

Queue& TheQueue() {
  static Queue queue;
  return queue;
}

// Guards the queue while the state machine runs: the platform's answer may come from its own
// thread.
Mutex& QueueLock() {
  static Mutex lock("comsachievementcache");
  return lock;
}

AchievementHooks g_Hooks;

const char* kFileSuffix = "achievementcache.dat";

// Low byte first whatever the machine's byte order: 0x01020304 is stored as 04 03 02 01, and
// GetWord reverses it.
void PutWord(std::vector<uint8_t>* out, uint32_t w) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<uint8_t>(w >> (8 * i)));
}

uint32_t GetWord(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// A full queue turns the new entry away and keeps the old ones; callers save just when something
// was added.
bool Append(Queue& q, const AchievementEntry& entry) {
  if (static_cast<int>(q.entries.size()) > ACHIEVEMENT_QUEUE_LIMIT) return false;
  q.entries.push_back(entry);
  q.dirty = true;
  return true;
}

void Post(const AchievementEntry& e) {
  if (e.kind == 1 || e.kind == 4) {
    if (g_Hooks.postInteger != nullptr) g_Hooks.postInteger(e.kind, e.name.c_str(), static_cast<int32_t>(e.value));
  } else {
    float f;
    // For these kinds value carries the bits of a float, not a number to convert: 0x3F800000 is
    // posted as 1.0.
    std::memcpy(&f, &e.value, 4);
    if (g_Hooks.postFloat != nullptr) g_Hooks.postFloat(e.kind, e.name.c_str(), f);
  }
}

}  // namespace

void AchievementCache_SetHooks(const AchievementHooks& hooks) { g_Hooks = hooks; }

std::string AchievementCache_FileName() {
  const char* id = g_Hooks.playerId != nullptr ? g_Hooks.playerId() : nullptr;
  // Without a player id the name is empty, which Save and Load take as having no file to work
  // with.
  return id != nullptr ? std::string(id) + kFileSuffix : std::string();
}

std::vector<uint8_t> AchievementCache_Serialise(const std::vector<AchievementEntry>& entries) {
  std::vector<uint8_t> out;
  // Records follow each other without a header or count: kind, name, zero byte, value. Kind 1,
  // "ab", value 5 takes 4 + 2 + 1 + 4 = 11 bytes.
  for (const AchievementEntry& e : entries) {
    PutWord(&out, e.kind);
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.push_back(0);
    PutWord(&out, e.value);
  }
  return out;
}

std::vector<AchievementEntry> AchievementCache_Parse(const uint8_t* data, size_t size) {
  std::vector<AchievementEntry> entries;
  size_t at = 0;
  while (at < size) {
    // A record cut short ends the parse, and the complete ones before it are kept. Since at does
    // not pass size, size - at cannot wrap.
    if (size - at < 4) break;
    AchievementEntry e;
    e.kind = GetWord(data + at);
    at += 4;
    const void* zero = std::memchr(data + at, 0, size - at);
    if (zero == nullptr) break;
    const size_t length = static_cast<size_t>(static_cast<const uint8_t*>(zero) - (data + at));
    e.name.assign(reinterpret_cast<const char*>(data + at), length);
    at += length + 1;
    if (size - at < 4) break;
    e.value = GetWord(data + at);
    at += 4;
    entries.push_back(std::move(e));
  }
  return entries;
}

void AchievementCache_Save() {
  Queue& q = TheQueue();
  q.dirty = false;
  const std::string name = AchievementCache_FileName();
  const char* dir = GetSaveDirectory();
  if (name.empty() || dir == nullptr) return;
  const std::vector<uint8_t> image =
      AchievementCache_Serialise(std::vector<AchievementEntry>(q.entries.begin(), q.entries.end()));
  // Written beside the file and moved over it: a crash while writing leaves the old file whole.
  const std::string path = std::string(dir) + name;
  const std::string temporary = path + ".tmp";
  File_CreatePathDirectory(path.c_str());
  // A file or link left at that name goes first: the bytes go into a new file, never through a
  // link to somewhere else.
  unlink(temporary.c_str());
  if (LoadSave_WriteFile(temporary.c_str(), image.data(), static_cast<uint32_t>(image.size())))
    std::rename(temporary.c_str(), path.c_str());
  else
    std::remove(temporary.c_str());
}

void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value) {
  Queue& q = TheQueue();
  // Saved at once, so the entry does not depend on a clean exit to reach the file.
  if (Append(q, {kind, name != nullptr ? name : "", value})) AchievementCache_Save();
}

void AchievementCache_Load() {
  Queue& q = TheQueue();
  const std::string name = AchievementCache_FileName();
  const char* dir = GetSaveDirectory();
  // Loading into a queue that already has entries would queue the file's records a second time.
  if (!q.entries.empty() || name.empty() || dir == nullptr) return;
  const std::string path = std::string(dir) + name;
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadFileWhole(path.c_str(), &size);
  if (data == nullptr) return;
  // Every record is queued first and the file written once: a crash part-way through the load
  // leaves the file as it was.
  bool added = false;
  for (const AchievementEntry& e : AchievementCache_Parse(data, size)) added |= Append(q, e);
  QX_FREE(data);
  if (added) AchievementCache_Save();
}

// Takes one step per call. An idle queue posts its head and waits; the answer arrives as a state
// set through AchievementCache_SetState, and a later call acts on it. Acceptance removes the entry
// and returns to idle, refusal moves it to the back and pauses first.
void AchievementCache_Process() {
  Queue& q = TheQueue();
  if (!q.enabled || q.entries.empty()) return;
  QueueLock().Lock();
  switch (q.state.load()) {
    case ACHIEVEMENT_IDLE: {
      auto head = q.entries.begin();
      if (head->kind >= 1 && head->kind <= 5) {
        q.current = head;
        q.hasCurrent = true;
        // Set before Post, since a hook may answer during the call and its state would otherwise
        // be overwritten. The lock is held meanwhile and is not recursive, so a hook must not call
        // AchievementCache_Process.
        q.state = ACHIEVEMENT_WAITING;
        Post(*head);
      } else {
        // A kind no service knows is dropped.
        q.entries.erase(head);
        q.dirty = true;
        AchievementCache_Save();
        q.countdown = ACHIEVEMENT_RETRY_FRAMES;
        q.state = ACHIEVEMENT_PAUSING;
      }
      break;
    }
    case ACHIEVEMENT_ACCEPTED:
      // After AchievementCache_Clear a late answer finds hasCurrent false and erases nothing.
      if (q.hasCurrent) q.entries.erase(q.current);
      q.hasCurrent = false;
      q.dirty = true;
      AchievementCache_Save();
      q.state = ACHIEVEMENT_IDLE;
      break;
    case ACHIEVEMENT_REFUSED:
      q.countdown = ACHIEVEMENT_RETRY_FRAMES;
      q.state = ACHIEVEMENT_PAUSING;
      // Relinks the entry at the end without copying it, so A, B, C becomes B, C, A and one
      // refused entry does not hold up the rest.
      if (q.hasCurrent) q.entries.splice(q.entries.end(), q.entries, q.current);
      q.hasCurrent = false;
      q.dirty = true;
      AchievementCache_Save();
      break;
    case ACHIEVEMENT_PAUSING:
      // A countdown of 3 reaches 0 and idle on the third call; the next post comes on the fourth.
      if (q.countdown > 0) --q.countdown;
      if (q.countdown <= 0) q.state = ACHIEVEMENT_IDLE;
      break;
    default:  // waiting for the answer
      break;
  }
  QueueLock().Unlock();
}

void AchievementCache_SaveAtExit() { AchievementCache_Save(); }

void AchievementCache_SetEnabled(bool enabled) { TheQueue().enabled = enabled; }
bool AchievementCache_Enabled() { return TheQueue().enabled; }
// Stores without locking, which lets a hook answer from inside Post while AchievementCache_Process
// holds the lock.
void AchievementCache_SetState(int32_t state) { TheQueue().state = state; }
int32_t AchievementCache_State() { return TheQueue().state.load(); }
int32_t AchievementCache_Countdown() { return TheQueue().countdown; }
bool AchievementCache_Dirty() { return TheQueue().dirty; }

std::vector<AchievementEntry> AchievementCache_Entries() {
  const Queue& q = TheQueue();
  return std::vector<AchievementEntry>(q.entries.begin(), q.entries.end());
}

// Empties the queue in memory and leaves the file as it is until the next save. Clearing the list
// invalidates current, so hasCurrent has to be reset with it.
void AchievementCache_Clear() {
  Queue& q = TheQueue();
  q.entries.clear();
  q.dirty = false;
  q.hasCurrent = false;
  q.state = ACHIEVEMENT_IDLE;
  q.countdown = 0;
}
