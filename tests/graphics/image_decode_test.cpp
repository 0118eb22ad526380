// Decoding of tiny PNG, JPEG and GIF files made here, and the PNG writer read back.
#include <gtest/gtest.h>
#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "base/files.h"
#include "graphics/image_decode.h"
#include "os/window/message_pump.h"
#include "os/window/window.h"
#include "support/test_files.h"
#include "support/test_images.h"
#include "support/test_rng.h"
#include "base/memory_manager.h"

namespace {

// ---- Makers of test images -------------------------------------------------------------------

struct PngSpec {
  int w, h, colourType, depth;
  std::vector<uint8_t> packedRows;  // h rows, each as the file stores it
  std::vector<png_color> palette;
  std::vector<uint8_t> trns;
  int interlace = PNG_INTERLACE_NONE;
};

void PngWrite(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

std::vector<uint8_t> MakePng(const PngSpec& s) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_set_write_fn(png, &out, PngWrite, PngFlush);
  png_set_IHDR(png, info, s.w, s.h, s.depth, s.colourType, s.interlace, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  if (!s.palette.empty()) png_set_PLTE(png, info, s.palette.data(), static_cast<int>(s.palette.size()));
  if (!s.trns.empty()) png_set_tRNS(png, info, s.trns.data(), static_cast<int>(s.trns.size()), nullptr);
  png_write_info(png, info);
  size_t rowBytes = s.packedRows.size() / s.h;
  std::vector<png_bytep> rows;
  for (int y = 0; y < s.h; ++y) rows.push_back(const_cast<uint8_t*>(s.packedRows.data() + y * rowBytes));
  png_write_image(png, rows.data());  // every pass of an interlaced image
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// A JPEG of the library's default settings at quality 100, or with the scans of `script` when
// one is given.
std::vector<uint8_t> MakeJpeg(int w, int h, int components, J_COLOR_SPACE space, const std::vector<uint8_t>& pixels,
                              const std::vector<jpeg_scan_info>* script = nullptr) {
  auto row = [&](int y, uint8_t* samples) {
    std::memcpy(samples, pixels.data() + static_cast<size_t>(y) * w * components, static_cast<size_t>(w) * components);
  };
  auto configure = [script](jpeg_compress_struct* c) {
    if (script == nullptr) return;
    c->scan_info = script->data();
    c->num_scans = static_cast<int>(script->size());
  };
  return testimages::EncodeJpeg(w, h, components, space, 100, row, configure);
}

// A progressive JPEG made by hand, grey or of three components at full resolution: one DC scan
// giving every block the same value, then `acScans` scans of the AC coefficients of each
// component, each ending every block at once with end-of-band runs of 32767 blocks. A small
// file, each of whose scans walks every block of a component.
std::vector<uint8_t> MakeJpegOfEmptyScans(int width, int height, int acScans, int components = 1) {
  std::vector<uint8_t> f = {0xFF, 0xD8};
  auto segment = [&f](uint8_t marker, const std::vector<uint8_t>& payload) {
    const size_t n = payload.size() + 2;
    f.insert(f.end(), {0xFF, marker, static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n)});
    f.insert(f.end(), payload.begin(), payload.end());
  };
  // Entropy-coded data: `count` codes of `bits` bits (most significant first), padded with
  // ones, each 0xFF byte followed by a stuffed 0.
  auto codes = [&f](uint32_t code, int bits, uint64_t count) {
    uint32_t acc = 0;
    int held = 0;
    auto put = [&](uint32_t byte) {
      f.push_back(static_cast<uint8_t>(byte));
      if (byte == 0xFF) f.push_back(0);
    };
    for (uint64_t i = 0; i < count; ++i)
      for (int b = bits - 1; b >= 0; --b) {
        acc = acc << 1 | ((code >> b) & 1);
        if (++held == 8) {
          put(acc);
          acc = 0;
          held = 0;
        }
      }
    if (held > 0) put(acc << (8 - held) | ((1u << (8 - held)) - 1));
  };
  std::vector<uint8_t> quant(65, 1);
  quant[0] = 0;
  segment(0xDB, quant);
  std::vector<uint8_t> frame = {8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
                                static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) frame.insert(frame.end(), {static_cast<uint8_t>(c), 0x11, 0});
  segment(0xC2, frame);
  // One code of one bit in each table: the DC difference 0, and an end-of-band run of 2^14
  // blocks plus 14 bits.
  std::vector<uint8_t> tables = {0x00, 1};
  tables.resize(17, 0);
  tables.push_back(0x00);
  tables.insert(tables.end(), {0x10, 1});
  tables.resize(35, 0);
  tables.push_back(0xE0);
  segment(0xC4, tables);
  const uint64_t blocks = static_cast<uint64_t>((width + 7) / 8) * ((height + 7) / 8);
  std::vector<uint8_t> dcScan = {static_cast<uint8_t>(components)};
  for (int c = 1; c <= components; ++c) dcScan.insert(dcScan.end(), {static_cast<uint8_t>(c), 0x00});
  dcScan.insert(dcScan.end(), {0, 0, 0x00});
  segment(0xDA, dcScan);
  codes(0, 1, blocks * static_cast<uint64_t>(components));
  for (int i = 0; i < acScans; ++i)
    for (int c = 1; c <= components; ++c) {
      segment(0xDA, {1, static_cast<uint8_t>(c), 0x00, 1, 63, 0x00});
      codes(0x3FFF, 15, (blocks + 32766) / 32767);
    }
  f.insert(f.end(), {0xFF, 0xD9});
  return f;
}

// Sets the width and height in the first segment of the marker (a frame header) of a JPEG.
void PatchJpegFrameSize(std::vector<uint8_t>* f, uint8_t marker, uint16_t width, uint16_t height) {
  for (size_t i = 0; i + 9 < f->size(); ++i)
    if ((*f)[i] == 0xFF && (*f)[i + 1] == marker) {  // length, precision, height, width
      (*f)[i + 5] = static_cast<uint8_t>(height >> 8);
      (*f)[i + 6] = static_cast<uint8_t>(height);
      (*f)[i + 7] = static_cast<uint8_t>(width >> 8);
      (*f)[i + 8] = static_cast<uint8_t>(width);
      return;
    }
}

int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  static_cast<std::vector<uint8_t>*>(gif->UserData)->insert(static_cast<std::vector<uint8_t>*>(gif->UserData)->end(),
                                                             data, data + n);
  return n;
}

std::vector<uint8_t> MakeGif(int w, int h, const std::vector<uint8_t>& indices, int transparent) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  GifColorType colours[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {10, 20, 30}};
  ColorMapObject* map = GifMakeMapObject(4, colours);
  EGifSetGifVersion(gif, true);
  EGifPutScreenDesc(gif, w, h, 2, 0, map);
  if (transparent >= 0) {
    GraphicsControlBlock gcb{0, false, 0, transparent};
    GifByteType ext[4];
    EGifGCBToExtension(&gcb, ext);
    EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, ext);
  }
  EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<uint8_t*>(indices.data() + y * w), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

