// Fuzz target: any byte string as a MIDI file played as music: the synthesiser's player opened
// on it as a file, a bounded number of frames rendered (a file may last for ever), a seek.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio_fuzz_util.h"
#include "os/media/openal/media_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  std::string path = FuzzAudio_WriteFile(data, size, ".mid");
  uint32_t error = 0;
  MediaDecoder* d = MediaDecoder_OpenMidi(path.c_str(), &error);
  if (d != nullptr) {
    d->LengthFrames();
    std::vector<int16_t> pcm(4096 * 2);
    for (int i = 0; i < 8; ++i)
      if (d->Read(pcm.data(), 4096) <= 0) break;
    d->SeekFrame(1000);
    d->Read(pcm.data(), 1024);
    delete d;
  }
  std::remove(path.c_str());
  return 0;
}
