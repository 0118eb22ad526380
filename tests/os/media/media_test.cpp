// The media command layer: bounded parsing with its error codes, MP3 modes, repeat, volume and
// aliases on an OpenAL loopback device, MIDI through the sound font, and no CD drive.
#include <gtest/gtest.h>

#include <cstdlib>

#include <string>
#include <vector>

#include "audio/sound.h"
#include "os/media/media.h"
#include "support/source_dir.h"

namespace {

// Drives the media layer by text commands and judges it by the reply, the error code and the sound
// rendered. The fixture opens a loopback audio device and turns threading off, so the tests set
// the pace themselves: Send and Error issue commands, and Run pumps the media and renders blocks
// to move the playing forward. At 44100 Hz a block of 4096 frames lasts about 93 ms, which is how
// block counts translate to song time below.
std::string Fixture(const char* name) { return std::string(QX_SOURCE_DIR) + "/tests/audio/fixtures/" + name; }

class MediaTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AudioDevice_UseLoopback(44100);
    // The loopback has to be chosen before the open, which is when the device is made.
    ASSERT_TRUE(AudioDevice_Open());
    MediaOpenAL_SetThreaded(false);
  }
  void TearDown() override {
    // The media devices close first, while the audio device they play through is still open.
    Media_CloseAll();
    AudioDevice_Close();
    AudioDevice_UseLoopback(0);
  }
  std::string Send(const std::string& command, uint32_t* error = nullptr, uint32_t replyLength = 256) {
    // The buffer starts full of 'x', so an empty reply is seen only if the layer wrote the
    // terminator itself. A replyLength of 0 sends a null buffer instead.
    std::vector<char> reply(replyLength + 1, 'x');
    uint32_t e = Media_SendString(command.c_str(), replyLength ? reply.data() : nullptr, replyLength);
    if (error != nullptr) *error = e;
    return replyLength ? std::string(reply.data()) : "";
  }
  uint32_t Error(const std::string& command) {
    uint32_t e = 0;
    Send(command, &e);
    return e;
  }
  // Feeds and renders `blocks` blocks of 4096 frames; the summed magnitude of what was heard.
  double Run(int blocks) {
    std::vector<float> mix(4096 * 2);
    double sum = 0;
    for (int i = 0; i < blocks; ++i) {
      // Pumping comes before rendering so that the block has fresh data to play.
      Media_PumpAll();
      AudioDevice_Render(mix.data(), 4096);
      // Magnitudes are summed because positive and negative samples would cancel out. A sum of
      // exactly 0.0 therefore means that every sample was silent.
      for (float v : mix) sum += v < 0 ? -v : v;
    }
    return sum;
  }
};

TEST_F(MediaTest, BadCommandsGetTheirErrorAndAnEmptyReply) {
  // No drive at the CD device, whatever the machine has.
  setenv("QX_CD_DEVICE", "/nonexistent/cdrom", 1);
  // The rows run in order, so "status cdaudio" finds no device because the open before it failed.
  // The two overflow rows differ in kind: one has a 3000-letter word, the other 33 short words
  // after 80 spaces.
  struct Case {
    std::string command;
    uint32_t error;
  } cases[] = {{"", MEDIA_ERR_MISSING_COMMAND_STRING},
               {"frobnicate x", MEDIA_ERR_UNRECOGNIZED_COMMAND},
               {"play nothing", MEDIA_ERR_INVALID_DEVICE_NAME},
               {"open \"x.mp3 type mpegvideo", MEDIA_ERR_NO_CLOSING_QUOTE},
               {"open " + std::string(3000, 'a'), MEDIA_ERR_PARAM_OVERFLOW},
               {std::string(40 * 2, ' ') + "a b c d e f g h i j k l m n o p q r s t u v w x y z 1 2 3 4 5 6 7",
                MEDIA_ERR_PARAM_OVERFLOW},
               {"open cdaudio", MEDIA_ERR_DEVICE_NOT_INSTALLED},
               {"status cdaudio media present", MEDIA_ERR_INVALID_DEVICE_NAME},
               {"open /no/such/file.mp3 type mpegvideo alias m", MEDIA_ERR_FILE_NOT_FOUND},
               {"open " + Fixture("note.mid") + " type mpegvideo alias m", MEDIA_ERR_INVALID_FILE},
               {"open x.wav type waveaudio", MEDIA_ERR_INVALID_DEVICE_NAME}};
  for (const Case& c : cases) {
    uint32_t e = 0;
    EXPECT_EQ(Send(c.command, &e), "") << c.command;
    EXPECT_EQ(e, c.error) << c.command;
    char text[128];
    // Each code in the table must also have a readable text that fits 128 bytes.
    EXPECT_TRUE(Media_GetErrorString(e, text, sizeof text));
    EXPECT_GT(std::string(text).size(), 5u);
  }
  unsetenv("QX_CD_DEVICE");
}

