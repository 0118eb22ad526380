// Fuzz target: any byte string as an MP3 file played as music: the decoder opened on it as a
// file, its length asked for, a bounded number of frames decoded, a seek.
#include <cstdint>
#include <cstdio>
#include <vector>

#include "audio_fuzz_util.h"
#include "os/media/openal/media_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  std::string path = FuzzAudio_WriteFile(data, size, ".mp3");
  uint32_t error = 0;
  MediaDecoder* d = MediaDecoder_OpenMp3(path.c_str(), &error);
  if (d != nullptr) {
    d->LengthFrames();
    std::vector<int16_t> pcm(4096 * 2);
    int64_t total = 0;
    for (int i = 0; i < 64 && total < 200000; ++i) {
      int64_t n = d->Read(pcm.data(), 4096);
      if (n <= 0) break;
      total += n;
    }
    d->SeekFrame(total / 2);
    d->Read(pcm.data(), 4096);
    delete d;
  }
  std::remove(path.c_str());
  return 0;
}
