// The older sound layer, for games whose audio layer flag is off: the sound resource table,
// samples played through OpenAL on four sources each in turn, and music (MP3 files, and MIDI
// sounds played as the MP3 file of the same name) through the media command layer. It also
// owns the program's OpenAL start-up and shutdown and the per-frame sound update, which drives
// the audio layer's update too.
#pragma once

#include <AL/al.h>

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_file.h"

// --- the sound resource table -------------------------------------------------------------------

class CSound {
 public:
  std::string name;              // the resource name (kept when the sound is replaced)
  bool named = false;            // false: the game file gave the sound no name
  int32_t kind = -1;             // 0 normal, 1 background music, 2 3-D, 3 multimedia
  std::string extension;         // as ".mp3"
  std::string fileName;
  std::vector<uint8_t> data;     // the file's bytes, for sounds added from a file
  uint8_t preload = 1;
  int32_t effects = 0;
  double volume = 1.0;
  double pan = 0.0;
  int32_t hardwareId = -1;       // index into the media list, -1 while not loaded
  const uint8_t* wave = nullptr;  // the AUDO entry's bytes (after its size word)
  uint32_t waveSize = 0;
  int32_t audioIndex = -1;

  void Reset();  // all but the name
  // Reads the whole file; false when it cannot be read.
  bool LoadFromFile(const char* file, int32_t kind, bool preload);
  void CreateHardwareSound();
  int32_t GetSoundID();
  void Discard() { hardwareId = -1; }
  void Prepare();
};

bool Sound_Init(const GameChunk& chunk);  // SOND while the audio layer is off
bool Wave_Init(const GameChunk& chunk);   // AUDO while the audio layer is off
bool Sound_Prepare();
bool Sound_Exists(int32_t index);
CSound* Sound_Data(int32_t index);
// A new copy (QX_FREE it) of the sound's name, or of "<undefined>".
char* Sound_Name(int32_t index);
int Sound_Find(const char* name);  // exact name; -1 when none
int32_t Sound_Count();
// Appends a sound read from a file (the save area first, then the game directory); its index,
// or -1 when the file cannot be read.
int32_t Sound_Add(const char* file, int32_t kind, bool preload);
bool Sound_Replace(int32_t index, const char* file, int32_t kind, bool preload);
bool Sound_Delete(int32_t index);
void Sound_Clear();    // before a game is loaded
void Sound_FreeAll();  // program end

// --- playing by sound ------------------------------------------------------------------------
void Sound_Play(const char* fileName, int32_t hardwareId, bool loop);
void Sound_Stop(const char* fileName, int32_t hardwareId);
bool Sound_IsPlaying(const char* fileName, int32_t hardwareId);
void Sound_StopAll();
void Sound_SetVolume(int32_t hardwareId, double volume, int32_t milliseconds);
void Sound_PauseAll();
void Sound_ResumeAll();

void Sound_InitHardware();
void Sound_Tick();
void Sound_Quit();

// --- the hardware -------------------------------------------------------------------------------

// A sample: one buffer played on four sources in turn.
struct SoundSample {
  ALuint buffer = 0;
  ALuint sources[4] = {0, 0, 0, 0};
  int32_t next = 0;
  float gain = 1.0f;
  float gainStep = 0.0f;
  int32_t fadeFrames = 0;
};

// One entry of the media list (a loaded sound). Kind 3 is kept as 1; music entries have no
// sample.
struct SoundMediaEntry {
  uint8_t inUse = 0;
  uint8_t paused = 0;
  int32_t kind = 0;
  SoundSample* sample = nullptr;
};

class SoundHardware {
 public:
  void Init();
  void Quit();
  // A sample from a WAVE file image; null when the image fails its check (the log line names
  // the sound `name`) or freealut refuses it.
  SoundSample* Load(const void* data, uint32_t size, const char* name);
  void Play(SoundSample* sample, bool loop);
  void Stop(SoundSample* sample);
  bool Playing(SoundSample* sample);
  void SetMasterVolume(float volume) { masterVolume = volume; }
  void SetVolume(SoundSample* sample, float volume, int32_t milliseconds);
  void SetMusicVolume(float volume, int32_t milliseconds);
  void PlayMP3(const char* file, bool loop);
  void PlayMIDI(const char* file, bool loop);
  void StopMusic();
  bool PlayingMP3();
  void PauseMusic();
  void ResumeMusic();
  void Tick();

  float masterVolume = 1.0f;
};

SoundHardware* Sound_Hardware();  // null before Sound_InitHardware
std::vector<SoundMediaEntry>& Sound_MediaList();
const char* Sound_CurrentMusic();  // "" when no music plays

// The music player's alias number (0: none) and its commands.
int32_t MusicPlayer_Alias();
bool MusicPlayer_Open(const char* path);  // closes nothing; opens a new alias
void MusicPlayer_Play(bool loop);
void MusicPlayer_SetVolume(float volume);
void MusicPlayer_Pause();
void MusicPlayer_Resume();
// The player's mode ("playing", "paused", "stopped"; "" without an alias or on an error).
std::string MusicPlayer_Mode();
void MusicPlayer_Stop();

// --- the device ------------------------------------------------------------------------------
// Opens the default OpenAL device through freealut with a context that has room for every
// sample's four sources; false when there is none.
bool AudioDevice_Open();
void AudioDevice_Close();
bool AudioDevice_IsOpen();
// Test seam: the next AudioDevice_Open makes an OpenAL Soft loopback device (stereo, 32-bit
// float, `frequency` Hz, no HRTF, no limiter) instead, whose output AudioDevice_Render mixes on
// request, so that tests compare exact samples. 0 goes back to the default device.
void AudioDevice_UseLoopback(int32_t frequency);
bool AudioDevice_Render(float* interleavedStereo, int32_t frames);
