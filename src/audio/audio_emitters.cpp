// Positional sound: emitters that voices play on, the one listener, and the distance model.
#include "audio/audio_internal.h"
#include "base/console.h"

namespace {

// Keeps a growable table of emitter records addressed by index, attaches playing voices to them,
// and holds the listener's settings. The position, velocity and gain setters only store values: a
// play copies them onto the voice's source, and the per-frame pass afterwards moves the sources of
// playing voices and lets go of the others. Pitch and falloff changes are sent at once to attached
// voices, because the per-frame pass does not repeat them. A freed emitter keeps its record, so
// the next create can hand out the same index.
constexpr size_t EMITTER_GROWTH = 8;

CAudioEmitter* Emitter(int32_t index) {
  if (index < 0 || index >= static_cast<int32_t>(g_Audio.emitters.size())) return nullptr;
  return g_Audio.emitters[static_cast<size_t>(index)];
}

}  // namespace

// Takes the first slot that is empty or whose voice is inactive, so the list grows only when every
// slot holds an active voice.
void CAudioEmitter::AddVoice(CAudioVoice* voice) {
  voice->emitter = this;
  for (CAudioVoice*& slot : voices)
    if (slot == nullptr || !slot->active) {
      slot = voice;
      return;
    }
  voices.push_back(voice);
}

// Empties the slot instead of erasing it, so the vector keeps its size and the other slots stay
// where they are; AddVoice fills the hole later.
void CAudioEmitter::RemoveVoice(CAudioVoice* voice) {
  for (CAudioVoice*& slot : voices)
    if (slot == voice) slot = nullptr;
  voice->emitter = nullptr;
}

// Returns the lowest free index, or -1 while the layer is off. When all are taken the table grows
// by EMITTER_GROWTH null slots and only the first gets a record: with 8 in use, the call resizes
// to 16 and returns 8, and later calls fill 9 to 15 as needed.
int32_t Audio_EmitterCreate() {
  if (!Audio_LayerOn()) return -1;
  for (size_t i = 0; i < g_Audio.emitters.size(); ++i) {
    CAudioEmitter*& e = g_Audio.emitters[i];
    if (e == nullptr) e = new CAudioEmitter;
    else if (e->inUse) continue;
    e->inUse = 1;  // a reused emitter keeps the settings it had
    return static_cast<int32_t>(i);
  }
  size_t first = g_Audio.emitters.size();
  g_Audio.emitters.resize(first + EMITTER_GROWTH, nullptr);
  g_Audio.emitters[first] = new CAudioEmitter;
  g_Audio.emitters[first]->inUse = 1;
  return static_cast<int32_t>(first);
}

void Audio_EmitterFree(int32_t index) {
  if (!Audio_LayerOn()) return;
  CAudioEmitter* e = Emitter(index);
  if (e == nullptr) return;
  // Copied first: stopping a plain voice takes it off the emitter.
  std::vector<CAudioVoice*> attached = e->voices;
  for (CAudioVoice* v : attached)
    if (v != nullptr && v->active && v->source >= 0) Audio_StopSound(v->id);
  e->inUse = 0;
}

// A freed emitter still has its record but answers false, since inUse decides.
bool Audio_EmitterExists(int32_t index) {
  CAudioEmitter* e = Emitter(index);
  return e != nullptr && e->inUse;
}

void Audio_EmitterPosition(int32_t index, float x, float y, float z) {
  CAudioEmitter* e = Audio_LayerOn() ? Emitter(index) : nullptr;
  if (e == nullptr) return;
  e->x = x, e->y = y, e->z = z;
}

void Audio_EmitterVelocity(int32_t index, float x, float y, float z) {
  CAudioEmitter* e = Audio_LayerOn() ? Emitter(index) : nullptr;
  if (e == nullptr) return;
  e->vx = x, e->vy = y, e->vz = z;
}

void Audio_EmitterGain(int32_t index, float gain) {
  CAudioEmitter* e = Audio_LayerOn() ? Emitter(index) : nullptr;
  // A negative gain, or NaN, which fails the comparison, leaves the old value. Audio_Tick
  // multiplies the stored gain into the source gain of attached voices, so nothing is sent here.
  if (e != nullptr && gain >= 0.0f) e->gain = gain;
}

void Audio_EmitterPitch(int32_t index, float pitch) {
  CAudioEmitter* e = Audio_LayerOn() ? Emitter(index) : nullptr;
  // The negated comparison refuses NaN along with negative values; a plain "pitch < 0" would let
  // NaN through.
  if (e == nullptr || !(pitch >= 0.0f)) return;
  e->pitch = pitch;
  for (CAudioVoice* v : e->voices) {
    if (v == nullptr || !v->active || v->source < 0) continue;
    CAudioSound* s = Audio_Sound(v->sound);
    // The same product Audio_PlaySound sets at the start: a sound of pitch 1.5 on an emitter of
    // pitch 2 plays at 3. A sound without a record counts as 1.
    alSourcef(Audio_SourceName(v), AL_PITCH, (s != nullptr ? s->pitch : 1.0f) * pitch);
  }
}

void Audio_EmitterFalloff(int32_t index, float reference, float maximum, float factor) {
  CAudioEmitter* e = Audio_LayerOn() ? Emitter(index) : nullptr;
  if (e == nullptr) return;
  e->falloffReference = reference;
  e->falloffMax = maximum;
  e->falloffFactor = factor;
  for (CAudioVoice* v : e->voices) {
    if (!Audio_VoiceIsPlaying(v)) continue;
    ALuint src = Audio_SourceName(v);
    // Drops any older error, so that the check below speaks only for these three calls.
    alGetError();
    alSourcef(src, AL_MAX_DISTANCE, maximum);
    alSourcef(src, AL_REFERENCE_DISTANCE, reference);
    alSourcef(src, AL_ROLLOFF_FACTOR, factor);
    if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error updating emitter\n");
  }
}

