// The sound, audio and CD built-ins as scripts call them: registration, argument rounding and
// kinds, the layer that answers, and "Sound does not exist."; the sound resource built-ins: the
// older table's fields, names and reports, a sound added from a file of the save area, discard
// and restore, and the audio layer's games, for which the changing ones do nothing.
#include <cstdio>
#include <cstdlib>

#include "audio_fixture.h"
#include "audio/audio_builtins.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "support/builtin_call.h"
#include "support/capture_console.h"
#include "support/test_values.h"

using namespace audiotest;
using testvalues::CallBuiltin;

namespace {

// Built-ins are called by name, as a script would call them, and judged by the value they leave in
// the result and by the messages they report. Call presets the result to 99, so getting 99 back
// means that the built-in wrote nothing. Sink gathers the reports in g_Errors, which is shared by
// all the tests here and therefore emptied in SetUp and before steps that count messages.
// Registration lasts for the whole process and is done once, while sounds are started and torn
// down with each test.
std::vector<std::string> g_Errors;
// The sink is a plain function with no fixture to write to, hence the global list. Each message is
// copied into a string, so it need not outlive the call.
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
    // A new fixture object is made for every test, so the flag has to be static to keep
    // registration to one run per process.
    static bool registered = false;
    if (!registered) Sound_RegisterBuiltins();
    registered = true;
    g_Errors.clear();
    Builtin_SetErrorSink(Sink);
  }
  // The sink is taken away first, so nothing reported while the audio layer closes lands in
  // g_Errors. The result may hold a string and is freed as well.
  void TearDown() override {
    Builtin_SetErrorSink(nullptr);
    RValue_Free(&result_);
    AudioTest::TearDown();
  }
  // Returns only the number in the result. Built-ins that answer with text are read through
  // testvalues::ResultText instead.
  double Call(const char* name, std::vector<RValue> args, double preset = 99.0) {
    return CallBuiltin(result_, preset, name, args).val;
  }
  RValue result_{};
};

TEST_F(SoundBuiltinsTest, SeventyNineAreRegisteredWithTheirCounts) {
  // The sum covers all three tables, so adding or removing a built-in in one of them has to be
  // matched here.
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
  // The types reveal which index was chosen: 2 and 4 are of type 1, the others of type 0.
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"b", "b.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"c", "c.ogg", 100, 1.0f, {}},
                    {"d", "d.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                    {"e", "e.ogg", 100, 1.0f, {}}});
  struct Case {
    double index;
    double type;
  } cases[] = {{2.5, 1}, {3.5, 1}, {3.0, 0}, {1.5, 1}, {0.5, 0}, {-0.4, 0}, {9, -1}};
  // 2.5 goes to 2 and 3.5 to 4, both of type 1; rounding halves up would send 2.5 to 3, of type 0.
  // -0.4 becomes 0, and 9 is past the table and gives -1.
  for (const Case& c : cases) EXPECT_EQ(Call("audio_get_type", {Real(c.index)}), c.type) << c.index;
}

TEST_F(SoundBuiltinsTest, PlaySoundWantsThreeReals) {
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  RValue text{};
  builtin_args::SetString(text, "a");
  EXPECT_EQ(Call("audio_play_sound", {text, Real(1), Real(0)}), -1.0);
  // The call leaves its arguments alone, so the string is the test's to free.
  RValue_Free(&text);
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1)}), -1.0);
  ASSERT_EQ(g_Errors.size(), 2u);
  EXPECT_EQ(g_Errors[0], "Illegal argument type");
  EXPECT_EQ(g_Errors[1], "Illegal argument count");
  // Still the first id: the two refused calls did not use one up.
  EXPECT_EQ(Call("audio_play_sound", {Real(0), Real(1), Real(0)}), AUDIO_VOICE_ID_BASE + 1);
  EXPECT_EQ(Call("audio_is_playing", {Real(AUDIO_VOICE_ID_BASE + 1)}), 1.0);
  EXPECT_EQ(Call("audio_system", {}), 1.0);
}