std::vector<uint32_t> Decode(const std::vector<uint8_t>& file, int* w, int* h) {
  uint32_t* p = Image_Decode(file.data(), static_cast<uint32_t>(file.size()), w, h);
  std::vector<uint32_t> out;
  if (p) out.assign(p, p + static_cast<size_t>(*w) * *h);
  QX_FREE(p);
  return out;
}

// ---- PNG -------------------------------------------------------------------------------------

TEST(ImageDecodeTest, PngColourTypesDecodePixelExact) {
  struct Case {
    const char* name;
    PngSpec spec;
    std::vector<uint32_t> expected;
  };
  const std::vector<Case> cases = {
      {"rgba", {2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, {255, 0, 0, 128, 1, 2, 3, 255}, {}, {}}, {0x80FF0000u, 0xFF010203u}},
      {"rgb", {2, 1, PNG_COLOR_TYPE_RGB, 8, {9, 8, 7, 0, 0, 255}, {}, {}}, {0xFF090807u, 0xFF0000FFu}},
      {"grey 1-bit", {3, 1, PNG_COLOR_TYPE_GRAY, 1, {0xA0}, {}, {}}, {0xFFFFFFFFu, 0xFF000000u, 0xFFFFFFFFu}},
      {"grey alpha", {1, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x20}, {}, {}}, {0x20404040u}},
      {"palette 2-bit", {2, 1, PNG_COLOR_TYPE_PALETTE, 2, {0x60}, {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {}},
       {0xFF040506u, 0xFF070809u}},
      {"palette tRNS", {2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {{1, 2, 3}, {4, 5, 6}}, {0x33}},
       {0x33010203u, 0xFF040506u}},
      {"rgb 16-bit", {1, 1, PNG_COLOR_TYPE_RGB, 16, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}, {}, {}}, {0xFF12569Au}},
      {"grey 4-bit", {2, 1, PNG_COLOR_TYPE_GRAY, 4, {0x3F}, {}, {}}, {0xFF333333u, 0xFFFFFFFFu}},
  };
  for (const Case& c : cases) {
    int w = 0, h = 0;
    auto px = Decode(MakePng(c.spec), &w, &h);
    EXPECT_EQ(w, c.spec.w) << c.name;
    EXPECT_EQ(h, c.spec.h) << c.name;
    EXPECT_EQ(px, c.expected) << c.name;
  }
}

