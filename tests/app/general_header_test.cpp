// The general header across format versions, the room-order overlap, and the options chunk.
#include <gtest/gtest.h>

#include <cstring>

#include "support/game_image_builder.h"
#include "os/window/main_window.h"
#include "app/command_line.h"
#include "base/files.h"
#include "app/game_loader.h"
#include "app/general_header.h"
#include "app/options.h"
#include "world/room.h"
#include "os/window/main_window.h"

namespace {

class HeaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GameLoader_Reset();
    g_CommandLineFlags.inAWindow = 0;
  }
  void TearDown() override {
    GameLoader_Reset();
    GameFile_Free();
    g_GameFileName.clear();
    g_CommandLineFlags.inAWindow = 0;
  }
  bool Load(const std::vector<uint8_t>& bytes) {
    SetGameImage(bytes);
    return LoadGameHeader() && ProcessChunks();
  }
};

TEST_F(HeaderTest, VersionedFieldsAndRoomOrderPositions) {
  struct Case {
    int version, countWord;
    bool size, splash, use64, steam;  // which later fields the version carries
  } cases[] = {
      {8, 25, true, false, false, false},  {9, 25, true, false, false, false},
      {10, 26, true, true, false, false},  {11, 28, true, true, false, false},
      {12, 30, true, true, true, false},   {13, 31, true, true, true, true},
  };
  for (const Case& c : cases) {
    GameImageBuilder b;
    std::vector<uint32_t> s = b.Strings({"name", "splash"});
    std::vector<uint32_t> w = HeaderWords(c.version, 40);
    w[3] = 100123;
    w[4] = 10000456;
    w[5] = 2;
    w[10] = s[0];
    w[15] = 640;
    w[16] = 480;
    w[17] = 0x400 | 0x1000;
    if (c.version >= 10 && c.version <= 13) w[25] = s[1];
    if (c.version >= 12 && c.countWord > 29) w[28] = 0x4, w[29] = 0;
    if (c.version == 13) w[30] = 4321;
    w[c.countWord] = 2;
    w[c.countWord + 1] = 1;
    w[c.countWord + 2] = 0;
    b.Chunk("GEN8", w);
    g_CommandLineFlags.steam = 0;
    ASSERT_TRUE(Load(b.Finish())) << c.version << ": " << GameFile_LastError();
    const GeneralHeader& h = g_GeneralHeader;
    EXPECT_EQ(h.version, c.version);
    EXPECT_EQ(h.firstInstanceId, 100123u);
    EXPECT_EQ(h.firstTileId, 10000456u);
    EXPECT_EQ(h.currentRoom, 2);
    EXPECT_STREQ(h.gameName, "name");
    EXPECT_EQ(h.width, 640);
    EXPECT_EQ(h.splashMode, 2);
    EXPECT_EQ(g_CommandLineFlags.steam, 1) << "flag 0x1000 selects Steam mode";
    EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{1, 0})) << c.version;
    if (c.splash) {
      EXPECT_STREQ(h.splashText, "splash") << c.version;
    }
    EXPECT_EQ(h.functionUse, c.use64 ? 0x4u : ~0ull) << c.version;
    EXPECT_EQ(h.steamAppId, c.steam ? 4321 : 0) << c.version;
  }
  g_CommandLineFlags.steam = 0;
}

