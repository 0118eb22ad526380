// Shared set-up of the audio tests: an OpenAL Soft loopback device rendered on request, the
// streaming threads and media players run pass by pass on the test's thread, sound tables built
// from small SOND and AUDO chunks, and WAVE images written here.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio.h"
#include "audio/audio_internal.h"
#include "audio/sound.h"
#include "base/files.h"
#include "base/game_config.h"
#include "os/media/media.h"
#include "support/source_dir.h"

namespace audiotest {

// The default 441 Hz tone of SineWav has a period of exactly 100 frames at this rate.
constexpr int kRate = 44100;

// A 16-bit WAVE file image of a sine (amplitude 0.5) of `frames` frames.
inline std::vector<uint8_t> SineWav(int channels, int rate, int frames, double freq = 441.0) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
  };
  auto u16 = [&](uint16_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
  };
  uint32_t dataBytes = static_cast<uint32_t>(frames * channels * 2);
  // The header written below is 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for
  // the data chunk's tag and length.
  b.reserve(44 + dataBytes);
  b.insert(b.end(), {'R', 'I', 'F', 'F'});
  // The RIFF length leaves out its own tag and length word, so it is 44 - 8 plus the samples: 100
  // mono frames give 36 + 200 = 236.
  u32(36 + dataBytes);
  b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
  u32(16);
  u16(1);
  u16(static_cast<uint16_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint16_t>(channels * 2));
  u16(16);
  b.insert(b.end(), {'d', 'a', 't', 'a'});
  u32(dataBytes);
  // Each channel gets the same sample. The value goes through int16_t first because converting a
  // negative double straight to an unsigned type is undefined.
  for (int i = 0; i < frames; ++i)
    for (int c = 0; c < channels; ++c) u16(static_cast<uint16_t>(static_cast<int16_t>(16000 * std::sin(2 * M_PI * freq * i / rate))));
  return b;
}

// A chunk of a RIFF file: tag, length word, body (and no pad byte).
inline std::vector<uint8_t> RiffChunk(const char* tag, const std::vector<uint8_t>& body, uint32_t length = 0xFFFFFFFFu) {
  std::vector<uint8_t> b(tag, tag + 4);
  // The default length stands for the true body size; any other value is written as given, so a
  // chunk can claim more or less than it holds.
  if (length == 0xFFFFFFFFu) length = static_cast<uint32_t>(body.size());
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(length >> (8 * i)));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}

// WAVE images that are broken, each with what is wrong with it: cut short, without a data
// chunk, with a chunk that runs past the end, with a format that cannot be used.
inline std::vector<std::pair<std::string, std::vector<uint8_t>>> BrokenWavs() {
  // This image is 44 + 200 = 244 bytes. The cases below rely on its fixed offsets: format length
  // at 16, format tag at 20, channels at 22, bits per sample at 34, data length at 40.
  std::vector<uint8_t> good = SineWav(1, kRate, 100);
  // Overwrites bytes in a copy and leaves its size alone, so `at` plus the number of bytes must
  // stay within the 244.
  auto with = [&](size_t at, std::vector<uint8_t> bytes) {
    std::vector<uint8_t> w = good;
    std::copy(bytes.begin(), bytes.end(), w.begin() + static_cast<std::ptrdiff_t>(at));
    return w;
  };
  // The LIST chunk goes between the 12-byte RIFF header and the format chunk. It claims 0xFFFFFFF0
  // bytes but holds 4; its body starts at 20, and 20 + 0xFFFFFFF0 wraps to 4 in 32 bits, so a
  // bounds check by plain 32-bit addition would let it pass.
  std::vector<uint8_t> hugeChunk(good.begin(), good.begin() + 12);
  std::vector<uint8_t> list = RiffChunk("LIST", {1, 2, 3, 4}, 0xFFFFFFF0u);
  hugeChunk.insert(hugeChunk.end(), list.begin(), list.end());
  hugeChunk.insert(hugeChunk.end(), good.begin() + 12, good.end());
  // The cut at 30 falls inside the format chunk, while the cut at 36 falls right after it. The
  // data length bytes are little-endian, so 00 FF FF 7F claims 0x7FFFFF00 bytes.
  return {
      {"cut at 30 bytes", std::vector<uint8_t>(good.begin(), good.begin() + 30)},
      {"no data chunk", std::vector<uint8_t>(good.begin(), good.begin() + 36)},
      {"the RIFF tag alone", std::vector<uint8_t>(good.begin(), good.begin() + 4)},
      {"data past the end", with(40, {0x00, 0xFF, 0xFF, 0x7F})},
      {"a chunk past the end", hugeChunk},
      {"a short format chunk", with(16, {8, 0, 0, 0})},
      {"no channels", with(22, {0, 0})},
      {"12-bit samples", with(34, {12, 0})},
      {"float samples", with(20, {3, 0})},
      {"half a sample", with(40, {1, 0, 0, 0})},
  };
}

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  // A fixture that cannot be opened gives an empty vector, not a test failure here.
  std::ifstream f(std::string(QX_SOURCE_DIR) + "/tests/audio/fixtures/" + name, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  std::string text = s.str();
  return std::vector<uint8_t>(text.begin(), text.end());
}

