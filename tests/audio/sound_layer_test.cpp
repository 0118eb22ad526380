// The older sound layer: samples on four sources in turn, music chosen by the file name's
// ending, the music player's alias across songs, and fades stepped frame by frame.
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "audio_fixture.h"

using namespace audiotest;

namespace {

// Every test works in its own temporary directory, which holds two copies of one MP3 under
// different names, beside a single sample sound. That sound has index 0, so the tests reach it
// through Sound_Data(0).
class SoundLayerTest : public AudioTest {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/qx_sound_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    for (const char* name : {"song.mp3", "tune.mp3"})
      std::filesystem::copy_file(FixturePath("music.mp3"), dir_ + "/" + name);
    // The name has to be in place before the directories are reset and the audio starts, so that
    // song.mp3 and tune.mp3 are looked for in the temporary directory. TearDown undoes it in the
    // same order, name first and then reset.
    g_GameFileName = dir_ + "/data.win";
    Files_ResetDirectories();
    StartAudio(false, {{"snd_hit", "hit.wav", 0, 1.0f, SineWav(1, kRate, kRate)}});
  }
  void TearDown() override {
    // Audio goes down first, while the files it may still have open exist.
    AudioTest::TearDown();
    std::filesystem::remove_all(dir_);
    g_GameFileName.clear();
    Files_ResetDirectories();
  }
  ALint Offset(ALuint source) {
    ALint offset = 0;
    alGetSourcei(source, AL_SAMPLE_OFFSET, &offset);
    return offset;
  }
  std::string dir_;
};

TEST_F(SoundLayerTest, TheFifthPlayRestartsTheFirstSource) {
  CSound* s = Sound_Data(0);
  ASSERT_NE(s, nullptr);
  int32_t id = s->GetSoundID();
  SoundSample* sample = Sound_MediaList()[static_cast<size_t>(id)].sample;
  ASSERT_NE(sample, nullptr);
  // The rendering between plays staggers the sources: after four rounds the first has run for
  // about 4000 sample frames and the last for about 1000, and the sound is long enough that none
  // has ended.
  for (int i = 0; i < 4; ++i) {
    Sound_Play("hit.wav", id, false);
    Render(1000);
  }
  for (ALuint src : sample->sources) {
    ALint state = 0;
    alGetSourcei(src, AL_SOURCE_STATE, &state);
    EXPECT_EQ(state, AL_PLAYING);
  }
  EXPECT_GT(Offset(sample->sources[0]), Offset(sample->sources[3]));
  Sound_Play("hit.wav", id, false);
  Render(10);
  // The restarted source is only about 10 frames in, while the fourth has gone on to about 1010,
  // so the comparison turns round.
  EXPECT_LT(Offset(sample->sources[0]), Offset(sample->sources[3]));
  EXPECT_TRUE(Sound_IsPlaying("hit.wav", id));
  Sound_Stop("hit.wav", id);
  EXPECT_FALSE(Sound_IsPlaying("hit.wav", id));
}

// Which file each name plays: music for lower-case MP3 endings and for MIDI names (as the MP3 of
// that name), a sample for anything else.
TEST_F(SoundLayerTest, TheEndingChoosesMusicOrSample) {
  struct Case {
    const char* name;
    bool music;
  } cases[] = {{"song.mp3", true}, {"song.MP3", false}, {"tune.mid", true}, {"tune.midi", true}, {"tune.wav", false}};
  int32_t id = Sound_Data(0)->GetSoundID();
  for (const Case& c : cases) {
    // The id is that of the loaded sample in every case, so only the name can make the difference.
    Sound_Play(c.name, id, false);
    EXPECT_EQ(MusicPlayer_Alias() != 0, c.music) << c.name;
    if (c.music) {
      EXPECT_STREQ(Sound_CurrentMusic(), c.name);
      EXPECT_EQ(MusicPlayer_Mode(), "playing") << c.name;
      EXPECT_TRUE(Sound_IsPlaying(c.name, id));
      Sound_Stop(c.name, id);
      EXPECT_EQ(MusicPlayer_Alias(), 0) << c.name;
    }
    // The sample cases skip the stop above, so this keeps their sound from running on into the
    // next case.
    Sound_StopAll();
  }
}

TEST_F(SoundLayerTest, StoppingAnEndedSongClosesItsAlias) {
  SoundHardware* hw = Sound_Hardware();
  hw->PlayMP3("song.mp3", false);
  // Kept in a variable because the player reports 0 once the music is stopped, and the last check
  // still needs the old number to build the device name.
  int32_t alias = MusicPlayer_Alias();
  ASSERT_NE(alias, 0);
  ASSERT_TRUE(Drive(200, [] { return MusicPlayer_Mode() == "stopped"; }, 4096));
  hw->StopMusic();
  EXPECT_EQ(MusicPlayer_Alias(), 0);
  char command[64];
  snprintf(command, sizeof command, "status MediaFile%d mode", alias);
  EXPECT_EQ(Media_SendString(command, nullptr, 0), MEDIA_ERR_INVALID_DEVICE_NAME);
}

TEST_F(SoundLayerTest, TheMusicFadeTakesOneStepAFrame) {
  SoundHardware* hw = Sound_Hardware();
  hw->PlayMP3("song.mp3", true);
  hw->SetMusicVolume(0.0f, 1000);  // 30 frames at the default room speed
  char reply[32];
  char command[64];
  snprintf(command, sizeof command, "status MediaFile%d volume", MusicPlayer_Alias());
  hw->Tick();
  ASSERT_EQ(Media_SendString(command, reply, sizeof reply), MEDIA_OK);
  // One step of thirty takes 1000 / 30 off the full 1000, leaving 966.67, which reads as 966.
  EXPECT_EQ(std::string(reply), "966");
  for (int i = 0; i < 29; ++i) hw->Tick();
  ASSERT_EQ(Media_SendString(command, reply, sizeof reply), MEDIA_OK);
  EXPECT_EQ(std::string(reply), "0");
}

TEST_F(SoundLayerTest, SampleFadesReachTheSources) {
  int32_t id = Sound_Data(0)->GetSoundID();
  SoundSample* sample = Sound_MediaList()[static_cast<size_t>(id)].sample;
  Sound_Hardware()->Tick();  // the volume set at creation
  Sound_Play("hit.wav", id, true);
  // A time of 0 still waits for a tick: the new volume arrives at the source with the next one, in
  // a single step.
  Sound_SetVolume(id, 0.25, 0);
  Sound_Hardware()->Tick();
  float gain = 0;
  alGetSourcef(sample->sources[0], AL_GAIN, &gain);
  EXPECT_FLOAT_EQ(gain, 0.25f);
}

}  // namespace
