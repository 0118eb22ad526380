// The highscore table: insertion rules, and hiscore.dat as bytes (written, read back, and read
// when damaged).
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "os/dialog/dialog.h"
#include "world/highscore.h"

namespace {

void PutU32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A file image: "HISC", the size (the real one unless given), then the entries as given.
std::string Image(const std::string& entries, int64_t sizeField = -1) {
  std::string out = "HISC";
  PutU32(&out, sizeField >= 0 ? static_cast<uint32_t>(sizeField) : static_cast<uint32_t>(8 + entries.size()));
  return out + entries;
}

std::string Entry(const std::string& name, int32_t score) {
  std::string out;
  PutU32(&out, static_cast<uint32_t>(name.size()));
  out += name;
  PutU32(&out, static_cast<uint32_t>(score));
  return out;
}

bool Read(const std::string& image) {
  return Score_Deserialize(reinterpret_cast<const uint8_t*>(image.data()), image.size());
}

class Highscore : public ::testing::Test {
 protected:
  void SetUp() override {
    Score_Init();
    // A path that cannot be written: its folder is a regular file.
    blocker_ = ::testing::TempDir() + "hiscore_blocker";
    std::ofstream(blocker_) << "x";
    unwritable_ = blocker_ + "/hiscore.dat";
  }
  void TearDown() override { std::remove(blocker_.c_str()); }
  std::string blocker_, unwritable_;
};

TEST_F(Highscore, EqualScoresStayAheadAndTheChangedFlagFollowsInsertions) {
  for (int i = 0; i < 10; ++i) Score_Insert("p", 100 - i * 10);  // 100, 90, ... 10
  EXPECT_EQ(Score_Insert("equal", 80), 3);                        // place 3 holds 80: place 4
  EXPECT_STREQ(Score_Name(4), "equal");
  EXPECT_EQ(Score_Value(3), 80);
  EXPECT_EQ(Score_Value(10), 20);  // 10 dropped
  Score_Save(unwritable_.c_str());  // clears the flag even when it fails
  EXPECT_FALSE(Score_Changed());
  EXPECT_EQ(Score_Insert("low", 5), -1);
  EXPECT_FALSE(Score_Changed());
  Score_Insert("high", 1000);
  EXPECT_TRUE(Score_Changed());
  Score_Save(unwritable_.c_str());
  Score_Clear();
  EXPECT_FALSE(Score_Changed());
  EXPECT_STREQ(Score_Name(1), "<nobody>");
  EXPECT_EQ(Score_Value(1), 0);
}

TEST_F(Highscore, FileBytesRoundTrip) {
  Score_Insert("ann", 50);
  Score_Insert(nullptr, 40);  // no name: length 0 and score 0
  std::string expected;
  expected += Entry("ann", 50) + Entry("", 0);
  for (int i = 0; i < 8; ++i) expected += Entry("<nobody>", 0);
  EXPECT_EQ(Score_Serialize(), Image(expected));

  std::string path = ::testing::TempDir() + "hiscore_roundtrip.dat";
  Score_Save(path.c_str());
  std::ifstream in(path, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, Image(expected));
  Score_Clear();
  Score_Load(path.c_str());
  EXPECT_STREQ(Score_Name(1), "ann");
  EXPECT_EQ(Score_Value(1), 50);
  EXPECT_STREQ(Score_Name(2), "");
  std::remove(path.c_str());
}

TEST_F(Highscore, DamagedFilesLeaveTheUnreadPlacesAlone) {
  const std::string good = Entry("a", 9) + Entry("b", 8);
  struct Case {
    const char* what;
    std::string image;
    bool accepted;
    const char* name1;
    const char* name2;
  } cases[] = {
      {"size field too large", Image(good, 8 + good.size() + 1), false, "<nobody>", "<nobody>"},
      {"foreign magic", "HISX" + Image(good).substr(4), false, "<nobody>", "<nobody>"},
      {"length 257 stops at that entry", Image(Entry("a", 9) + Entry(std::string(257, 'x'), 8)), true, "a",
       "<nobody>"},
      {"length 256 is read", Image(Entry("a", 9) + Entry(std::string(256, 'x'), 8)), true, "a",
       nullptr},
      {"truncated score", Image(good.substr(0, good.size() - 2)), true, "a", "<nobody>"},
      {"truncated name", Image(good.substr(0, 9 + 5)), true, "a", "<nobody>"},
      {"length past the end", Image(Entry("a", 9)) + std::string("\xff\xff\xff\x7f", 4), true, "a",
       "<nobody>"},
  };
  for (const Case& c : cases) {
    Score_Init();
    EXPECT_EQ(Read(c.image), c.accepted) << c.what;
    EXPECT_STREQ(Score_Name(1), c.name1) << c.what;
    if (c.name2 != nullptr) EXPECT_STREQ(Score_Name(2), c.name2) << c.what;
    else EXPECT_EQ(std::string(Score_Name(2)), std::string(256, 'x')) << c.what;
    EXPECT_FALSE(Score_Changed()) << c.what;
  }
}

TEST_F(Highscore, LongNamesAreWrittenCutAtACharacterBoundary) {
  // 255 ASCII bytes then a two-byte character: cutting at 256 would split it.
  std::string name = std::string(255, 'n') + "\xc3\xa9" + "tail";
  Score_Insert(name.c_str(), 10);
  Score_Insert("next", 5);
  std::string image = Score_Serialize();
  Score_Init();
  ASSERT_TRUE(Read(image));
  EXPECT_EQ(std::string(Score_Name(1)), std::string(255, 'n'));
  EXPECT_STREQ(Score_Name(2), "next");  // the long name no longer stops the reading
  EXPECT_EQ(Score_Value(2), 5);
}

}  // namespace

namespace {

// A highscore form that types a name and is answered, or is taken down unanswered.
bool g_formAnswers = true;
bool TypingForm(const DialogHighscoreForm& form, std::string* typed) {
  *typed = "zed";
  return g_formAnswers;
}

}  // namespace

TEST_F(Highscore, AFormLeftUnansweredAddsNothing) {
  DialogBackend backend = *Dialog_DummyBackend();
  backend.Highscore = TypingForm;
  Dialog_SetBackend(&backend);
  Score_Set(0, "a", 100);
  Score_Set(9, "last", 5);
  std::string before = Score_Serialize();
  g_formAnswers = false;
  Score_Show(500);
  EXPECT_EQ(Score_Serialize(), before);
  EXPECT_FALSE(Score_Changed());  // nothing to write to hiscore.dat
  EXPECT_EQ(Score_Naming(), -1);
  // Answered, the new row is there under the typed name.
  g_formAnswers = true;
  Score_Show(500);
  EXPECT_STREQ(Score_Name(1), "zed");
  EXPECT_EQ(Score_Value(1), 500);
  EXPECT_STREQ(Score_Name(10), "<nobody>");  // "last" fell off the end
  Dialog_SetBackend(nullptr);
}
