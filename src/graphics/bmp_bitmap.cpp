// TBitmap and BitmapLoader. See bmp_bitmap.h.
#include "graphics/bmp_bitmap.h"

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/image_decode.h"
#include "base/memory_manager.h"
#include "base/stream.h"

namespace {

// Keeps a bitmap as one heap block laid out like a BMP file without its two signature bytes: a
// header, then the pixels. TBitmap gets its block from a stream, from a copy, by adopting one in
// Attach, or from the first GetScanline call, which sizes it from the width, height and format set
// before. The pixel pointer points into that block, so both are replaced together. BitmapLoader
// holds a finished 32-bit block and gives out each frame as a separate copy.
uint32_t Word(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
void PutWord(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
uint16_t Half(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return v;
}

// Slot 0 of the table is not reached: a code outside 1..7 counts as 32 bits, in step with the
// default case of ComputePitch.
int32_t BitsOfFormat(int32_t code) {
  static const int32_t kBits[] = {32, 1, 4, 8, 15, 16, 24, 32};
  return code >= 1 && code <= 7 ? kBits[code] : 32;
}

// A block with a 52-byte header for w x h pixels of the given bits, rows `pitch` bytes apart.
uint8_t* NewBlock(int32_t w, int32_t h, int32_t bits, int32_t pitch, uint32_t* size) {
  // Computed in 64 bits so that a large pitch times height cannot wrap to a small block. On
  // refusal *size is left unset.
  uint64_t bytes = kBitmapHeaderBytes + static_cast<uint64_t>(pitch) * static_cast<uint64_t>(h);
  if (bytes > 0x7FFFFFFFu) return nullptr;
  *size = static_cast<uint32_t>(bytes);
  auto* b = static_cast<uint8_t*>(QX_ALLOC(*size, true));
  // The stored file size counts the two signature bytes that the block leaves out.
  PutWord(b, *size + 2);
  PutWord(b + 8, kBitmapHeaderBytes);
  PutWord(b + 12, 40);
  PutWord(b + 16, static_cast<uint32_t>(w));
  PutWord(b + 20, static_cast<uint32_t>(h));
  b[24] = 1;
  b[26] = static_cast<uint8_t>(bits);
  return b;
}

}  // namespace

// The reverse of BitsOfFormat; 32 and any unlisted depth give format 7.
int32_t Bitmap_FormatOfBits(int32_t bits) {
  switch (bits) {
    case 1: return 1;
    case 4: return 2;
    case 8: return 3;
    case 15: return 4;
    case 16: return 5;
    case 24: return 6;
    default: return 7;
  }
}

TBitmap* TBitmap::Create() { return new TBitmap(); }

TBitmap::~TBitmap() { QX_FREE(block_); }

void TBitmap::ComputePitch() {
  // Rows are packed here without padding, unlike those LoadFromStream reads: 5 pixels of 24 bits
  // take 15 bytes here and 16 there.
  switch (format_) {
    case 1: pitch_ = width_ / 8; break;
    case 2: pitch_ = width_ / 2; break;
    case 3: pitch_ = width_; break;
    case 4:
    case 5: pitch_ = 2 * width_; break;
    case 6: pitch_ = 3 * width_; break;
    default: pitch_ = 4 * width_; break;
  }
}

void TBitmap::SetWidth(int32_t w) {
  width_ = w;
  ComputePitch();
  Changed();
}

void TBitmap::SetHeight(int32_t h) {
  height_ = h;
  ComputePitch();
  Changed();
}

void TBitmap::SetFormat(int32_t code) {
  format_ = code;
  ComputePitch();
  Changed();
}

void TBitmap::FreeData() {
  // Width, height and format survive, so a later GetScanline can allocate a new block of the same
  // shape.
  QX_FREE(block_);
  block_ = pixels_ = nullptr;
  blockSize_ = 0;
}

void TBitmap::Clear() {
  FreeData();
  // With the dimensions at zero, GetScanline allocates nothing until they are set again.
  width_ = height_ = pitch_ = 0;
  Changed();
}

uint8_t* TBitmap::GetScanline(int32_t y, uint8_t** row, int32_t* pitch) {
  // The block is made on first use. NewBlock refuses sizes past its limit, and then the pixel
  // pointer stays null as well.
  if (block_ == nullptr && width_ > 0 && height_ > 0 && pitch_ > 0) {
    block_ = NewBlock(width_, height_, BitsOfFormat(format_), pitch_, &blockSize_);
    pixels_ = block_ != nullptr ? block_ + kBitmapHeaderBytes : nullptr;
    Changed();
  }
  // A y outside the image gives a null row, yet the return value is still the start of the pixels.
  if (row != nullptr) *row = pixels_ != nullptr && y >= 0 && y < height_ ? pixels_ + static_cast<size_t>(y) * pitch_ : nullptr;
  if (pitch != nullptr) *pitch = pitch_;
  return pixels_;
}

void TBitmap::Assign(const IBitmap& other) {
  FreeData();
  const auto* o = dynamic_cast<const TBitmap*>(&other);
  width_ = other.GetWidth();
  height_ = other.GetHeight();
  format_ = other.GetFormat();
  // Another kind of IBitmap passes on its size and format but no pixels; GetScanline allocates a
  // block when it is first asked.
  if (o == nullptr) {
    ComputePitch();
  } else {
    // The pitch is copied, not recomputed, because rows loaded from a file may be padded.
    pitch_ = o->pitch_;
    if (o->block_ != nullptr) {
      blockSize_ = o->blockSize_;
      block_ = static_cast<uint8_t*>(QX_ALLOC(blockSize_, false));
      std::memcpy(block_, o->block_, blockSize_);
      // Pixels need not follow the header directly, so their offset is carried over: a two-colour
      // file with an 8-byte palette has them at 60 rather than 52.
      pixels_ = block_ + (o->pixels_ - o->block_);
    }
  }
  Changed();
}

void TBitmap::Attach(uint8_t* block, uint32_t size) {
  // Attach takes ownership of the block in every case: it is kept if it fits and freed if not.
  FreeData();
  width_ = height_ = 0;
  format_ = 7;
  // The size is tested before the header words are read, which also keeps the subtraction below
  // from wrapping. The pixels are taken as 32-bit whatever depth the header gives; 2 x 2 needs at
  // least 52 + 16 = 68 bytes.
  if (block != nullptr && size >= kBitmapHeaderBytes) {
    int32_t w = static_cast<int32_t>(Word(block + 16)), h = static_cast<int32_t>(Word(block + 20));
    if (Image_SizeAllowed(w, h) && static_cast<uint64_t>(w) * h * 4 <= size - kBitmapHeaderBytes) {
      block_ = block;
      blockSize_ = size;
      pixels_ = block + kBitmapHeaderBytes;
      width_ = w;
      height_ = h;
      // Marks the block as kept, so that the free below acts on a refused one only.
      block = nullptr;
    }
  }
  QX_FREE(block);
  pitch_ = 4 * width_;
  Changed();
}

void TBitmap::LoadFromStream(CStream* stream) {
  // Clearing first means that each early return below leaves an empty bitmap of format 7.
  Clear();
  format_ = 7;
  if (stream == nullptr) return;
  int64_t at = stream->GetPosition(), total = stream->GetSize();
  if (at >= total) return;
  uint8_t magic[2] = {0, 0};
  if (stream->ReadBuffer(magic, 2) != 2 || magic[0] != 'B' || magic[1] != 'M') return;
  // The file runs from the signature at the stream's position to the stream's end; the block is
  // everything after the signature.
  int64_t bytes = total - at - 2;
  // The block must hold the whole header, since its fields are read at fixed offsets, and its size
  // must fit the signed count passed to ReadBuffer.
  if (bytes < static_cast<int64_t>(kBitmapHeaderBytes) || bytes > 0x7FFFFFFF) return;
  auto size = static_cast<uint32_t>(bytes);
  auto* b = static_cast<uint8_t*>(QX_ALLOC(size, false));
  if (stream->ReadBuffer(b, static_cast<int32_t>(size)) != static_cast<int32_t>(size)) {
    QX_FREE(b);
    return;
  }
  // Every offset is the one in the BMP file less 2, for the signature: the pixel offset at 10 in
  // the file is at 8 here.
  uint32_t pixelOffset = Word(b + 8), headerSize = Word(b + 12), compression = Word(b + 28), used = Word(b + 44);
  int32_t w = static_cast<int32_t>(Word(b + 16)), h = static_cast<int32_t>(Word(b + 20));
  int32_t bits = Half(b + 26);
  // A negative height marks rows stored top first.
  bool topDown = h < 0;
  // INT32_MIN has no positive counterpart, so it becomes 0 instead of overflowing.
  if (topDown) h = h == INT32_MIN ? 0 : -h;
  bool bitsKnown = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
  // File rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, rounded up to 16 bytes.
  // A negative width counts as 0 so that the cast cannot make it huge.
  uint64_t pitch = (static_cast<uint64_t>(bits) * static_cast<uint64_t>(w > 0 ? w : 0) + 31) / 32 * 4;
  uint64_t start = pixelOffset >= 2 ? pixelOffset - 2 : 0;
  uint64_t paletteStart = 12 + static_cast<uint64_t>(headerSize);
  // Order matters in the last tests: start > size is ruled out before size - start is computed, as
  // that unsigned difference would wrap. Pixels may not begin inside the header either.
  if (headerSize < 40 || compression != 0 || !bitsKnown || !Image_SizeAllowed(w, h) || pixelOffset < 2 ||
      start < paletteStart || start > size || pitch * static_cast<uint64_t>(h) > size - start) {
    QX_FREE(b);
    return;
  }
  block_ = b;
  blockSize_ = size;
  pixels_ = b + start;
  width_ = w;
  height_ = h;
  format_ = Bitmap_FormatOfBits(bits);
  pitch_ = static_cast<int32_t>(pitch);
  // Rows stored bottom first are swapped in pairs to put the top row first. With 5 rows, 0 and 4
  // then 1 and 3 change places, and the middle one stays.
  if (!topDown) {
    std::vector<uint8_t> row(static_cast<size_t>(pitch));
    for (int32_t y = 0; y < h / 2; ++y) {
      uint8_t* a = pixels_ + static_cast<size_t>(y) * pitch;
      uint8_t* z = pixels_ + static_cast<size_t>(h - 1 - y) * pitch;
      std::memcpy(row.data(), a, pitch);
      std::memcpy(a, z, pitch);
      std::memcpy(z, row.data(), pitch);
    }
  }
  if (format_ == 3) {
    // Palette entries (blue, green, red, reserved) between the header and the pixels; an index
    // past them gives opaque black.
    uint64_t available = (start - paletteStart) / 4;
    // A count of 0 means the whole gap before the pixels. With a 40-byte header and pixels at file
    // offset 1078, that is (1076 - 52) / 4 = 256 entries.
    uint64_t entries = used != 0 && used < available ? used : available;
    if (entries > 256) entries = 256;
    uint32_t newSize = 0;
    uint8_t* out = NewBlock(w, h, 32, 4 * w, &newSize);
    // Copies the file's header over the new one, so the size, pixel offset and depth must be
    // written again afterwards.
    std::memcpy(out, b, kBitmapHeaderBytes);
    PutWord(out, newSize + 2);
    PutWord(out + 8, kBitmapHeaderBytes);
    out[26] = 32;
    auto* px = reinterpret_cast<uint32_t*>(out + kBitmapHeaderBytes);
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        uint8_t index = pixels_[static_cast<size_t>(y) * pitch + x];
        uint32_t colour = 0xFF000000u;
        if (index < entries) {
          const uint8_t* e = b + paletteStart + 4 * static_cast<uint64_t>(index);
          colour |= static_cast<uint32_t>(e[2]) << 16 | static_cast<uint32_t>(e[1]) << 8 | e[0];
        }
        std::memcpy(&px[static_cast<size_t>(y) * w + x], &colour, 4);
      }
    // The old block can go only now, because the loop read both indices and palette from it.
    QX_FREE(b);
    block_ = out;
    blockSize_ = newSize;
    pixels_ = out + kBitmapHeaderBytes;
    format_ = 7;
    pitch_ = 4 * w;
  }
  Changed();
}

BitmapView TBitmap::View() const {
  // Other formats give null pixels, which the CBitmap32 constructor turns into an invalid bitmap.
  // The view borrows the block and must not outlive it.
  if (pixels_ == nullptr || (format_ != 6 && format_ != 7)) return BitmapView{0, 0, format_, nullptr, 0};
  return BitmapView{width_, height_, format_, pixels_, pitch_};
}

BitmapLoader* BitmapLoader::Create(const uint32_t* pixels, int32_t width, int32_t height) {
  if (pixels == nullptr || !Image_SizeAllowed(width, height)) return nullptr;
  uint32_t size = 0;
  uint8_t* block = NewBlock(width, height, 32, 4 * width, &size);
  if (block == nullptr) return nullptr;
  // The pixels are copied, so the caller keeps its own array. One copy is enough because rows on
  // both sides are 4 * width bytes.
  std::memcpy(block + kBitmapHeaderBytes, pixels, static_cast<size_t>(width) * height * 4);
  auto* loader = new BitmapLoader();
  loader->block_ = block;
  loader->size_ = size;
  loader->frames_ = 1;
  return loader;
}

BitmapLoader::~BitmapLoader() { QX_FREE(block_); }

TBitmap* BitmapLoader::GetFrame(int32_t index) const {
  if (index < 0 || index >= frames_ || block_ == nullptr) return nullptr;
  // Attach hands the block to the new TBitmap, which frees it later. Giving it a copy leaves the
  // loader's own block intact for further calls.
  auto* copy = static_cast<uint8_t*>(QX_ALLOC(size_, false));
  std::memcpy(copy, block_, size_);
  auto* b = TBitmap::Create();
  b->Attach(copy, size_);
  return b;
}
