// TBitmap and BitmapLoader: BMP files made byte by byte in the test (palette images, row order,
// row padding, the stream's position, damaged headers), blocks made in memory, copies and the
// one-frame loader.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "graphics/bmp_bitmap.h"
#include "base/memory_manager.h"
#include "base/stream.h"

namespace {

// Copies the value in host byte order, which matches the little-endian BMP fields on a
// little-endian machine. memcpy is needed because fields sit at unaligned offsets such as 2, 10
// and 18. Nothing checks the range: at + 4 must not pass the end of b.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) { std::memcpy(b.data() + at, &v, 2); }

// A BMP file: "BM", the 12-byte file header, the 40-byte information header, `palette` colours
// (blue, green, red, 0) and the rows as given (bottom row first, each already padded).
std::vector<uint8_t> Bmp(int32_t w, int32_t h, uint16_t bits, const std::vector<uint32_t>& palette,
                         const std::vector<uint8_t>& rows) {
  size_t pixels = 54 + 4 * palette.size();
  // Zero filling matters: the header fields not set below, compression at offset 30 among them,
  // must read as 0 for a plain uncompressed file. With four palette colours the pixels start at 54
  // + 16 = 70.
  std::vector<uint8_t> b(pixels + rows.size(), 0);
  b[0] = 'B';
  b[1] = 'M';
  Put32(b, 2, static_cast<uint32_t>(b.size()));
  Put32(b, 10, static_cast<uint32_t>(pixels));
  Put32(b, 14, 40);
  Put32(b, 18, static_cast<uint32_t>(w));
  // A negative height survives the cast as its two's complement bits, so -2 is stored as
  // 0xFFFFFFFE.
  Put32(b, 22, static_cast<uint32_t>(h));
  Put16(b, 26, 1);
  Put16(b, 28, bits);
  for (size_t i = 0; i < palette.size(); ++i) Put32(b, 54 + 4 * i, palette[i]);
  std::memcpy(b.data() + pixels, rows.data(), rows.size());
  return b;
}

// A stream holding `prefix` junk bytes and then the file, read from after the junk.
std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& file, int prefix = 0) {
  // The stream dies when Load returns, while callers go on reading pixels, so the bitmap has to
  // hold its own copy of the data.
  CStream s(prefix + static_cast<int32_t>(file.size()));
  if (prefix > 0) std::memset(s.GetMemory(), 0xEE, static_cast<size_t>(prefix));
  // data() of an empty vector may be null, and memcpy must not be given a null pointer even for
  // zero bytes.
  if (!file.empty()) std::memcpy(s.GetMemory() + prefix, file.data(), file.size());
  s.SetPosition(prefix);
  std::unique_ptr<TBitmap> bmp(TBitmap::Create());
  bmp->LoadFromStream(&s);
  return bmp;
}

// Works for 32-bit pixels only, since it steps 4 bytes per column; rows are found through the
// bitmap's pitch. The caller keeps x and y inside the image.
uint32_t Pixel(const TBitmap& b, int x, int y) {
  uint32_t v;
  std::memcpy(&v, b.Pixels() + static_cast<size_t>(y) * b.Pitch() + 4 * x, 4);
  return v;
}

TEST(TBitmapTest, PaletteImagesBecomeOpaque32BitPixelsTopRowFirst) {
  // 2 x 2, 8 bits, four colours; file rows bottom first, padded to 4 bytes.
  std::vector<uint8_t> file = Bmp(2, 2, 8, {0x000000FF, 0x0000FF00, 0x00FF0000, 0x00102030}, {2, 3, 0, 0, 0, 1, 0, 0});
  auto bmp = Load(file);
  ASSERT_EQ(bmp->GetWidth(), 2);
  ASSERT_EQ(bmp->GetHeight(), 2);
  EXPECT_EQ(bmp->GetFormat(), 7);
  EXPECT_EQ(bmp->Pitch(), 8);
  // The second file row {0, 1} is the top one, so (0, 0) takes entry 0, 0x000000FF, and gains
  // alpha 0xFF. The first file row {2, 3} ends up at y = 1.
  EXPECT_EQ(Pixel(*bmp, 0, 0), 0xFF0000FFu);
  EXPECT_EQ(Pixel(*bmp, 1, 0), 0xFF00FF00u);
  EXPECT_EQ(Pixel(*bmp, 0, 1), 0xFFFF0000u);
  EXPECT_EQ(Pixel(*bmp, 1, 1), 0xFF102030u);
  BitmapView v = bmp->View();
  EXPECT_EQ((std::vector<int>{v.width, v.height, v.format, v.pitch}), (std::vector<int>{2, 2, 7, 8}));
}

