// The audio layer's built-ins and the registrar of the whole sound family. Indices, counts,
// loop flags and times are rounded to the nearest integer (halves to even); gains, pitches,
// priorities, positions and distances stay reals.
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "library/library_args.h"
#include "library/library_report.h"

using namespace library_args;

namespace {

#define AUDIO_BUILTIN(name) void F_##name(RValue& Result, CInstance*, CInstance*, int argc, RValue* arg)

float F(int argc, RValue* arg, int i) { return static_cast<float>(Arg(argc, arg, i)); }
void SetBool(RValue& result, bool value) { SetReal(result, value ? 1.0 : 0.0); }

AUDIO_BUILTIN(audio_system) { SetBool(Result, Audio_System()); }
AUDIO_BUILTIN(audio_listener_position) { Audio_ListenerPosition(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2)); }
AUDIO_BUILTIN(audio_listener_velocity) { Audio_ListenerVelocity(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2)); }
AUDIO_BUILTIN(audio_listener_orientation) {
  Audio_ListenerOrientation(F(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3), F(argc, arg, 4),
                            F(argc, arg, 5));
}
AUDIO_BUILTIN(audio_master_gain) { Audio_MasterGain(F(argc, arg, 0)); }
AUDIO_BUILTIN(audio_falloff_set_model) { Audio_FalloffSetModel(Rounded(argc, arg, 0)); }
AUDIO_BUILTIN(audio_channel_num) {
  if (Audio_System()) Audio_SetChannelCount(Rounded(argc, arg, 0));
}
AUDIO_BUILTIN(audio_emitter_create) { SetReal(Result, Audio_EmitterCreate()); }
AUDIO_BUILTIN(audio_emitter_free) { Audio_EmitterFree(Rounded(argc, arg, 0)); }
AUDIO_BUILTIN(audio_emitter_exists) { SetBool(Result, Audio_EmitterExists(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_emitter_position) {
  Audio_EmitterPosition(Rounded(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3));
}
AUDIO_BUILTIN(audio_emitter_velocity) {
  Audio_EmitterVelocity(Rounded(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3));
}
AUDIO_BUILTIN(audio_emitter_gain) { Audio_EmitterGain(Rounded(argc, arg, 0), F(argc, arg, 1)); }
AUDIO_BUILTIN(audio_emitter_pitch) { Audio_EmitterPitch(Rounded(argc, arg, 0), F(argc, arg, 1)); }
AUDIO_BUILTIN(audio_emitter_falloff) {
  Audio_EmitterFalloff(Rounded(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3));
}

AUDIO_BUILTIN(audio_play_sound) {
  SetReal(Result, -1.0);
  static const uint32_t kinds[3] = {VALUE_REAL, VALUE_REAL, VALUE_REAL};
  if (!CheckArgTypes(argc, arg, 3, kinds)) return;
  SetReal(Result, Audio_PlaySoundSimple(Rounded(argc, arg, 0), Arg(argc, arg, 1), Rounded(argc, arg, 2)));
}
AUDIO_BUILTIN(audio_play_sound_on) {
  SetReal(Result, Audio_PlaySound(Rounded(argc, arg, 0), Rounded(argc, arg, 1), Rounded(argc, arg, 2), Arg(argc, arg, 3)));
}
AUDIO_BUILTIN(audio_play_sound_at) {
  SetReal(Result, Audio_PlaySoundAt(Rounded(argc, arg, 0), F(argc, arg, 1), F(argc, arg, 2), F(argc, arg, 3),
                                    F(argc, arg, 4), F(argc, arg, 5), F(argc, arg, 6), Rounded(argc, arg, 7),
                                    Arg(argc, arg, 8)));
}
AUDIO_BUILTIN(audio_stop_sound) { Audio_StopSound(Rounded(argc, arg, 0)); }
AUDIO_BUILTIN(audio_pause_sound) { Audio_PauseSound(Rounded(argc, arg, 0)); }
AUDIO_BUILTIN(audio_resume_sound) { Audio_ResumeSound(Rounded(argc, arg, 0)); }
AUDIO_BUILTIN(audio_pause_all) { Audio_PauseAll(); }
AUDIO_BUILTIN(audio_resume_all) { Audio_ResumeAll(); }
AUDIO_BUILTIN(audio_stop_all) { Audio_StopAll(); }
AUDIO_BUILTIN(audio_is_playing) { SetBool(Result, Audio_IsPlaying(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_is_paused) { SetBool(Result, Audio_IsPaused(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_exists) { SetBool(Result, Audio_Exists(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_get_type) { SetReal(Result, Audio_GetType(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_sound_gain) { Audio_SoundGain(Rounded(argc, arg, 0), F(argc, arg, 1), Rounded(argc, arg, 2)); }
AUDIO_BUILTIN(audio_sound_pitch) { Audio_SoundPitch(Rounded(argc, arg, 0), F(argc, arg, 1)); }
AUDIO_BUILTIN(audio_sound_length) { SetReal(Result, Audio_SoundLength(Rounded(argc, arg, 0))); }
AUDIO_BUILTIN(audio_play_music) { Audio_PlayMusic(Rounded(argc, arg, 0), Rounded(argc, arg, 1) > 0); }
AUDIO_BUILTIN(audio_stop_music) { Audio_StopMusic(); }
AUDIO_BUILTIN(audio_pause_music) { Audio_PauseMusic(); }
AUDIO_BUILTIN(audio_resume_music) { Audio_ResumeMusic(); }
AUDIO_BUILTIN(audio_music_is_playing) { SetBool(Result, Audio_MusicIsPlaying()); }
AUDIO_BUILTIN(audio_music_gain) { Audio_MusicGain(F(argc, arg, 0), Rounded(argc, arg, 1)); }

}  // namespace

const SoundBuiltin g_AudioBuiltins[] = {
    {"audio_system", F_audio_system, 0},
    {"audio_listener_position", F_audio_listener_position, 3},
    {"audio_listener_velocity", F_audio_listener_velocity, 3},
    {"audio_listener_orientation", F_audio_listener_orientation, 6},
    {"audio_master_gain", F_audio_master_gain, 1},
    {"audio_falloff_set_model", F_audio_falloff_set_model, 1},
    {"audio_channel_num", F_audio_channel_num, 1},
    {"audio_emitter_create", F_audio_emitter_create, 0},
    {"audio_emitter_free", F_audio_emitter_free, 1},
    {"audio_emitter_exists", F_audio_emitter_exists, 1},
    {"audio_emitter_position", F_audio_emitter_position, 4},
    {"audio_emitter_velocity", F_audio_emitter_velocity, 4},
    {"audio_emitter_gain", F_audio_emitter_gain, 2},
    {"audio_emitter_pitch", F_audio_emitter_pitch, 2},
    {"audio_emitter_falloff", F_audio_emitter_falloff, 4},
    {"audio_play_sound", F_audio_play_sound, 3},
    {"audio_play_sound_on", F_audio_play_sound_on, 4},
    {"audio_play_sound_at", F_audio_play_sound_at, 9},
    {"audio_stop_sound", F_audio_stop_sound, 1},
    {"audio_pause_sound", F_audio_pause_sound, 1},
    {"audio_resume_sound", F_audio_resume_sound, 1},
    {"audio_pause_all", F_audio_pause_all, 0},
    {"audio_resume_all", F_audio_resume_all, 0},
    {"audio_stop_all", F_audio_stop_all, 0},
    {"audio_is_playing", F_audio_is_playing, 1},
    {"audio_is_paused", F_audio_is_paused, 1},
    {"audio_exists", F_audio_exists, 1},
    {"audio_get_type", F_audio_get_type, 1},
    {"audio_sound_gain", F_audio_sound_gain, 3},
    {"audio_sound_pitch", F_audio_sound_pitch, 2},
    {"audio_sound_length", F_audio_sound_length, 1},
    {"audio_play_music", F_audio_play_music, 2},
    {"audio_stop_music", F_audio_stop_music, 0},
    {"audio_pause_music", F_audio_pause_music, 0},
    {"audio_resume_music", F_audio_resume_music, 0},
    {"audio_music_is_playing", F_audio_music_is_playing, 0},
    {"audio_music_gain", F_audio_music_gain, 2},
};
const int g_AudioBuiltinCount = sizeof g_AudioBuiltins / sizeof g_AudioBuiltins[0];

void Sound_RegisterBuiltins() {
  const struct {
    const SoundBuiltin* table;
    int count;
  } kTables[] = {{g_OlderSoundBuiltins, g_OlderSoundBuiltinCount},
                 {g_AudioBuiltins, g_AudioBuiltinCount},
                 {g_CDBuiltins, g_CDBuiltinCount}};
  for (const auto& t : kTables)
    for (int i = 0; i < t.count; ++i) Function_Add(t.table[i].name, t.table[i].function, t.table[i].argCount);
}
