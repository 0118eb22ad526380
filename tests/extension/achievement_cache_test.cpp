// The pending-achievement queue: its file's bytes, loading it back, the queue's bound, and the
// state machine driven by a fake service that records every post.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "extension/achievement_cache.h"
#include "extension_test_util.h"

namespace {

// One call of a post hook. The value is a double so that integer and float posts can be compared
// in the same way.
struct Posted {
  uint32_t kind;
  std::string name;
  double value;
};
std::vector<Posted> g_Posts;

// The queue, its state and its hooks are global, so each test starts from an empty queue and
// leaves the machine disabled and the hooks cleared. The hooks only record the post; a test plays
// the service's answer itself through AchievementCache_SetState.
class AchievementCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_Posts.clear();
    AchievementCache_Clear();
    AchievementCache_SetHooks({[](uint32_t k, const char* n, int32_t v) { g_Posts.push_back({k, n, static_cast<double>(v)}); },
                               [](uint32_t k, const char* n, float v) { g_Posts.push_back({k, n, v}); },
                               [] { return "player"; }});
  }
  void TearDown() override {
    AchievementCache_Clear();
    AchievementCache_SetEnabled(false);
    AchievementCache_SetHooks({});
  }
  // The file name begins with the text the third hook returns, here "player".
  std::string File() { return folder_.SaveArea() + "playerachievementcache.dat"; }
  // The queue keeps each value as 32 raw bits. For a float post these are the bits of the float,
  // not its value converted to an integer.
  static uint32_t FloatBits(float f) {
    uint32_t b;
    memcpy(&b, &f, 4);
    return b;
  }
  exttest::GameFolder folder_;
};

// A record is a four-byte kind, the name with its zero byte, and a four-byte value, low byte
// first: 4 + 2 + 4 = 10 bytes and 4 + 3 + 4 = 11. 1.5f is 0x3fc00000. The lengths are given
// because the bytes contain zeros.
const std::string kTwoEntries = std::string("\x01\x00\x00\x00" "a\x00" "\x05\x00\x00\x00", 10) +
                                std::string("\x02\x00\x00\x00" "bb\x00" "\x00\x00\xc0\x3f", 11);

TEST_F(AchievementCacheTest, TheFileHoldsKindNameAndValuePerEntry) {
  // An empty queue is written too, as an empty file, also where there was none.
  ASSERT_FALSE(File_Exists(File().c_str()));
  AchievementCache_SaveAtExit();
  EXPECT_TRUE(File_Exists(File().c_str()));
  EXPECT_EQ(testfiles::ReadFile(File()), "");
  AchievementCache_Add(1, "a", 5);
  AchievementCache_Add(2, "bb", FloatBits(1.5f));
  // No save was called since the entries were added: adding writes the file itself and leaves the
  // queue not dirty.
  EXPECT_EQ(testfiles::ReadFile(File()), kTwoEntries);
  EXPECT_FALSE(AchievementCache_Dirty());
  AchievementCache_Clear();
  AchievementCache_Save();
  EXPECT_EQ(testfiles::ReadFile(File()), "");
}

// Loading queues the records in order and writes the file once, whole; a record cut short at the
// end is dropped.
TEST_F(AchievementCacheTest, LoadingQueuesTheRecordsAndDropsACutRecord) {
  // The third record needs 4 + 4 + 4 = 12 bytes and has 9, so its value is incomplete.
  exttest::WriteFile(File(), kTwoEntries + std::string("\x03\x00\x00\x00" "cut\x00" "\x01", 9));
  AchievementCache_Load();
  const std::vector<AchievementEntry> entries = AchievementCache_Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, 1u);
  EXPECT_EQ(entries[0].name, "a");
  EXPECT_EQ(entries[0].value, 5u);
  EXPECT_EQ(entries[1].name, "bb");
  EXPECT_EQ(entries[1].value, FloatBits(1.5f));
  EXPECT_EQ(testfiles::ReadFile(File()), kTwoEntries);
  // A queue that is not empty is not loaded again.
  AchievementCache_Load();
  EXPECT_EQ(AchievementCache_Entries().size(), 2u);
}

