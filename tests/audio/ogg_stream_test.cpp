// Ogg Vorbis sounds driven pass by pass: every sample decoded once from a file, from memory and
// whole; loops that never end; requests taken in one pass; suspended threads keeping their
// requests; failed opens and streams of more than two channels reaped instead of hanging.
#include <tremor/ivorbisfile.h>

#include "audio_fixture.h"
#include "support/capture_console.h"

using namespace audiotest;

namespace {

// The PCM bytes of an Ogg fixture as the decoder counts them.
int64_t ExpectedBytes(const std::string& fixture) {
  std::vector<uint8_t> data = ReadFixture(fixture);
  // The source only points into data, so the vector has to outlive the decoder, which ov_clear
  // closes before the function returns.
  OggMemSource m{data.data(), static_cast<uint32_t>(data.size()), 0};
  OggVorbis_File vf;
  EXPECT_EQ(ov_open_callbacks(&m, &vf, nullptr, 0, g_OggMemCallbacks), 0);
  int64_t bytes = Ogg_ExpectedBytes(&vf, ov_info(&vf, -1)->channels);
  ov_clear(&vf);
  return bytes;
}

class OggStreamTest : public AudioTest {
 protected:
  // Sounds: 0 mono.ogg streamed from its file, 1 stereo.ogg streamed, 2 mono in memory,
  // 3 stereo in memory, 4 mono decoded on load, 5 stereo decoded on load, 6 a plain sine,
  // 7 three channels in memory, 8 streamed from a file that is no Ogg.
  void Start() {
    // Streamed sounds carry only a file name. Naming a game file in the fixture folder and then
    // resetting the directories lets those names be found there.
    g_GameFileName = FixturePath("data.win");
    Files_ResetDirectories();
    StartAudio(true, {{"m", "mono.ogg", 100, 1.0f, {}},
                      {"s", "stereo.ogg", 100, 1.0f, {}},
                      {"mm", "mm.ogg", 102, 1.0f, ReadFixture("mono.ogg")},
                      {"sm", "sm.ogg", 102, 1.0f, ReadFixture("stereo.ogg")},
                      {"md", "md.ogg", 103, 1.0f, ReadFixture("mono.ogg")},
                      {"sd", "sd.ogg", 103, 1.0f, ReadFixture("stereo.ogg")},
                      {"plain", "plain.wav", 0, 1.0f, SineWav(1, kRate, kRate / 2)},
                      {"three", "three.ogg", 102, 1.0f, ReadFixture("three.ogg")},
                      {"bad", "music.mp3", 100, 1.0f, {}}});
  }
  // The audio layer goes down first, while the directories its streams were opened from are still
  // set.
  void TearDown() override {
    AudioTest::TearDown();
    g_GameFileName.clear();
    Files_ResetDirectories();
  }
  // Goes from the public id to the voice, and from the voice's source to its decoder channel. The
  // result is null once no voice carries the id, so callers check it.
  SOggChannel* ChannelOfVoice(int32_t id) {
    for (CAudioVoice* v : g_Audio.voices)
      if (v->id == id) return g_Audio.ogg.ChannelOf(v->source);
    return nullptr;
  }
};

TEST_F(OggStreamTest, EverySampleIsDecodedOnce) {
  Start();
  struct Case {
    int sound;
    const char* fixture;
  } cases[] = {{0, "mono.ogg"}, {1, "stereo.ogg"}, {2, "mono.ogg"}, {3, "stereo.ogg"}};
  for (const Case& c : cases) {
    int32_t id = Audio_PlaySoundSimple(c.sound, 1.0, 0);
    ASSERT_GT(id, AUDIO_VOICE_ID_BASE) << c.sound;
    // The 400 bounds the drive, so a stream that never ends fails the test instead of hanging it.
    EXPECT_TRUE(Drive(400, [&] {
      Audio_Tick();
      return !Audio_IsPlaying(id);
    })) << c.sound;
    // The voice has ended by now, so its id may lead nowhere. One sound plays at a time, and each
    // uses channel 0.
    SOggChannel* ch = g_Audio.ogg.ChannelOf(0);
    ASSERT_NE(ch, nullptr);
    // Fewer bytes would mean lost samples and more would mean some decoded twice. The equality in
    // later cases also shows that the count starts again with each new stream.
    EXPECT_EQ(static_cast<int64_t>(ch->bytesDecoded), ExpectedBytes(c.fixture)) << c.sound;
    EXPECT_EQ(ch->state, OGG_CLOSED);
  }
  for (int sound : {4, 5}) {
    ALint size = 0;
    // These sounds are decoded on load, so their whole length must already be in the OpenAL
    // buffer.
    alGetBufferi(g_Audio.sounds[static_cast<size_t>(sound)]->buffer, AL_SIZE, &size);
    EXPECT_EQ(size, ExpectedBytes(sound == 4 ? "mono.ogg" : "stereo.ogg"));
  }
  EXPECT_GT(Audio_PlaySoundSimple(4, 1.0, 0), AUDIO_VOICE_ID_BASE);
  EXPECT_GT(Render(4096).SumLeft(), 10.0);
}

TEST_F(OggStreamTest, ALoopRewindsAndNeverReachesItsEnd) {
  Start();
  int32_t id = Audio_PlaySoundSimple(2, 1.0, 1);
  int64_t once = ExpectedBytes("mono.ogg");
  SOggChannel* ch = nullptr;
  Drive(300, [&] {
    Audio_Tick();
    ch = ChannelOfVoice(id);
    EXPECT_TRUE(ch == nullptr || ch->state != OGG_AT_END);
    // Never reports success, so all the passes run and the state is checked after each of them.
    return false;
  });
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->state, OGG_LOOPING);
  // More than three full lengths means that the stream has rewound at least three times.
  EXPECT_GT(static_cast<int64_t>(ch->bytesDecoded), 3 * once);
  EXPECT_TRUE(Audio_IsPlaying(id));
}

