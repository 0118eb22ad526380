// The sound resource built-ins: the older table's fields, names and reports, a sound added from
// a file of the save area, discard and restore, and the audio layer's games, for which the
// changing ones do nothing and leave their result as it was.
#include <cstdio>

#include "audio_fixture.h"
#include "audio/audio_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/captured_messages.h"
#include "support/test_values.h"

using namespace audiotest;
using testvalues::CallBuiltin;
using testvalues::CapturedReports;
using testvalues::Real;

namespace {

RValue Text(const char* text) {
  RValue r{};
  builtin_args::SetString(r, text);
  return r;
}

class SoundResourceTest : public AudioTest {
 protected:
  void SetUp() override {
    int id = -1;
    if (!Function_Find("sound_get_kind", &id)) Sound_RegisterResources();
    testvalues::StartCapture(Builtin_SetErrorSink);
  }
  void TearDown() override {
    testvalues::StopCapture(Builtin_SetErrorSink);
    RValue_Free(&result_);
    AudioTest::TearDown();
  }
  // The result of the call (the preset when the built-in leaves it); string arguments are freed.
  double Call(const char* name, std::vector<RValue> args, double preset = 99.0) {
    double v = CallBuiltin(result_, preset, name, args).val;
    for (RValue& a : args) RValue_Free(&a);
    return v;
  }
  std::string CallText(const char* name, std::vector<RValue> args) {
    CallBuiltin(result_, 0, name, args);
    return testvalues::ResultText(result_);
  }
  // Writes a WAV file into the save area.
  static void SaveWav(const char* name) {
    char path[4096];
    LoadSave_SavePath(path, sizeof path, name);
    File_CreatePathDirectory(path);
    std::vector<uint8_t> wav = SineWav(1, kRate, 100);
    FILE* f = std::fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
  }
  RValue result_{};
};

TEST_F(SoundResourceTest, FieldsNamesAndReportsOfTheOlderTable) {
  StartAudio(false, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                     {"snd_b", "b.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  EXPECT_EQ(CallText("sound_get_name", {Real(1)}), "snd_b");
  EXPECT_EQ(CallText("sound_name", {Real(7)}), "<undefined>");
  struct Case {
    const char* name;
    std::vector<double> args;
    double result;
    const char* report;  // "" when none
  } cases[] = {
      {"sound_exists", {0.5}, 1, ""},  // rounds to 0
      {"sound_exists", {2}, 0, ""},
      {"sound_get_kind", {1}, 0, ""},
      {"sound_get_kind", {2}, -1, ""},
      {"sound_get_preload", {0}, 1, ""},
      {"sound_get_preload", {-1}, -1, ""},
      {"sound_replace", {5}, 0, "Trying to replace non-existing sound."},
      {"sound_delete", {5}, 0, "Trying to delete non-existing sound."},
      {"sound_delete", {1}, 1, ""},
      {"sound_exists", {1}, 0, ""},
      {"sound_delete", {1}, 0, "Trying to delete non-existing sound."},
  };
  for (const Case& c : cases) {
    CapturedReports().clear();
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(Call(c.name, args), c.result) << c.name << " " << c.args[0];
    EXPECT_EQ(CapturedReports().empty() ? "" : CapturedReports()[0], std::string(c.report)) << c.name;
  }
}

TEST_F(SoundResourceTest, AddedFromTheSaveAreaDiscardedAndRestored) {
  StartAudio(false, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  SaveWav("tone.wav");
  EXPECT_EQ(Call("sound_add", {Text("missing.wav"), Real(0), Real(1)}), -1);
  double added = Call("sound_add", {Text("tone.wav"), Real(0), Real(0)});
  ASSERT_EQ(added, 1);
  EXPECT_EQ(CallText("sound_get_name", {Real(added)}), "tone");
  EXPECT_EQ(Call("sound_get_preload", {Real(added)}), 0);
  CSound* s = Sound_Data(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->hardwareId, -1);  // not preloaded
  Call("sound_restore", {Real(added)});
  EXPECT_GE(s->hardwareId, 0);
  Call("sound_discard", {Real(added)});
  EXPECT_EQ(s->hardwareId, -1);
  // Replaced by a file of another kind, preloaded this time.
  EXPECT_EQ(Call("sound_replace", {Real(0), Text("tone.wav"), Real(2), Real(1)}), 1);
  EXPECT_EQ(Call("sound_get_kind", {Real(0)}), 2);
  EXPECT_GE(Sound_Data(0)->hardwareId, 0);
  EXPECT_EQ(Call("sound_replace", {Real(0), Text("missing.wav"), Real(0), Real(1)}), 0);
  EXPECT_TRUE(CapturedReports().empty());
}

// With the audio layer on, sound_exists asks it, and the changing built-ins do nothing at all.
TEST_F(SoundResourceTest, TheAudioLayerLeavesTheChangesAlone) {
  StartAudio(true, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  SaveWav("tone.wav");
  EXPECT_EQ(Call("sound_exists", {Real(0)}), 1);
  EXPECT_EQ(Call("sound_exists", {Real(1)}), 0);
  struct Case {
    const char* name;
    std::vector<RValue> args;
  } cases[] = {
      {"sound_add", {Text("tone.wav"), Real(0), Real(1)}},
      {"sound_replace", {Real(7), Text("tone.wav"), Real(0), Real(1)}},
      {"sound_delete", {Real(7)}},
      {"sound_discard", {Real(0)}},
      {"sound_restore", {Real(0)}},
  };
  for (Case& c : cases) EXPECT_EQ(Call(c.name, c.args), 99.0) << c.name;
  EXPECT_EQ(Sound_Count(), 0);
  EXPECT_TRUE(CapturedReports().empty());
}

}  // namespace
