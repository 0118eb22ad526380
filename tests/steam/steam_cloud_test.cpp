// Cloud files and the publish chain.
#include "steam_test_util.h"

namespace {

using steamtest::Real;
using steamtest::SteamTest;
using steamtest::Text;

// An empty file and a missing one both read as an empty string, so only the console line tells a
// script which it had.
TEST_F(SteamTest, ReadingEmptyMissingAndWrittenFiles) {
  // In the control text a file's name is followed by its content to the end of the line, so "file
  // empty.txt" holds nothing. The quota line gives the total, then the free amount.
  Start("file empty.txt\nfile hello.txt hi there\nquota 500 120\n");
  EXPECT_EQ(testvalues::ResultText(Call("steam_file_read", {Text("empty.txt")})), "");
  // Has to run before the missing file is read: Lines() joins everything captured since SetUp, so
  // afterwards the text would be there.
  EXPECT_EQ(Lines().find("File read failed"), std::string::npos);
  EXPECT_EQ(testvalues::ResultText(Call("steam_file_read", {Text("missing.txt")})), "");
  EXPECT_NE(Lines().find("File read failed: file does not exist\n"), std::string::npos);
  EXPECT_EQ(testvalues::ResultText(Call("steam_file_read", {Text("hello.txt")})), "hi there");
  EXPECT_EQ(CallReal("steam_file_size", {Text("hello.txt")}), 8);
  EXPECT_EQ(CallReal("steam_get_quota_total", {}), 500);
  EXPECT_EQ(CallReal("steam_get_quota_free", {}), 120);
  EXPECT_EQ(CallReal("steam_is_cloud_enabled_for_app", {}), 1);
}

// The size written is kept within the string's bytes; halves round to even.
TEST_F(SteamTest, WritesReadOnlyTheStringsBytes) {
  Start("");
  // Against the three bytes of "abc", 100 is cut to 3, 2.5 rounds to the even 2, -4 is raised to 0
  // and 3 passes unchanged.
  const struct {
    double size;
    int32_t written;
  } cases[] = {{100, 3}, {2.5, 2}, {-4, 0}, {3, 3}};
  for (const auto& c : cases) {
    // The library's log keeps growing, so its old length marks where this case's own lines begin.
    std::string before = FakeLog();
    EXPECT_EQ(CallReal("steam_file_write", {Text("f.txt"), Text("abc"), Real(c.size)}), 1) << c.size;
    // The whole new text is compared, which fixes the order: forget, then write, then set the
    // platforms. A write of 0 bytes still makes all three calls and returns 1.
    EXPECT_EQ(FakeLog().substr(before.size()),
              "FileForget f.txt\nFileWrite f.txt " + std::to_string(c.written) + "\nSetSyncPlatforms f.txt FFFFFFFF\n")
        << c.size;
  }
  EXPECT_EQ(CallReal("steam_file_exists", {Text("f.txt")}), 1);
  EXPECT_EQ(CallReal("steam_file_delete", {Text("f.txt")}), 1);
  EXPECT_EQ(CallReal("steam_file_exists", {Text("f.txt")}), 0);
}

TEST_F(SteamTest, PublishingWithAndWithoutAPreview) {
  Start("file level.dat data\nfile shot.png png\n");
  // Without a preview: one share, then the publish.
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("level.dat"), Text(""), Text("T"), Text("D")}), 1);
  // No step has run since the first call, so its share is still pending and a second publish is
  // turned away.
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("level.dat"), Text(""), Text("T"), Text("D")}), 0);
  EXPECT_NE(Lines().find("Workshop publish already in progress...\n"), std::string::npos);
  // Results arrive in steps: the first delivers the share and lets the publish go out, the second
  // delivers the publish result.
  Step();
  Step();
  // The empty field between the bars is the preview that was not given, and 480 is the app id
  // Start uses by default.
  EXPECT_NE(FakeLog().find("FileShare level.dat\nPublishWorkshopFile level.dat||480|T|D|0|0\n"), std::string::npos)
      << FakeLog();
  EXPECT_NE(Lines().find("workshop publish success\n"), std::string::npos);

  // With a preview: two shares; a missing preview refuses before sharing anything.
  std::string before = FakeLog();
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("level.dat"), Text("nope.png"), Text("T"), Text("D")}), 0);
  EXPECT_NE(Lines().find("Write file \"nope.png\" to remote storage first\n"), std::string::npos);
  // Gives a share that was wrongly started the chance to reach the log before the comparison.
  Step();
  EXPECT_EQ(FakeLog(), before) << "a refused publish shares nothing";
  // Being accepted here also shows that the refused call did not leave a publish marked as in
  // progress.
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("level.dat"), Text("shot.png"), Text("T2"), Text("D2")}), 1);
  Step();
  Step();
  EXPECT_EQ(FakeLog().substr(before.size()),
            "FileShare level.dat\nFileShare shot.png\nPublishWorkshopFile level.dat|shot.png|480|T2|D2|0|0\n");
}