TEST(TBitmapTest, IndicesPastThePaletteGiveOpaqueBlack) {
  // Index 7 against a palette of one colour: the pixel must not be read from whatever follows the
  // palette in the file.
  auto bmp = Load(Bmp(1, 1, 8, {0x00FFFFFF}, {7, 0, 0, 0}));
  ASSERT_EQ(bmp->GetWidth(), 1);
  EXPECT_EQ(Pixel(*bmp, 0, 0), 0xFF000000u);
}

TEST(TBitmapTest, TheFileIsReadFromTheStreamsPosition) {
  std::vector<uint8_t> file = Bmp(1, 1, 24, {}, {1, 2, 3, 0});
  // With five junk bytes in front, the pixel offset in the header has to be counted from the "BM",
  // not from the start of the stream.
  auto bmp = Load(file, 5);
  ASSERT_EQ(bmp->GetWidth(), 1);
  EXPECT_EQ(bmp->GetFormat(), 6);
  // 24-bit pixels keep the file's blue, green, red byte order, so byte 2 is the red value 3.
  EXPECT_EQ(bmp->Pixels()[2], 3);
  // The held data is the file less its two signature bytes: 54 + 4 - 2 = 56. That is why fields
  // sit 2 bytes earlier in the block than in the file.
  EXPECT_EQ(bmp->GetDataSize(), file.size() - 2);
}

TEST(TBitmapTest, OneAndFourBitRowsRoundUpToWholeBytes) {
  // 33 one-bit pixels need 5 bytes, padded to 8; 3 four-bit pixels 2 bytes, padded to 4.
  auto one = Load(Bmp(33, 2, 1, {0, 0x00FFFFFF}, std::vector<uint8_t>(16, 0xAA)));
  // Unlike 8-bit images, one-bit and four-bit ones are not expanded: they keep their packed rows
  // and their own format codes, 1 and 2.
  EXPECT_EQ(one->Pitch(), 8);
  EXPECT_EQ(one->GetFormat(), 1);
  auto four = Load(Bmp(3, 1, 4, std::vector<uint32_t>(16, 0), {0x12, 0x30, 0, 0}));
  EXPECT_EQ(four->Pitch(), 4);
  EXPECT_EQ(four->GetFormat(), 2);
  // Rows that do not fit the file: refused.
  auto cut = Load(Bmp(33, 2, 1, {0, 0x00FFFFFF}, std::vector<uint8_t>(12, 0xAA)));
  // Two rows of 8 bytes need 16 and the file holds only 12.
  EXPECT_EQ(cut->GetWidth(), 0);
}

TEST(TBitmapTest, DamagedFilesLeaveAnEmptyBitmap) {
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    int bytes;
  };
  // Each row names a field, its file offset, the bad value and how many bytes to overwrite. Only
  // one field is damaged at a time, so a refusal can be put down to that field.
  const Case cases[] = {
      {"signature", 0, 'X', 1},
      {"pixel offset past the file", 10, 1000, 4},
      {"pixel offset inside the header", 10, 20, 4},
      {"header size", 14, 12, 4},
      {"width", 18, 0, 4},
      {"huge width", 18, 0x7FFFFFFF, 4},
      {"bits per pixel", 28, 7, 2},
      {"compression", 30, 1, 4},
  };
  for (const Case& c : cases) {
    // The starting file is valid: a row of two 24-bit pixels is 6 bytes, padded to 8, and two rows
    // make the 16 bytes given.
    std::vector<uint8_t> file = Bmp(2, 2, 24, {}, std::vector<uint8_t>(16, 1));
    if (c.bytes == 1) file[c.at] = static_cast<uint8_t>(c.value);
    else if (c.bytes == 2) Put16(file, c.at, static_cast<uint16_t>(c.value));
    else Put32(file, c.at, c.value);
    auto bmp = Load(file);
    EXPECT_EQ(bmp->GetWidth(), 0) << c.what;
    EXPECT_EQ(bmp->GetHeight(), 0) << c.what;
    // A refused file must leave no block behind, not merely a zero size.
    EXPECT_EQ(bmp->Block(), nullptr) << c.what;
  }
  auto empty = Load({});
  EXPECT_EQ(empty->Block(), nullptr);
  // Five bytes carry a good signature but end inside the file header, so the length has to be
  // checked before the fields are read.
  auto shortFile = Load({'B', 'M', 1, 2, 3});
  EXPECT_EQ(shortFile->Block(), nullptr);
}

TEST(TBitmapTest, TopDownFilesKeepTheirRowOrder) {
  std::vector<uint8_t> file = Bmp(1, 2, 24, {}, {1, 1, 1, 0, 2, 2, 2, 0});
  // A negative height marks a BMP whose rows are stored top first. The first file row, filled with
  // 1, therefore stays at the top instead of being flipped.
  Put32(file, 22, static_cast<uint32_t>(-2));
  auto bmp = Load(file);
  ASSERT_EQ(bmp->GetHeight(), 2);
  EXPECT_EQ(bmp->Pixels()[0], 1);
}