// Interlaced images come out pixel for pixel as drawn, also when some of their seven passes
// hold no pixels (narrow or short images).
TEST(ImageDecodeTest, InterlacedPngsDecodePixelExact) {
  for (const auto& [w, h] : {std::pair{13, 11}, std::pair{1, 1}, std::pair{2, 9}, std::pair{9, 2}}) {
    PngSpec s{w, h, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}, {}, {}, PNG_INTERLACE_ADAM7};
    std::vector<uint32_t> expected;
    for (int i = 0; i < w * h; ++i) {
      const uint8_t r = static_cast<uint8_t>(i * 7), g = static_cast<uint8_t>(255 - i), b = static_cast<uint8_t>(i * 31), a = static_cast<uint8_t>(100 + i);
      s.packedRows.insert(s.packedRows.end(), {r, g, b, a});
      expected.push_back(uint32_t{a} << 24 | uint32_t{r} << 16 | uint32_t{g} << 8 | b);
    }
    int dw = 0, dh = 0;
    EXPECT_EQ(Decode(MakePng(s), &dw, &dh), expected) << w << " x " << h;
  }
}

// The SDL id of the back end's game window: the window of that title (0 when none).
Uint32 GameWindowId(const char* title) {
  for (Uint32 id = 1; id < 4096; ++id) {
    SDL_Window* w = SDL_GetWindowFromID(id);
    if (w != nullptr && std::strcmp(SDL_GetWindowTitle(w), title) == 0) return id;
  }
  return 0;
}

