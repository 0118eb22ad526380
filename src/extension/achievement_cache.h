// The pending-achievement queue: achievement progress and scores waiting for an online service
// to accept them, mirrored to "<player id>achievementcache.dat" in the save area so that nothing
// is lost between runs. A per-frame state machine hands the head entry to the platform's post
// hook, waits for its answer, and retries a refused entry after 600 frames behind the others.
// Off on this platform (no service): the file is read at start and written back unchanged.
//
// File: records back to back, no header: u32 kind, the name's bytes and a zero byte, u32 value
// (the integer, or the float's bits), little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Kinds 1 and 4 carry an integer, 2, 3 and 5 a float.
constexpr uint32_t ACHIEVEMENT_POST = 2;
constexpr uint32_t ACHIEVEMENT_INCREMENT = 3;
constexpr uint32_t ACHIEVEMENT_SCORE = 1;
// At most this many entries are queued (an add at a count above 2048 is ignored).
constexpr int ACHIEVEMENT_QUEUE_LIMIT = 2048;
// Frames between a refused post and the next try.
constexpr int ACHIEVEMENT_RETRY_FRAMES = 600;

// Machine states; the platform's answer sets 2 or 3.
enum AchievementState : int32_t {
  ACHIEVEMENT_IDLE = 0,
  ACHIEVEMENT_WAITING = 1,
  ACHIEVEMENT_ACCEPTED = 2,
  ACHIEVEMENT_REFUSED = 3,
  ACHIEVEMENT_PAUSING = 4,
};

struct AchievementEntry {
  uint32_t kind = 0;
  std::string name;
  uint32_t value = 0;  // the integer, or the float's bit pattern
};

// The platform's operations. Null members do nothing; a null player id means no file.
struct AchievementHooks {
  void (*postInteger)(uint32_t kind, const char* name, int32_t value) = nullptr;
  void (*postFloat)(uint32_t kind, const char* name, float value) = nullptr;
  const char* (*playerId)() = nullptr;
};
void AchievementCache_SetHooks(const AchievementHooks& hooks);

// Appends an entry and saves the queue (ignored when the count is above 2048).
void AchievementCache_Add(uint32_t kind, const char* name, uint32_t value);
// Writes the file (replacing it whole through a temporary file; an empty queue as an empty
// file); clears the dirty flag.
void AchievementCache_Save();
// Reads the file and queues its records (only when the queue is empty); saves once after.
void AchievementCache_Load();
// One frame of the state machine (only while enabled and not empty).
void AchievementCache_Process();
// Saves the queue once more at shutdown.
void AchievementCache_SaveAtExit();

void AchievementCache_SetEnabled(bool enabled);
bool AchievementCache_Enabled();
// The platform's answer to a post (may come from another thread).
void AchievementCache_SetState(int32_t state);
int32_t AchievementCache_State();
int32_t AchievementCache_Countdown();
bool AchievementCache_Dirty();

// The queue from head to tail (tests); emptied with the machine reset (tests).
std::vector<AchievementEntry> AchievementCache_Entries();
void AchievementCache_Clear();
// The file's name in the save area ("" without a player id).
std::string AchievementCache_FileName();
// The records of a file image, as the loader reads them (a last record that does not fit whole
// is dropped).
std::vector<AchievementEntry> AchievementCache_Parse(const uint8_t* data, size_t size);
// The file image of a list of entries.
std::vector<uint8_t> AchievementCache_Serialise(const std::vector<AchievementEntry>& entries);
