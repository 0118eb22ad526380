// Fuzz target: any byte string as an image file of a sprite, background or texture: PNG, JPEG
// and GIF through the decoder that tells them apart by signature (the PNG also halved, as
// textures are), and BMP through the bitmap reader. Each must give a whole image or none, never
// crash, hang or read outside the bytes.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
#include "base/stream.h"
#include "graphics/bmp_bitmap.h"
#include "graphics/image_decode.h"

namespace {

// Reads every pixel, so that a block shorter than its size claims is found.
uint32_t Touch(const uint32_t* pixels, int32_t w, int32_t h) {
  uint32_t sum = 0;
  for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) sum += pixels[i];
  return sum;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  volatile uint32_t sink = 0;
  const auto n = static_cast<uint32_t>(size);
  int32_t w = 0, h = 0;
  if (uint32_t* pixels = Image_Decode(data, n, &w, &h)) {
    if (!Image_SizeAllowed(w, h)) std::abort();
    sink = sink + Touch(pixels, w, h);
    QX_FREE(pixels);
  }
  if (size >= 8 && data[0] == 0x89 && data[1] == 'P') {
    w = h = 0;
    if (const uint32_t* half = PNG_Load(data, n, &w, &h, true)) sink = sink + Touch(half, w, h);
    PNG_Free();
  }
  if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
    CStream stream;
    stream.WriteBuffer(data, static_cast<int32_t>(size));
    stream.SetPosition(0);
    TBitmap bitmap;
    bitmap.LoadFromStream(&stream);
    uint8_t* row = nullptr;
    int32_t pitch = 0;
    for (int32_t y = 0; y < bitmap.GetHeight(); ++y) {
      bitmap.GetScanline(y, &row, &pitch);
      if (row != nullptr && pitch > 0) sink = sink + row[0] + row[pitch - 1];
    }
  }
  return 0;
}
