// Fuzz target: any byte string as a game file image holding a SOND and an AUDO chunk (the first
// 16 bytes give their begin and end offsets), read, prepared and played by the layer that a game
// with the audio layer off, then on, gets: WAV data checked and loaded, Ogg data decoded whole or
// streamed from memory, a few frames mixed. The loader's own target reads these chunks but never
// decodes what they hold.
#include <cstdint>
#include <cstring>
#include <vector>

#include "audio_fuzz_util.h"
#include "base/game_file.h"

namespace {

uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

GameChunk Chunk(const char* tag, uint8_t* image, uint32_t size, uint32_t begin, uint32_t end) {
  if (end > size) end = size;
  if (begin > end) begin = end;
  GameChunk c;
  std::memcpy(c.name, tag, 4);
  c.offset = begin;
  c.length = end - begin;
  c.payload = GameFileReader(image, size, begin, end);
  c.image = GameFileReader(image, size, 0, size);
  return c;
}

void Play(bool newAudio) {
  if (newAudio) {
    for (size_t i = 0; i < g_Audio.sounds.size() && i < 16; ++i)
      Audio_PlaySoundSimple(static_cast<int32_t>(i), 1.0, 0);
  } else {
    std::vector<SoundMediaEntry>& media = Sound_MediaList();
    for (size_t i = 0; i < media.size() && i < 16; ++i)
      if (media[i].sample != nullptr) Sound_Hardware()->Play(media[i].sample, false);
  }
  for (int pass = 0; pass < 3; ++pass) {
    g_Audio.ogg.RunPasses();
    Sound_Tick();
    FuzzAudio_Render(256);
  }
  Audio_StopAll();
  g_Audio.ogg.RunPasses();
  Sound_Tick();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16 || size > (1u << 20)) return 0;
  const uint32_t n = static_cast<uint32_t>(size);
  std::vector<uint8_t> image(data, data + size);
  GameChunk sond = Chunk("SOND", image.data(), n, Word(data), Word(data + 4));
  GameChunk audo = Chunk("AUDO", image.data(), n, Word(data + 8), Word(data + 12));
  g_CommandLineFlags.audio = 1;
  AudioDevice_UseLoopback(44100);
  COggAudio::SetManualPasses(true);
  MediaOpenAL_SetThreaded(false);
  for (bool newAudio : {false, true}) {
    g_GameOptions.newAudio = newAudio ? 1 : 0;
    Sound_Clear();
    bool read = newAudio ? Audio_Load(sond) && Audio_WAVs(audo) : Sound_Init(sond) && Wave_Init(audo);
    GameFile_ClearError();
    if (read) {
      Sound_InitHardware();
      Sound_Prepare();
      Audio_Prepare();
      Play(newAudio);
      Sound_Quit();
    }
    Sound_FreeAll();
    g_Audio.nextVoiceId = AUDIO_VOICE_ID_BASE + 1;
    g_Audio.lastIndex = AUDIO_DEFAULT_SOURCES - 1;
    g_Audio.suspended = 0;
    g_OggSuspend.store(0);
  }
  g_GameOptions.newAudio = 0;
  return 0;
}
