// Voices of the audio layer: choosing one (free, finished or stolen), starting, stopping,
// pausing and asking about it, by voice id or by sound.
#include "audio/audio_internal.h"
#include "base/console.h"
#include "base/files.h"

namespace {

// Turns play requests into OpenAL source calls or streaming requests, and answers later questions
// about them. A play call looks up the sound, claims a voice through Audio_ChooseVoice and
// Audio_AllocVoice, sets up its source, then starts it in Audio_PlayVoice. Voices live in
// g_Audio.voices and keep their source for life; what changes is the id, sound and flags. Plain
// sounds are controlled directly on the source, while streamed or compressed ones go through
// g_Audio.ogg and end later, when its Update finds the channel idle. A number from
// AUDIO_VOICE_ID_BASE up means one voice, a smaller one a sound.
ALuint SourceName(const CAudioVoice* v) {
  if (v == nullptr || v->source < 0 || v->source >= static_cast<int32_t>(g_Audio.sources.size())) return 0;
  return g_Audio.sources[static_cast<size_t>(v->source)];
}

// A voice without a usable source reports AL_INITIAL, which callers read as neither playing nor
// paused.
ALint SourceState(const CAudioVoice* v) {
  ALint state = AL_INITIAL;
  ALuint s = SourceName(v);
  if (s != 0) alGetSourcei(s, AL_SOURCE_STATE, &state);
  return state;
}

// A reused voice gets a new id in Audio_ChooseVoice, so an id held from an earlier sound stops
// matching and gives null. The music voice is not searched.
CAudioVoice* VoiceById(int32_t id) {
  for (CAudioVoice* v : g_Audio.voices)
    if (v->id == id) return v;
  return nullptr;
}

// Pauses a playing voice or resumes a paused one; a streamed voice goes through its channel.
void ChangePause(CAudioVoice* v, bool pause) {
  if (!v->active || Audio_Sound(v->sound) == nullptr) return;
  if (v->streamed) {
    if (pause) g_Audio.ogg.PauseSound(v->source);
    else g_Audio.ogg.ResumeSound(v->source);
    return;
  }
  // Only a playing source is paused and only a paused one resumed. Without this test a resume
  // would start a stopped source, or send a playing one back to its beginning.
  if (SourceState(v) != (pause ? AL_PLAYING : AL_PAUSED)) return;
  // Clears any earlier error, since OpenAL keeps it until it is read and the check below would
  // blame it on this call.
  alGetError();
  if (pause) alSourcePause(SourceName(v));
  else alSourcePlay(SourceName(v));
  if (ALenum e = alGetError(); e != AL_NO_ERROR)
    g_pDebugConsole->Output(pause ? "Error pausing sound %d error code %d\n" : "Error resuming sound %d error code %d\n",
                            v->sound, static_cast<int>(e));
}

}  // namespace

void Audio_PauseVoice(CAudioVoice* v) { ChangePause(v, true); }
void Audio_ResumeVoice(CAudioVoice* v) { ChangePause(v, false); }

namespace {

// Applies op to the voice with id n, or to every ordinary voice of sound n.
template <typename Op>
void ForVoices(int32_t n, Op op) {
  // Both kinds of number share one parameter, so this boundary alone decides between one voice and
  // all voices of a sound. Finished voices keep their old sound number and are passed to op too,
  // so op must test active itself, as the stop and pause functions do.
  if (n >= AUDIO_VOICE_ID_BASE) {
    if (CAudioVoice* v = VoiceById(n)) op(v);
    return;
  }
  for (CAudioVoice* v : g_Audio.voices)
    if (v->sound == n) op(v);
}

// Answers for one voice id, or true as soon as one voice of the sound passes the test. Unlike
// ForVoices it also asks the music voice, but only when n is a sound.
template <typename Test>
bool AnyVoice(int32_t n, Test test) {
  if (n >= AUDIO_VOICE_ID_BASE) {
    CAudioVoice* v = VoiceById(n);
    return v != nullptr && test(v);
  }
  for (CAudioVoice* v : g_Audio.voices)
    if (v->sound == n && test(v)) return true;
  CAudioVoice* m = g_Audio.music;
  return m != nullptr && m->sound == n && test(m);
}

}  // namespace