void PushWindowClose(Uint32 windowId) {
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.event = SDL_WINDOWEVENT_CLOSE;
  e.window.windowID = windowId;
  ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// Whether the back end's pump hands on the close request of the game window (SDL ends a poll at
// a marker of its own, so more than one pass may be needed to reach what was pushed).
bool PumpTakesClose() {
  bool close = false;
  oswin::WindowMessage m{};
  for (int pass = 0; pass < 3; ++pass)
    while (oswin::Window_Backend().PollMessage(&m)) close = close || m.message == oswin::WM_CLOSE;
  return close;
}

// A PNG decode in progress gives up once the player is asked to stop: a stop request noted (a
// stop signal, a close button a pump took) or the game window's close request waiting unread in
// the window system's queue (the poll's look into it, on the SDL back end), interlaced or not,
// through both decoders the sprites and backgrounds use and through the read of the file, which
// is larger than one piece (a chunk the decoder skips pads it). A close request of another window
// and no request at all let the same file be read and decoded whole; the game window's request
// stays in the queue for the pump.
TEST(ImageDecodeTest, AStopRequestEndsAPngDecodeAndItsFileRead) {
  const std::string saved = oswin::Window_Backend().name;
  const bool sdl = oswin::Window_SelectBackend("sdl2");
  bool madeWindow = false;
  Uint32 gameWindow = 0;
  if (sdl) {
    madeWindow = !oswin::Window_Backend().HasWindow();
    if (madeWindow) {
      ASSERT_TRUE(oswin::Window_Backend().CreateWindow(0, 0, 64, 48, 0));
    }
    oswin::Window_Backend().SetTitle("png stop test");
    gameWindow = GameWindowId("png stop test");
    ASSERT_NE(gameWindow, 0u);
    PumpTakesClose();  // an empty queue
  }
  enum Request { kNone, kNoted, kGameWindowClose, kOtherWindowClose };
  struct Row {
    const char* name;
    Request request;
    bool stops;
  };
  const Row rows[] = {
      {"no request", kNone, false},
      {"a stop request noted", kNoted, true},
      {"the game window's close request waiting", kGameWindowClose, true},
      {"another window's close request waiting", kOtherWindowClose, false},
  };
  bool skipped = false;
  for (int interlace : {PNG_INTERLACE_NONE, PNG_INTERLACE_ADAM7}) {
    const std::vector<uint8_t> png =
        MakePng(PngSpec{64, 48, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(64 * 48 * 3, 9), {}, {}, interlace});
    // An ancillary chunk of 2 MB after the header (unknown to the decoder, so skipped unread).
    std::vector<uint8_t> padded(png.begin(), png.begin() + 33);
    const uint32_t padLength = 2u << 20;
    for (int shift : {24, 16, 8, 0}) padded.push_back(static_cast<uint8_t>(padLength >> shift));
    padded.insert(padded.end(), {'p', 'a', 'D', 'x'});
    padded.resize(padded.size() + padLength, 0x5A);
    const uLong crc = crc32(crc32(0, padded.data() + 37, 4), padded.data() + 41, padLength);
    for (int shift : {24, 16, 8, 0}) padded.push_back(static_cast<uint8_t>(crc >> shift));
    padded.insert(padded.end(), png.begin() + 33, png.end());
    ASSERT_GT(padded.size(), size_t{kFileReadPiece});
    const std::string path = testfiles::TempPath("png_stop_test.png");
    {
      std::ofstream out(path, std::ios::binary);
      out.write(reinterpret_cast<const char*>(padded.data()), static_cast<std::streamsize>(padded.size()));
    }
    for (const Row& row : rows) {
      SCOPED_TRACE(::testing::Message() << "interlace " << interlace << ", " << row.name);
      if (!sdl && (row.request == kGameWindowClose || row.request == kOtherWindowClose)) {
        skipped = true;
        continue;
      }
      if (row.request == kGameWindowClose) PushWindowClose(gameWindow);
      if (row.request == kOtherWindowClose) PushWindowClose(gameWindow + 1000);
      // Before each call the requests noted are forgotten and the poll looks at its first call;
      // a request waiting in the queue stays there.
      auto arm = [&row] {
        Window_ResetStopRequests();
        if (row.request == kNoted) Window_NoteCloseRequest();
      };
      arm();
      uint32_t size = 0;
      uint8_t* read = Image_ReadFile(path.c_str(), &size);
      EXPECT_EQ(read == nullptr, row.stops) << "the file's read";
      if (read != nullptr) {
        EXPECT_EQ(std::vector<uint8_t>(read, read + size), padded);
      }
      QX_FREE(read);
      for (auto* decode : {&Image_Decode, &Image_DecodePNG}) {
        arm();
        int w = 0, h = 0;
        uint32_t* pixels = decode(padded.data(), static_cast<uint32_t>(padded.size()), &w, &h);
        EXPECT_EQ(pixels == nullptr, row.stops) << (decode == &Image_Decode ? "Image_Decode" : "Image_DecodePNG");
        if (pixels != nullptr) {
          EXPECT_EQ(pixels[64 * 48 - 1], 0xFF090909u);
        }
        QX_FREE(pixels);
      }
      Window_ResetStopRequests();
      const bool pumped = sdl && PumpTakesClose();  // the queue emptied for the next row
      EXPECT_TRUE(pumped || row.request != kGameWindowClose) << "the close request left for the pump";
    }
    std::remove(path.c_str());
  }
  if (madeWindow) oswin::Window_Backend().DestroyWindow();
  oswin::Window_SelectBackend(saved.c_str());
  if (skipped) GTEST_SKIP() << "no SDL video: the window's close request was not tried";
}

TEST(ImageDecodeTest, PngLoadKeepsTheFullSizeWhenHalvingIsAsked) {
  PngSpec s{100, 61, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(100 * 61 * 3, 7), {}, {}};
  auto file = MakePng(s);
  int w = 0, h = 0;
  ASSERT_NE(PNG_Load(file.data(), static_cast<uint32_t>(file.size()), &w, &h, true), nullptr);
  EXPECT_EQ(w, 100);
  EXPECT_EQ(h, 61);
  PNG_Free();
}

TEST(ImageDecodeTest, BrokenPngsAreRefused) {
  PngSpec s{4, 4, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(48, 1), {}, {}};
  auto file = MakePng(s);
  const std::vector<std::vector<uint8_t>> bad = {
      {'n', 'o', 't', ' ', 'p', 'n', 'g', '!', 0, 0},
      std::vector<uint8_t>(file.begin(), file.begin() + file.size() / 2),
      std::vector<uint8_t>(file.begin(), file.begin() + 9),
  };
  for (const auto& b : bad) {
    int w = 0, h = 0;
    EXPECT_EQ(PNG_Load(b.data(), static_cast<uint32_t>(b.size()), &w, &h, false), nullptr);
    EXPECT_EQ(w, -1);
    PNG_Free();
  }
}

// A PNG that fails while its pixels are read (after the decoder took its blocks for the rows)
// gives every block back: the error path frees what the normal end frees.
TEST(ImageDecodeTest, PngFailingInsideItsImageDataLeavesNoBlockBehind) {
  std::vector<uint8_t> rows(32 * 16 * 3);
  for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<uint8_t>(i * 7);
  const std::vector<uint8_t> file = MakePng(PngSpec{32, 16, PNG_COLOR_TYPE_RGB, 8, rows, {}, {}});
  const uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
  auto at = std::search(file.begin(), file.end(), kIdat, kIdat + 4);
  ASSERT_NE(at, file.end());
  const size_t data = static_cast<size_t>(at - file.begin()) + 4;
  const size_t length = (size_t{file[data - 8]} << 24) | (size_t{file[data - 7]} << 16) |
                        (size_t{file[data - 6]} << 8) | file[data - 5];
  ASSERT_GT(length, 8u);
  struct Damage {
    const char* what;
    size_t offset;   // byte inverted (or npos)
    size_t cutAt;    // file cut to this size (or npos)
  };
  const size_t none = std::string::npos;
  const Damage damages[] = {
      {"zlib header", data, none},
      {"compressed rows", data + length / 2, none},
      {"chunk checksum", data + length, none},
      {"cut inside the rows", none, data + length / 2},
  };
  for (const Damage& d : damages) {
    std::vector<uint8_t> bad = file;
    if (d.offset != none) bad[d.offset] ^= 0xFF;
    if (d.cutAt != none) bad.resize(d.cutAt);
    const int64_t bytes = MemoryManager::BytesInUse(), blocks = MemoryManager::BlocksInUse();
    int w = 0, h = 0;
    EXPECT_EQ(PNG_Load(bad.data(), static_cast<uint32_t>(bad.size()), &w, &h, false), nullptr) << d.what;
    PNG_Free();
    EXPECT_EQ(MemoryManager::BytesInUse(), bytes) << d.what;
    EXPECT_EQ(MemoryManager::BlocksInUse(), blocks) << d.what;
  }
}

TEST(ImageDecodeTest, PngWriterRoundTrips) {
  const uint8_t rgba[8] = {10, 20, 30, 40, 250, 251, 252, 253};
  std::string path = ::testing::TempDir() + "gfx_roundtrip.png";
  ASSERT_TRUE(GR_SavePNG_Path(path.c_str(), rgba, 2, 1));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::vector<uint8_t> file(4096);
  file.resize(std::fread(file.data(), 1, file.size(), f));
  std::fclose(f);
  int w = 0, h = 0;
  auto px = Decode(file, &w, &h);
  EXPECT_EQ(px, (std::vector<uint32_t>{0x280A141Eu, 0xFDFAFBFCu}));
  EXPECT_FALSE(GR_SavePNG_Path("/nonexistent-dir/x.png", rgba, 2, 1));
}

TEST(ImageDecodeTest, HalfTextureAveragesFourPixels) {
  uint32_t src[4] = {0x04080C10u, 0x00000000u, 0x04080C10u, 0x00000000u};
  uint32_t dst[1] = {};
  HalfTexture(1, 1, dst, 2, 2, src);
  EXPECT_EQ(dst[0], 0x02040608u);
}

// ---- JPEG ------------------------------------------------------------------------------------

void ExpectNear(uint32_t got, uint32_t want, int tolerance) {
  for (int sh = 0; sh < 32; sh += 8)
    EXPECT_NEAR(static_cast<int>((got >> sh) & 0xFF), static_cast<int>((want >> sh) & 0xFF), tolerance)
        << std::hex << got << " vs " << want;
}

// Colour JPEGs are opaque; a grey one decodes to transparent black pixels of its size; one of
// four components takes red, green and blue from the first three and alpha from the fourth.
TEST(ImageDecodeTest, JpegAlphaByComponentCount) {
  std::vector<uint8_t> rgb(16 * 8 * 3);
  for (int i = 0; i < 16 * 8; ++i) {
    bool left = (i % 16) < 8;
    rgb[i * 3] = left ? 200 : 20;
    rgb[i * 3 + 1] = left ? 100 : 40;
    rgb[i * 3 + 2] = left ? 50 : 220;
  }
  int w = 0, h = 0;
  auto px = Decode(MakeJpeg(16, 8, 3, JCS_RGB, rgb), &w, &h);
  ASSERT_EQ(px.size(), 128u);
  ExpectNear(px[0], 0xFFC86432u, 3);
  ExpectNear(px[15], 0xFF1428DCu, 3);
  for (uint32_t p : px) EXPECT_EQ(p >> 24, 0xFFu);

  auto grey = Decode(MakeJpeg(8, 16, 1, JCS_GRAYSCALE, std::vector<uint8_t>(128, 0x70)), &w, &h);
  EXPECT_EQ(w, 8);
  EXPECT_EQ(h, 16);
  EXPECT_EQ(grey, std::vector<uint32_t>(128, 0u));

  std::vector<uint8_t> four(8 * 8 * 4);
  for (size_t i = 0; i < four.size(); i += 4) {
    four[i] = 30;
    four[i + 1] = 90;
    four[i + 2] = 150;
    four[i + 3] = 210;
  }
  auto cmyk = Decode(MakeJpeg(8, 8, 4, JCS_CMYK, four), &w, &h);
  ASSERT_EQ(cmyk.size(), 64u);
  for (uint32_t p : cmyk) ExpectNear(p, 0xD21E5A96u, 2);
}

TEST(ImageDecodeTest, TruncatedAndBrokenJpegsEndWithoutHanging) {
  auto file = MakeJpeg(64, 64, 3, JCS_RGB, std::vector<uint8_t>(64 * 64 * 3, 90));
  for (size_t cut : {size_t{2}, size_t{20}, file.size() / 3, file.size() - 2}) {
    std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<long>(cut));
    int w = 0, h = 0;
    uint32_t* p = JPEG_Decode(part.data(), static_cast<uint32_t>(part.size()), &w, &h, 0);
    if (p) {
      EXPECT_EQ(w, 64);
      QX_FREE(p);
    }
  }
  // A header that claims more rows than the data hold: the rows the data cover decode, the
  // decoding ends one band of rows after the data ran out, and the rest stays transparent.
  auto tall = MakeJpeg(16, 16, 3, JCS_RGB, std::vector<uint8_t>(16 * 16 * 3, 90));
  auto patchSize = [](std::vector<uint8_t>* f, uint16_t width, uint16_t height) {
    PatchJpegFrameSize(f, 0xC0, width, height);  // the baseline frame header
  };
  patchSize(&tall, 16, 4096);
  int tw = 0, th = 0;
  auto px = Decode(tall, &tw, &th);
  ASSERT_EQ(px.size(), 16u * 4096u);
  ExpectNear(px[0], 0xFF5A5A5Au, 2);
  ExpectNear(px[15 * 16 + 15], 0xFF5A5A5Au, 2);
  EXPECT_EQ(px.back(), 0u);
  EXPECT_EQ(px[100 * 16], 0u);
  // Sizes past the pixel bound are refused from the header alone.
  patchSize(&tall, 16384, 16384);
  EXPECT_TRUE(Decode(tall, &tw, &th).empty());
  const uint8_t junk[] = {0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4};
  int w = 0, h = 0;
  EXPECT_EQ(JPEG_Decode(junk, sizeof junk, &w, &h, 0), nullptr);
}

