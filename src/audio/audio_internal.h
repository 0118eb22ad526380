// The audio layer's records and its one global state (private to src/audio and its tests).
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <string>
#include <vector>

#include "audio/audio.h"
#include "audio/ogg_stream.h"

struct CAudioEmitter;

// One sound of the game (a SOND entry of the layer's table).
struct CAudioSound {
  std::string name;             // the entry's file name, extension included
  std::string resourceName;     // the entry's name (log lines), "<undefined>" when it has none
  float gain = 1.0f;            // the entry's volume
  float pitch = 1.0f;
  const uint8_t* wave = nullptr;  // the AUDO entry's bytes (after its size word), or null
  uint32_t waveSize = 0;
  int32_t audioIndex = -1;
  ALuint buffer = 0;            // plain or decoded sound; 0 while there is none
  float gainStep = 0.0f;
  int32_t fadeFrames = 0;
  uint8_t streamed = 0;         // played from a file beside the game
  uint8_t compressed = 0;       // Ogg Vorbis data in memory, streamed from memory
  uint8_t decodeOnLoad = 0;     // Ogg Vorbis data decoded whole at start-up
  const uint8_t* compressedData = nullptr;
  uint32_t compressedSize = 0;
  std::string streamPath;       // found on first play
  float length = -1.0f;         // seconds, -1 until asked for

  bool StreamedOrCompressed() const { return streamed != 0 || compressed != 0; }
};

// One playing sound on one source.
struct CAudioVoice {
  uint8_t loop = 0;
  uint8_t active = 0;
  uint8_t streamed = 0;         // the sound was streamed or compressed when it started
  uint8_t stopRequested = 0;
  int32_t source = -1;
  int32_t id = 0;
  int32_t sound = -1;
  double priority = 1.0;
  float pitch = 1.0f;
  float gain = 1.0f;
  float gainStep = 0.0f;
  int32_t fadeFrames = 0;
  CAudioEmitter* emitter = nullptr;
};

struct CAudioEmitter {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  uint8_t inUse = 0;
  float falloffReference = 100.0f;
  float falloffMax = 100000.0f;
  float falloffFactor = 1.0f;
  float gain = 1.0f;
  float pitch = 1.0f;
  std::vector<CAudioVoice*> voices;  // a slot may be null

  void AddVoice(CAudioVoice* voice);
  void RemoveVoice(CAudioVoice* voice);
};

struct CAudioListener {
  float x = 0, y = 0, z = 0;
  float vx = 0, vy = 0, vz = 0;
  float orientation[6] = {0, 0, 1, 0, 1, 0};  // at x, y, z, up x, y, z
};

struct AudioLayer {
  uint8_t suspended = 0;
  int32_t sourceCount = AUDIO_DEFAULT_SOURCES;
  int32_t lastIndex = AUDIO_DEFAULT_SOURCES - 1;
  int32_t reservedIndex = AUDIO_DEFAULT_SOURCES - 1;
  std::vector<ALuint> sources;
  CAudioListener* listener = nullptr;
  std::vector<CAudioEmitter*> emitters;
  std::vector<CAudioVoice*> voices;
  CAudioVoice* music = nullptr;
  int32_t pendingSound = -1;
  uint8_t pendingLoop = 0;
  uint8_t pending = 0;
  std::vector<CAudioSound*> sounds;
  int32_t nextVoiceId = AUDIO_VOICE_ID_BASE + 1;
  COggAudio ogg;
  SoundHardware* legacy = nullptr;
};
extern AudioLayer g_Audio;

bool Audio_LayerOn();
CAudioSound* Audio_Sound(int32_t index);  // null when no record
// "OpenAL error: %d (%s)\n" on a pending AL error (the code alone without a label).
void Audio_CheckALError(const char* label);
// The OpenAL source of a voice; 0 when it has none.
ALuint Audio_SourceName(const CAudioVoice* voice);
CAudioVoice* Audio_AllocVoice(double priority, int32_t sound);
bool Audio_PlayVoice(CAudioSound* sound, CAudioVoice* voice);
void Audio_StopVoice(CAudioVoice* voice);
void Audio_PauseVoice(CAudioVoice* voice);
void Audio_ResumeVoice(CAudioVoice* voice);
bool Audio_VoiceIsPlaying(CAudioVoice* voice);
bool Audio_VoiceIsPaused(CAudioVoice* voice);
// A voice that ended: inactive, no stop pending, off its emitter.
void Audio_FinishVoice(CAudioVoice* voice);
// The common start of every play: the sound's record (else "Error: no sound exists for soundid
// %d\n" and *failure 0) and a voice chosen for it (else *failure -1), given its next id and the
// settings every play shares.
CAudioVoice* Audio_ChooseVoice(int32_t sound, int32_t loop, double priority, CAudioSound** record, int32_t* failure);
// gain += step, clamped to 0..1, one frame less.
void Audio_FadeStep(float* gain, float step, int32_t* frames);
// Emitter per-frame update (positions, reaping), the listener push.
void Audio_UpdateEmitters();
void Audio_PushListener();
void Audio_FreeEmitters();
// The bytes of AUDO entry `index` of a read list: null (true) for an index outside the list or an
// empty slot; false (with the chunk's error) when the entry does not fit the chunk.
bool Audio_ReadWaveEntry(const GameChunk& chunk, const GameFileList& list, int32_t index, const uint8_t** bytes,
                         uint32_t* size);
// Frees every sound record (buffers deleted).
void Audio_FreeSounds();
