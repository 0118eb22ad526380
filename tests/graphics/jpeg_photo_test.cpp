// Large photograph-like JPEGs made here decode whole on a busy processor, whatever their
// encoding; a stop request of the player ends a decode.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <thread>
#include <vector>

#include "base/memory_manager.h"
#include "graphics/image_decode.h"
#include "os/window/message_pump.h"
#include "support/test_images.h"

namespace {

using testimages::PhotoJpegSpec;

// Runs `work` on one processor that a spinning thread shares the whole time, as on a machine
// busy with other work; the caller's processors are given back afterwards.
template <typename Work>
void OnABusyProcessor(Work work) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int cpu = 0;
  while (cpu < CPU_SETSIZE && !CPU_ISSET(cpu, &before)) ++cpu;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  std::atomic<bool> stop{false};
  std::thread spinner([&stop, &one] {
    sched_setaffinity(0, sizeof one, &one);
    while (!stop.load(std::memory_order_relaxed)) {
    }
  });
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  work();
  stop = true;
  spinner.join();
  sched_setaffinity(0, sizeof before, &before);
}

// The mean of one channel (shift 16 red, 8 green, 0 blue) over the 16 x 16 pixels at (x, y).
int PatchMean(const uint32_t* pixels, int width, int x, int y, int shift) {
  int sum = 0;
  for (int j = 0; j < 16; ++j)
    for (int i = 0; i < 16; ++i) sum += static_cast<int>((pixels[static_cast<size_t>(y + j) * width + x + i] >> shift) & 0xFF);
  return sum / 256;
}

// Each picture decodes at its size, opaque, its gradients where they were drawn (the noise
// averages out over a patch), however long its decode takes while another thread holds half
// the processor.
TEST(JpegPhotoTest, PhotographsWithinTheSizeBoundDecodeOnABusyProcessor) {
  const PhotoJpegSpec cases[] = {
      {4000, 4000, true, false},
      {8000, 8000, false, false},
      {8000, 8000, true, true},
  };
  for (const PhotoJpegSpec& spec : cases) {
    SCOPED_TRACE(::testing::Message() << spec.width << " x " << spec.height
                                      << (spec.progressive ? " progressive" : " baseline")
                                      << (spec.subsampled ? " 4:2:0" : " 4:4:4"));
    const std::vector<uint8_t> file = testimages::MakePhotoJpeg(spec);
    uint32_t* pixels = nullptr;
    int w = 0, h = 0;
    OnABusyProcessor([&] { pixels = Image_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h); });
    if (pixels == nullptr) {
      ADD_FAILURE() << "refused";
      continue;
    }
    EXPECT_EQ(w, spec.width);
    EXPECT_EQ(h, spec.height);
    if (w != spec.width || h != spec.height) {
      QX_FREE(pixels);
      continue;
    }
    uint32_t alpha = 0xFF;
    for (size_t i = 0, n = static_cast<size_t>(w) * h; i < n; ++i) alpha &= pixels[i] >> 24;
    EXPECT_EQ(alpha, 0xFFu);
    const int spots[][2] = {{8, 8}, {w / 2, h / 3}, {w - 40, h - 40}, {w / 5, h - 200}};
    for (const auto& spot : spots) {
      uint8_t rgb[3];
      testimages::PhotoGradient(spec, spot[0] + 8, spot[1] + 8, rgb);
      EXPECT_NEAR(PatchMean(pixels, w, spot[0], spot[1], 16), rgb[0], 6) << "red at " << spot[0] << "," << spot[1];
      EXPECT_NEAR(PatchMean(pixels, w, spot[0], spot[1], 8), rgb[1], 6) << "green at " << spot[0] << "," << spot[1];
      EXPECT_NEAR(PatchMean(pixels, w, spot[0], spot[1], 0), rgb[2], 6) << "blue at " << spot[0] << "," << spot[1];
    }
    QX_FREE(pixels);
  }
}

// The image of noise that the game tests serve as one slow to decode, made by repeating the
// coded band of each scan: it decodes whole, at its size, opaque, every row the row 8 above it
// (the restart markers counting on past 7), and noisy (its first row has many colours).
TEST(JpegPhotoTest, AnImageOfNoiseMadeOfRepeatedBandsDecodesWhole) {
  const std::vector<uint8_t> file = testimages::MakeNoiseJpeg(512, 136);
  ASSERT_FALSE(file.empty());
  int w = 0, h = 0;
  uint32_t* pixels = Image_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
  ASSERT_NE(pixels, nullptr);
  EXPECT_EQ(w, 512);
  EXPECT_EQ(h, 136);
  if (w == 512 && h == 136) {
    int differing = 0;
    for (int y = 8; y < h; ++y)
      for (int x = 0; x < w; ++x) differing += pixels[y * w + x] != pixels[(y - 8) * w + x];
    EXPECT_EQ(differing, 0);
    std::vector<uint32_t> first(pixels, pixels + w);
    uint32_t alpha = 0xFF;
    for (uint32_t p : first) alpha &= p >> 24;
    EXPECT_EQ(alpha, 0xFFu);
    std::sort(first.begin(), first.end());
    EXPECT_GT(std::unique(first.begin(), first.end()) - first.begin(), 400);
  }
  QX_FREE(pixels);
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

std::vector<uint8_t> MakeGreyGif(int w, int h) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  GifColorType colours[2] = {{0, 0, 0}, {128, 128, 128}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, w, h, 1, 0, map);
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  std::vector<uint8_t> row(static_cast<size_t>(w), 1);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, row.data(), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

// Once the player is asked to stop (a stop signal, the close button), a JPEG or GIF decode in
// progress gives up; without the request the same files decode.
TEST(JpegPhotoTest, AStopRequestEndsADecode) {
  const std::vector<std::vector<uint8_t>> files = {testimages::MakePhotoJpeg({256, 256, true, true}),
                                                   testimages::MakePhotoJpeg({256, 256, false, false}),
                                                   MakeGreyGif(64, 64)};
  for (bool stopped : {true, false}) {
    if (stopped) Window_NoteCloseRequest();
    for (size_t k = 0; k < files.size(); ++k) {
      int w = 0, h = 0;
      uint32_t* pixels = Image_Decode(files[k].data(), static_cast<uint32_t>(files[k].size()), &w, &h);
      EXPECT_EQ(pixels == nullptr, stopped) << "file " << k << (stopped ? " with" : " without") << " a stop request";
      QX_FREE(pixels);
    }
    Window_ResetStopRequests();
  }
}

}  // namespace