// A progressive grey 16 x 16 JPEG of the given number of scans (74 to 137): the DC coefficients
// in eleven scans of successive approximation, then each AC coefficient in a scan of its own,
// the first (scans - 74) of them in two.
std::vector<uint8_t> MakeJpegOfScans(int scans) {
  std::vector<jpeg_scan_info> script;
  script.push_back({1, {0}, 0, 0, 0, 10});
  for (int al = 9; al >= 0; --al) script.push_back({1, {0}, 0, 0, al + 1, al});
  for (int k = 1; k <= 63; ++k) {
    if (k <= scans - 74) {
      script.push_back({1, {0}, k, k, 0, 1});
      script.push_back({1, {0}, k, k, 1, 0});
    } else {
      script.push_back({1, {0}, k, k, 0, 0});
    }
  }
  return MakeJpeg(16, 16, 1, JCS_GRAYSCALE, std::vector<uint8_t>(256, 0x60), &script);
}

// Every scan of a progressive file walks the whole image: a file of more scans than the bound is
// refused, one of exactly as many decodes.
TEST(ImageDecodeTest, JpegOfMoreScansThanTheBoundIsRefused) {
  for (int scans : {kJpegMaxScans, kJpegMaxScans + 1}) {
    int w = 0, h = 0;
    auto px = Decode(MakeJpegOfScans(scans), &w, &h);
    if (scans <= kJpegMaxScans) {
      EXPECT_EQ(px.size(), 256u) << scans << " scans";
    } else {
      EXPECT_TRUE(px.empty()) << scans << " scans";
    }
  }
}

