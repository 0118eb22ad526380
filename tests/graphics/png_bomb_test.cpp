// PNG files made here that cost a reader gigabytes or seconds when it inflates what it need not:
// compressed text chunks, and image data that goes on inflating past the image's own bytes.
// Each loads as the small image it is, without that cost.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/memory_manager.h"
#include "graphics/image_decode.h"
#include "support/test_images.h"

namespace {

void PutU32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(static_cast<uint8_t>(v >> shift));
}

void PutChunk(std::vector<uint8_t>* out, const char* kind, const uint8_t* data, size_t size) {
  PutU32(out, static_cast<uint32_t>(size));
  const size_t start = out->size();
  out->insert(out->end(), kind, kind + 4);
  out->insert(out->end(), data, data + size);
  PutU32(out, static_cast<uint32_t>(crc32(0, out->data() + start, static_cast<uInt>(size + 4))));
}

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  EXPECT_EQ(compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 9), Z_OK);
  out.resize(size);
  return out;
}

using Chunks = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

// A PNG whose header claims width x height 8-bit RGBA pixels: the chunks `before` come between
// the header and the image data, whose zlib stream is `idat`, cut into chunks of at most `most`
// bytes (1 MB unless given).
std::vector<uint8_t> RgbaPng(uint32_t width, uint32_t height, const Chunks& before, const std::vector<uint8_t>& idat,
                             size_t most = size_t{1} << 20) {
  std::vector<uint8_t> f = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  std::vector<uint8_t> header;
  PutU32(&header, width);
  PutU32(&header, height);
  header.insert(header.end(), {8, 6, 0, 0, 0});
  PutChunk(&f, "IHDR", header.data(), header.size());
  for (const auto& [kind, data] : before) PutChunk(&f, kind.c_str(), data.data(), data.size());
  for (size_t at = 0; at < idat.size(); at += most)
    PutChunk(&f, "IDAT", idat.data() + at, std::min(idat.size() - at, most));
  PutChunk(&f, "IEND", nullptr, 0);
  return f;
}

// A 1 x 1 RGBA PNG of the pixel (10, 20, 30, 40), its image data `idat` (the row's bytes when
// empty).
std::vector<uint8_t> OnePixelPng(const Chunks& before, std::vector<uint8_t> idat = {}) {
  if (idat.empty()) idat = Deflate({0, 10, 20, 30, 40});
  return RgbaPng(1, 1, before, idat);
}

// Compressed texts (zTXt, and iTXt with its compression flag set) of `count` times 7,900,000
// spaces each, under libpng's default chunk limit: about 8 KB a chunk in the file.
std::vector<uint8_t> TextBomb(const char* kind, int count) {
  const std::vector<uint8_t> text = Deflate(std::vector<uint8_t>(7900000, ' '));
  std::vector<uint8_t> body = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  if (std::strcmp(kind, "iTXt") == 0) body.insert(body.end(), {1, 0, 0, 0});  // flag, method, language, keyword
  else body.push_back(0);  // method
  body.insert(body.end(), text.begin(), text.end());
  return OnePixelPng(Chunks(static_cast<size_t>(count), {kind, body}));
}

// A zlib stream of 1 + 258 * (1 + 8 * periods) zero bytes, made without compressing them: one
// fixed-Huffman block of a literal 0 followed by matches of 258 bytes at distance 1, 13 bits
// each, so that eight of them fill 13 whole bytes that repeat.
std::vector<uint8_t> ZerosStream(uint32_t periods) {
  std::vector<uint8_t> out = {0x78, 0x01};
  uint32_t acc = 0;
  int held = 0;
  auto bits = [&](uint32_t value, int count, bool huffman) {  // Huffman codes go most significant bit first
    for (int i = 0; i < count; ++i) {
      const uint32_t bit = huffman ? (value >> (count - 1 - i)) & 1 : (value >> i) & 1;
      acc |= bit << held;
      if (++held == 8) {
        out.push_back(static_cast<uint8_t>(acc));
        acc = 0;
        held = 0;
      }
    }
  };
  auto match = [&] {
    bits(0xC5, 8, true);  // length 258 (code 285)
    bits(0, 5, true);     // distance 1
  };
  bits(1, 1, false);  // the last block
  bits(1, 2, false);  // fixed Huffman codes
  bits(0x30, 8, true);  // literal 0
  match();              // now at a byte boundary (24 bits)
  std::vector<uint8_t> period;
  std::swap(period, out);
  for (int i = 0; i < 8; ++i) match();
  std::swap(period, out);
  for (uint32_t p = 0; p < periods; ++p) out.insert(out.end(), period.begin(), period.end());
  bits(0, 7, true);  // end of block
  if (held > 0) bits(0, 8 - held, false);
  const uint64_t length = 1 + 258 * (1 + 8 * uint64_t{periods});
  PutU32(&out, static_cast<uint32_t>((length % 65521) << 16 | 1));  // Adler-32 of zeros
  return out;
}