// In version 7 and below the room order starts at word 9 and its list covers the game name; in
// 14 and above it starts at word 25 and covers the later fields. The room order wins.
TEST_F(HeaderTest, RoomOrderOverlapWinsOverTheFieldsItCovers) {
  {
    GameImageBuilder b;
    std::vector<uint32_t> w = HeaderWords(7, 31);
    w[9] = 2;
    w[10] = 5;  // a room index, not a text offset
    w[11] = 6;
    w[15] = 999;  // not read below version 8
    b.Chunk("GEN8", w);
    ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
    EXPECT_EQ(g_GeneralHeader.roomOrder, (std::vector<int32_t>{5, 6}));
    EXPECT_EQ(g_GeneralHeader.gameName, nullptr);
    EXPECT_EQ(g_GeneralHeader.width, 0);
    // The save directory then takes the data file's base name.
    g_GameFileName = "/games/Space Race.win";
    EXPECT_EQ(GeneralHeader_GameName(), "Space Race");
  }
  {
    GameImageBuilder b;
    std::vector<uint32_t> w = HeaderWords(14, 40);
    w[25] = 6;
    for (int i = 0; i < 6; ++i) w[26 + i] = 0xFFFFFF00u + static_cast<uint32_t>(i);  // would be bad offsets
    b.Chunk("GEN8", w);
    ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
    EXPECT_EQ(g_GeneralHeader.roomOrder.size(), 6u);
    EXPECT_EQ(g_GeneralHeader.splashText, nullptr);
    EXPECT_EQ(g_GeneralHeader.functionUse, ~0ull);
    EXPECT_EQ(g_GeneralHeader.steamAppId, 0);
  }
}

// Each row: format version, window width and height, the instance and tile id counters (the
// last id handed out) and a part of the reason; every one is refused naming the chunk. A
// counter at 2147483647, or negative as a signed id, leaves no id for new instances or tiles.
TEST_F(HeaderTest, UnknownVersionEmptyWindowAndFullCountersAreRefused) {
  const struct {
    int version, width, height;
    uint32_t instances = 0, tiles = 0;
    const char* reason = "";
  } cases[] = {{0, 640, 480},
               {255, 640, 480},
               {8, -1, 480},
               {14, 640, 0},
               {8, 0, 0},
               {8, 640, 480, 0x7FFFFFFF, 0, "instance id counter 2147483647 leaves no id for new instances"},
               {8, 640, 480, 0xFFFFFFFF, 0, "instance id counter 4294967295 leaves no id for new instances"},
               {13, 640, 480, 100000, 0x7FFFFFFF, "tile id counter 2147483647 leaves no id for new tiles"},
               {8, 640, 480, 100000, 0x80000000, "tile id counter 2147483648 leaves no id for new tiles"}};
  for (const auto& c : cases) {
    GameImageBuilder b;
    std::vector<uint32_t> w = HeaderWords(c.version, 40);
    w[15] = static_cast<uint32_t>(c.width), w[16] = static_cast<uint32_t>(c.height);
    w[3] = c.instances, w[4] = c.tiles;
    b.Chunk("GEN8", w);
    GameFile_ClearError();
    EXPECT_FALSE(Load(b.Finish())) << c.version << " " << c.width << "x" << c.height << " " << c.reason;
    EXPECT_NE(std::strstr(GameFile_LastError(), "GEN8"), nullptr) << GameFile_LastError();
    EXPECT_NE(std::strstr(GameFile_LastError(), c.reason), nullptr) << GameFile_LastError();
  }
  // One below, the counters leave the last id: the game loads with them.
  GameImageBuilder b;
  std::vector<uint32_t> w = HeaderWords(8, 40);
  w[3] = w[4] = 0x7FFFFFFE;
  b.Chunk("GEN8", w);
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  EXPECT_EQ(Room_LastInstanceId(), 2147483646);
  EXPECT_EQ(Room_LastTileId(), 2147483646);
}

TEST_F(HeaderTest, ShortRecordIsRefused) {
  for (int words : {0, 1, 20, 25}) {
    GameImageBuilder b;
    std::vector<uint32_t> w = HeaderWords(8, 40);
    w.resize(static_cast<size_t>(words));
    b.Chunk("GEN8", w);
    GameFile_ClearError();
    if (words == 0) {
      // A length-0 chunk is passed over by both passes.
      EXPECT_TRUE(Load(b.Finish()));
      continue;
    }
    EXPECT_FALSE(Load(b.Finish())) << words;
    EXPECT_NE(std::strstr(GameFile_LastError(), "GEN8"), nullptr) << GameFile_LastError();
  }
}