// Returns the new voice's id, or -1 when the layer is off, the index is out of range or the
// emitter is not in use. When no voice is chosen, the result is the failure value that
// Audio_ChooseVoice filled in.
int32_t Audio_PlaySound(int32_t index, int32_t sound, int32_t loop, double priority) {
  if (!Audio_LayerOn()) return -1;
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error prior to playing sample 2\n");
  if (index < 0 || index >= static_cast<int32_t>(g_Audio.emitters.size())) return -1;
  CAudioEmitter* e = Emitter(index);
  if (e == nullptr || !e->inUse) {
    g_pDebugConsole->Output("Audio_PlaySound Attempting to play sound on inactive emitter %d\n", index);
    return -1;
  }
  CAudioSound* s = nullptr;
  int32_t failure = 0;
  CAudioVoice* v = Audio_ChooseVoice(sound, loop, priority, &s, &failure);
  if (v == nullptr) return failure;
  e->AddVoice(v);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error prior to playing sample\n");
  ALuint src = Audio_SourceName(v);
  // Everything is set before Audio_PlayVoice, so the sound starts with its proper place, gain and
  // pitch. With relative mode off, the position is a point in the world and not an offset from the
  // listener.
  alSourcei(src, AL_SOURCE_RELATIVE, AL_FALSE);
  alSourcef(src, AL_MAX_DISTANCE, e->falloffMax);
  alSourcef(src, AL_GAIN, e->gain * s->gain);
  alSourcef(src, AL_PITCH, s->pitch * e->pitch);
  alSourcef(src, AL_REFERENCE_DISTANCE, e->falloffReference);
  alSourcef(src, AL_ROLLOFF_FACTOR, e->falloffFactor);
  alSource3f(src, AL_POSITION, e->x, e->y, e->z);
  alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
  Audio_PlayVoice(s, v);
  if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error playing sample\n");
  return v->id;
}

void Audio_UpdateEmitters() {
  for (CAudioEmitter* e : g_Audio.emitters) {
    if (e == nullptr || !e->inUse) continue;
    for (CAudioVoice*& slot : e->voices) {
      CAudioVoice* v = slot;
      if (v == nullptr) continue;
      if (Audio_VoiceIsPlaying(v)) {
        ALuint src = Audio_SourceName(v);
        alGetError();
        alSource3f(src, AL_POSITION, e->x, e->y, e->z);
        alSource3f(src, AL_VELOCITY, e->vx, e->vy, e->vz);
        if (alGetError() != AL_NO_ERROR) g_pDebugConsole->Output("Error updating emitter\n");
      } else {
        // A voice that no longer plays is released here; nulling the slot through the reference
        // leaves the list's size alone during the loop.
        v->active = 0;
        v->stopRequested = 0;
        v->emitter = nullptr;
        slot = nullptr;
      }
    }
  }
}

// Voices hold a bare pointer to their emitter, so they must be gone or detached before this runs.
void Audio_FreeEmitters() {
  for (CAudioEmitter* e : g_Audio.emitters) delete e;
  g_Audio.emitters.clear();
}

void Audio_ListenerPosition(float x, float y, float z) {
  CAudioListener* l = Audio_LayerOn() ? g_Audio.listener : nullptr;
  if (l != nullptr) l->x = x, l->y = y, l->z = z;
}

void Audio_ListenerVelocity(float x, float y, float z) {
  CAudioListener* l = Audio_LayerOn() ? g_Audio.listener : nullptr;
  if (l != nullptr) l->vx = x, l->vy = y, l->vz = z;
}

void Audio_ListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ) {
  CAudioListener* l = Audio_LayerOn() ? g_Audio.listener : nullptr;
  if (l == nullptr) return;
  // AL_ORIENTATION expects the "at" vector first and the "up" vector after it.
  const float o[6] = {atX, atY, atZ, upX, upY, upZ};
  for (int i = 0; i < 6; ++i) l->orientation[i] = o[i];
}

// Reads the error after each call, so that a message names the property that was refused.
void Audio_PushListener() {
  CAudioListener* l = g_Audio.listener;
  if (l == nullptr) return;
  alGetError();
  alListener3f(AL_POSITION, l->x, l->y, l->z);
  if (ALenum e = alGetError(); e != AL_NO_ERROR) g_pDebugConsole->Output("Error setting listener position %d\n", e);
  alListener3f(AL_VELOCITY, l->vx, l->vy, l->vz);
  if (ALenum e = alGetError(); e != AL_NO_ERROR) g_pDebugConsole->Output("Error setting listener velocity %d\n", e);
  alListenerfv(AL_ORIENTATION, l->orientation);
  if (ALenum e = alGetError(); e != AL_NO_ERROR)
    g_pDebugConsole->Output("Error setting listener orientation %d\n", e);
}

// The number is an index into kModels: 0 turns distance attenuation off, 1 is the model Audio_Init
// starts with, and 4 is the clamped linear one. The model belongs to the context, so a change
// reaches all positioned sources at once.
void Audio_FalloffSetModel(int32_t model) {
  static const ALenum kModels[] = {AL_NONE,
                                   AL_INVERSE_DISTANCE,
                                   AL_INVERSE_DISTANCE_CLAMPED,
                                   AL_LINEAR_DISTANCE,
                                   AL_LINEAR_DISTANCE_CLAMPED,
                                   AL_EXPONENT_DISTANCE,
                                   AL_EXPONENT_DISTANCE_CLAMPED};
  if (model < 0 || model > 6) {
    g_pDebugConsole->Output("Attempting to set audio falloff to unknown model\n");
    return;
  }
  alDistanceModel(kModels[model]);
}
