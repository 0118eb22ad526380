// The audio layer through a loopback device: what plain, positioned and emitter voices sound
// like, the distance models, voice ids and stealing, music, fades, emitters and the chunk
// readers.
#include <AL/al.h>

#include "audio_fixture.h"
#include "support/capture_console.h"

using namespace audiotest;

namespace {

// Tests load a small sound table through Start, play voices over a loopback device, and judge
// either the samples that Render returns or the state kept in g_Audio. Render moves the device on,
// while Audio_Tick applies what the layer does per frame: emitter moves and the steps of a fade.
// The order of the two therefore decides what a test hears. Loops are used where a voice must
// still be alive later on, so that no result depends on a sound running out.
class AudioLayerTest : public AudioTest {
 protected:
  // Sound 0: a mono sine of 0.5 s; 1: the same, looped by the tests that need it.
  void Start(int frames = kRate / 2) {
    // A sound's index is its place in this list. Both sounds last frames / kRate seconds, so the
    // default gives 0.5 s and Start(kRate) gives one second.
    StartAudio(true, {{"snd_tone", "snd_tone.wav", 0, 1.0f, SineWav(1, kRate, frames)},
                      {"snd_other", "snd_other.wav", 0, 1.0f, SineWav(1, kRate, frames)}});
  }
};

TEST_F(AudioLayerTest, PlainPlayIsTheSameInBothChannels) {
  Start();
  EXPECT_EQ(Audio_PlaySoundSimple(0, 1.0, 0), AUDIO_VOICE_ID_BASE + 1);
  Stereo s = Render(4096);
  // Two silent channels would also be equal, so the test first asks for some loudness.
  EXPECT_GT(s.SumLeft(), 100.0);
  for (size_t i = 0; i < s.left.size(); ++i) ASSERT_EQ(s.left[i], s.right[i]) << i;
}

TEST_F(AudioLayerTest, PositiveXIsOnTheLeftOfTheDefaultListener) {
  Start();
  // The voice stands exactly at the reference distance of 100, where the distance models leave the
  // gain at 1, so the difference between the channels comes from direction alone.
  Audio_PlaySoundAt(0, 100, 0, 0, 100, 100000, 1, 0, 1.0);
  Stereo s = Render(4096);
  EXPECT_GT(s.SumLeft(256), 2.0 * s.SumRight(256));
}

// The gain of a voice 300 units straight ahead (reference 100, maximum 500) against the same
// voice under no distance model.
TEST_F(AudioLayerTest, DistanceModelsSetTheGain) {
  // With distance 300, reference 100 and maximum 500: model 1 gives 100 / (100 + 2 * 200) = 0.2,
  // model 3 gives 1 - 0.5 * 200 / 400 = 0.75, model 5 gives (300 / 100)^-2 = 1/9, and model 4
  // gives 1 - 4 * 200 / 400 = -1, held at 0.
  struct Case {
    int model;
    float factor;
    double gain;
  } cases[] = {{0, 1.0f, 1.0}, {1, 2.0f, 0.2}, {3, 0.5f, 0.75}, {5, 2.0f, 1.0 / 9.0}, {4, 4.0f, 0.0}};
  Start(kRate);
  // The voice is stopped before the next level is measured, as two voices at once would add up.
  // Dividing by the reference then cancels the sine's own amplitude and the panning.
  auto level = [](int model, float factor) {
    Audio_FalloffSetModel(model);
    int32_t id = Audio_PlaySoundAt(0, 0, 0, 300, 100, 500, factor, 1, 1.0);
    double sum = Render(4096).SumLeft(1024);
    Audio_StopSound(id);
    return sum;
  };
  double reference = level(0, 1.0f);
  ASSERT_GT(reference, 100.0);
  for (const Case& c : cases) EXPECT_NEAR(level(c.model, c.factor) / reference, c.gain, 0.02) << c.model;
}

TEST_F(AudioLayerTest, AnEmitterMoveIsHeardAfterTheNextTick) {
  Start(kRate);
  int32_t e = Audio_EmitterCreate();
  Audio_EmitterPosition(e, 100, 0, 0);
  ASSERT_GT(Audio_PlaySound(e, 0, 1, 1.0), AUDIO_VOICE_ID_BASE);
  Stereo before = Render(2048);
  EXPECT_GT(before.SumLeft(256), 2.0 * before.SumRight(256));
  // The move is only stored here. The next render must still hear the old side, which shows that
  // Audio_Tick is what passes the position on.
  Audio_EmitterPosition(e, -100, 0, 0);
  Stereo unchanged = Render(2048);
  EXPECT_GT(unchanged.SumLeft(256), 2.0 * unchanged.SumRight(256));
  Audio_Tick();
  Render(1024);  // the new position is reached over OpenAL's own short ramp
  Stereo after = Render(2048);
  EXPECT_GT(after.SumRight(), 2.0 * after.SumLeft());
}

TEST_F(AudioLayerTest, VoiceIdsAreNeverReused) {
  Start();
  int32_t a = Audio_PlaySoundSimple(0, 1.0, 0);
  int32_t b = Audio_PlaySoundSimple(1, 1.0, 0);
  EXPECT_EQ(a, AUDIO_VOICE_ID_BASE + 1);
  EXPECT_EQ(b, AUDIO_VOICE_ID_BASE + 2);
  Audio_StopSound(a);
  EXPECT_FALSE(Audio_IsPlaying(a));
  EXPECT_TRUE(Audio_IsPlaying(b));
  // Stopping a frees its voice but not its number, so a script holding a stale id cannot reach a
  // newer sound by mistake.
  EXPECT_EQ(Audio_PlaySoundSimple(0, 1.0, 0), AUDIO_VOICE_ID_BASE + 3);
  EXPECT_EQ(Audio_PlaySoundSimple(7, 1.0, 0), 0);  // no such sound
}

TEST_F(AudioLayerTest, The128thPlayStealsOnlyAStrictlyLowerPriority) {
  Start();
  std::vector<int32_t> ids;
  // Looped plays fill all the ordinary voices and never end by themselves. Only number 60 has
  // priority 2, which makes it the one possible victim.
  for (int i = 0; i < 127; ++i) ids.push_back(Audio_PlaySoundSimple(0, i == 60 ? 2.0 : 5.0, 1));
  for (int32_t id : ids) ASSERT_GT(id, AUDIO_VOICE_ID_BASE);
  EXPECT_EQ(g_Audio.voices.size(), 127u);
  EXPECT_EQ(Audio_PlaySoundSimple(1, 2.0, 1), -1);  // equal priority is never stolen
  int32_t stolen = Audio_PlaySoundSimple(1, 5.0, 1);
  EXPECT_GT(stolen, ids.back());
  EXPECT_FALSE(Audio_IsPlaying(ids[60]));
  // The new sound takes over the same voice object under a fresh id, so a voice's place in the
  // list says nothing about which play it belongs to.
  EXPECT_EQ(g_Audio.voices[60]->id, stolen);
  // Every voice now has priority 5, so another play at 5 finds nothing lower to steal.
  EXPECT_EQ(Audio_PlaySoundSimple(1, 5.0, 1), -1);
}

TEST_F(AudioLayerTest, StoppingId200000LeavesTheMusicPlaying) {
  Start();
  Audio_PlayMusic(0, true);
  EXPECT_TRUE(Audio_MusicIsPlaying());
  // Ordinary ids start one above the base, so the base itself must not stop anything, the music
  // included.
  Audio_StopSound(AUDIO_VOICE_ID_BASE);
  EXPECT_TRUE(Audio_MusicIsPlaying());
  Audio_StopSound(0);  // by sound: ordinary voices only
  EXPECT_TRUE(Audio_MusicIsPlaying());
  EXPECT_TRUE(Audio_IsPlaying(0));  // the music voice plays that sound
  Audio_StopMusic();
  EXPECT_FALSE(Audio_MusicIsPlaying());
}

TEST_F(AudioLayerTest, FadesStayWithinZeroAndOne) {
  Start();
  struct Case {
    float target;
    int32_t ms;
    float after;
  } cases[] = {{2.0f, 100, 1.0f}, {-1.0f, 100, 0.0f}, {0.25f, 0, 0.25f}, {0.5f, 1000, 0.5f}};
  // A target of 2 ends at 1, a target of -1 ends at 0, and 0 ms takes effect by the first tick.
  // The loop does not sleep, so the 1000 ms fade is done after 40 ticks only if a tick counts for
  // 25 ms or more.
  for (const Case& c : cases) {
    int32_t id = Audio_PlaySoundSimple(0, 1.0, 1);
    Audio_SoundGain(id, c.target, c.ms);
    for (int frame = 0; frame < 40; ++frame) {
      Audio_Tick();
      float g = g_Audio.voices[0]->gain;
      ASSERT_GE(g, 0.0f);
      ASSERT_LE(g, 1.0f);
    }
    EXPECT_NEAR(g_Audio.voices[0]->gain, c.after, 1e-4) << c.target;
    // This frees the voice for the next case, which reads its gain from voices[0] again.
    Audio_StopSound(id);
  }
}

TEST_F(AudioLayerTest, FindTakesTheNameBeforeTheDot) {
  // The longer "snd_ab" stands first, so a search that accepted a mere prefix would answer 0 for
  // "snd_a" instead of 1.
  StartAudio(true, {{"a", "snd_ab.wav", 0, 1.0f, {}}, {"b", "snd_a.wav", 0, 1.0f, {}}, {"c", "snd.ogg", 100, 1.0f, {}}});
  EXPECT_EQ(Audio_Find("snd_a"), 1);
  EXPECT_EQ(Audio_Find("snd_ab"), 0);
  EXPECT_EQ(Audio_Find("snd"), 2);
  EXPECT_EQ(Audio_Find("snd_"), -1);
  EXPECT_EQ(Audio_Find("snd_a.wav"), -1);
}

TEST_F(AudioLayerTest, EmittersAreReusedWithTheirSettingsAndGrowByEight) {
  Start();
  for (int i = 0; i < 8; ++i) EXPECT_EQ(Audio_EmitterCreate(), i);
  Audio_EmitterGain(3, 0.5f);
  Audio_EmitterFree(3);
  EXPECT_FALSE(Audio_EmitterExists(3));
  EXPECT_EQ(Audio_EmitterCreate(), 3);
  // Freeing does not reset an emitter: the gain set before Audio_EmitterFree is still there when
  // the slot is handed out again.
  EXPECT_FLOAT_EQ(g_Audio.emitters[3]->gain, 0.5f);
  EXPECT_EQ(Audio_EmitterCreate(), 8);
  EXPECT_EQ(g_Audio.emitters.size(), 16u);
  // Index 20 lies beyond the 16 slots, which is refused just as a freed emitter is.
  EXPECT_EQ(Audio_PlaySound(20, 0, 0, 1.0), -1);
}

TEST_F(AudioLayerTest, FreeingAnEmitterStopsItsSounds) {
  Start();
  int32_t e = Audio_EmitterCreate();
  int32_t id = Audio_PlaySound(e, 0, 1, 1.0);
  EXPECT_TRUE(Audio_IsPlaying(id));
  Audio_EmitterFree(e);
  EXPECT_FALSE(Audio_IsPlaying(id));
  DebugConsoleCapture capture;
  EXPECT_EQ(Audio_PlaySound(e, 0, 1, 1.0), -1);
  EXPECT_NE(capture.console.text.find("inactive emitter"), std::string::npos);
}

TEST_F(AudioLayerTest, AnUnknownDistanceModelChangesNothing) {
  Start();
  Audio_FalloffSetModel(4);
  DebugConsoleCapture capture;
  Audio_FalloffSetModel(7);
  // Asking OpenAL itself, not the layer's own record, shows that model 4 is still in force there.
  EXPECT_EQ(alGetInteger(AL_DISTANCE_MODEL), AL_LINEAR_DISTANCE_CLAMPED);
  EXPECT_EQ(capture.console.text, "Attempting to set audio falloff to unknown model\n");
}

TEST_F(AudioLayerTest, AHugeChannelCountKeepsTheGrantedPool) {
  Start();
  DebugConsoleCapture capture;
  Audio_SetChannelCount(1 << 30);
  EXPECT_GE(g_Audio.sourceCount, 2);
  EXPECT_LT(g_Audio.sourceCount, 1 << 30);
  EXPECT_EQ(g_Audio.lastIndex, g_Audio.sourceCount - 1);
  EXPECT_GT(Audio_PlaySoundSimple(0, 1.0, 0), AUDIO_VOICE_ID_BASE);
  Audio_SetChannelCount(0);  // raised to 2: one ordinary source beside the music
  EXPECT_EQ(g_Audio.sourceCount, 2);
  // The loop holds the single ordinary source, so the next play at equal priority is refused.
  EXPECT_GT(Audio_PlaySoundSimple(0, 1.0, 1), AUDIO_VOICE_ID_BASE);
  EXPECT_EQ(Audio_PlaySoundSimple(0, 1.0, 1), -1);
}

TEST_F(AudioLayerTest, LengthsComeFromTheBuffer) {
  Start(kRate / 4);
  EXPECT_NEAR(Audio_SoundLength(0), 0.25, 1e-6);
  EXPECT_EQ(Audio_SoundLength(9), -1.0);
  EXPECT_EQ(Audio_GetType(0), 0);
  EXPECT_EQ(Audio_GetType(9), -1);
}

TEST_F(AudioLayerTest, EverythingIsNeutralWhileTheLayerIsOff) {
  Start();
  // The sounds are already loaded, so the answers below come from this switch and not from an
  // empty table.
  g_GameOptions.newAudio = 0;
  EXPECT_EQ(Audio_PlaySoundSimple(0, 1.0, 0), -1);
  EXPECT_EQ(Audio_EmitterCreate(), -1);
  EXPECT_EQ(Audio_SoundLength(0), -1.0);
  EXPECT_FALSE(Audio_Exists(0));
}

// Words of the chunks damaged one at a time; each load must fail with a message naming it.
TEST_F(AudioLayerTest, ChunksThatDoNotFitAreRefused) {
  Start();
  SoundChunks good({{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  // Offsets count from the start of the whole image. The copy by memcpy avoids reading a
  // misaligned word.
  auto word = [](SoundChunks& c, uint32_t at) {
    uint32_t v = 0;
    std::memcpy(&v, c.Bytes().data() + at, 4);
    return v;
  };
  struct Case {
    const char* what;
    // Finds the word to damage, following an offset stored in the image where needed. It is a
    // plain function pointer, so the lambdas in the table cannot capture and are handed word as an
    // argument.
    uint32_t (*at)(SoundChunks& c, uint32_t (*word)(SoundChunks&, uint32_t));
    uint32_t value;
  } cases[] = {
      {"sound count past the chunk", [](SoundChunks& c, auto) { return c.Sond().offset; }, 1000},
      {"entry outside the chunk", [](SoundChunks& c, auto) { return c.Sond().offset + 4; }, 0xFFFFFF00u},
      {"file name outside the image", [](SoundChunks& c, auto w) { return w(c, c.Sond().offset + 4) + 12; }, 0xFFFFFF00u},
      {"audio count past the chunk", [](SoundChunks& c, auto) { return c.Audo().offset; }, 1000},
      {"audio size past the chunk", [](SoundChunks& c, auto w) { return w(c, c.Audo().offset + 4); }, 0x7FFFFFF0u},
  };
  for (const Case& c : cases) {
    // Each case damages a fresh copy, so only one word is wrong at a time.
    SoundChunks bad = good;
    uint32_t at = c.at(bad, word);
    std::memcpy(bad.Bytes().data() + at, &c.value, 4);
    // The error state outlasts a load, so without this an earlier case could satisfy the check
    // below.
    GameFile_ClearError();
    EXPECT_FALSE(Audio_Load(bad.Sond()) && Audio_WAVs(bad.Audo())) << c.what;
    EXPECT_TRUE(GameFile_HasError()) << c.what;
  }
  GameFile_ClearError();
  EXPECT_TRUE(Audio_Load(good.Sond()) && Audio_WAVs(good.Audo()));
}

}  // namespace