TEST_F(SoundBuiltinsTest, OlderBuiltinsAreSilentWhileTheAudioLayerIsOn) {
  StartAudio(true, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  // Sound 40 does not exist, yet nothing is reported and the result stays at 99, so the check for
  // the audio layer comes before the check of the index.
  EXPECT_EQ(Call("sound_play", {Real(40)}), 99.0);
  EXPECT_EQ(Call("sound_isplaying", {Real(40)}), 99.0);
  EXPECT_TRUE(g_Errors.empty());
  // The exception: this one reports the missing sound even with the audio layer on.
  Call("sound_3d_set_sound_cone", {Real(40), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
  ASSERT_EQ(g_Errors.size(), 1u);
  EXPECT_EQ(g_Errors[0], "Sound does not exist.");
}

TEST_F(SoundBuiltinsTest, OlderBuiltinsReportAMissingSound) {
  StartAudio(false, {{"a", "a.wav", 0, 1.0f, SineWav(1, kRate, kRate)}});
  EXPECT_EQ(Call("audio_system", {}), 0.0);
  for (const char* name : {"sound_play", "sound_loop", "sound_stop", "sound_pan", "sound_effect_echo"}) {
    g_Errors.clear();
    // One list of eight arguments serves all five names, though some need fewer. The first, index
    // 3, is past the single sound loaded and causes the report.
    Call(name, {Real(3), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0), Real(0)});
    ASSERT_EQ(g_Errors.size(), 1u) << name;
    EXPECT_EQ(g_Errors[0], "Sound does not exist.") << name;
  }
  g_Errors.clear();
  // Asking about a missing sound is no error: the answer is 0 and nothing is reported.
  EXPECT_EQ(Call("sound_isplaying", {Real(3)}), 0.0);
  EXPECT_TRUE(g_Errors.empty());
  // A loop cannot run out between the calls, so only sound_stop can turn the answer to 0.
  Call("sound_loop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 1.0);
  Call("sound_stop", {Real(0)});
  EXPECT_EQ(Call("sound_isplaying", {Real(0)}), 0.0);
}

TEST_F(SoundBuiltinsTest, TheCdIsNeverThere) {
  // No drive at the CD device, whatever the machine has.
  setenv("QX_CD_DEVICE", "/nonexistent/cdrom", 1);
  struct Case {
    const char* name;
    double result;
  } cases[] = {{"cd_present", 0}, {"cd_number", 0}, {"cd_playing", 0}, {"cd_paused", 0},
               {"cd_track", 0},   {"cd_length", 0}, {"cd_position", 0}, {"cd_track_position", 0}};
  for (const Case& c : cases) EXPECT_EQ(Call(c.name, {}), c.result) << c.name;
  // Unlike the queries above, cd_init leaves the result untouched.
  EXPECT_EQ(Call("cd_init", {}), 99.0);
  EXPECT_EQ(Call("cd_track_length", {Real(1)}), 0.0);
  RValue text{};
  builtin_args::SetString(text, "status cdaudio mode");
  std::vector<RValue> args{text};
  CallBuiltin(result_, 0, "MCI_command", args);
  EXPECT_EQ(testvalues::ResultText(result_), "");
  RValue_Free(&text);
  unsetenv("QX_CD_DEVICE");
}

// The string belongs to the caller; passing the value through FreeingCall releases it.
RValue Text(const char* text) {
  RValue r{};
  builtin_args::SetString(r, text);
  return r;
}

// The sound fixture with the resource built-ins registered too; string arguments are freed by
// FreeingCall.
class SoundResourceTest : public SoundBuiltinsTest {
 protected:
  void SetUp() override {
    SoundBuiltinsTest::SetUp();
    int id = -1;
    // Looks for one of the names instead of keeping a flag, so the resource built-ins are
    // registered once however many tests use this fixture.
    if (!Function_Find("sound_get_kind", &id)) Sound_RegisterResources();
  }
  // Frees every argument after the call, so values passed in must not be used again.
  double FreeingCall(const char* name, std::vector<RValue> args, double preset = 99.0) {
    double v = Call(name, args, preset);
    for (RValue& a : args) RValue_Free(&a);
    return v;
  }
  std::string CallText(const char* name, std::vector<RValue> args) {
    CallBuiltin(result_, 0, name, args);
    return testvalues::ResultText(result_);
  }
  // Writes a WAV file into the save area.
  static void SaveWav(const char* name, const std::vector<uint8_t>& wav = SineWav(1, kRate, 100)) {
    char path[4096];
    LoadSave_SavePath(path, sizeof path, name);
    // fopen creates the file but not the folders leading to it.
    File_CreatePathDirectory(path);
    FILE* f = std::fopen(path, "wb");
    // A failed ASSERT leaves only this function, not the calling test, which would go on without
    // the file.
    ASSERT_NE(f, nullptr);
    std::fwrite(wav.data(), 1, wav.size(), f);
    std::fclose(f);
  }
};

TEST_F(SoundResourceTest, FieldsNamesAndReportsOfTheOlderTable) {
  StartAudio(false, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                     {"snd_b", "b.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  EXPECT_EQ(CallText("sound_get_name", {Real(1)}), "snd_b");
  EXPECT_EQ(CallText("sound_name", {Real(7)}), "<undefined>");
  // The cases run in order on one table: sound 1 can be deleted once, after which sound_exists and
  // the second delete find it gone.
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
    g_Errors.clear();
    std::vector<RValue> args;
    for (double a : c.args) args.push_back(Real(a));
    EXPECT_EQ(Call(c.name, args), c.result) << c.name << " " << c.args[0];
    EXPECT_EQ(g_Errors.empty() ? "" : g_Errors[0], std::string(c.report)) << c.name;
  }
}

TEST_F(SoundResourceTest, AddedFromTheSaveAreaDiscardedAndRestored) {
  StartAudio(false, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  SaveWav("tone.wav");
  // The failed add takes no slot, so the next one still gets index 1.
  EXPECT_EQ(FreeingCall("sound_add", {Text("missing.wav"), Real(0), Real(1)}), -1);
  double added = FreeingCall("sound_add", {Text("tone.wav"), Real(0), Real(0)});
  ASSERT_EQ(added, 1);
  // The sound is named after its file, without the extension.
  EXPECT_EQ(CallText("sound_get_name", {Real(added)}), "tone");
  EXPECT_EQ(FreeingCall("sound_get_preload", {Real(added)}), 0);
  // The pointer is kept through restore and discard, so both have to work on this same entry:
  // hardwareId goes from -1 to a valid index and back.
  CSound* s = Sound_Data(1);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->hardwareId, -1);  // not preloaded
  FreeingCall("sound_restore", {Real(added)});
  EXPECT_GE(s->hardwareId, 0);
  FreeingCall("sound_discard", {Real(added)});
  EXPECT_EQ(s->hardwareId, -1);
  // Replaced by a file of another kind, preloaded this time.
  EXPECT_EQ(FreeingCall("sound_replace", {Real(0), Text("tone.wav"), Real(2), Real(1)}), 1);
  // The new kind came with the replacement, and its preload flag of 1 gives the sound a hardwareId
  // at once.
  EXPECT_EQ(FreeingCall("sound_get_kind", {Real(0)}), 2);
  EXPECT_GE(Sound_Data(0)->hardwareId, 0);
  // A missing file is told by the return value alone, and no script error is reported.
  EXPECT_EQ(FreeingCall("sound_replace", {Real(0), Text("missing.wav"), Real(0), Real(1)}), 0);
  EXPECT_TRUE(g_Errors.empty());
}

// A broken WAV file is refused as a missing one is: sound_add gives -1 and sound_replace 0, and
// no sound library sees its bytes. A sound added from a good file plays; one of no WAV data is
// added without a sample, its log line naming it.
TEST_F(SoundResourceTest, BrokenWavFilesAreRefusedLikeMissingOnes) {
  StartAudio(false, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  for (const auto& [what, bytes] : BrokenWavs()) {
    SCOPED_TRACE(what);
    SaveWav("broken.wav", bytes);
    // Both settings are tried because the bytes must be checked even when loading is put off.
    for (double preload : {0.0, 1.0}) {
      EXPECT_EQ(FreeingCall("sound_add", {Text("broken.wav"), Real(0), Real(preload)}), -1);
      EXPECT_EQ(FreeingCall("sound_replace", {Real(0), Text("broken.wav"), Real(0), Real(preload)}), 0);
    }
    // Ten refusals or one, the table still holds just the sound it started with.
    EXPECT_EQ(Sound_Count(), 1);
  }
  SaveWav("tone.wav");
  double added = FreeingCall("sound_add", {Text("tone.wav"), Real(0), Real(1)});
  ASSERT_EQ(added, 1);
  CSound* s = Sound_Data(1);
  ASSERT_NE(s, nullptr);
  ASSERT_GE(s->hardwareId, 0);
  EXPECT_NE(Sound_MediaList()[static_cast<size_t>(s->hardwareId)].sample, nullptr);
  // Sound data in a file of another kind is no WAV data: the sound is added without a sample,
  // and the line that says so names the sound (named after its file).
  SaveWav("tone.snd", {'g', 'a', 'r', 'b', 'a', 'g', 'e'});
  {
    DebugConsoleCapture capture;
    // Accepted as sound 2 although its bytes are no WAV, unlike broken.wav, which is refused.
    ASSERT_EQ(FreeingCall("sound_add", {Text("tone.snd"), Real(0), Real(1)}), 2);
    EXPECT_NE(capture.console.text.find("Sound tone: not WAV data: not loaded\n"), std::string::npos)
        << capture.console.text;
  }
  CSound* garbage = Sound_Data(2);
  ASSERT_NE(garbage, nullptr);
  ASSERT_GE(garbage->hardwareId, 0);
  // A valid hardwareId does not promise a sample, so code that uses the media list has to allow
  // for null here.
  EXPECT_EQ(Sound_MediaList()[static_cast<size_t>(garbage->hardwareId)].sample, nullptr);
  EXPECT_TRUE(g_Errors.empty());
}

// With the audio layer on, sound_exists asks it, and the changing built-ins do nothing at all.
TEST_F(SoundResourceTest, TheAudioLayerLeavesTheChangesAlone) {
  StartAudio(true, {{"snd_a", "a.wav", 0, 1.0f, SineWav(1, kRate, 100)}});
  SaveWav("tone.wav");
  EXPECT_EQ(FreeingCall("sound_exists", {Real(0)}), 1);
  EXPECT_EQ(FreeingCall("sound_exists", {Real(1)}), 0);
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
  // The strings in the table are freed by the call, so each case can run only once.
  for (Case& c : cases) EXPECT_EQ(FreeingCall(c.name, c.args), 99.0) << c.name;
  // The older table is empty, so the answers of sound_exists above came from the audio layer.
  EXPECT_EQ(Sound_Count(), 0);
  EXPECT_TRUE(g_Errors.empty());
}

}  // namespace