// One device is taken through stopped, playing, paused, playing, stopped and closed, so each step
// relies on the state the one before it left.
TEST_F(MediaTest, Mp3ModesFollowTheCommands) {
  // The reply of an open is the new device's id.
  ASSERT_GT(std::stoi(Send("open \"" + Fixture("music.mp3") + "\" type mpegvideo alias song")), 0);
  EXPECT_EQ(Send("status song mode"), "stopped");
  EXPECT_EQ(Error("set song time format milliseconds"), MEDIA_OK);
  EXPECT_EQ(Error("set song time format tmsf"), MEDIA_ERR_BAD_TIME_FORMAT);
  EXPECT_EQ(Error("set song seek exactly on"), MEDIA_OK);
  int64_t length = std::stoll(Send("status song length"));
  EXPECT_NEAR(length, 1000, 100);  // the encoder pads the end
  EXPECT_EQ(Error("play song"), MEDIA_OK);
  EXPECT_EQ(Send("status song mode"), "playing");
  // A length of 4 leaves room for three letters and the terminator.
  EXPECT_EQ(Send("status song mode", nullptr, 4), "pla");  // cut to the reply's size
  EXPECT_GT(Run(2), 10.0);
  // Two blocks are 8192 frames, about 186 ms, so the position in milliseconds must have passed
  // 100.
  EXPECT_GT(std::stoll(Send("status song position")), 100);
  EXPECT_EQ(Error("pause song"), MEDIA_OK);
  EXPECT_EQ(Send("status song mode"), "paused");
  EXPECT_EQ(Run(2), 0.0);
  EXPECT_EQ(Error("resume song"), MEDIA_OK);
  EXPECT_EQ(Send("status song mode"), "playing");
  // Twenty blocks last about 1.9 s, more than what is left of the 1 s song.
  Run(20);
  EXPECT_EQ(Send("status song mode"), "stopped");  // ended by itself
  EXPECT_EQ(Error("seek song to start"), MEDIA_OK);
  EXPECT_EQ(Send("status song position"), "0");
  // 2000 ms lies past the end of a song of about 1000 ms.
  EXPECT_EQ(Error("play song from 2000"), MEDIA_ERR_OUTOFRANGE);
  EXPECT_EQ(Error("close song"), MEDIA_OK);
  EXPECT_EQ(Error("status song mode"), MEDIA_ERR_INVALID_DEVICE_NAME);
}

TEST_F(MediaTest, RepeatKeepsPlayingPastTheEnd) {
  ASSERT_EQ(Error("open \"" + Fixture("music.mp3") + "\" type mpegvideo alias loop"), MEDIA_OK);
  ASSERT_EQ(Error("play loop repeat"), MEDIA_OK);
  double heard = Run(40);  // about 3.7 s of a 1 s song
  EXPECT_EQ(Send("status loop mode"), "playing");
  EXPECT_GT(heard, 1000.0);
  // The sum above could come from the first pass alone; two more blocks show that sound is still
  // coming.
  EXPECT_GT(Run(2), 10.0);
}

TEST_F(MediaTest, VolumeAndAliases) {
  std::string open = "open \"" + Fixture("music.mp3") + "\" type mpegvideo alias ";
  int first = std::stoi(Send(open + "a"));
  // Aliases are compared without regard to case. The refused open uses up no id, so the next one
  // gets first + 1.
  EXPECT_EQ(Error(open + "A"), MEDIA_ERR_DUPLICATE_ALIAS);
  EXPECT_EQ(std::stoi(Send(open + "b")), first + 1);
  EXPECT_EQ(Error("setaudio a volume to 500"), MEDIA_OK);
  EXPECT_EQ(Send("status a volume"), "500");
  EXPECT_EQ(Error("setaudio a volume to 1001"), MEDIA_ERR_OUTOFRANGE);
  // 1001 is read as a number and found too large, while a negative value is not accepted as an
  // integer at all.
  EXPECT_EQ(Error("setaudio a volume to -3"), MEDIA_ERR_BAD_INTEGER);
  EXPECT_EQ(Error("setaudio a volume to 0"), MEDIA_OK);
  ASSERT_EQ(Error("play a"), MEDIA_OK);
  // The volume was set before the play and must still hold after it: playing, yet exactly silent.
  EXPECT_EQ(Run(3), 0.0);
  EXPECT_EQ(Error("close all"), MEDIA_OK);
  EXPECT_EQ(Error("status b mode"), MEDIA_ERR_INVALID_DEVICE_NAME);
}

TEST_F(MediaTest, MidiPlaysThroughTheSoundFont) {
  if (MediaOpenAL_SoundFont() == nullptr) GTEST_SKIP() << "no General MIDI sound font installed";
  ASSERT_EQ(Error("open \"" + Fixture("note.mid") + "\" type sequencer alias tune"), MEDIA_OK);
  ASSERT_EQ(Error("play tune"), MEDIA_OK);
  EXPECT_GT(Run(6), 10.0);
  // With the six blocks above this makes about 4.3 s, long enough for the tune to end by itself.
  Run(40);
  EXPECT_EQ(Send("status tune mode"), "stopped");
}

TEST_F(MediaTest, TheDummyBackEndOpensNothing) {
  Media_SetBackend(Media_DummyBackend());
  EXPECT_EQ(Error("open \"" + Fixture("music.mp3") + "\" type mpegvideo alias a"), MEDIA_ERR_CANNOT_LOAD_DRIVER);
  // The chosen back end outlives the test, so it is put back here; the EXPECT above does not leave
  // early when it fails.
  Media_SetBackend(nullptr);
}

}  // namespace
