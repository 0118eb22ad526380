// The audio layer's built-ins and the registrar of the whole sound family. Indices, counts,
// loop flags and times are rounded to the nearest integer (halves to even); gains, pitches,
// priorities, positions and distances stay reals.
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

// Yes/no answers reach the script as the reals 1 and 0, so the queries below can be used in
// arithmetic as well as in conditions.
void SetBool(RValue& result, bool value) { SetReal(result, value ? 1.0 : 0.0); }

// BUILTIN names the function with an F_ prefix, which is the name the table at the end must use.
// This one tells a script whether the layer is on; the built-ins themselves exist either way.
BUILTIN(audio_system) { SetBool(Result, Audio_System()); }
BUILTIN(audio_listener_position) { Audio_ListenerPosition(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2)); }
BUILTIN(audio_listener_velocity) { Audio_ListenerVelocity(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2)); }
// Arguments 0 to 2 are the direction the listener faces and 3 to 5 its up direction, passed on as
// given without being normalised here.
BUILTIN(audio_listener_orientation) {
  Audio_ListenerOrientation(Float(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3), Float(argc, arg, 4),
                            Float(argc, arg, 5));
}
BUILTIN(audio_master_gain) { Audio_MasterGain(Float(argc, arg, 0)); }
BUILTIN(audio_falloff_set_model) { Audio_FalloffSetModel(Nearest(argc, arg, 0)); }
// The layer flag is tested here, before the argument is even read, so a call while the layer is
// off changes no channel count. The other built-ins leave that test to the functions they call.
BUILTIN(audio_channel_num) {
  if (Audio_System()) Audio_SetChannelCount(Nearest(argc, arg, 0));
}
// The number returned is what the other emitter built-ins take as argument 0, and
// audio_play_sound_on as well.
BUILTIN(audio_emitter_create) { SetReal(Result, Audio_EmitterCreate()); }
BUILTIN(audio_emitter_free) { Audio_EmitterFree(Nearest(argc, arg, 0)); }
BUILTIN(audio_emitter_exists) { SetBool(Result, Audio_EmitterExists(Nearest(argc, arg, 0))); }
BUILTIN(audio_emitter_position) {
  Audio_EmitterPosition(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3));
}
BUILTIN(audio_emitter_velocity) {
  Audio_EmitterVelocity(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3));
}
BUILTIN(audio_emitter_gain) { Audio_EmitterGain(Nearest(argc, arg, 0), Float(argc, arg, 1)); }
BUILTIN(audio_emitter_pitch) { Audio_EmitterPitch(Nearest(argc, arg, 0), Float(argc, arg, 1)); }
// The order is reference distance, maximum distance, factor, the same as arguments 4 to 6 of
// audio_play_sound_at.
BUILTIN(audio_emitter_falloff) {
  Audio_EmitterFalloff(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3));
}