inline std::string FixturePath(const std::string& name) {
  return std::string(QX_SOURCE_DIR) + "/tests/audio/fixtures/" + name;
}

struct SoundDef {
  std::string name;  // resource name
  std::string file;  // file name (with extension)
  int32_t kind = 0;
  float volume = 1.0f;
  std::vector<uint8_t> data;  // AUDO entry; empty: no entry (audio index -1)
};

// A file image holding the names, a SOND and an AUDO chunk for the sounds.
class SoundChunks {
 public:
  // Strings are written first because the SOND records store their offsets, counted from the start
  // of the image. Both chunks begin with a count and an offset list, which is written as zeros and
  // patched as each entry's position becomes known.
  explicit SoundChunks(const std::vector<SoundDef>& sounds) {
    // Four bytes of filler keep offset 0 free, so the first string starts at 4.
    U32(0);
    std::vector<uint32_t> names, files, exts;
    for (const SoundDef& s : sounds) {
      names.push_back(Text(s.name));
      files.push_back(Text(s.file));
      // The extension keeps its dot and starts at the last one: "a.b.ogg" gives ".ogg". A name
      // without a dot gives an empty string.
      exts.push_back(Text(s.file.substr(s.file.rfind('.') == std::string::npos ? s.file.size() : s.file.rfind('.'))));
    }
    sondBegin_ = Here();
    U32(static_cast<uint32_t>(sounds.size()));
    uint32_t list = Here();
    for (size_t i = 0; i < sounds.size(); ++i) U32(0);
    int32_t audio = 0;
    for (size_t i = 0; i < sounds.size(); ++i) {
      Patch(list + 4 * static_cast<uint32_t>(i), Here());
      const SoundDef& s = sounds[i];
      U32(names[i]);
      U32(static_cast<uint32_t>(s.kind));
      U32(exts[i]);
      U32(files[i]);
      U32(0);
      F32(s.volume);
      F32(0);
      U32(1);
      // Only sounds with data take an audio index: data, none, data gives 0, -1, 1. The AUDO loop
      // below skips the same sounds, so its entries fall in that order.
      U32(static_cast<uint32_t>(s.data.empty() ? -1 : audio++));
    }
    sondEnd_ = Here();
    audoBegin_ = Here();
    U32(static_cast<uint32_t>(audio));
    list = Here();
    for (int i = 0; i < audio; ++i) U32(0);
    int n = 0;
    for (const SoundDef& s : sounds) {
      if (s.data.empty()) continue;
      Patch(list + 4 * static_cast<uint32_t>(n++), Here());
      // The stored length is that of the data alone; the padding after it only brings the next
      // entry to a multiple of 4.
      U32(static_cast<uint32_t>(s.data.size()));
      bytes_.insert(bytes_.end(), s.data.begin(), s.data.end());
      while (bytes_.size() % 4) bytes_.push_back(0);
    }
    audoEnd_ = Here();
  }
  GameChunk Sond() { return Chunk("SOND", sondBegin_, sondEnd_); }
  GameChunk Audo() { return Chunk("AUDO", audoBegin_, audoEnd_); }
  std::vector<uint8_t>& Bytes() { return bytes_; }
  GameChunk Chunk(const char* tag, uint32_t begin, uint32_t end) {
    GameChunk c;
    std::memcpy(c.name, tag, 4);
    c.offset = begin;
    c.length = end - begin;
    // The payload reader is bounded by the chunk, while the image reader spans all the bytes,
    // because the stored offsets count from the image start and the names lie outside both chunks.
    c.payload = GameFileReader(bytes_.data(), Here(), begin, end);
    c.image = GameFileReader(bytes_.data(), Here(), 0, Here());
    return c;
  }

