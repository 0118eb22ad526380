// Fuzz target: any byte string as the Ogg Vorbis data of a sound, decoded whole into a buffer as
// for a sound marked to be decoded on load, and played from memory through a streaming channel
// as for a compressed sound. The decoder reads only through the player's reader over the bytes.
#include <cstdint>
#include <vector>

#include "audio_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || !FuzzAudio_Start()) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  CAudioSound sound;
  sound.name = "fuzz.ogg";
  sound.compressedData = bytes.data();
  sound.compressedSize = static_cast<uint32_t>(bytes.size());
  ALuint buffer = DecompressOgg(&sound);
  if (buffer != 0) alDeleteBuffers(1, &buffer);
  alGetError();
  // The same bytes streamed from memory on the first source: a few passes of its thread.
  sound.compressed = 1;
  if (!g_Audio.sources.empty() && g_Audio.ogg.PlaySound(0, &sound, false)) {
    for (int i = 0; i < 4; ++i) {
      g_Audio.ogg.RunPasses();
      FuzzAudio_Render(512);
    }
    g_Audio.ogg.StopSound(0);
    g_Audio.ogg.RunPasses();
  }
  alGetError();
  return 0;
}
