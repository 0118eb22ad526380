// WAVE images checked before the sound library sees them: broken ones (cut short, without a data
// chunk, a chunk past the end, an unusable format) are refused with the reason; usable ones are
// rebuilt into a plain image of what they hold. Sounds of a game file whose WAVE data is broken
// get no sample in either layer.
#include "audio/wave_image.h"
#include "audio_fixture.h"
#include "support/capture_console.h"

using namespace audiotest;

namespace {

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> parts) {
  std::vector<uint8_t> out;
  for (const std::vector<uint8_t>& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

std::vector<uint8_t> Riff(const std::vector<uint8_t>& chunks) {
  std::vector<uint8_t> body = {'W', 'A', 'V', 'E'};
  body.insert(body.end(), chunks.begin(), chunks.end());
  return RiffChunk("RIFF", body);
}

std::vector<uint8_t> Bytes(const std::vector<uint8_t>& v, size_t from, size_t to) {
  return std::vector<uint8_t>(v.begin() + static_cast<std::ptrdiff_t>(from), v.begin() + static_cast<std::ptrdiff_t>(to));
}

TEST(WaveImage, BrokenImagesAreRefusedWithTheirReason) {
  for (const auto& [what, bytes] : BrokenWavs()) {
    std::vector<uint8_t> image = {1, 2, 3};
    std::string why;
    EXPECT_EQ(Wave_Check(bytes.data(), bytes.size(), &image, &why), WaveCheck::Broken) << what;
    EXPECT_FALSE(why.empty()) << what;
  }
  const uint8_t mp3[] = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string why;
  EXPECT_EQ(Wave_Check(mp3, sizeof mp3, nullptr, &why), WaveCheck::NotWave);
  EXPECT_EQ(Wave_Check(nullptr, 0, nullptr, &why), WaveCheck::NotWave);
}

// Usable images in other layouts become the one plain image of their format and samples.
TEST(WaveImage, UsableImagesAreRebuiltPlain) {
  const std::vector<uint8_t> plain = SineWav(1, kRate, 100);
  const std::vector<uint8_t> fmt = Bytes(plain, 12, 36);
  const std::vector<uint8_t> data = Bytes(plain, 36, plain.size());
  std::vector<uint8_t> extensibleBody = Bytes(plain, 20, 36);
  extensibleBody[0] = 0xFE;
  extensibleBody[1] = 0xFF;
  extensibleBody.insert(extensibleBody.end(), {22, 0, 16, 0, 4, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0,
                                               0x38, 0x9B, 0x71});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"plain", plain},
      {"an odd chunk with its pad byte first", Riff(Cat({RiffChunk("LIST", {'a', 'b', 'c', 0}, 3), fmt, data}))},
      {"the samples before the format", Riff(Cat({data, fmt}))},
      {"an extensible format", Riff(Cat({RiffChunk("fmt ", extensibleBody), data}))},
      {"half a frame and stray bytes at the end", Cat({plain, {0x55}})},
      {"a wrong RIFF length", Cat({Bytes(plain, 0, 4), {1, 0, 0, 0}, Bytes(plain, 8, plain.size())})},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> image;
    std::string why;
    ASSERT_EQ(Wave_Check(c.bytes.data(), c.bytes.size(), &image, &why), WaveCheck::Good) << c.what << ": " << why;
    EXPECT_EQ(image, plain) << c.what;
  }
}

// Sounds of a game file whose WAVE data is broken or no WAVE data at all load without a sample or
// buffer in both layers, and the log line says why, naming the sound (its name, not its file's);
// the good sound beside them plays. So does an Ogg sound of the audio layer decoded at start.
TEST(WaveImageGame, BrokenGameFileSoundsGetNoSample) {
  for (bool newAudio : {false, true}) {
    SCOPED_TRACE(newAudio ? "audio layer" : "older layer");
    struct Fixture : AudioTest {
      using AudioTest::StartAudio;
      void TestBody() override {}
      void Stop() { TearDown(); }
    } fixture;
    const std::vector<uint8_t> garbage = {'g', 'a', 'r', 'b', 'a', 'g', 'e'};
    std::vector<SoundDef> sounds = {{"good", "good.wav", 0, 1.0f, SineWav(1, kRate, 100)},
                                    {"snd_click", "click.wav", 0, 1.0f, garbage}};
    std::vector<std::string> lines = {"", "Sound snd_click: not WAV data: not loaded\n"};
    for (const auto& [what, bytes] : BrokenWavs()) {
      sounds.push_back({what, "file" + std::to_string(sounds.size()) + ".wav", 0, 1.0f, bytes});
      lines.push_back("Sound " + what + ": broken WAV data, ");
    }
    if (newAudio) {
      sounds.push_back({"snd_theme", "theme.ogg", 103, 1.0f, garbage});
      lines.push_back("Sound snd_theme: not Ogg Vorbis data: not loaded\n");
    }
    DebugConsoleCapture capture;
    fixture.StartAudio(newAudio, sounds);
    for (size_t i = 0; i < sounds.size(); ++i) {
      bool loaded;
      if (newAudio) {
        loaded = g_Audio.sounds[i] != nullptr && g_Audio.sounds[i]->buffer != 0;
      } else {
        int32_t id = Sound_Data(static_cast<int32_t>(i))->GetSoundID();
        loaded = id >= 0 && Sound_MediaList()[static_cast<size_t>(id)].sample != nullptr;
      }
      EXPECT_EQ(loaded, i == 0) << sounds[i].name;
      if (i > 0) {
        EXPECT_NE(capture.console.text.find(lines[i]), std::string::npos) << lines[i] << " in\n" << capture.console.text;
      }
    }
    size_t said = 0;
    for (size_t at = capture.console.text.find(": not loaded\n"); at != std::string::npos;
         at = capture.console.text.find(": not loaded\n", at + 1))
      ++said;
    EXPECT_EQ(said, sounds.size() - 1);
    fixture.Stop();
  }
}

}  // namespace
