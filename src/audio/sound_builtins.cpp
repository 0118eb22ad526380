// The older layer's sound built-ins, the CD built-ins and MCI_command. The older ones do
// nothing at all while the audio layer is on or under -noaudio; a missing sound is the run-time
// error "Sound does not exist.". Also the sound resource built-ins, which query and change the
// older layer's table: while the audio layer is on, sound_exists asks the audio layer instead
// and the changing ones do nothing at all, leaving their result as it was.
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "audio/cd_audio.h"
#include "audio/sound.h"
#include "base/game_config.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

bool OlderLayerActive() { return !Audio_System() && g_CommandLineFlags.audio; }

// The sound named by argument 0, or null after reporting that it does not exist.
CSound* CheckedSound(int argc, RValue* arg) {
  CSound* s = Sound_Data(Nearest(argc, arg, 0));
  if (s == nullptr) Builtin_ReportRuntime("Sound does not exist.", false);
  return s;
}

// The older built-ins that only check their sound.
BUILTIN(sound_check_only) {
  if (OlderLayerActive()) CheckedSound(argc, arg);
}

// The 3-D settings check their sound whichever layer is on.
BUILTIN(sound_check_always) { CheckedSound(argc, arg); }

BUILTIN(sound_no_effect) {}

void PlaySound(int argc, RValue* arg, bool loop) {
  if (!OlderLayerActive()) return;
  CSound* s = CheckedSound(argc, arg);
  if (s == nullptr) return;
  int32_t id = s->GetSoundID();
  Sound_Play(s->fileName.c_str(), id, loop);
  Sound_SetVolume(id, s->volume, 1);
}

BUILTIN(sound_play) { PlaySound(argc, arg, false); }
BUILTIN(sound_loop) { PlaySound(argc, arg, true); }

BUILTIN(sound_stop) {
  if (!OlderLayerActive()) return;
  if (CSound* s = CheckedSound(argc, arg)) Sound_Stop(s->fileName.c_str(), s->hardwareId);
}

BUILTIN(sound_stop_all) {
  if (OlderLayerActive()) Sound_StopAll();
}

BUILTIN(sound_isplaying) {
  if (!OlderLayerActive()) return;
  CSound* s = Sound_Data(Nearest(argc, arg, 0));
  SetReal(Result, s != nullptr && Sound_IsPlaying(s->fileName.c_str(), s->hardwareId) ? 1.0 : 0.0);
}

BUILTIN(sound_volume) {
  if (!OlderLayerActive()) return;
  CSound* s = CheckedSound(argc, arg);
  if (s == nullptr) return;
  s->volume = Real(argc, arg, 1);
  Sound_SetVolume(s->hardwareId, s->volume, 1);
}

BUILTIN(sound_fade) {
  if (!OlderLayerActive()) return;
  if (CSound* s = CheckedSound(argc, arg)) Sound_SetVolume(s->hardwareId, Real(argc, arg, 1), Nearest(argc, arg, 2));
}

BUILTIN(sound_global_volume) {
  if (OlderLayerActive() && Sound_Hardware() != nullptr)
    Sound_Hardware()->SetMasterVolume(static_cast<float>(Real(argc, arg, 0)));
}

// --- CD audio and media commands ------------------------------------------------------------

BUILTIN(cd_init) { CD_Init(); }
BUILTIN(cd_present) { SetReal(Result, CD_Present() ? 1.0 : 0.0); }
BUILTIN(cd_number) { SetReal(Result, CD_Number()); }
BUILTIN(cd_playing) { SetReal(Result, CD_Playing() ? 1.0 : 0.0); }
BUILTIN(cd_paused) { SetReal(Result, CD_Paused() ? 1.0 : 0.0); }
BUILTIN(cd_track) { SetReal(Result, CD_Track()); }
BUILTIN(cd_length) { SetReal(Result, CD_Length()); }
BUILTIN(cd_track_length) { SetReal(Result, CD_TrackLength(Nearest(argc, arg, 0))); }
BUILTIN(cd_position) { SetReal(Result, CD_Position()); }
BUILTIN(cd_track_position) { SetReal(Result, CD_TrackPosition()); }
BUILTIN(cd_play) { CD_Play(Nearest(argc, arg, 0), Nearest(argc, arg, 1)); }
BUILTIN(cd_stop) { CD_Stop(); }
BUILTIN(cd_pause) { CD_Pause(); }
BUILTIN(cd_resume) { CD_Resume(); }
BUILTIN(cd_set_position) { CD_SetPosition(Nearest(argc, arg, 0)); }
BUILTIN(cd_set_track_position) { CD_SetTrackPosition(Nearest(argc, arg, 0)); }
BUILTIN(cd_open_door) { CD_OpenDoor(); }
BUILTIN(cd_close_door) { CD_CloseDoor(); }

BUILTIN(MCI_command) {
  const char* text = TextArg(argc, arg, 0);
  std::string reply = MCI_Command(text != nullptr ? text : "");
  SetString(Result, reply.c_str(), reply.size());
}

// --- the sound resource built-ins ---

CSound* SoundArg(int argc, RValue* arg, int i = 0) { return Sound_Data(Nearest(argc, arg, i)); }

BUILTIN(sound_exists) {
  int index = Nearest(argc, arg, 0);
  bool exists = Audio_System() ? Audio_Exists(index) : Sound_Exists(index);
  SetReal(Result, exists ? 1 : 0);
}

BUILTIN(sound_get_name) { SetOwnedString(Result, Sound_Name(Nearest(argc, arg, 0))); }