// 97 scans, within the scan bound: over a small image they decode; over a large one they would
// walk more blocks in all than the bound (96 walks of an 8192 x 2048 image's blocks), and the
// file is refused before its last scan.
TEST(ImageDecodeTest, JpegWhoseScansWalkTooManyBlocksIsRefused) {
  ASSERT_EQ(kJpegMaxScanBlocks, 96u * (8192 / 8) * (2048 / 8));
  for (int height : {256, 2048}) {
    int w = 0, h = 0;
    auto px = Decode(MakeJpegOfEmptyScans(8192, height, 96), &w, &h);
    if (height == 256) {
      EXPECT_EQ(px.size(), 8192u * 256u);
    } else {
      EXPECT_TRUE(px.empty()) << "97 scans over 8192 x " << height;
    }
  }
}

// A progressive colour JPEG of 8000 x 8000 at full colour resolution is read into 384 MB of
// coefficients before its first row comes out: the decoder's working memory follows what the
// header's size needs, so it decodes (grey, every block's value 0) rather than being refused.
TEST(ImageDecodeTest, FullColourProgressiveJpegGetsTheMemoryItsSizeNeeds) {
  int w = 0, h = 0;
  const std::vector<uint8_t> file = MakeJpegOfEmptyScans(8000, 8000, 1, 3);
  uint32_t* p = Image_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(w, 8000);
  EXPECT_EQ(h, 8000);
  ExpectNear(p[0], 0xFF808080u, 1);
  ExpectNear(p[size_t{8000} * 8000 - 1], 0xFF808080u, 1);
  QX_FREE(p);
}

