// The audio layer's music voice, gains, pitch and its per-frame update.
#include "audio/audio_internal.h"
#include "audio/sound.h"
#include "base/console.h"

namespace {

// Controls the music voice, gains and pitch, and runs the per-frame update. Gain setters store a
// value or set up a fade; the tick advances the fades and writes the combined gain to the sources.
// A plain music that must wait for a streamed one to stop is parked in the pending fields, and the
// tick starts it. Numbers from AUDIO_VOICE_ID_BASE up mean voices, lower ones sounds.
int (*g_RoomSpeed)() = nullptr;

// The music voice is not in this list, so its id finds nothing here.
CAudioVoice* OrdinaryVoice(int32_t id) {
  for (CAudioVoice* v : g_Audio.voices)
    if (v->id == id) return v;
  return nullptr;
}

// Zero milliseconds sets the gain at once and cancels a running fade. Otherwise the fade starts
// from the current gain: 1.0 to 0.0 over 1000 ms at speed 30 takes 30 frames of -1/30 each.
void SetFade(float* gain, float* step, int32_t* framesLeft, float target, int32_t milliseconds) {
  if (milliseconds == 0) {
    *gain = target;
    *framesLeft = 0;
    return;
  }
  int32_t frames = Audio_FadeFrames(milliseconds);
  *step = (target - *gain) / static_cast<float>(frames);
  *framesLeft = frames;
}

}  // namespace

void Audio_SetRoomSpeedQuery(int (*query)()) { g_RoomSpeed = query; }

// Whole-number arithmetic: at speed 60 a frame counts as 16 ms, so 1000 ms gives 62 frames. The
// result is at least 1, because SetFade divides by it.
int32_t Audio_FadeFrames(int32_t milliseconds) {
  int speed = g_RoomSpeed != nullptr ? g_RoomSpeed() : 0;
  if (speed <= 0) speed = 30;
  int32_t period = 1000 / speed;
  // A speed above 1000 gives a period of 0, which would divide by zero below.
  if (period < 1) period = 1;
  int32_t frames = milliseconds / period;
  return frames < 1 ? 1 : frames;
}

void Audio_FadeStep(float* gain, float step, int32_t* frames) {
  float g = *gain + step;
  *gain = g < 0.0f ? 0.0f : g > 1.0f ? 1.0f : g;
  --*frames;
}

void Audio_PlayMusic(int32_t sound, bool loop) {
  if (!Audio_LayerOn() || g_Audio.music == nullptr) return;
  CAudioSound* s = Audio_Sound(sound);
  if (s == nullptr) {
    g_pDebugConsole->Output("Error: no sound exists for soundid %d\n", sound);
    return;
  }
  CAudioVoice* m = g_Audio.music;
  Audio_StopVoice(m);
  if (m->active && !s->StreamedOrCompressed()) {
    // A streamed music is still winding down: the plain one starts once it has stopped.
    g_Audio.pending = 1;
    g_Audio.pendingSound = sound;
    g_Audio.pendingLoop = loop ? 1 : 0;
    return;
  }
  m->loop = loop ? 1 : 0;
  m->sound = sound;
  m->priority = 0.0;
  ALuint src = Audio_SourceName(m);
  // The music voice's gain is not reset here, so a level set by Audio_MusicGain carries over to
  // the next piece.
  alSourcef(src, AL_GAIN, m->gain * s->gain);
  alSourcef(src, AL_PITCH, s->pitch);
  Audio_PlayVoice(s, m);
}

void Audio_StopMusic() {
  if (!Audio_LayerOn()) return;
  g_Audio.pending = 0;
  Audio_StopVoice(g_Audio.music);
}

void Audio_PauseMusic() {
  if (Audio_LayerOn()) Audio_PauseVoice(g_Audio.music);
  else if (g_Audio.legacy != nullptr) g_Audio.legacy->PauseMusic();
}

void Audio_ResumeMusic() {
  if (Audio_LayerOn()) Audio_ResumeVoice(g_Audio.music);
  else if (g_Audio.legacy != nullptr) g_Audio.legacy->ResumeMusic();
}

bool Audio_MusicIsPlaying() { return Audio_LayerOn() && Audio_VoiceIsPlaying(g_Audio.music); }

void Audio_MusicGain(float gain, int32_t milliseconds) {
  if (!Audio_LayerOn() || g_Audio.music == nullptr) return;
  CAudioVoice* m = g_Audio.music;
  SetFade(&m->gain, &m->gainStep, &m->fadeFrames, gain, milliseconds);
}

void Audio_SoundGain(int32_t n, float gain, int32_t milliseconds) {
  if (!Audio_LayerOn()) return;
  if (n >= AUDIO_VOICE_ID_BASE) {
    if (CAudioVoice* v = OrdinaryVoice(n)) SetFade(&v->gain, &v->gainStep, &v->fadeFrames, gain, milliseconds);
  } else if (CAudioSound* s = Audio_Sound(n)) {
    SetFade(&s->gain, &s->gainStep, &s->fadeFrames, gain, milliseconds);
  }
}

// A voice's pitch reaches its source at once; a sound's pitch is only stored, for later plays to
// read.
void Audio_SoundPitch(int32_t n, float pitch) {
  if (!Audio_LayerOn()) return;
  if (n >= AUDIO_VOICE_ID_BASE) {
    if (CAudioVoice* v = OrdinaryVoice(n)) {
      v->pitch = pitch;
      alSourcef(Audio_SourceName(v), AL_PITCH, pitch);
    }
  } else if (CAudioSound* s = Audio_Sound(n)) {
    s->pitch = pitch;
  }
}

void Audio_MasterGain(float gain) {
  if (!Audio_LayerOn()) return;
  alListenerf(AL_GAIN, gain > 0.0f ? gain : 0.0f);
}

void Audio_Tick() {
  if (!Audio_LayerOn() || g_Audio.suspended) return;
  Audio_PushListener();
  Audio_CheckALError("Audio_Tick Start");
  // Comes before the pending test, so that if the music voice goes inactive here, the waiting
  // music starts in the same frame.
  g_Audio.ogg.Update(g_Audio.voices, g_Audio.music);
  if (g_Audio.pending && g_Audio.music != nullptr && !g_Audio.music->active) {
    // Cleared before the call, because Audio_PlayMusic may set it again.
    g_Audio.pending = 0;
    Audio_PlayMusic(g_Audio.pendingSound, g_Audio.pendingLoop != 0);
  }
  for (CAudioSound* s : g_Audio.sounds)
    if (s != nullptr && s->fadeFrames > 0) Audio_FadeStep(&s->gain, s->gainStep, &s->fadeFrames);
  auto updateVoice = [](CAudioVoice* v) {
    if (v->fadeFrames > 0) Audio_FadeStep(&v->gain, v->gainStep, &v->fadeFrames);
    if (!v->active || v->source < 0) return;
    CAudioSound* s = Audio_Sound(v->sound);
    // Voice 0.5, sound 0.8 and emitter 0.5 give a source gain of 0.2.
    float gain = v->gain * (s != nullptr ? s->gain : 1.0f);
    if (v->emitter != nullptr) gain *= v->emitter->gain;
    alSourcef(Audio_SourceName(v), AL_GAIN, gain);
  };
  for (CAudioVoice* v : g_Audio.voices) updateVoice(v);
  if (g_Audio.music != nullptr) updateVoice(g_Audio.music);
  Audio_UpdateEmitters();
  Audio_CheckALError("Audio_Tick End");
}
