// Shared start of the sound fuzz targets: the player's audio on an OpenAL Soft loopback device
// (nothing is heard; mixing runs when a target renders), with the streaming threads and the music
// players run pass by pass on the fuzzer's thread.
#pragma once

#include <cstdio>
#include <string>

#include <unistd.h>

#include "audio/audio_internal.h"
#include "audio/sound.h"
#include "base/game_config.h"
#include "os/media/media.h"

inline bool FuzzAudio_Start() {
  static bool started = [] {
    g_CommandLineFlags.audio = 1;
    g_GameOptions.newAudio = 1;  // both layers set up: the audio layer makes its sources
    AudioDevice_UseLoopback(44100);
    COggAudio::SetManualPasses(true);
    MediaOpenAL_SetThreaded(false);
    Sound_InitHardware();
    return AudioDevice_IsOpen();
  }();
  return started;
}

// Mixes a few frames of whatever plays.
inline void FuzzAudio_Render(int frames) {
  static float mix[2 * 4096];
  if (frames > 4096) frames = 4096;
  AudioDevice_Render(mix, frames);
}

// The bytes as a file of its own (for the decoders that open files by name); its path.
inline std::string FuzzAudio_WriteFile(const uint8_t* data, size_t size, const char* ext) {
  std::string path = "/tmp/qx_fuzz_sound_" + std::to_string(getpid()) + ext;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return "";
  if (size > 0) std::fwrite(data, 1, size, f);
  std::fclose(f);
  return path;
}