// A progressive JPEG whose frame header claims 32000 x 32000 is refused from the header alone:
// the decoder never makes its whole-image buffer (2 GB for grey) and never walks it. Run in a
// child process, whose peak resident size tells what the decode took.
TEST(ImageDecodeTest, JpegPastTheBoundIsRefusedBeforeAnythingIsDecoded) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto file = MakeJpegOfScans(74);
  PatchJpegFrameSize(&file, 0xC2, 32000, 32000);
  auto decodeInChild = [&file] {
    long before = testimages::PeakResidentKb();
    int w = 0, h = 0;
    uint32_t* p = JPEG_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h, 0);
    long grown = testimages::PeakResidentKb() - before;
    std::fprintf(stderr, "decoded %d, peak grew by %ld kB\n", p != nullptr, grown);
    std::_Exit(p == nullptr && before > 0 && grown < 64 * 1024 ? 0 : 1);
  };
  EXPECT_EXIT(decodeInChild(), ::testing::ExitedWithCode(0), "decoded 0");
}

// ---- GIF -------------------------------------------------------------------------------------

TEST(ImageDecodeTest, GifMapsIndicesAndItsTransparentIndex) {
  const std::vector<uint8_t> idx = {0, 1, 2, 3, 3, 2};
  int w = 0, h = 0;
  auto px = Decode(MakeGif(3, 2, idx, 3), &w, &h);
  EXPECT_EQ(w, 3);
  EXPECT_EQ(h, 2);
  EXPECT_EQ(px, (std::vector<uint32_t>{0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0x000A141Eu, 0x000A141Eu, 0xFF0000FFu}));
  auto opaque = Decode(MakeGif(3, 2, idx, -1), &w, &h);
  EXPECT_EQ(opaque[3], 0xFF0A141Eu);
  auto file = MakeGif(3, 2, idx, -1);
  file.resize(file.size() / 2);
  EXPECT_TRUE(Decode(file, &w, &h).empty());
}

