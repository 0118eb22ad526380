// WAVE file images from games and their files, checked before any sound library sees them.
//
// A WAVE image comes from a game's file or from a file a game adds at run time: its chunks and
// sizes are untrusted. Wave_Check walks every chunk against the bytes there are and, for an image
// that holds a usable format and its samples, builds a new plain image (RIFF, a 16-byte "fmt "
// chunk, a "data" chunk of whole frames) from what it found. Only that rebuilt image is handed to
// the sound library, so no length of the original reaches it. The game packer refuses a sound
// file that fails the same check.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class WaveCheck {
  NotWave,  // does not begin with "RIFF" and "WAVE": some other kind of file
  Broken,   // a WAVE image whose chunks or format cannot be used; *why says how
  Good,     // *image holds the rebuilt image
};

// Format tags the library decodes: linear PCM (8 or 16 bits) and mu-law (8 bits). An extensible
// format of linear PCM is written as plain PCM.
constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr uint16_t WAVE_FORMAT_MULAW = 7;
constexpr uint16_t WAVE_FORMAT_EXTENSIBLE = 0xFFFE;

WaveCheck Wave_Check(const uint8_t* data, size_t size, std::vector<uint8_t>* image, std::string* why);
// Whether the bytes begin as a WAVE image ("RIFF", a size, "WAVE"), whatever follows.
bool Wave_LooksLikeWave(const uint8_t* data, size_t size);
// What a refused image is, for messages that name the sound or file: "not WAV data" (NotWave) or
// "broken WAV data, <why>" (Broken).
std::string Wave_RefusalText(WaveCheck check, const std::string& why);