BUILTIN(sound_get_kind) {
  SetReal(Result, -1);
  const CSound* s = SoundArg(argc, arg);
  if (s != nullptr) SetReal(Result, s->kind);
}

BUILTIN(sound_get_preload) {
  SetReal(Result, -1);
  const CSound* s = SoundArg(argc, arg);
  if (s != nullptr) SetReal(Result, s->preload);
}

// Frees the sound's loaded sample; playing it loads it again.
BUILTIN(sound_discard) {
  if (Audio_System()) return;
  CSound* s = SoundArg(argc, arg);
  if (s != nullptr) s->Discard();
}

// Loads the sound's sample again when it was discarded.
BUILTIN(sound_restore) {
  if (Audio_System()) return;
  CSound* s = SoundArg(argc, arg);
  if (s != nullptr) s->GetSoundID();
}

// (fname, kind, preload): the new index, or -1 when the file cannot be read.
BUILTIN(sound_add) {
  if (Audio_System()) return;
  SetReal(Result, Sound_Add(TextOrEmpty(argc, arg, 0), Nearest(argc, arg, 1), Bool(argc, arg, 2)));
}

// (ind, fname, kind, preload): 1 when the file was read into the sound, else 0.
BUILTIN(sound_replace) {
  if (Audio_System()) return;
  SetReal(Result, 0);
  int index = Nearest(argc, arg, 0);
  if (!Sound_Exists(index)) {
    Builtin_ReportRuntime("Trying to replace non-existing sound.", false);
    return;
  }
  bool ok = Sound_Replace(index, TextOrEmpty(argc, arg, 1), Nearest(argc, arg, 2), Bool(argc, arg, 3));
  SetReal(Result, ok ? 1 : 0);
}

BUILTIN(sound_delete) {
  if (Audio_System()) return;
  DeleteResource(Result, Nearest(argc, arg, 0), Sound_Exists, Sound_Delete, "sound");
}

const BuiltinSpec kSoundResourceBuiltins[] = {
    {"sound_exists", F_sound_exists, 1},
    {"sound_get_name", F_sound_get_name, 1},
    {"sound_name", F_sound_get_name, 1},
    {"sound_get_kind", F_sound_get_kind, 1},
    {"sound_get_preload", F_sound_get_preload, 1},
    {"sound_discard", F_sound_discard, 1},
    {"sound_restore", F_sound_restore, 1},
    {"sound_add", F_sound_add, 3},
    {"sound_replace", F_sound_replace, 4},
    {"sound_delete", F_sound_delete, 1},
};

}  // namespace

const BuiltinSpec g_OlderSoundBuiltins[] = {
    {"sound_play", F_sound_play, 1},
    {"sound_loop", F_sound_loop, 1},
    {"sound_stop", F_sound_stop, 1},
    {"sound_stop_all", F_sound_stop_all, 0},
    {"sound_isplaying", F_sound_isplaying, 1},
    {"sound_volume", F_sound_volume, 2},
    {"sound_fade", F_sound_fade, 3},
    {"sound_pan", F_sound_check_only, 2},
    {"sound_background_tempo", F_sound_no_effect, 1},
    {"sound_global_volume", F_sound_global_volume, 1},
    {"sound_set_search_directory", F_sound_no_effect, 1},
    {"sound_effect_set", F_sound_check_only, 2},
    {"sound_effect_chorus", F_sound_check_only, 8},
    {"sound_effect_compressor", F_sound_check_only, 7},
    {"sound_effect_echo", F_sound_check_only, 6},
    {"sound_effect_flanger", F_sound_check_only, 8},
    {"sound_effect_gargle", F_sound_check_only, 3},
    {"sound_effect_equalizer", F_sound_check_only, 4},
    {"sound_effect_reverb", F_sound_check_only, 5},
    {"sound_3d_set_sound_position", F_sound_check_only, 4},
    {"sound_3d_set_sound_velocity", F_sound_check_always, 4},
    {"sound_3d_set_sound_distance", F_sound_check_always, 3},
    {"sound_3d_set_sound_cone", F_sound_check_always, 7},
};
const int g_OlderSoundBuiltinCount = sizeof g_OlderSoundBuiltins / sizeof g_OlderSoundBuiltins[0];

const BuiltinSpec g_CDBuiltins[] = {
    {"cd_init", F_cd_init, 0},
    {"cd_present", F_cd_present, 0},
    {"cd_number", F_cd_number, 0},
    {"cd_playing", F_cd_playing, 0},
    {"cd_paused", F_cd_paused, 0},
    {"cd_track", F_cd_track, 0},
    {"cd_length", F_cd_length, 0},
    {"cd_track_length", F_cd_track_length, 1},
    {"cd_position", F_cd_position, 0},
    {"cd_track_position", F_cd_track_position, 0},
    {"cd_play", F_cd_play, 2},
    {"cd_stop", F_cd_stop, 0},
    {"cd_pause", F_cd_pause, 0},
    {"cd_resume", F_cd_resume, 0},
    {"cd_set_position", F_cd_set_position, 1},
    {"cd_set_track_position", F_cd_set_track_position, 1},
    {"cd_open_door", F_cd_open_door, 0},
    {"cd_close_door", F_cd_close_door, 0},
    {"MCI_command", F_MCI_command, 1},
};
const int g_CDBuiltinCount = sizeof g_CDBuiltins / sizeof g_CDBuiltins[0];

void Sound_RegisterResources() { Function_AddAll(kSoundResourceBuiltins); }
