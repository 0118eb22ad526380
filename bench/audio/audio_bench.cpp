// Ogg Vorbis decoding of a 60-second stereo sound three ways in one run: the whole-sound decode
// (DecompressOgg), the streaming fill path (two 32 KiB buffers refilled pass by pass), and the
// peer, a plain Tremor ov_read loop over the same bytes. The sound is made at start with oggenc
// (vorbis-tools) from a generated tone.
#include <benchmark/benchmark.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/audio_internal.h"
#include "audio/ogg_stream.h"
#include "audio/sound.h"

namespace {

std::vector<uint8_t> g_Ogg;

bool MakeOgg() {
  char dir[] = "/tmp/qx_audio_bench_XXXXXX";
  if (mkdtemp(dir) == nullptr) return false;
  std::string wav = std::string(dir) + "/tone.wav", ogg = std::string(dir) + "/tone.ogg";
  const int rate = 44100, seconds = 60;
  std::vector<int16_t> pcm(static_cast<size_t>(rate) * seconds * 2);
  for (size_t i = 0; i < pcm.size() / 2; ++i) {
    double t = static_cast<double>(i) / rate;
    pcm[2 * i] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 220 * t) + 3000 * std::sin(2 * M_PI * 1375 * t));
    pcm[2 * i + 1] = static_cast<int16_t>(9000 * std::sin(2 * M_PI * 330 * t) + 2000 * std::sin(2 * M_PI * 2750 * t));
  }
  std::ofstream f(wav, std::ios::binary);
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  uint32_t bytes = static_cast<uint32_t>(pcm.size() * 2);
  f.write("RIFF", 4);
  u32(36 + bytes);
  f.write("WAVEfmt ", 8);
  u32(16), u16(1), u16(2), u32(rate), u32(rate * 4), u16(4), u16(16);
  f.write("data", 4);
  u32(bytes);
  f.write(reinterpret_cast<const char*>(pcm.data()), bytes);
  f.close();
  std::string command = "oggenc -Q -q 3 -o " + ogg + " " + wav;
  bool ok = std::system(command.c_str()) == 0;
  std::ifstream in(ogg, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::string data = s.str();
  g_Ogg.assign(data.begin(), data.end());
  std::remove(wav.c_str());
  std::remove(ogg.c_str());
  rmdir(dir);
  return ok && !g_Ogg.empty();
}

CAudioSound* CompressedSound() {
  static CAudioSound sound;
  sound.name = "tone.ogg";
  sound.compressed = 1;
  sound.compressedData = g_Ogg.data();
  sound.compressedSize = static_cast<uint32_t>(g_Ogg.size());
  return &sound;
}

void BM_TremorReadLoop(benchmark::State& state) {
  std::vector<char> out(OGG_BUFFER_BYTES);
  for (auto _ : state) {
    OggMemSource m{g_Ogg.data(), static_cast<uint32_t>(g_Ogg.size()), 0};
    OggVorbis_File vf;
    ov_open_callbacks(&m, &vf, nullptr, 0, g_OggMemCallbacks);
    int bitstream = 0;
    int64_t total = 0;
    for (long got; (got = ov_read(&vf, out.data(), static_cast<int>(out.size()), &bitstream)) > 0;) total += got;
    ov_clear(&vf);
    benchmark::DoNotOptimize(total);
  }
}

void BM_DecompressOgg(benchmark::State& state) {
  CAudioSound* sound = CompressedSound();
  for (auto _ : state) {
    ALuint buffer = DecompressOgg(sound);
    benchmark::DoNotOptimize(buffer);
    alDeleteBuffers(1, &buffer);
  }
}

// The fill path as a streaming channel runs it: each pass finds its two buffers played (the
// source is stopped to mark them so), refills and queues them, until the stream ends.
void BM_StreamedFill(benchmark::State& state) {
  ALuint source = 0;
  alGenSources(1, &source);
  COggThread thread;
  thread.Setup(0, 1, &source, 1, false);
  CAudioSound* sound = CompressedSound();
  uint64_t bytes = 0;
  for (auto _ : state) {
    thread.RequestPlay(0, sound, false);
    thread.RunPass();
    SOggChannel* ch = thread.Channel(0);
    while (ch->state != OGG_CLOSED) {
      alSourceStop(source);
      thread.RunPass();
    }
    bytes = ch->bytesDecoded;
  }
  state.counters["bytes"] = static_cast<double>(bytes);
  thread.Teardown();
  alDeleteSources(1, &source);
}

BENCHMARK(BM_TremorReadLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecompressOgg)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamedFill)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (!MakeOgg()) {
    std::fprintf(stderr, "audio bench: oggenc could not make the test sound\n");
    return 1;
  }
  AudioDevice_UseLoopback(44100);
  if (!AudioDevice_Open()) return 1;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  AudioDevice_Close();
  return 0;
}