TEST_F(HeaderTest, OptionDefaultsWithoutAnOptionsChunk) {
  g_GameOptions.newAudio = 0;
  GR_Window_Set_Colour(0x00AA00);
  GameImageBuilder b;
  b.Chunk("GEN8", HeaderWords(8, 31));
  ASSERT_TRUE(Load(b.Finish()));
  const GameOptions& o = g_GameOptions;
  // The defaults are not handed to the window: it keeps its colour.
  EXPECT_EQ(GR_Window_Get_Colour(), 0x00AA00u);
  EXPECT_EQ(o.showCursor, 1);
  EXPECT_EQ(o.altEnterFullScreen, 1);
  EXPECT_EQ(o.freezeWhenInactive, 0);
  EXPECT_EQ(o.abortOnAllErrors, 0);
  EXPECT_EQ(o.missingVariablesFail, 0);
  EXPECT_EQ(o.windowColour, 0xFFFFFF);
  EXPECT_EQ(o.option70, 255);
  EXPECT_EQ(o.option14, 100);
  EXPECT_EQ(o.newAudio, 0);
  EXPECT_TRUE(o.constantNames.empty());
}

std::vector<uint32_t> OptionWords(uint32_t constants) {
  std::vector<uint32_t> w(36 + constants * 2, 0);
  w[0x8C / 4] = constants;
  return w;
}

TEST_F(HeaderTest, OptionsChunkSetsTheOptionsAndConstants) {
  GameImageBuilder b;
  std::vector<uint32_t> s = b.Strings({"VersionMajor", "3", "VersionMinor", "14", "GRAVITY", "9.8"});
  b.Chunk("GEN8", HeaderWords(8, 31));
  std::vector<uint32_t> w = OptionWords(4);
  w[0] = 1;               // full screen
  w[0x10 / 4] = 0;        // cursor hidden
  w[0x20 / 4] = 0x123456;
  w[0x70 / 4] = 7;        // stored as 0 or 1
  w[0x84 / 4] = 5;        // missing variables fail
  w[0x88 / 4] = 1;
  w[0x90 / 4] = s[0], w[0x94 / 4] = s[1];
  w[0x98 / 4] = s[2], w[0x9C / 4] = s[3];
  w[0xA0 / 4] = s[4], w[0xA4 / 4] = s[5];
  w[0xA8 / 4] = 0, w[0xAC / 4] = s[1];  // no name: matches no version key
  b.Chunk("OPTN", w);
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  const GameOptions& o = g_GameOptions;
  EXPECT_EQ(o.fullScreen, 1);
  EXPECT_EQ(o.showCursor, 0);
  EXPECT_EQ(GR_Window_Get_Cursor(), -1);  // the window hides its cursor at once
  EXPECT_EQ(o.windowColour, 0x123456);
  EXPECT_EQ(GR_Window_Get_Colour(), 0x123456u);  // handed to the window at once
  EXPECT_EQ(o.option70, 1);
  EXPECT_EQ(o.missingVariablesFail, 1);
  EXPECT_EQ(o.option88, 1);
  EXPECT_EQ(o.versionMajor, 3);
  EXPECT_EQ(o.versionMinor, 14);
  ASSERT_EQ(o.constantNames.size(), 4u);
  EXPECT_EQ(o.constantNames[2], "GRAVITY");
  EXPECT_EQ(o.constantValues[2], "9.8");
  EXPECT_EQ(o.constantHasName[3], 0);
}

TEST_F(HeaderTest, OldFormatKeepsWord34AndInAWindowForcesWindowed) {
  g_GameOptions.option88 = 0;
  GameImageBuilder b;
  b.Chunk("GEN8", HeaderWords(4, 31));
  std::vector<uint32_t> w = OptionWords(0);
  w[0] = 1;
  w[0x88 / 4] = 1;
  b.Chunk("OPTN", w);
  g_CommandLineFlags.inAWindow = 1;
  ASSERT_TRUE(Load(b.Finish())) << GameFile_LastError();
  EXPECT_EQ(g_GameOptions.option88, 0);
  EXPECT_EQ(g_GameOptions.fullScreen, 0);
}

}  // namespace
