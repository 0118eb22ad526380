// The CD functions against a fake drive standing in for the cdrom ioctls: the disc's tracks and
// lengths, playing from one track to another, the position while playing, pause and resume,
// stop, the door; and the neutral answers without a drive.
#include <gtest/gtest.h>

#include <cstdlib>

#include "audio/cd_audio.h"
#include "os/media/cd_drive.h"
#include "os/media/media.h"
#include "support/fake_cd_drive.h"

namespace {

constexpr int32_t kSecond = CD_FRAMES_PER_SECOND;

class CdAudioTest : public ::testing::Test {
 protected:
  // Three tracks: 60 s, 90 s and 38 frames, 30 s.
  FakeCdDrive drive{{60 * kSecond, 90 * kSecond + 38, 30 * kSecond}};
  void SetUp() override {
    Media_CloseAll();
    drive.Install();
  }
  void TearDown() override { Media_CloseAll(); }
};

TEST_F(CdAudioTest, TracksAndLengthsComeFromTheTableOfContents) {
  EXPECT_EQ(CD_Init(), MEDIA_OK);
  EXPECT_TRUE(CD_Present());
  EXPECT_EQ(CD_Number(), 3);
  struct Case {
    int32_t track, ms;
  };
  for (Case c : {Case{1, 60000}, Case{2, 90506}, Case{3, 30000}, Case{0, 0}, Case{4, 0}, Case{-1, 0}})
    EXPECT_EQ(CD_TrackLength(c.track), c.ms) << "track " << c.track;
  EXPECT_EQ(CD_Length(), (60 * kSecond + 90 * kSecond + 38 + 30 * kSecond) * 1000 / kSecond);
  // Before any play the disc is stopped at the start of the first track.
  EXPECT_FALSE(CD_Playing());
  EXPECT_TRUE(CD_Paused());
  EXPECT_EQ(CD_Track(), 1);
  EXPECT_EQ(CD_Position(), 0);
  EXPECT_EQ(MCI_Command("status cdaudio type track 2"), "audio");
}

TEST_F(CdAudioTest, PlaysFromOneTrackToTheStartOfTheOneAfterTheLast) {
  CD_Play(2, 2);
  EXPECT_EQ(drive.head, drive.TrackStart(2));
  EXPECT_EQ(drive.playEnd, drive.TrackStart(3));
  EXPECT_TRUE(CD_Playing());
  EXPECT_FALSE(CD_Paused());
  // A last track at or beyond the last of the disc plays to its end; first below 1 means 1.
  CD_Play(0, 9);
  EXPECT_EQ(drive.head, drive.TrackStart(1));
  EXPECT_EQ(drive.playEnd, drive.TrackStart(4));
  CD_Play(0, 1);
  EXPECT_EQ(drive.playEnd, drive.TrackStart(2));
  // A last track before the first sends nothing.
  int calls = drive.playCalls;
  CD_Play(3, 2);
  EXPECT_EQ(drive.playCalls, calls);
}

TEST_F(CdAudioTest, PositionFollowsThePlayHeadAndStopsAtTheEnd) {
  CD_Play(2, 2);
  drive.Advance(65 * kSecond + 10);
  EXPECT_EQ(CD_Track(), 2);
  EXPECT_EQ(CD_TrackPosition(), 65000);
  EXPECT_EQ(CD_Position(), (60 * kSecond + 65 * kSecond + 10) * 1000 / kSecond);
  EXPECT_EQ(MCI_Command("set cdaudio time format tmsf"), "");
  EXPECT_EQ(MCI_Command("status cdaudio position"), "02:01:05:10");
  EXPECT_EQ(MCI_Command("status cdaudio length track 2"), "01:30:38");
  // Played to the end of track 2: stopped there, at the start of track 3.
  drive.Advance(60 * kSecond);
  EXPECT_FALSE(CD_Playing());
  EXPECT_TRUE(CD_Paused());
  EXPECT_EQ(CD_Track(), 3);
  EXPECT_EQ(CD_TrackPosition(), 0);
}

TEST_F(CdAudioTest, PauseHoldsThePositionAndResumeGoesOnFromIt) {
  CD_Play(1, 3);
  drive.Advance(10 * kSecond);
  CD_Pause();
  EXPECT_FALSE(CD_Playing());
  EXPECT_TRUE(CD_Paused());
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "paused");
  drive.Advance(5 * kSecond);  // a paused drive does not move
  EXPECT_EQ(CD_Position(), 10000);
  int calls = drive.playCalls;
  CD_Resume();
  EXPECT_TRUE(CD_Playing());
  EXPECT_EQ(drive.playCalls, calls);  // resumed, not played anew
  drive.Advance(kSecond);
  EXPECT_EQ(CD_Position(), 11000);
}