ALuint Audio_SourceName(const CAudioVoice* voice) { return SourceName(voice); }

// Marks the voice free for Audio_AllocVoice and detaches it from its emitter. It does not touch
// the source, so it must already be stopped or its channel idle.
void Audio_FinishVoice(CAudioVoice* v) {
  v->active = 0;
  v->stopRequested = 0;
  if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
}

// Tries in order: a free or finished voice, a new voice on an unused source, then stealing. Null
// means that no voice could be had at this priority. The caller must fill in the id, sound and
// priority of what it gets.
CAudioVoice* Audio_AllocVoice(double priority, int32_t sound) {
  CAudioSound* s = Audio_Sound(sound);
  bool streaming = s != nullptr && s->StreamedOrCompressed();
  for (CAudioVoice* v : g_Audio.voices) {
    if (!v->active) return v;
    if (!v->streamed) {
      ALint state = SourceState(v);
      // Nothing reports the natural end of a plain sound, so a voice can still be active after its
      // source has stopped. It is noticed and finished here, when a voice is needed.
      if (state == AL_STOPPED || state == AL_INITIAL) {
        Audio_FinishVoice(v);
        return v;
      }
    } else if (v->stopRequested && streaming) {
      // A streamed voice that is already stopping can be taken early, but only for another
      // streamed sound: the new request goes to the same channel. A plain sound would need the
      // source while the streaming thread may still be using it.
      if (v->emitter != nullptr) v->emitter->RemoveVoice(v);
      return v;
    }
  }
  int32_t count = static_cast<int32_t>(g_Audio.voices.size());
  // Voice i is created with source i, and COggAudio::Update relies on that match when it indexes
  // voices by source. The bound keeps ordinary voices below g_Audio.lastIndex.
  if (count < g_Audio.lastIndex) {
    CAudioVoice* v = new CAudioVoice;
    v->source = count;
    g_Audio.voices.push_back(v);
    return v;
  }
  // Steal the earliest voice of the lowest priority strictly below the new sound's.
  CAudioVoice* chosen = nullptr;
  double lowest = priority;
  for (CAudioVoice* v : g_Audio.voices) {
    // Stopping a streamed voice only posts a request, so its source is not free at once for a
    // plain sound.
    if (v->streamed && !streaming) continue;
    // With a new priority of 5 and voices at 7, 3, 1 and 1, lowest goes 5, 3, 1 and the first
    // voice at 1 is taken. If all voices are at 5 or more, nothing is stolen.
    if (v->priority < lowest) {
      lowest = v->priority;
      chosen = v;
    }
  }
  if (chosen == nullptr) return nullptr;
  Audio_StopVoice(chosen);
  return chosen;
}

bool Audio_PlayVoice(CAudioSound* sound, CAudioVoice* voice) {
  if (!sound->StreamedOrCompressed()) {
    // A plain sound without an OpenAL buffer cannot start, and the voice's flags are left as they
    // were.
    if (sound->buffer < 1) return false;
    ALuint src = SourceName(voice);
    alGetError();
    alSourcei(src, AL_BUFFER, static_cast<ALint>(sound->buffer));
    if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error setting sample buffer\n");
    alSourcei(src, AL_LOOPING, voice->loop ? AL_TRUE : AL_FALSE);
    alSourcePlay(src);
  } else {
    // The path is looked up on first play and kept in the sound, so later plays skip the search.
    // If it stays empty, COggAudio::PlaySound refuses the sound.
    if (sound->streamed && sound->streamPath.empty()) {
      char path[1025];
      LoadSave_BundlePath(path, sizeof path, sound->name.c_str());
      if (path[0] != 0 && LoadSave_BundleFileExists(sound->name.c_str())) sound->streamPath = path;
    }
    if (!g_Audio.ogg.PlaySound(voice->source, sound, voice->loop != 0)) return false;
  }
  // Clearing the stop request matters for a reused streamed voice: left set, Audio_AllocVoice
  // could hand the voice out again while it plays.
  voice->stopRequested = 0;
  // Compressed sounds count as streamed here too, which sends later stop and pause calls to the
  // channel instead of the source.
  voice->streamed = sound->StreamedOrCompressed() ? 1 : 0;
  voice->active = 1;
  return true;
}

