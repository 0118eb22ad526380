// The sound, audio and CD built-ins as scripts call them: registration, argument rounding and
// kinds, the layer that answers, and "Sound does not exist.".
#include "audio_fixture.h"
#include "audio/audio_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/test_values.h"

using namespace audiotest;
using testvalues::CallBuiltin;

namespace {

std::vector<std::string> g_Errors;
void Sink(const char* message, bool) { g_Errors.push_back(message); }

RValue Real(double v) {
  RValue r{};
  r.kind = VALUE_REAL;
  r.val = v;
  return r;
}

class SoundBuiltinsTest : public AudioTest {
 protected:
  void SetUp() override {
    static bool registered = false;
    if (!registered) Sound_RegisterBuiltins();
    registered = true;
    g_Errors.clear();
    Builtin_SetErrorSink(Sink);
  }
  void TearDown() override {
    Builtin_SetErrorSink(nullptr);
    RValue_Free(&result_);
    AudioTest::TearDown();
  }
  double Call(const char* name, std::vector<RValue> args, double preset = 99.0) {
    return CallBuiltin(result_, preset, name, args).val;
  }
  RValue result_{};
};

TEST_F(SoundBuiltinsTest, SeventyNineAreRegisteredWithTheirCounts) {
  EXPECT_EQ(g_OlderSoundBuiltinCount + g_AudioBuiltinCount + g_CDBuiltinCount, 79);
  struct Case {
    const char* name;
    int count;
  } cases[] = {{"sound_effect_chorus", 8}, {"audio_play_sound_at", 9}, {"audio_listener_orientation", 6},
               {"cd_play", 2}, {"MCI_command", 1}, {"sound_3d_set_sound_cone", 7}};
  for (const Case& c : cases) {
    int id = -1;
    ASSERT_TRUE(Function_Find(c.name, &id)) << c.name;
    EXPECT_EQ(Function_GetArgCount(id), c.count) << c.name;
  }
}

TEST_F(SoundBuiltinsTest, IndicesRoundHalvesToEven) {
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"b", "b.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"c", "c.ogg", 100, 1.0f, {}},
                    {"d", "d.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"e", "e.ogg", 100, 1.0f, {}}});
  struct Case {
    double index;
    double type;
  } cases[] = {{2.5, 1}, {3.5, 1}, {3.0, 0}, {1.5, 1}, {0.5, 0}, {-0.4, 0}, {9, -1}};
  for (const Case& c : cases) EXPECT_EQ(Call("audio_get_type", {Real(c.index)}), c.type) << c.index;
}

TEST_F(SoundBuiltinsTest, PlaySoundWantsThreeReals) {
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  RValue text{};
  builtin_args::SetString(text, "a");
  EXPECT_EQ(Call("audio_play_sound", {text, Real(1), Real(0)}), -1.0);
  RValue_Free(&text);
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1)}), -1.0);
  ASSERT_EQ(g_Errors.size(), 2u);
  EXPECT_EQ(g_Errors[0], "Illegal argument type");
  EXPECT_EQ(g_Errors[1], "Illegal argument count");
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1), Real(0)}), AUDIO_VOICE_ID_BASE + 1);
  EXPECT_EQ(Call("audio_is_playing", {Real(AUDIO_VOICE_ID_BASE + 1)}), 1.0);
  EXPECT_EQ(Call("audio_system", {}), 1.0);
}

TEST_F(SoundBuiltinsTest, OlderBuiltinsAreSilentWhileTheAudioLayerIsOn) {
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  EXPECT_EQ(Call("sound_play", {Real(40)}), 99.0);
  EXPECT_EQ(Call("sound_isplaying", {Real(40)}), 99.0);
  EXPECT_TRUE(g_Errors.empty());
  Call("sound_3d_set_sound_cone", {Real(40), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
  ASSERT_EQ(g_Errors.size(), 1u);
  EXPECT_EQ(g_Errors[0], "Sound does not exist.");
}

TEST_F(SoundBuiltinsTest, OlderBuiltinsReportAMissingSound) {
  StartAudio(false, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, kRate)}});
  EXPECT_EQ(Call("audio_system", {}), 0.0);
  for (const char* name : {"sound_play", "sound_loop", "sound_stop", "sound_pan", "sound_effect_echo"}) {
    g_Errors.clear();
    Call(name, {Real(3), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    ASSERT_EQ(g_Errors.size(), 1u) << name;
    EXPECT_EQ(g_Errors[0], "Sound does not exist.") << name;
  }
  g_Errors.clear();
  EXPECT_EQ(Call("sound_isplaying", {Real(3)}), 0.0);
  EXPECT_TRUE(g_Errors.empty());
  Call("sound_loop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 1.0);
  Call("sound_stop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 0.0);
}

TEST_F(SoundBuiltinsTest, TheCdIsNeverThere) {
  struct Case {
    const char* name;
    double result;
  } cases[] = {{"cd_present", 0}, {"cd_number", 0}, {"cd_playing", 0}, {"cd_paused", 0},
               {"cd_track", 0},   {"cd_length", 0}, {"cd_position", 0}, {"cd_track_position", 0}};
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, {}), c.result) << c.name;
  EXPECT_EQ(Call("cd_init", {}), 99.0);
  EXPECT_EQ(Call("cd_track_length", {Real(1)}), 0.0);
  RValue text{};
  builtin_args::SetString(text, "status cdaudio mode");
  std::vector<RValue> args{text};
  CallBuiltin(result_, 0, "MCI_command", args);
  EXPECT_EQ(testvalues::ResultText(result_), "");
  RValue_Free(&text);
}

}  // namespace
