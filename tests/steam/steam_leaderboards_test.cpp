// Leaderboards: the table of names, the queue of requests waiting for a handle, retries, and the
// event of each download with its entries text.
#include "steam_test_util.h"

namespace {

using steamtest::Real;
using steamtest::SteamTest;
using steamtest::Text;

// Uses the same "real:%g" form as MapValue in the fixture, so an id can be compared with an
// event's text. Id 12 becomes "real:12" on both sides.
std::string RealText(double d) {
  char text[64];
  std::snprintf(text, sizeof text, "real:%g", d);
  return text;
}

TEST_F(SteamTest, ADownloadOfANewNameGetsItsIdAtOnceAndItsEventLater) {
  // An entry line gives the board, the user id, the rank and the score. The user lines supply the
  // names that the entries text shows in place of the ids 7 and 8.
  Start("leaderboard Top\nentry Top 7 1 900\nentry Top 8 2 850\nuser 7 Ann\nuser 8 Bob\n");
  // Read before the call, because the download takes this id for itself.
  const int32_t expected = Http_NextRequestId();
  EXPECT_EQ(CallReal("steam_download_scores", {Text("Top"), Real(1), Real(10)}), expected);
  Step();  // the find
  EXPECT_TRUE(events_.empty());
  EXPECT_NE(Lines().find("found leaderboard: Top\n"), std::string::npos);
  // The fields are the name, the request id, the kind of range (0 here, 1 for a range around the
  // user), then the first and last rank.
  EXPECT_NE(Lines().find("Sending queued LB get: Top, " + std::to_string(expected) + ", 0, 1, 10 \n"),
            std::string::npos);
  Step();  // the download
  // An ASSERT, since the next line refers into the list and needs an element there.
  ASSERT_EQ(events_.size(), 1u);
  const steamtest::Event& e = events_[0];
  EXPECT_EQ(e.number, 69);
  EXPECT_EQ(e.id, RealText(expected));
  EXPECT_EQ(e.status, "real:0");
  EXPECT_EQ(e.lbName, "Top");
  EXPECT_EQ(e.numEntries, "real:2");
  EXPECT_EQ(e.entries,
            "{\n\"entries\": [\n"
            "{ \"name\":\"Ann\" , \"score\":900 , \"rank\":1 },\n"
            "{ \"name\":\"Bob\" , \"score\":850 , \"rank\":2 }\n"
            "]}");
  // The handle is known now: the next download goes out at once.
  CallReal("steam_download_scores_around_user", {Text("Top"), Real(-2), Real(2)});
  // Checked without a step in between: with the handle known, nothing has to be queued. The range
  // -2 to 2 counts from the user's own rank.
  EXPECT_NE(FakeLog().find("DownloadLeaderboardEntries Top 1 -2 2\n"), std::string::npos);
}

TEST_F(SteamTest, DownloadResultsByCaseOfTheLeaderboard) {
  struct Case {
    const char* what;
    const char* control;
    // Expected values in the form MapValue gives. An empty `entries` skips the text comparison and
    // leaves only the count of objects to check.
    std::string status, lbName, numEntries, entries;
    size_t objects;
  };
  // Failures give status -1 and the real 0 for the name, the count and the entries, while an empty
  // board is a success with its name and an empty list.
  const Case cases[] = {
      {"250 entries give 100", "leaderboard Big\nentries Big 250\n", "real:0", "Big", "real:100", "", 100},
      {"no entries", "leaderboard Big\n", "real:0", "Big", "real:0", "{\n\"entries\": [\n]}", 0},
      {"a negative count counts as none", "leaderboard Big\nentries Big 3\nreport_count -5\n", "real:0", "Big",
       "real:0", "{\n\"entries\": [\n]}", 0},
      {"no such leaderboard", "", "real:-1", "real:0", "real:0", "real:0", 0},
      {"download IO failure", "leaderboard Big\nio_fail download 1\n", "real:-1", "real:0", "real:0", "real:0", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case needs a new client and directory: Start copies the library without leave to
    // overwrite, so a second Start in one directory would throw.
    TearDown();
    SetUp();
    // SetUp does not empty this list, so the previous case's event would otherwise be counted
    // again.
    events_.clear();
    Start(c.control);
    CallReal("steam_download_friends_scores", {Text("Big")});
    // The find and the download take a step each; the third would show an event raised twice.
    Step(3);
    ASSERT_EQ(events_.size(), 1u);
    EXPECT_EQ(events_[0].status, c.status);
    EXPECT_EQ(events_[0].lbName, c.lbName);
    EXPECT_EQ(events_[0].numEntries, c.numEntries);
    if (!c.entries.empty()) {
      EXPECT_EQ(events_[0].entries, c.entries);
    }
    // Counts the objects in the text itself, so the 250 entry case shows that the list is cut to
    // 100 and not just the number reported beside it.
    size_t objects = 0;
    for (size_t at = events_[0].entries.find("{ \"name\""); at != std::string::npos;
         at = events_[0].entries.find("{ \"name\"", at + 1))
      ++objects;
    EXPECT_EQ(objects, c.objects);
  }
}

// Quotes, backslashes and control characters in names stay valid JSON text.
TEST_F(SteamTest, PersonaNamesAreEscaped) {
  EXPECT_EQ(Steam_EscapeJsonString("a\"b\\c\n\x01"), "a\\\"b\\\\c\\u000A\\u0001");
  // With the 7 bytes in front of it the name is 607 bytes long, and it must arrive whole, with
  // just its quote escaped.
  std::string longName(600, 'x');
  Start("leaderboard L\nentry L 5 1 10\nuser 5 Q\"uote " + longName + "\n");
  CallReal("steam_download_scores", {Text("L"), Real(1), Real(1)});
  Step(2);
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].entries,
            "{\n\"entries\": [\n{ \"name\":\"Q\\\"uote " + longName + "\" , \"score\":10 , \"rank\":1 }\n]}");
}

