// The audio layer: the game's sounds played through OpenAL on a fixed pool of sources, as
// plain, positioned or emitter voices, one music voice on a reserved source, Ogg Vorbis sounds
// decoded whole at start-up or streamed by four streaming threads, emitters, the listener and
// the distance model.
//
// The layer is on when the game's options ask for it (g_GameOptions.newAudio) and -noaudio is
// not given; while it is off every operation returns its neutral result at once.
//
// Numbers: a value of AUDIO_VOICE_ID_BASE or more names a voice (the music voice is
// AUDIO_VOICE_ID_BASE itself, ordinary voices count from AUDIO_VOICE_ID_BASE + 1 and are never
// reused); a smaller one is a sound index, which for stop, pause, resume and the queries means
// every ordinary voice playing that sound.
#pragma once

#include <cstdint>

#include "base/game_file.h"

constexpr int32_t AUDIO_VOICE_ID_BASE = 200000;
constexpr int32_t AUDIO_DEFAULT_SOURCES = 128;

class SoundHardware;

// --- loading (the loader's SOND and AUDO readers while the layer is on) -----------------------
bool Audio_Load(const GameChunk& chunk);
bool Audio_WAVs(const GameChunk& chunk);
void Audio_Prepare();
int Audio_Find(const char* name);  // the sound whose file name is name + "." + extension; -1

// --- life of the layer ------------------------------------------------------------------------
bool Audio_System();  // the layer flag
// Called by the older layer's start-up once the OpenAL context is current; `hardware` serves
// the music pause and resume while the layer is off.
void Audio_Init(SoundHardware* hardware);
void Audio_CreateSources(int32_t count);
void Audio_SetChannelCount(int32_t count);
void Audio_Shutdown();
void Audio_Suspend();
void Audio_Resume();
void Audio_Tick();
// The room speed that turns fade times into frames (30 when it answers 0 or less or is unset);
// the game world installs it.
void Audio_SetRoomSpeedQuery(int (*query)());
int32_t Audio_FadeFrames(int32_t milliseconds);

// --- playing ------------------------------------------------------------------------------------
int32_t Audio_PlaySoundSimple(int32_t sound, double priority, int32_t loop);
int32_t Audio_PlaySoundAt(int32_t sound, float x, float y, float z, float falloffReference, float falloffMax,
                          float falloffFactor, int32_t loop, double priority);
int32_t Audio_PlaySound(int32_t emitter, int32_t sound, int32_t loop, double priority);
void Audio_PlayMusic(int32_t sound, bool loop);
void Audio_StopMusic();
void Audio_PauseMusic();
void Audio_ResumeMusic();
bool Audio_MusicIsPlaying();
void Audio_MusicGain(float gain, int32_t milliseconds);

// --- control and queries --------------------------------------------------------------------------
void Audio_StopSound(int32_t n);
void Audio_PauseSound(int32_t n);
void Audio_ResumeSound(int32_t n);
void Audio_StopAll();
void Audio_PauseAll();
void Audio_ResumeAll();
bool Audio_IsPlaying(int32_t n);
bool Audio_IsPaused(int32_t n);
bool Audio_Exists(int32_t n);
int32_t Audio_GetType(int32_t sound);
double Audio_SoundLength(int32_t n);
void Audio_SoundGain(int32_t n, float gain, int32_t milliseconds);
void Audio_SoundPitch(int32_t n, float pitch);
void Audio_MasterGain(float gain);

// --- emitters, listener, distance model --------------------------------------------------------
int32_t Audio_EmitterCreate();
void Audio_EmitterFree(int32_t emitter);
bool Audio_EmitterExists(int32_t emitter);
void Audio_EmitterPosition(int32_t emitter, float x, float y, float z);
void Audio_EmitterVelocity(int32_t emitter, float x, float y, float z);
void Audio_EmitterGain(int32_t emitter, float gain);
void Audio_EmitterPitch(int32_t emitter, float pitch);
void Audio_EmitterFalloff(int32_t emitter, float reference, float maximum, float factor);
void Audio_ListenerPosition(float x, float y, float z);
void Audio_ListenerVelocity(float x, float y, float z);
void Audio_ListenerOrientation(float atX, float atY, float atZ, float upX, float upY, float upZ);
void Audio_FalloffSetModel(int32_t model);