// A screen of two colours ({1, 2, 3} and {200, 100, 50}), in a global map or in the image's own,
// and one image of w x h colour indices at (left, top).
std::vector<uint8_t> MakeGifOfOneImage(int screenW, int screenH, bool globalMap, int left, int top, int w, int h,
                                       const std::vector<uint8_t>& indices) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &error);
  GifColorType colours[2] = {{1, 2, 3}, {200, 100, 50}};
  ColorMapObject* map = GifMakeMapObject(2, colours);
  EGifPutScreenDesc(gif, screenW, screenH, 1, 0, globalMap ? map : nullptr);
  EGifPutImageDesc(gif, left, top, w, h, false, globalMap ? nullptr : map);
  for (int y = 0; y < h; ++y) EGifPutLine(gif, const_cast<uint8_t*>(indices.data() + static_cast<size_t>(y) * w), w);
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  return out;
}

TEST(ImageDecodeTest, GifWithASmallFirstImageAndOnlyALocalMap) {
  // Screen 4 x 3 with no global map; the first image is 2 x 2 at (1, 1) with a map of its own.
  auto out = MakeGifOfOneImage(4, 3, false, 1, 1, 2, 2, {0, 1, 1, 0});
  int w = 0, h = 0;
  auto px = Decode(out, &w, &h);
  ASSERT_EQ(w, 4);
  ASSERT_EQ(h, 3);
  const uint32_t A = 0xFF010203u, B = 0xFFC86432u;
  EXPECT_EQ(px, (std::vector<uint32_t>{0, 0, 0, 0, 0, A, B, 0, 0, B, A, 0}));
}

// The first image's descriptor is checked against the image bound before its data are read,
// whatever the screen's size: a 20000 x 1 image in a 16 x 16 screen is refused, one of 16 x 1
// decodes.
TEST(ImageDecodeTest, GifFirstImagePastTheBoundIsRefused) {
  for (int frameWidth : {16, 20000}) {
    auto out = MakeGifOfOneImage(16, 16, true, 0, 0, frameWidth, 1, std::vector<uint8_t>(static_cast<size_t>(frameWidth), 1));
    int w = 0, h = 0;
    auto px = Decode(out, &w, &h);
    if (frameWidth == 16) {
      ASSERT_EQ(px.size(), 256u);
      EXPECT_EQ(px[15], 0xFFC86432u);
      EXPECT_EQ(px[16], 0u);
    } else {
      EXPECT_TRUE(px.empty()) << "a first image " << frameWidth << " wide";
    }
  }
}

}  // namespace

namespace {

// Damaged files: bytes changed and files cut short at fixed-seed random places. Every decoder
// refuses them or gives an image of a sane size; none reads outside the data (the sanitizer
// build checks that).
TEST(ImageDecodeTest, DamagedFilesAreRefusedOrDecodedWithinTheirBounds) {
  PngSpec png{5, 3, PNG_COLOR_TYPE_PALETTE, 4, std::vector<uint8_t>(9, 0x12), {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, {0x80}};
  std::vector<uint8_t> rgb(8 * 8 * 3, 77);
  const std::vector<std::vector<uint8_t>> files = {MakePng(png), MakeJpeg(8, 8, 3, JCS_RGB, rgb),
                                                   MakeGif(3, 2, {0, 1, 2, 3, 3, 2}, 1)};
  testvalues::XorShiftRng rng(0x5EED1234);
  for (const auto& original : files) {
    for (int round = 0; round < 300; ++round) {
      std::vector<uint8_t> file = original;
      int changes = 1 + rng.Pick(4);
      for (int k = 0; k < changes; ++k) file[static_cast<size_t>(rng.Pick(static_cast<int>(file.size())))] ^= static_cast<uint8_t>(1 + rng.Pick(255));
      if (rng.Pick(3) == 0) file.resize(static_cast<size_t>(8 + rng.Pick(static_cast<int>(file.size()) - 8)));
      int w = 0, h = 0;
      uint32_t* p = Image_Decode(file.data(), static_cast<uint32_t>(file.size()), &w, &h);
      if (p) {
        EXPECT_TRUE(Image_SizeAllowed(w, h)) << w << " x " << h;
        QX_FREE(p);
      }
    }
  }
}

}  // namespace