TEST(TBitmapTest, ScanlinesSizesAndCopies) {
  std::unique_ptr<TBitmap> b(TBitmap::Create());
  EXPECT_EQ(b->GetFormat(), 7);
  b->SetWidth(3);
  b->SetHeight(2);
  // Taken after the size is set, so the increase expected below comes from GetScanline alone:
  // handing out a writable row counts as a change.
  int before = b->ChangeCount();
  uint8_t* row = nullptr;
  int32_t pitch = 0;
  uint8_t* start = b->GetScanline(1, &row, &pitch);
  ASSERT_NE(start, nullptr);
  EXPECT_EQ(pitch, 12);
  EXPECT_EQ(row, start + 12);
  EXPECT_EQ(b->GetDataSize(), kBitmapHeaderBytes + 24);
  EXPECT_EQ(start - b->Block(), static_cast<ptrdiff_t>(kBitmapHeaderBytes));
  EXPECT_GT(b->ChangeCount(), before);
  b->GetScanline(2, &row, &pitch);
  EXPECT_EQ(row, nullptr);
  row = nullptr;
  b->GetScanline(0, &row, &pitch);
  row[0] = 42;
  TBitmap copy;
  copy.Assign(*b);
  EXPECT_NE(copy.Block(), b->Block());
  EXPECT_EQ(copy.Pixels()[0], 42);
  EXPECT_EQ(copy.Pitch(), 12);
  // Freeing the source after the copy shows that Assign duplicated the block; a shared one would
  // be gone here.
  b->FreeData();
  EXPECT_EQ(copy.Pixels()[0], 42);
  // Pitches by format, whole bytes truncated.
  struct Case {
    int32_t format, pitch;
  };
  // Width times bits over 8, rounded down with no padding to 4 bytes: 11 one-bit pixels give 11 /
  // 8 = 1, 11 four-bit pixels 44 / 8 = 5. Loaded files differ, as they keep their padded rows.
  for (Case c : {Case{1, 1}, Case{2, 5}, Case{3, 11}, Case{5, 22}, Case{6, 33}, Case{7, 44}}) {
    TBitmap f;
    f.SetWidth(11);
    f.SetFormat(c.format);
    EXPECT_EQ(f.Pitch(), c.pitch) << c.format;
  }
  // A depth with no code of its own, such as 12, falls back to 7, the 32-bit code.
  for (auto [bits, code] : {std::pair{1, 1}, {4, 2}, {8, 3}, {15, 4}, {16, 5}, {24, 6}, {32, 7}, {12, 7}})
    EXPECT_EQ(Bitmap_FormatOfBits(bits), code) << bits;
}

TEST(BitmapLoaderTest, OneFrameOfRawPixels) {
  const uint32_t px[6] = {1, 2, 3, 4, 5, 6};
  std::unique_ptr<BitmapLoader> loader(BitmapLoader::Create(px, 3, 2));
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(loader->FrameCount(), 1);
  EXPECT_FALSE(loader->IsAnimated());
  // The caller owns the frame it gets, hence the unique_ptr.
  std::unique_ptr<TBitmap> frame(loader->GetFrame(0));
  ASSERT_NE(frame, nullptr);
  EXPECT_EQ((std::vector<int>{frame->GetWidth(), frame->GetHeight(), frame->GetFormat(), frame->Pitch()}),
            (std::vector<int>{3, 2, 7, 12}));
  EXPECT_EQ(Pixel(*frame, 2, 1), 6u);
  EXPECT_EQ(loader->GetFrame(1), nullptr);
  EXPECT_EQ(loader->GetFrame(-1), nullptr);
  EXPECT_EQ(BitmapLoader::Create(px, 0, 2), nullptr);
  // A block smaller than its header claims is not taken (and freed).
  TBitmap b;
  auto* block = static_cast<uint8_t*>(QX_ALLOC(kBitmapHeaderBytes, true));
  const uint32_t side = 10;
  // Width and height lie at 16 and 20 in the block, the file offsets 18 and 22 less the
  // signature's 2 bytes.
  std::memcpy(block + 16, &side, 4);
  std::memcpy(block + 20, &side, 4);
  // Attach takes over the block even when it refuses it, so the test must not free it again. A 10
  // x 10 image needs pixel bytes after the header, and the stated size leaves none.
  b.Attach(block, kBitmapHeaderBytes);
  EXPECT_EQ(b.GetWidth(), 0);
  EXPECT_EQ(b.Block(), nullptr);
}

}  // namespace