// The result is set to -1 first, so a call refused by the type check still answers with a number
// that can't be a voice, as voices start at AUDIO_VOICE_ID_BASE. Priority comes before the loop
// flag here, the reverse of the other two play calls.
BUILTIN(audio_play_sound) {
  SetReal(Result, -1.0);
  static const uint32_t kinds[3] = {VALUE_REAL, VALUE_REAL, VALUE_REAL};
  if (!CheckArgTypes(argc, arg, 3, kinds)) return;
  SetReal(Result, Audio_PlaySoundSimple(Nearest(argc, arg, 0), Real(argc, arg, 1), Nearest(argc, arg, 2)));
}
// The emitter comes first and the sound second. Loop precedes priority, so the audio_play_sound
// order would round the priority into a loop flag: 0.4 would become 0.
BUILTIN(audio_play_sound_on) {
  SetReal(Result, Audio_PlaySound(Nearest(argc, arg, 0), Nearest(argc, arg, 1), Nearest(argc, arg, 2), Real(argc, arg, 3)));
}
// Nine arguments: sound, position (1 to 3), falloff (4 to 6), loop, priority. Position and falloff
// are narrowed to float, while priority keeps double precision.
BUILTIN(audio_play_sound_at) {
  SetReal(Result, Audio_PlaySoundAt(Nearest(argc, arg, 0), Float(argc, arg, 1), Float(argc, arg, 2), Float(argc, arg, 3),
                                    Float(argc, arg, 4), Float(argc, arg, 5), Float(argc, arg, 6), Nearest(argc, arg, 7),
                                    Real(argc, arg, 8)));
}
BUILTIN(audio_stop_sound) { Audio_StopSound(Nearest(argc, arg, 0)); }
BUILTIN(audio_pause_sound) { Audio_PauseSound(Nearest(argc, arg, 0)); }
BUILTIN(audio_resume_sound) { Audio_ResumeSound(Nearest(argc, arg, 0)); }
BUILTIN(audio_pause_all) { Audio_PauseAll(); }
BUILTIN(audio_resume_all) { Audio_ResumeAll(); }
BUILTIN(audio_stop_all) { Audio_StopAll(); }
BUILTIN(audio_is_playing) { SetBool(Result, Audio_IsPlaying(Nearest(argc, arg, 0))); }
BUILTIN(audio_is_paused) { SetBool(Result, Audio_IsPaused(Nearest(argc, arg, 0))); }
BUILTIN(audio_exists) { SetBool(Result, Audio_Exists(Nearest(argc, arg, 0))); }
BUILTIN(audio_get_type) { SetReal(Result, Audio_GetType(Nearest(argc, arg, 0))); }
BUILTIN(audio_sound_gain) { Audio_SoundGain(Nearest(argc, arg, 0), Float(argc, arg, 1), Nearest(argc, arg, 2)); }
BUILTIN(audio_sound_pitch) { Audio_SoundPitch(Nearest(argc, arg, 0), Float(argc, arg, 1)); }
BUILTIN(audio_sound_length) { SetReal(Result, Audio_SoundLength(Nearest(argc, arg, 0))); }
// The flag is rounded before the comparison, so 0.5 becomes 0 and plays once, 0.6 becomes 1 and
// loops, and a negative value doesn't loop. No voice number is returned, because music has one
// fixed voice.
BUILTIN(audio_play_music) { Audio_PlayMusic(Nearest(argc, arg, 0), Nearest(argc, arg, 1) > 0); }
BUILTIN(audio_stop_music) { Audio_StopMusic(); }
BUILTIN(audio_pause_music) { Audio_PauseMusic(); }
BUILTIN(audio_resume_music) { Audio_ResumeMusic(); }
BUILTIN(audio_music_is_playing) { SetBool(Result, Audio_MusicIsPlaying()); }
// With no sound to name, the gain is argument 0 and the time argument 1, one place earlier than in
// audio_sound_gain.
BUILTIN(audio_music_gain) { Audio_MusicGain(Float(argc, arg, 0), Nearest(argc, arg, 1)); }

}  // namespace

// Each row holds the script name, the function and its argument count. The count must stay one
// above the highest argument index the function reads: audio_play_sound_at reads 0 to 8 and is
// listed with 9.
const BuiltinSpec g_AudioBuiltins[] = {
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
// Derived from the array, so a new row is counted without an edit here.
const int g_AudioBuiltinCount = sizeof g_AudioBuiltins / sizeof g_AudioBuiltins[0];

// Registers three tables whatever the layer flag says, so scripts find the audio names even while
// the layer is off; whether a call does anything is decided when it runs.
void Sound_RegisterBuiltins() {
  Function_AddAll(g_OlderSoundBuiltins, static_cast<size_t>(g_OlderSoundBuiltinCount));
  Function_AddAll(g_AudioBuiltins, static_cast<size_t>(g_AudioBuiltinCount));
  Function_AddAll(g_CDBuiltins, static_cast<size_t>(g_CDBuiltinCount));
}