TEST_F(SteamTest, AFailedShareEndsThePublishWithoutPublishing) {
  // The numbers are counts: one share fails and one publish is refused, after which shares go
  // through again.
  Start("file a.dat x\nfile p.png y\nio_fail share 1\nrefuse publish 1\n");
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("a.dat"), Text("p.png"), Text("T"), Text("D")}), 1);
  Step();
  EXPECT_NE(Lines().find("File share failed: IO Failure\n"), std::string::npos);
  EXPECT_EQ(FakeLog().find("PublishWorkshopFile"), std::string::npos);
  // The chain is over: a new publish is accepted, and a refused publish is reported.
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("a.dat"), Text(""), Text("T"), Text("D")}), 1);
  // One step for the share, which now succeeds, and one for the refused publish.
  Step(2);
  EXPECT_NE(Lines().find("Error publishing to workshop - error code 2\n"), std::string::npos);
  EXPECT_EQ(CallReal("steam_file_share", {Text("a.dat")}), 1);
  // Refused at the call itself, since "zz" was never written; the share of a.dat started just
  // before is not disturbed.
  EXPECT_EQ(CallReal("steam_file_share", {Text("zz")}), 0);
  Step();
  const size_t uploading = Lines().find("Uploading a.dat to cloud...\n");
  ASSERT_NE(uploading, std::string::npos);
  // The search starts at the upload line, so a success line written before it cannot satisfy the
  // check.
  EXPECT_NE(Lines().find("File share success\n", uploading), std::string::npos) << Lines();
  EXPECT_NE(Lines().find("File share failed: \"zz\" does not exist, must write first\n"), std::string::npos);
}

TEST_F(SteamTest, RefusalsWhenNotLoggedOn) {
  // The file exists, so being logged off is the only reason left for the refusals.
  Start("logged_on 0\nfile a.dat x\n");
  EXPECT_EQ(CallReal("steam_file_share", {Text("a.dat")}), 0);
  EXPECT_EQ(CallReal("steam_publish_workshop_file", {Text("a.dat"), Text(""), Text("T"), Text("D")}), 0);
  EXPECT_EQ(CallReal("steam_create_leaderboard", {Text("lb"), Real(1), Real(0)}), 0);
  EXPECT_EQ(CallReal("steam_upload_score", {Text("lb"), Real(1)}), 0);
  // A download normally returns a request id, so its refusal is -1 where the other calls give 0.
  EXPECT_EQ(CallReal("steam_download_friends_scores", {Text("lb")}), -1);
  for (const char* line : {"File share failed: must be logged on\n", "Workshop publish error - user must be logged on\n",
                           "Create leaderboard failed: must be logged on\n", "Upload score failed: must be logged on\n",
                           "Download scores failed: must be logged on\n"})
    EXPECT_NE(Lines().find(line), std::string::npos) << line;
}

}  // namespace