TEST_F(OggStreamTest, AStopThenAPlayBeforeThePassRestartsInThatPass) {
  Start();
  int32_t id = Audio_PlaySoundSimple(2, 1.0, 1);
  g_Audio.ogg.RunPasses();
  SOggChannel* ch = ChannelOfVoice(id);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->state, OGG_LOOPING);
  // No pass runs between this stop and the next play, so the channel holds both requests at once.
  // The single pass below has to drop the looped mono stream and open the stereo one, and the tick
  // after it must not take the new voice for a finished one.
  Audio_StopSound(id);
  // The stopped voice is reused by the next streamed play on the same source.
  int32_t next = Audio_PlaySoundSimple(3, 1.0, 0);
  EXPECT_EQ(ChannelOfVoice(next), ch);
  g_Audio.ogg.RunPasses();
  EXPECT_EQ(ch->state, OGG_OPEN);
  EXPECT_EQ(ch->sound, g_Audio.sounds[3]);
  Audio_Tick();
  EXPECT_TRUE(Audio_IsPlaying(next));
}

TEST_F(OggStreamTest, RequestsWaitWhileSuspended) {
  Start();
  Audio_Suspend();
  // The play is accepted and gets its voice, but the pass that follows leaves the channel closed.
  // The request is kept, so one pass after Audio_Resume opens the stream without a second play.
  int32_t id = Audio_PlaySoundSimple(2, 1.0, 0);
  g_Audio.ogg.RunPasses();
  SOggChannel* ch = ChannelOfVoice(id);
  ASSERT_NE(ch, nullptr);
  EXPECT_EQ(ch->state, OGG_CLOSED);
  Audio_Resume();
  g_Audio.ogg.RunPasses();
  EXPECT_EQ(ch->state, OGG_OPEN);
}

