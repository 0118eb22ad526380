/*
 * Makes JPEG files in memory with libjpeg and reads the process's peak resident size. Both makers
 * pass EncodeJpeg a callback that fills rows from top to bottom and one that sets sampling and
 * scans. The photograph-like picture is encoded whole; the noise picture is encoded as two block
 * rows, whose coded bytes are then repeated to reach the full height. Fixed seeds give the same
 * samples on every run.
 */
#include "support/test_images.h"

#include <algorithm>
#include <cstddef>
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
  // Given a null buffer, the library allocates its own and stores the final pointer and size here
  // in jpeg_finish_compress. The copy must therefore come after that call, and the buffer needs
  // its own free, as destroying the compressor leaves it allocated.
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
  // Dividing by the last index makes the far edge exactly 255, and a side of one pixel divides by
  // 1 instead of 0. In a 101 x 51 picture, the pixel (25, 50) gets red 6375 / 100 = 63, green 255
  // and blue 75 * 255 / 150 = 127.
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
        // The remainder 0..16 becomes noise of -8..8. Without the clamp below, a sum such as 255 +
        // 3 would wrap to 2 and leave a dark speck.
        const int v = rgb[k] + static_cast<int>(state % 17) - 8;
        samples[x * 3 + k] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
  };
  auto configure = [&spec](jpeg_compress_struct* c) {
    // Sampling factors are relative: luma 2 x 2 against chroma 1 x 1 is 4:2:0, and equal factors
    // are 4:4:4.
    const int luma = spec.subsampled ? 2 : 1;
    c->comp_info[0].h_samp_factor = c->comp_info[0].v_samp_factor = luma;
    for (int i = 1; i < 3; ++i) c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    if (spec.progressive) jpeg_simple_progression(c);
  };
  return EncodeJpeg(spec.width, spec.height, 3, JCS_RGB, spec.quality, row, configure);
}

namespace {

// The length of the marker segment at `at` (its 0xFF and code included); 0 when it runs out.
size_t SegmentLength(const std::vector<uint8_t>& file, size_t at) {
  if (at + 4 > file.size()) return 0;
  // The big-endian length field counts itself but not the two marker bytes, hence the 2: a field
  // of 00 0C gives 14.
  const size_t length = 2 + (size_t{file[at + 2]} << 8 | file[at + 3]);
  return at + length <= file.size() ? length : 0;
}

}  // namespace

std::vector<uint8_t> MakeNoiseJpeg(int width, int height) {
  // The frame header stores the height in 16 bits, so a larger one could not be patched in.
  if (width <= 0 || height <= 0 || width % 8 != 0 || height % 8 != 0 || height > 65535) return {};
  constexpr int kBandRows = 2;  // block rows encoded: the second shows that the intervals repeat
  std::vector<uint8_t> band(static_cast<size_t>(width) * 3 * 8);
  uint32_t state = 0x2545F491u;
  for (uint8_t& b : band) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    b = static_cast<uint8_t>(state >> 24);
  }
  auto row = [&band, width](int y, uint8_t* samples) {
    // Row 9 gets the samples of row 1, so both encoded block rows hold the same pixels.
    std::copy_n(band.data() + static_cast<size_t>(y % 8) * width * 3, static_cast<size_t>(width) * 3, samples);
  };
  auto configure = [width](jpeg_compress_struct* c) {
    for (int i = 0; i < 3; ++i) c->comp_info[i].h_samp_factor = c->comp_info[i].v_samp_factor = 1;
    jpeg_simple_progression(c);
    c->arith_code = TRUE;
    // Every scan's minimum coded unit is one block of each of its components: an interval of
    // width / 8 units is one block row.
    c->restart_interval = static_cast<unsigned>(width / 8);
  };
  const std::vector<uint8_t> coded = EncodeJpeg(width, 8 * kBandRows, 3, JCS_RGB, 85, row, configure);
  const int blockRows = height / 8;
  std::vector<uint8_t> out(coded.begin(), coded.begin() + 2);  // start of image
  out.reserve(coded.size() / kBandRows * static_cast<size_t>(blockRows) + coded.size());
  size_t at = 2;
  bool framed = false;
  while (at + 2 <= coded.size() && coded[at] == 0xFF) {
    const uint8_t code = coded[at + 1];
    if (code == 0xD9) {  // end of image
      out.insert(out.end(), {0xFF, 0xD9});
      return framed ? out : std::vector<uint8_t>{};
    }
    const size_t length = SegmentLength(coded, at);
    if (length == 0) return {};
    const size_t begin = out.size();
    out.insert(out.end(), coded.begin() + static_cast<ptrdiff_t>(at), coded.begin() + static_cast<ptrdiff_t>(at + length));
    at += length;
    // The height follows the marker, the length and the precision byte, at offsets 5 and 6. It is
    // the only header field that changes: 600 is written as 2 and 88.
    if (code == 0xCA && length >= 9) {  // the frame header (progressive, arithmetic): its height
      out[begin + 5] = static_cast<uint8_t>(height >> 8);
      out[begin + 6] = static_cast<uint8_t>(height);
      framed = true;
    }
    if (code != 0xDA) continue;
    // A scan's coded data: its intervals, separated by restart markers, up to the next marker.
    std::vector<std::vector<uint8_t>> intervals(1);
    // Stuffed zeros and restart markers D0 to D7 belong to the scan; any other byte after 0xFF
    // starts the next segment.
    while (at + 1 < coded.size() && !(coded[at] == 0xFF && coded[at + 1] != 0x00 && (coded[at + 1] & 0xF8) != 0xD0)) {
      if (coded[at] == 0xFF && (coded[at + 1] & 0xF8) == 0xD0) {
        intervals.emplace_back();
        at += 2;
        continue;
      }
      const size_t step = coded[at] == 0xFF ? 2 : 1;  // a stuffed 0xFF 0x00 stays whole
      intervals.back().insert(intervals.back().end(), coded.begin() + static_cast<ptrdiff_t>(at),
                              coded.begin() + static_cast<ptrdiff_t>(at + step));
      at += step;
    }
    // The coder starts afresh at each restart, so equal pixels must give equal bytes. Only then
    // can one interval stand for every block row; otherwise the result is empty.
    if (intervals.size() != kBandRows || intervals[0] != intervals[1]) return {};
    for (int k = 0; k < blockRows; ++k) {
      // Restart markers cycle through eight codes: D0 comes before row 1, D7 before row 8 and D0
      // again before row 9.
      if (k > 0) out.insert(out.end(), {0xFF, static_cast<uint8_t>(0xD0 + (k - 1) % 8)});
      out.insert(out.end(), intervals[0].begin(), intervals[0].end());
    }
  }
  return {};
}

long PeakResidentKb() {
  FILE* f = std::fopen("/proc/self/status", "r");
  long kb = -1;
  char line[256];
  // The high-water mark belongs to the whole process, so it includes work done before the call.
  while (f != nullptr && std::fgets(line, sizeof line, f) != nullptr)
    if (std::sscanf(line, "VmHWM: %ld", &kb) == 1) break;
  if (f != nullptr) std::fclose(f);
  return kb;
}

}  // namespace testimages