TEST_F(AchievementCacheTest, ParsingStopsAtWhatDoesNotFit) {
  struct Case {
    std::string bytes;
    size_t entries;
  } const cases[] = {
      {"", 0},
      {std::string("\x01\x00\x00", 3), 0},
      {std::string("\x01\x00\x00\x00" "noterminator", 16), 0},
      {std::string("\x01\x00\x00\x00" "\x00" "\x07\x00\x00\x00", 9), 1},
      {kTwoEntries.substr(0, 20), 1},
  };
  // A kind of three bytes and a name without its zero byte give no entry, while an empty name is
  // valid. Cutting the 21 bytes to 20 leaves the second value one byte short, so only the first
  // entry remains.
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.bytes.data());
    EXPECT_EQ(AchievementCache_Parse(data, c.bytes.size()).size(), c.entries) << c.bytes.size();
  }
  EXPECT_EQ(AchievementCache_Serialise(AchievementCache_Parse(reinterpret_cast<const uint8_t*>(kTwoEntries.data()),
                                                               kTwoEntries.size())),
            std::vector<uint8_t>(kTwoEntries.begin(), kTwoEntries.end()));
}

TEST_F(AchievementCacheTest, TheQueueHoldsAtMost2049Entries) {
  // 2060 additions are 11 more than the queue takes; the surplus must not make it grow.
  for (int i = 0; i < 2060; ++i) AchievementCache_Add(1, "x", static_cast<uint32_t>(i));
  EXPECT_EQ(AchievementCache_Entries().size(), 2049u);
}

TEST_F(AchievementCacheTest, TheMachineRunsOnlyWhileEnabled) {
  AchievementCache_Add(1, "a", 5);
  AchievementCache_Process();
  EXPECT_TRUE(g_Posts.empty());
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_IDLE);
}

// An accepted post leaves the queue; a refused one goes behind the others and waits 600 frames.
TEST_F(AchievementCacheTest, AcceptedPostsLeaveAndRefusedOnesWaitAtTheTail) {
  AchievementCache_SetEnabled(true);
  AchievementCache_Add(1, "first", 10);
  AchievementCache_Add(2, "second", FloatBits(2.5f));
  AchievementCache_Process();
  ASSERT_EQ(g_Posts.size(), 1u);
  EXPECT_EQ(g_Posts[0].name, "first");
  EXPECT_EQ(g_Posts[0].value, 10);
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_WAITING);
  AchievementCache_Process();  // no answer yet
  EXPECT_EQ(g_Posts.size(), 1u);
  // The answer may come from the service's own thread.
  std::thread([] { AchievementCache_SetState(ACHIEVEMENT_REFUSED); }).join();
  AchievementCache_Process();
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_PAUSING);
  EXPECT_EQ(AchievementCache_Entries()[0].name, "second");
  EXPECT_EQ(AchievementCache_Entries()[1].name, "first");
  // The call that saw the refusal only starts the pause. The next 600 calls count it down to idle
  // without posting, and the call after those makes the next post.
  for (int frame = 0; frame < ACHIEVEMENT_RETRY_FRAMES; ++frame) AchievementCache_Process();
  EXPECT_EQ(g_Posts.size(), 1u);
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_IDLE);
  AchievementCache_Process();
  ASSERT_EQ(g_Posts.size(), 2u);
  // The refused entry moved behind this one, so a single refusal does not hold up the rest of the
  // queue.
  EXPECT_EQ(g_Posts[1].name, "second");
  EXPECT_EQ(g_Posts[1].value, 2.5);
  AchievementCache_SetState(ACHIEVEMENT_ACCEPTED);
  AchievementCache_Process();
  ASSERT_EQ(AchievementCache_Entries().size(), 1u);
  EXPECT_EQ(AchievementCache_Entries()[0].name, "first");
  // The file follows the queue.
  EXPECT_EQ(testfiles::ReadFile(File()), std::string("\x01\x00\x00\x00" "first\x00" "\x0a\x00\x00\x00", 14));
}

TEST_F(AchievementCacheTest, AnUnknownKindIsDroppedAndTheMachinePauses) {
  AchievementCache_SetEnabled(true);
  AchievementCache_Add(9, "odd", 1);
  AchievementCache_Add(1, "next", 2);
  // Kind 9 has no hook to go to, so the entry is removed without a post. The entry behind it stays
  // queued and has to wait out a full pause.
  AchievementCache_Process();
  EXPECT_TRUE(g_Posts.empty());
  EXPECT_EQ(AchievementCache_Entries().size(), 1u);
  EXPECT_EQ(AchievementCache_State(), ACHIEVEMENT_PAUSING);
  EXPECT_EQ(AchievementCache_Countdown(), ACHIEVEMENT_RETRY_FRAMES);
}

}  // namespace
