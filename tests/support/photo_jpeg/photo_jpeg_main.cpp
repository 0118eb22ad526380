// photo_jpeg <width> <height> <baseline|progressive> <420|444> <file>: writes a photograph-like
// JPEG (tests/support/test_images.h) for the game tests' peers, which serve it to the player.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "support/test_images.h"

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: photo_jpeg <width> <height> <baseline|progressive> <420|444> <file>\n");
    return 2;
  }
  testimages::PhotoJpegSpec spec{std::atoi(argv[1]), std::atoi(argv[2]), std::strcmp(argv[3], "progressive") == 0,
                                 std::strcmp(argv[4], "420") == 0};
  if (spec.width < 1 || spec.height < 1 || spec.width > 65500 || spec.height > 65500) {
    std::fprintf(stderr, "photo_jpeg: bad size\n");
    return 2;
  }
  const std::vector<uint8_t> file = testimages::MakePhotoJpeg(spec);
  FILE* f = std::fopen(argv[5], "wb");
  if (f == nullptr || std::fwrite(file.data(), 1, file.size(), f) != file.size() || std::fclose(f) != 0) {
    std::fprintf(stderr, "photo_jpeg: cannot write %s\n", argv[5]);
    return 1;
  }
  return 0;
}
