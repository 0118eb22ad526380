// The sound resource built-ins: query the sound table and add, replace, discard, restore and
// delete sounds at run time. They work on the older layer's table; while the audio layer is on,
// sound_exists asks the audio layer instead and the changing ones do nothing at all, leaving
// their result as it was.
#include "audio/audio.h"
#include "audio/audio_builtins.h"
#include "audio/sound.h"
#include "script/builtin_args.h"

using namespace builtin_args;

namespace {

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

void Sound_RegisterResources() { Function_AddAll(kSoundResourceBuiltins); }