 private:
  uint32_t Here() const { return static_cast<uint32_t>(bytes_.size()); }
  void U32(uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  void F32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // Overwrites four bytes that are already there, so the slot must have been appended before.
  void Patch(uint32_t at, uint32_t v) { std::memcpy(bytes_.data() + at, &v, 4); }
  // Returns the offset of the first character. The terminator and padding follow, so "abc" takes 4
  // bytes and "abcd" takes 8.
  uint32_t Text(const std::string& s) {
    uint32_t at = Here();
    bytes_.insert(bytes_.end(), s.begin(), s.end());
    bytes_.push_back(0);
    while (bytes_.size() % 4) bytes_.push_back(0);
    return at;
  }
  std::vector<uint8_t> bytes_;
  uint32_t sondBegin_ = 0, sondEnd_ = 0, audoBegin_ = 0, audoEnd_ = 0;
};

struct Stereo {
  std::vector<float> left, right;
  double SumLeft(size_t from = 0) const { return Sum(left, from); }
  double SumRight(size_t from = 0) const { return Sum(right, from); }
  // Absolute values keep the two halves of a wave from cancelling. The sum grows with the number
  // of samples, so compare stretches of equal length.
  static double Sum(const std::vector<float>& v, size_t from) {
    double s = 0;
    for (size_t i = from; i < v.size(); ++i) s += std::fabs(v[i]);
    return s;
  }
};

inline Stereo Render(int frames) {
  std::vector<float> mix(static_cast<size_t>(frames) * 2);
  // The mix is interleaved, left before right. EXPECT is used because a fatal assertion cannot
  // stand in a function that returns a value.
  EXPECT_TRUE(AudioDevice_Render(mix.data(), frames));
  Stereo out;
  for (int i = 0; i < frames; ++i) {
    out.left.push_back(mix[2 * static_cast<size_t>(i)]);
    out.right.push_back(mix[2 * static_cast<size_t>(i) + 1]);
  }
  return out;
}

// Opens the loopback device and starts both layers; `newAudio` picks the layer. Loads the
// sounds (through the layer's readers) and prepares them.
class AudioTest : public ::testing::Test {
 protected:
  // A failed ASSERT here returns from this function only; the calling test runs on unless it
  // checks for the failure.
  void StartAudio(bool newAudio, const std::vector<SoundDef>& sounds) {
    g_CommandLineFlags.audio = 1;
    g_GameOptions.newAudio = newAudio ? 1 : 0;
    // The loopback device and the manual passes are chosen before Sound_InitHardware opens the
    // device.
    AudioDevice_UseLoopback(kRate);
    COggAudio::SetManualPasses(true);
    MediaOpenAL_SetThreaded(false);
    chunks_ = std::make_unique<SoundChunks>(sounds);
    Sound_Clear();
    if (newAudio) {
      ASSERT_TRUE(Audio_Load(chunks_->Sond()));
      ASSERT_TRUE(Audio_WAVs(chunks_->Audo()));
    } else {
      ASSERT_TRUE(Sound_Init(chunks_->Sond()));
      ASSERT_TRUE(Wave_Init(chunks_->Audo()));
    }
    Sound_InitHardware();
    ASSERT_TRUE(AudioDevice_IsOpen());
    ASSERT_TRUE(Sound_Prepare());
    Audio_Prepare();
  }
  void TearDown() override {
    Sound_Quit();
    Sound_FreeAll();
    // The voice counters go back to their starting values, so the ids a test sees do not depend on
    // the tests before it.
    g_Audio.nextVoiceId = AUDIO_VOICE_ID_BASE + 1;
    g_Audio.lastIndex = AUDIO_DEFAULT_SOURCES - 1;
    g_Audio.suspended = 0;
    g_OggSuspend.store(0);
    g_GameOptions.newAudio = 0;
    AudioDevice_UseLoopback(0);
    Media_SetBackend(nullptr);
  }
  // Streaming passes and rendering until `done` holds or `passes` have run.
  template <typename Done>
  bool Drive(int passes, Done done, int framesPerPass = 1024) {
    // The condition is tested before each pass, so one that already holds renders nothing, and
    // once more after the last pass. At the default 1024 frames, 43 passes render about one
    // second.
    for (int i = 0; i < passes; ++i) {
      if (done()) return true;
      g_Audio.ogg.RunPasses();
      Media_PumpAll();
      Render(framesPerPass);
    }
    return done();
  }

  // Holds the image bytes that the chunks handed to the readers point into, beyond the end of
  // StartAudio.
  std::unique_ptr<SoundChunks> chunks_;
};

}  // namespace audiotest