// A plain voice is finished at once. A streamed one stays active with stopRequested set until its
// channel goes idle, so it still counts as playing for a while.
void Audio_StopVoice(CAudioVoice* v) {
  if (v == nullptr || !v->active) return;
  v->stopRequested = 1;
  if (!v->streamed) {
    alGetError();
    alSourceStop(SourceName(v));
    if (ALenum e = alGetError(); e != AL_NO_ERROR)
      g_pDebugConsole->Output("Error stopping sound %d error code %d\n", v->sound, static_cast<int>(e));
    Audio_FinishVoice(v);
  } else {
    g_Audio.ogg.StopSound(v->source);
  }
}

bool Audio_VoiceIsPlaying(CAudioVoice* v) {
  if (v == nullptr || !v->active) return false;
  // A streamed voice is playing until COggAudio::Update finishes it, whatever its source reports
  // at the moment.
  if (v->streamed) return true;
  ALint state = SourceState(v);
  // Paused counts as playing, because the sound has not ended.
  return state == AL_PLAYING || state == AL_PAUSED;
}

bool Audio_VoiceIsPaused(CAudioVoice* v) { return v != nullptr && v->active && SourceState(v) == AL_PAUSED; }

// Claims a voice and resets its per-play fields, but starts nothing. On null, *failure holds what
// the play functions return: 0 for an unknown sound, -1 when no voice could be had. *record is set
// only on success.
CAudioVoice* Audio_ChooseVoice(int32_t sound, int32_t loop, double priority, CAudioSound** record, int32_t* failure) {
  CAudioSound* s = Audio_Sound(sound);
  if (s == nullptr) {
    g_pDebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
    *failure = 0;
    return nullptr;
  }
  CAudioVoice* v = Audio_AllocVoice(priority, sound);
  *failure = -1;
  if (v == nullptr) return nullptr;
  v->id = g_Audio.nextVoiceId++;
  v->sound = sound;
  v->loop = loop > 0 ? 1 : 0;
  v->priority = priority;
  v->gain = 1.0f;
  v->fadeFrames = 0;
  *record = s;
  return v;
}

int32_t Audio_PlaySoundSimple(int32_t sound, double priority, int32_t loop) {
  if (!Audio_LayerOn()) return -1;
  CAudioSound* s = nullptr;
  int32_t failure = 0;
  CAudioVoice* v = Audio_ChooseVoice(sound, loop, priority, &s, &failure);
  if (v == nullptr) return failure;
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error before playing sample\n");
  ALuint src = SourceName(v);
  alSourcef(src, AL_MAX_DISTANCE, 100000.0f);
  alSourcef(src, AL_GAIN, s->gain);
  alSourcef(src, AL_PITCH, s->pitch);
  // Relative to the listener at position 0, the sound stays centred and keeps its volume wherever
  // the listener moves.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_TRUE);
  alSource3f(src, AL_POSITION, 0, 0, 0);
  alSource3f(src, AL_VELOCITY, 0, 0, 0);
  Audio_PlayVoice(s, v);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error playing simple sound\n");
  return v->id;
}

int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float falloffReference, float falloffMax,
                          float falloffFactor, int32_t loop, double priority) {
  if (!Audio_LayerOn()) return -1;
  CAudioSound* s = nullptr;
  int32_t failure = 0;
  CAudioVoice* v = Audio_ChooseVoice(sound, loop, priority, &s, &failure);
  if (v == nullptr) return failure;
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error prior to playing sample\n");
  ALuint src = SourceName(v);
  // A voice last used by Audio_PlaySoundSimple left its source listener-relative, so this must be
  // switched back for x, y and z to be world coordinates.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
  alSourcef(src, AL_GAIN, s->gain);
  alSourcef(src, AL_PITCH, s->pitch);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error setting sample buffer\n");
  alSourcef(src, AL_MAX_DISTANCE, falloffMax);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error playing sample\n");
  alSourcef(src, AL_REFERENCE_DISTANCE, falloffReference);
  alSourcef(src, AL_ROLLOFF_FACTOR, falloffFactor);
  alSource3f(src, AL_POSITION, x, y, z);
  alSource3f(src, AL_VELOCITY, 0, 0, 0);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error updating sample position\n");
  Audio_PlayVoice(s, v);
  return v->id;
}

