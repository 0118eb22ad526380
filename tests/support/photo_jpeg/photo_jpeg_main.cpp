// photo_jpeg <width> <height> <baseline|progressive|noise> <420|444> <file>: writes a
// photograph-like JPEG, or one of noise that is slow to decode by its nature (4:4:4 only), both
// of tests/support/test_images.h, for the game tests' peers, which serve it to the player (the
// image of noise is made once with the build: cmake/tests.cmake).
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/test_images.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: photo_jpeg <width> <height> <baseline|progressive|noise> <420|444> <file>\n");
    return 2;
  }
  testimages::PhotoJpegSpec spec{std::atoi(argv[1]), std::atoi(argv[2]), std::strcmp(argv[3], "progressive") == 0,
                                 std::strcmp(argv[4], "420") == 0};
  if (spec.width < 1 || spec.height < 1 || spec.width > 65500 || spec.height > 65500) {
    std::fprintf(stderr, "photo_jpeg: bad size\n");
    return 2;
  }
  const bool noise = std::strcmp(argv[3], "noise") == 0;
  if (noise && (spec.subsampled || spec.width % 8 != 0 || spec.height % 8 != 0)) {
    std::fprintf(stderr, "photo_jpeg: noise is 4:4:4, its sides multiples of 8\n");
    return 2;
  }
  const std::vector<uint8_t> file =
      noise ? testimages::MakeNoiseJpeg(spec.width, spec.height) : testimages::MakePhotoJpeg(spec);
  if (file.empty()) {
    std::fprintf(stderr, "photo_jpeg: the encoder's output was not as expected\n");
    return 1;
  }
  FILE* f = std::fopen(argv[5], "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "photo_jpeg: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