TEST_F(CdAudioTest, StopKeepsThePlaceThatPlayGoesOnFrom) {
  CD_Play(1, 3);
  drive.Advance(20 * kSecond);
  CD_Stop();
  EXPECT_FALSE(CD_Playing());
  EXPECT_TRUE(CD_Paused());
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "stopped");
  EXPECT_EQ(CD_Position(), 20000);
  CD_Resume();  // "play cdaudio": from where the stop left the disc
  EXPECT_TRUE(CD_Playing());
  EXPECT_EQ(drive.head, drive.TrackStart(1) + 20 * kSecond);
}

TEST_F(CdAudioTest, SetPositionSeeksWhenStoppedAndPlaysFromThereWhenPlaying) {
  CD_SetPosition(61000);
  EXPECT_FALSE(CD_Playing());
  EXPECT_EQ(CD_Position(), 61000);
  EXPECT_EQ(CD_Track(), 2);
  CD_Play(1, 3);
  CD_SetTrackPosition(30000);  // within the current track, track 1
  EXPECT_TRUE(CD_Playing());
  EXPECT_EQ(drive.head, drive.TrackStart(1) + 30 * kSecond);
  CD_SetPosition(151000);  // past the 150.5 s of tracks 1 and 2
  EXPECT_EQ(drive.head, drive.TrackStart(1) + 151 * kSecond);
  EXPECT_EQ(CD_Track(), 3);
}

TEST_F(CdAudioTest, TheDoorOpensAndCloses) {
  CD_Play(1, 3);
  CD_OpenDoor();
  EXPECT_TRUE(drive.trayOpen);
  EXPECT_FALSE(CD_Present());
  EXPECT_FALSE(CD_Playing());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "open");
  CD_CloseDoor();
  EXPECT_FALSE(drive.trayOpen);
  EXPECT_TRUE(CD_Present());
  EXPECT_EQ(CD_Number(), 3);
  // A closed drive without a disc is not ready and has no tracks.
  drive.discInside = false;
  EXPECT_FALSE(CD_Present());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "not ready");
}

TEST_F(CdAudioTest, BadTimesAreRefused) {
  EXPECT_EQ(Media_SendString("open cdaudio", nullptr, 0), MEDIA_OK);
  EXPECT_EQ(Media_SendString("set cdaudio time format tmsf", nullptr, 0), MEDIA_OK);
  EXPECT_EQ(Media_SendString("play cdaudio from 4", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Media_SendString("play cdaudio from 1:00:60", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Media_SendString("play cdaudio from x", nullptr, 0), MEDIA_ERR_BAD_INTEGER);
  EXPECT_EQ(Media_SendString("play cdaudio from 2 to 1", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Media_SendString("set cdaudio time format frames", nullptr, 0), MEDIA_ERR_BAD_TIME_FORMAT);
  EXPECT_EQ(Media_SendString("set cdaudio time format ms", nullptr, 0), MEDIA_OK);
  EXPECT_EQ(Media_SendString("seek cdaudio to 999999999999999999", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Media_SendString("play cdaudio from 180507", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Media_SendString("status cdaudio length track 9", nullptr, 0), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(drive.playCalls, 0);
}

TEST_F(CdAudioTest, TheDeviceComesFromTheEnvironment) {
  setenv("QX_CD_DEVICE", "/dev/sr7", 1);
  CD_Init();
  EXPECT_EQ(drive.lastPath, "/dev/sr7");
  unsetenv("QX_CD_DEVICE");
  CD_Init();
  EXPECT_EQ(drive.lastPath, "/dev/cdrom");
}

TEST(CdAudioNoDrive, AnswersAsAMachineWithoutOne) {
  Media_CloseAll();
  setenv("QX_CD_DEVICE", "/nonexistent/cdrom", 1);
  EXPECT_EQ(CD_Init(), MEDIA_ERR_DEVICE_NOT_INSTALLED);
  EXPECT_FALSE(CD_Present());
  EXPECT_EQ(CD_Number(), 0);
  EXPECT_EQ(CD_Length(), 0);
  EXPECT_FALSE(CD_Playing());
  EXPECT_FALSE(CD_Paused());
  EXPECT_EQ(CD_Play(1, 2), 0u);
  EXPECT_EQ(MCI_Command("status cdaudio mode"), "");
  // A file that is not a CD drive is no drive either.
  EXPECT_EQ(CdDrive_OpenLinux("/dev/null"), nullptr);
  EXPECT_EQ(CdDrive_OpenLinux("/nonexistent/cdrom"), nullptr);
  unsetenv("QX_CD_DEVICE");
  Media_CloseAll();
}

}  // namespace
