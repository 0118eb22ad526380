// Fuzz target: any byte string as a WAV file image, as sound_add and a game file's sounds hand
// it on: the check and rebuild, then, for an image that passed, the sound library's loader and a
// few mixed frames of it on an OpenAL loopback device. No chunk length may lead a read past the
// bytes there are.
#include <AL/alut.h>

#include <cstdint>
#include <vector>

#include "audio/wave_image.h"
#include "audio_fuzz_util.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20) || !FuzzAudio_Start()) return 0;
  // A block of exactly the input's size, so that a read past it is seen.
  std::vector<uint8_t> bytes(data, data + size);
  std::vector<uint8_t> image;
  std::string why;
  if (Wave_Check(bytes.data(), bytes.size(), &image, &why) != WaveCheck::Good) return 0;
  image.shrink_to_fit();
  alutGetError();
  alGetError();
  ALuint buffer = alutCreateBufferFromFileImage(image.data(), static_cast<ALsizei>(image.size()));
  if (alutGetError() != ALUT_ERROR_NO_ERROR || buffer == 0) return 0;
  ALuint source = 0;
  alGenSources(1, &source);
  alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
  alSourcePlay(source);
  FuzzAudio_Render(256);
  alSourceStop(source);
  alDeleteSources(1, &source);
  alDeleteBuffers(1, &buffer);
  alGetError();
  return 0;
}