TEST_F(OggStreamTest, FailedOpensAndWideStreamsEndTheirVoice) {
  Start();
  struct Case {
    int sound;
    const char* message;
  } cases[] = {{8, "ov_open error"}, {7, "has 3 channels"}};
  for (const Case& c : cases) {
    DebugConsoleCapture capture;
    int32_t id = Audio_PlaySoundSimple(c.sound, 1.0, 0);
    // The play succeeds even though the stream cannot, because the stream is opened only in a
    // pass. The failure shows up there, and the next tick ends the voice.
    ASSERT_GT(id, AUDIO_VOICE_ID_BASE);
    g_Audio.ogg.RunPasses();
    Audio_Tick();
    EXPECT_FALSE(Audio_IsPlaying(id)) << c.sound;
    EXPECT_NE(capture.console.text.find(c.message), std::string::npos) << capture.console.text;
  }
  EXPECT_EQ(g_Audio.sounds[7]->buffer, 0u);
}

TEST_F(OggStreamTest, AMissingFileFailsOnTheMainThread) {
  Start();
  // Renamed after loading, so the lookup fails at the play itself. The message is expected before
  // any pass has run.
  g_Audio.sounds[0]->name = "missing.ogg";
  DebugConsoleCapture capture;
  Audio_PlaySoundSimple(0, 1.0, 0);
  EXPECT_NE(capture.console.text.find("COggAudio::PlaySound- could not find audio file for sound missing.ogg"),
            std::string::npos);
  Audio_Tick();
  EXPECT_FALSE(Audio_IsPlaying(0));
}

TEST_F(OggStreamTest, PendingMusicStartsOnceTheStreamHasStopped) {
  Start();
  Audio_PlayMusic(2, true);
  g_Audio.ogg.RunPasses();
  Audio_Tick();
  EXPECT_TRUE(Audio_MusicIsPlaying());
  Audio_PlayMusic(6, false);
  // The old stream is still running, so the new music is only noted and music->sound stays 2. The
  // next tick makes the change.
  EXPECT_EQ(g_Audio.pending, 1);
  EXPECT_EQ(g_Audio.music->sound, 2);
  Audio_Tick();
  EXPECT_EQ(g_Audio.pending, 0);
  EXPECT_EQ(g_Audio.music->sound, 6);
  EXPECT_TRUE(Audio_MusicIsPlaying());
}

TEST(OggMemoryReader, SeeksStayInsideTheData) {
  uint8_t bytes[10] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  // Every case starts at position 2 of ten bytes: 3 from the current place gives 5, and -2 from
  // the end gives 8. A seek to 20 fails yet leaves the position at the end, 10, while a negative
  // target or an unknown whence fails and leaves it at 2.
  struct Case {
    ogg_int64_t offset;
    int whence;
    int result;
    uint32_t position;
  } cases[] = {{4, SEEK_SET, 0, 4},   {3, SEEK_CUR, 0, 5}, {-2, SEEK_END, 0, 8},
               {20, SEEK_SET, -1, 10}, {-1, SEEK_SET, -1, 2}, {0, 7, -1, 2}};
  for (const Case& c : cases) {
    OggMemSource m{bytes, sizeof bytes, 2};
    EXPECT_EQ(OggMem_Seek(&m, c.offset, c.whence), c.result) << c.offset << " " << c.whence;
    EXPECT_EQ(m.position, c.position) << c.offset << " " << c.whence;
  }
  OggMemSource m{bytes, sizeof bytes, 7};
  uint8_t out[8] = {};
  // Only three bytes remain after position 7, so a request for eight returns 3 and the next
  // returns 0, which the decoder reads as the end of the data.
  EXPECT_EQ(OggMem_Read(out, 1, 8, &m), 3u);
  EXPECT_EQ(out[0], 7);
  EXPECT_EQ(OggMem_Read(out, 1, 8, &m), 0u);
  EXPECT_EQ(OggMem_Tell(&m), 10);
}

}  // namespace
