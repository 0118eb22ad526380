#include "support/test_images.h"

#include <cstdio>
#include <cstdlib>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace testimages {

std::vector<uint8_t> EncodeJpeg(int width, int height, int components, int space, int quality,
                                const std::function<void(int y, uint8_t* samples)>& row,
                                const std::function<void(jpeg_compress_struct*)>& configure) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = components;
  c.in_color_space = static_cast<J_COLOR_SPACE>(space);
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  if (configure) configure(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> samples(static_cast<size_t>(width) * static_cast<size_t>(components));
  for (int y = 0; y < height; ++y) {
    row(y, samples.data());
    JSAMPROW r = samples.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  std::free(mem);
  return out;
}

void PhotoGradient(const PhotoJpegSpec& spec, int x, int y, uint8_t rgb[3]) {
  const int64_t w = spec.width > 1 ? spec.width - 1 : 1, h = spec.height > 1 ? spec.height - 1 : 1;
  rgb[0] = static_cast<uint8_t>(x * 255 / w);
  rgb[1] = static_cast<uint8_t>(y * 255 / h);
  rgb[2] = static_cast<uint8_t>((int64_t{x} + y) * 255 / (w + h));
}

std::vector<uint8_t> MakePhotoJpeg(const PhotoJpegSpec& spec) {
  uint32_t state = 0x9E3779B9u;
  auto row = [&spec, &state](int y, uint8_t* samples) {
    for (int x = 0; x < spec.width; ++x) {
      uint8_t rgb[3];
      PhotoGradient(spec, x, y, rgb);
      for (int k = 0; k < 3; ++k) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        const int v = rgb[k] + static_cast<int>(state % 17) - 8;
        samples[x * 3 + k] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  };
  auto configure = [&spec](jpeg_compress_struct* c) {
    const int luma = spec.subsampled ? 2 : 1;
    c->comp_info[0].h_samp_factor = c->comp_info[0].v_samp_factor = luma;
    for (int i = 1; i < 3; ++i) c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    if (spec.progressive) jpeg_simple_progression(c);
  };
  return EncodeJpeg(spec.width, spec.height, 3, JCS_RGB, spec.quality, row, configure);
}

long PeakResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  long kb = -1;
  char line[256];
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  if (f != nullptr) std::fclose(f);
  return kb;
}

}  // namespace testimages
