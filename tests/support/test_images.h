// Image files made at test time, and what decoding them costs.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct jpeg_compress_struct;

namespace testimages {

// A JPEG of width x height pixels of `components` samples in the colour space `space` (a
// J_COLOR_SPACE), at the given quality: `row` fills each row's samples in turn, and `configure`
// (when given) changes the encoder's settings after the defaults (sampling, scans).
std::vector<uint8_t> EncodeJpeg(int width, int height, int components, int space, int quality,
                                const std::function<void(int y, uint8_t* samples)>& row,
                                const std::function<void(jpeg_compress_struct*)>& configure = nullptr);

// Photograph-like JPEGs: smooth gradients under fine noise, which cost a decoder what a real
// photograph of the same size costs (every block has detail).
struct PhotoJpegSpec {
  int width;
  int height;
  bool progressive;   // the encoder's standard progressive scans, else one baseline scan
  bool subsampled;    // colour sampled 4:2:0, else 4:4:4
  int quality = 85;
};

// The picture's pixel at (x, y) without its noise: red rises left to right, green top to
// bottom, blue along the diagonal, each 0..255.
void PhotoGradient(const PhotoJpegSpec& spec, int x, int y, uint8_t rgb[3]);

// The JPEG file of the picture with noise of up to +-8 on every channel (a fixed seed).
std::vector<uint8_t> MakePhotoJpeg(const PhotoJpegSpec& spec);

// A JPEG whose decoding is slow by its nature, on any machine: full-colour noise (every block
// full of detail), 4:4:4, progressive, arithmetic-coded. Its rows repeat every 8 (a band of noise
// one block high, over and over), each block row one restart interval, so that the file is made
// by repeating the coded band of each scan: it costs the maker a band and a copy, and the decoder
// the whole image. Width and height multiples of 8; empty when the encoder's output is not as
// expected.
std::vector<uint8_t> MakeNoiseJpeg(int width, int height);

// The peak resident size of this process in kB (-1 when unknown).
long PeakResidentKb();

}  // namespace testimages