// In a child process allowed 2 s more of processor time: the file loads through both decoders
// sprite_add and background_add use (any format, PNG only), its pixel as it was drawn, and
// the peak resident size grows by less than 64 MB. The 2 s count from here: what the child spent
// before (a death test's child may run the test binary again from its start and make the file
// anew, slowly under the sanitizers) is not the decoders' cost.
void LoadsCheaplyInAChild(const std::vector<uint8_t>& file, uint32_t pixel) {
  rusage spent{};
  getrusage(RUSAGE_SELF, &spent);
  const rlim_t begun = static_cast<rlim_t>(spent.ru_utime.tv_sec + spent.ru_stime.tv_sec) + 1;
  const rlimit cpu{begun + 2, begun + 3};
  setrlimit(RLIMIT_CPU, &cpu);
  const long before = testimages::PeakResidentKb();
  bool ok = true;
  for (auto* decode : {&Image_Decode, &Image_DecodePNG}) {
    int w = 0, h = 0;
    uint32_t* p = decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
    ok = ok && p != nullptr && w == 1 && h == 1 && p[0] == pixel;
    QX_FREE(p);
  }
  const long grown = testimages::PeakResidentKb() - before;
  std::fprintf(stderr, "loaded %d, peak grew by %ld kB\n", ok, grown);
  std::_Exit(ok && before > 0 && grown < 64 * 1024 ? 0 : 1);
}

// In a child process: the file is refused by both decoders, and the peak resident size grows by
// less than 64 MB.
void RefusedCheaplyInAChild(const std::vector<uint8_t>& file) {
  const long before = testimages::PeakResidentKb();
  bool refused = true;
  for (auto* decode : {&Image_Decode, &Image_DecodePNG}) {
    int w = 0, h = 0;
    uint32_t* p = decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
    refused = refused && p == nullptr;
    QX_FREE(p);
  }
  const long grown = testimages::PeakResidentKb() - before;
  std::fprintf(stderr, "refused %d, peak grew by %ld kB\n", refused, grown);
  std::_Exit(refused && before > 0 && grown < 64 * 1024 ? 0 : 1);
}

TEST(PngBombTest, CompressedTextsAreSkippedUninflated) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const char* kind : {"zTXt", "iTXt"}) {
    // 60 chunks of about 8 KB: 470 KB of file, 474 MB of text.
    const std::vector<uint8_t> file = TextBomb(kind, 60);
    EXPECT_EXIT(LoadsCheaplyInAChild(file, 0x280A141Eu), ::testing::ExitedWithCode(0), "loaded 1") << kind;
  }
}

TEST(PngBombTest, ImageDataPastTheImageIsNotInflated) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // 13.6 MB of file whose image data inflate to 2.16 GB of zeros; the image is its first 5.
  const std::vector<uint8_t> file = OnePixelPng({}, ZerosStream(1u << 20));
  EXPECT_EXIT(LoadsCheaplyInAChild(file, 0u), ::testing::ExitedWithCode(0), "loaded 1");
}

// A w x h RGBA PNG whose pixel (x, y) is (x, y, x + y, 255) in 8 bits each, its image data stored
// uncompressed in one chunk; the chunks `before` come between the header and the image data.
std::vector<uint8_t> StoredPng(uint32_t w, uint32_t h, const Chunks& before) {
  std::vector<uint8_t> raw;
  raw.reserve(static_cast<size_t>(h) * (w * 4 + 1));
  for (uint32_t y = 0; y < h; ++y) {
    raw.push_back(0);
    for (uint32_t x = 0; x < w; ++x)
      raw.insert(raw.end(), {static_cast<uint8_t>(x), static_cast<uint8_t>(y), static_cast<uint8_t>(x + y), 255});
  }
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> idat(size);
  EXPECT_EQ(compress2(idat.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 0), Z_OK);
  idat.resize(size);
  return RgbaPng(w, h, before, idat, idat.size());
}

// A chunk's length is bounded by nothing but the format: a text and an unknown chunk of 9 MB each
// are passed over, and an image whose data is one chunk of 8.1 MB loads whole, through both
// decoders.
TEST(PngBombTest, ChunksOfAnyLengthLoad) {
  std::vector<uint8_t> text = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  text.resize(9000000, ' ');
  const std::vector<uint8_t> file = StoredPng(1500, 1350, {{"tEXt", text}, {"prVt", std::vector<uint8_t>(9000000, 7)}});
  ASSERT_GT(file.size(), 26000000u);
  for (auto* decode : {&Image_Decode, &Image_DecodePNG}) {
    int w = 0, h = 0;
    uint32_t* p = decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(w, 1500);
    EXPECT_EQ(h, 1350);
    // Blue, green, red, alpha from the lowest byte up: (x, y, x + y, 255) read as red, green, blue.
    for (auto [x, y] : {std::pair{0u, 0u}, std::pair{1499u, 1349u}, std::pair{700u, 3u}}) {
      const uint32_t want = 0xFF000000u | (x & 0xFF) << 16 | (y & 0xFF) << 8 | ((x + y) & 0xFF);
      EXPECT_EQ(p[static_cast<size_t>(y) * 1500 + x], want) << x << "," << y;
    }
    QX_FREE(p);
  }
}

// A file of 69 bytes whose header claims 16384 x 4096 pixels (256 MB of them) and whose image
// data end after 3 bytes of the first row: refused, and the pixel block made from the header's
// size is never cleared (a cleared one is paid for in full before a row has been read).
TEST(PngBombTest, ImageDataEndingAtOnceCostNothingOfTheClaimedSize) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::vector<uint8_t> file = RgbaPng(16384, 4096, {}, Deflate({0, 1, 2, 3}));
  EXPECT_LT(file.size(), 80u);
  EXPECT_EXIT(RefusedCheaplyInAChild(file), ::testing::ExitedWithCode(0), "refused 1");
}

}  // namespace
