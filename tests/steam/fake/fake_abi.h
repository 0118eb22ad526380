// The test client library's own view of the store client's interface on 64-bit Linux, written
// apart from the player's declarations so that a wrong slot or layout on either side shows: the
// result blocks packed to 4 with their Linux sizes, the callback base in GCC slot order, the
// trap every unused interface slot calls, and the slot a virtual function occupies.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace fake {

#pragma pack(push, 4)
struct OverlayActivated {  // 331
  static constexpr int kCallback = 331;
  uint8_t active;
};
struct ScreenshotRequested {  // 2302
  static constexpr int kCallback = 2302;
  uint8_t empty;
};
struct StatsReceived {  // 1101
  static constexpr int kCallback = 1101;
  uint64_t gameId;
  int32_t result;
  uint64_t userId;
};
struct StatsStored {  // 1102
  static constexpr int kCallback = 1102;
  uint64_t gameId;
  int32_t result;
};
struct AchievementStored {  // 1103
  static constexpr int kCallback = 1103;
  uint64_t gameId;
  uint8_t group;
  char name[128];
  uint32_t current, max;
};
struct FindResult {  // 1104
  static constexpr int kCallback = 1104;
  uint64_t leaderboard;
  uint8_t found;
};
struct ScoresDownloaded {  // 1105
  static constexpr int kCallback = 1105;
  uint64_t leaderboard;
  uint64_t entries;
  int32_t count;
};
struct ScoreUploaded {  // 1106
  static constexpr int kCallback = 1106;
  uint8_t success;
  uint64_t leaderboard;
  int32_t score;
  uint8_t changed;
  int32_t rankNew, rankOld;
};
struct FileShared {  // 1307
  static constexpr int kCallback = 1307;
  int32_t result;
  uint64_t file;
  char name[260];
};
struct FilePublished {  // 1309
  static constexpr int kCallback = 1309;
  int32_t result;
  uint64_t published;
  uint8_t needsAgreement;
};
struct Entry {  // one downloaded leaderboard entry
  uint64_t user;
  int32_t rank, score, details;
  uint64_t ugc;
};
#pragma pack(pop)

static_assert(sizeof(OverlayActivated) == 1 && sizeof(ScreenshotRequested) == 1);
static_assert(sizeof(StatsReceived) == 20 && offsetof(StatsReceived, userId) == 12);
static_assert(sizeof(StatsStored) == 12 && offsetof(StatsStored, result) == 8);
static_assert(sizeof(AchievementStored) == 148 && offsetof(AchievementStored, name) == 9 &&
              offsetof(AchievementStored, current) == 140);
static_assert(sizeof(FindResult) == 12 && offsetof(FindResult, found) == 8);
static_assert(sizeof(ScoresDownloaded) == 20 && offsetof(ScoresDownloaded, count) == 16);
static_assert(sizeof(ScoreUploaded) == 28 && offsetof(ScoreUploaded, leaderboard) == 4 &&
              offsetof(ScoreUploaded, score) == 12 && offsetof(ScoreUploaded, rankOld) == 24);
static_assert(sizeof(FileShared) == 272 && offsetof(FileShared, file) == 4 && offsetof(FileShared, name) == 12);
static_assert(sizeof(FilePublished) == 16 && offsetof(FilePublished, published) == 4 &&
              offsetof(FilePublished, needsAgreement) == 12);
static_assert(sizeof(Entry) == 28 && offsetof(Entry, ugc) == 20);

// The Linux size of the block of a callback number (0: not one the player uses).
inline int BlockSize(int number) {
  switch (number) {
    case OverlayActivated::kCallback: return sizeof(OverlayActivated);
    case ScreenshotRequested::kCallback: return sizeof(ScreenshotRequested);
    case StatsReceived::kCallback: return sizeof(StatsReceived);
    case StatsStored::kCallback: return sizeof(StatsStored);
    case AchievementStored::kCallback: return sizeof(AchievementStored);
    case FindResult::kCallback: return sizeof(FindResult);
    case ScoresDownloaded::kCallback: return sizeof(ScoresDownloaded);
    case ScoreUploaded::kCallback: return sizeof(ScoreUploaded);
    case FileShared::kCallback: return sizeof(FileShared);
    case FilePublished::kCallback: return sizeof(FilePublished);
    default: return 0;
  }
}

// The callback base as the library sees it: slot 0 run, slot 1 run with the IO-failure flag and
// the call handle, slot 2 the block's size; flags at 8 (0x01 while registered), number at 12.
class CallbackBase {
 public:
  virtual void Run(void* param) = 0;
  virtual void Run(void* param, bool ioFailure, uint64_t call) = 0;
  virtual int GetCallbackSizeBytes() = 0;
  uint8_t flags;
  int32_t number;

 protected:
  ~CallbackBase() = default;
};
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(CallbackBase) == 16 && offsetof(CallbackBase, flags) == 8 && offsetof(CallbackBase, number) == 12);
#pragma GCC diagnostic pop
constexpr uint8_t kRegistered = 0x01;

// Records "wrong slot <n> of <interface>" and answers 0 (false, null) to the caller.
uint64_t WrongSlot(const char* iface, int slot);

// The slot of a virtual member function (GCC/Itanium: the pointer holds 1 + its byte offset in
// the table).
template <class M>
int SlotOf(M member) {
  static_assert(sizeof(M) == 2 * sizeof(uintptr_t));
  uintptr_t ptr = 0;
  std::memcpy(&ptr, &member, sizeof ptr);
  return (ptr & 1u) != 0 ? static_cast<int>((ptr - 1) / sizeof(void*)) : -1;
}

// An unused slot of an interface: a trap that records its number. The class names itself kName.
#define FAKE_TRAP(n) \
  virtual uint64_t Trap##n() { return ::fake::WrongSlot(kName, n); }

}  // namespace fake