TEST_F(SteamTest, RequestsQueuedForOneNameAreSentNewestFirst) {
  Start("leaderboard Q\n");
  // This first call starts the find; the two requests after it wait for the same handle. 2.5 is
  // sent as 2 and 3.5 as 4, so the uploads can be told apart in the log.
  EXPECT_EQ(CallReal("steam_upload_score", {Text("Q"), Real(2.5)}), 1);
  CallReal("steam_download_scores", {Text("Q"), Real(1), Real(5)});
  EXPECT_EQ(CallReal("steam_upload_score", {Text("Q"), Real(3.5)}), 1);
  // The find's result arrives here and all three waiting requests go out in the same step.
  Step();
  const std::string log = FakeLog();
  const size_t last = log.find("UploadLeaderboardScore Q 1 4 (null) 0\n");
  const size_t get = log.find("DownloadLeaderboardEntries Q 0 1 5\n");
  const size_t first = log.find("UploadLeaderboardScore Q 1 2 (null) 0\n");
  ASSERT_NE(last, std::string::npos) << log;
  ASSERT_NE(get, std::string::npos) << log;
  ASSERT_NE(first, std::string::npos) << log;
  // The order sent is the reverse of the order asked: the upload of 4, the download, then the
  // upload of 2.
  EXPECT_LT(last, get);
  EXPECT_LT(get, first);
  // The first and last places of the text are the same, so it occurs once.
  EXPECT_EQ(log.find("FindLeaderboard Q"), log.rfind("FindLeaderboard Q")) << "one find for the name";
  Step();
  EXPECT_NE(Lines().find("uploaded score 4 to lb Q\n"), std::string::npos);
}

// Past the 31 names the table holds: downloads end at once with status -1, uploads and creates
// are refused with a line.
TEST_F(SteamTest, NamesPastTheTableAreRefused) {
  Start("");
  // No step runs in this loop, so a name takes its place in the table when it is asked for, not
  // when it is found.
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(CallReal("steam_create_leaderboard", {Text(("lb" + std::to_string(i)).c_str()), Real(1), Real(0)}), 1);
  EXPECT_EQ(CallReal("steam_create_leaderboard", {Text("extra"), Real(1), Real(0)}), 0);
  EXPECT_EQ(CallReal("steam_upload_score", {Text("extra"), Real(5)}), 0);
  EXPECT_NE(Lines().find("Too many leaderboards (at most 31): \"extra\" refused\n"), std::string::npos);
  // The download still returns an id, and its failure comes as an event with that id, so a script
  // waiting for the event gets an answer.
  double id = CallReal("steam_download_scores", {Text("extra"), Real(1), Real(5)});
  // Also delivers the results of the 31 creates, which is why the upload to lb30 below reaches the
  // log without another step.
  Step();
  ASSERT_FALSE(events_.empty());
  EXPECT_EQ(events_[0].id, RealText(id));
  EXPECT_EQ(events_[0].status, "real:-1");
  // The created ones were found (made by the client) and take uploads.
  EXPECT_EQ(CallReal("steam_upload_score", {Text("lb30"), Real(7)}), 1);
  EXPECT_NE(FakeLog().find("UploadLeaderboardScore lb30 1 7"), std::string::npos);
}

// A name longer than 127 bytes is cut, and found under its cut form.
TEST_F(SteamTest, LongNamesAreCutTo127Bytes) {
  const std::string name(200, 'n');
  Start("");
  CallReal("steam_create_leaderboard", {Text(name.c_str()), Real(1), Real(0)});
  // The space right after the 127 letters proves the cut: a longer name would have another letter
  // there.
  EXPECT_NE(FakeLog().find("FindOrCreateLeaderboard " + name.substr(0, 127) + " 1 0\n"), std::string::npos);
  Step();
  EXPECT_NE(Lines().find("found leaderboard: " + name.substr(0, 127) + "\n"), std::string::npos);
}

// Finds and uploads that keep failing are retried a bounded number of times.
TEST_F(SteamTest, RetriesStopAfterTheirCount) {
  // 50 failures are more than the retries allowed, so the client code has to stop by itself.
  Start("leaderboard R\nio_fail find 50\n");
  CallReal("steam_download_scores", {Text("R"), Real(1), Real(5)});
  // The first find and its 10 retries make 11 attempts, which fit in 15 steps.
  Step(15);
  size_t retries = 0;
  for (size_t at = Lines().find("IO Error finding leaderboard \"R\" - retrying\n"); at != std::string::npos;
       at = Lines().find("IO Error finding leaderboard \"R\" - retrying\n", at + 1))
    ++retries;
  EXPECT_EQ(retries, static_cast<size_t>(STEAM_LB_MAX_RETRIES));
  EXPECT_NE(Lines().find("Giving up finding leaderboard \"R\" after 10 retries\n"), std::string::npos);
  // The waiting download ends with a single event, raised on giving up and not once for each
  // failed attempt.
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_EQ(events_[0].status, "real:-1");

  TearDown();
  SetUp();
  // Here the find succeeds and the uploads are what keeps failing, so this run covers the retry
  // count of uploads.
  Start("leaderboard R\nrefuse upload 50\n");
  CallReal("steam_upload_score", {Text("R"), Real(9)});
  Step(15);
  EXPECT_NE(Lines().find("Failed to upload score 9 to \"R\"\nRetrying upload...\n"), std::string::npos);
  EXPECT_NE(Lines().find("Giving up uploading score 9 to \"R\" after 10 retries\n"), std::string::npos);
}

}  // namespace