void Audio_StopSound(int32_t n) {
  if (!Audio_LayerOn()) return;
  ForVoices(n, [](CAudioVoice* v) { Audio_StopVoice(v); });
}

void Audio_PauseSound(int32_t n) {
  if (!Audio_LayerOn()) return;
  ForVoices(n, Audio_PauseVoice);
}

void Audio_ResumeSound(int32_t n) {
  if (!Audio_LayerOn()) return;
  ForVoices(n, Audio_ResumeVoice);
}

void Audio_StopAll() {
  if (!Audio_LayerOn()) return;
  for (CAudioVoice* v : g_Audio.voices) Audio_StopVoice(v);
}

void Audio_PauseAll() {
  if (!Audio_LayerOn()) return;
  for (CAudioVoice* v : g_Audio.voices) Audio_PauseVoice(v);
}

void Audio_ResumeAll() {
  if (!Audio_LayerOn()) return;
  for (CAudioVoice* v : g_Audio.voices) Audio_ResumeVoice(v);
}

bool Audio_IsPlaying(int32_t n) {
  if (!Audio_LayerOn()) return false;
  return AnyVoice(n, Audio_VoiceIsPlaying);
}

bool Audio_IsPaused(int32_t n) {
  if (!Audio_LayerOn()) return false;
  return AnyVoice(n, Audio_VoiceIsPaused);
}

bool Audio_Exists(int32_t n) {
  if (!Audio_LayerOn()) return false;
  // A voice id exists only while its voice is active; a sound exists as long as it has a record,
  // playing or not.
  if (n >= AUDIO_VOICE_ID_BASE) return Audio_VoiceIsPlaying(VoiceById(n));
  return Audio_Sound(n) != nullptr;
}

int32_t Audio_GetType(int32_t sound) {
  if (!Audio_LayerOn()) return -1;
  CAudioSound* s = Audio_Sound(sound);
  if (s == nullptr) return -1;
  // Compressed sounds that are not streamed give 0 here, although they play through the streaming
  // channels.
  return s->streamed ? 1 : 0;
}

// Gives the length in seconds, -1 when it cannot be told. A voice id is first turned into its
// sound.
double Audio_SoundLength(int32_t n) {
  if (!Audio_LayerOn()) return -1.0;
  if (n >= AUDIO_VOICE_ID_BASE) {
    CAudioVoice* v = VoiceById(n);
    if (v == nullptr) return -1.0;
    n = v->sound;
  }
  CAudioSound* s = Audio_Sound(n);
  if (s == nullptr) return -1.0;
  // A negative length means not yet known; once worked out below it is stored and returned from
  // here.
  if (s->length >= 0.0f) return s->length;
  if (s->StreamedOrCompressed()) return 0.0;
  if (s->buffer == 0) return -1.0;
  ALint size = 0, channels = 0, bits = 0, frequency = 0;
  alGetError();
  alGetBufferi(s->buffer, AL_SIZE, &size);
  alGetBufferi(s->buffer, AL_CHANNELS, &channels);
  alGetBufferi(s->buffer, AL_BITS, &bits);
  alGetBufferi(s->buffer, AL_FREQUENCY, &frequency);
  // These bounds also protect the division: fewer than 8 bits would make bits / 8 zero.
  if (alGetError() != AL_NO_ERROR || channels < 1 || bits < 8 || frequency < 1) return -1.0;
  // Bytes per channel, then samples, then seconds: 176400 bytes of 16-bit stereo at 44100 Hz give
  // 88200, 44100 and 1.0.
  s->length = static_cast<float>((static_cast<double>(size) / channels) / (bits / 8) / frequency);
  return s->length;
}
