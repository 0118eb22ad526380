// Device-independent bitmaps: TBitmap holds an image read from a BMP file, or handed over as raw
// 32-bit pixels, as one memory block laid out like a BMP file without its two signature bytes
// (the 12 bytes after "BM", the 40-byte information header, the palette, the pixels; a block made
// in memory keeps its pixels at byte 52). BitmapLoader wraps a block of raw 32-bit pixels as a
// one-frame source of TBitmaps. The graphics code takes a TBitmap's pixels as a BitmapView.
#pragma once

#include <cstdint>

#include "graphics/bitmap32.h"

class CStream;

// Pixel format codes by bits per pixel: 1 -> 1, 4 -> 2, 8 -> 3, 15 -> 4, 16 -> 5, 24 -> 6, other
// -> 7 (32-bit).
int32_t Bitmap_FormatOfBits(int32_t bits);
constexpr uint32_t kBitmapHeaderBytes = 52;

class IBitmap {
 public:
  virtual ~IBitmap() = default;
  virtual void LoadFromStream(CStream* stream) = 0;
  virtual void SetWidth(int32_t w) = 0;
  virtual int32_t GetWidth() const = 0;
  virtual void SetHeight(int32_t h) = 0;
  virtual int32_t GetHeight() const = 0;
  virtual void SetFormat(int32_t code) = 0;
  virtual int32_t GetFormat() const = 0;
  virtual uint8_t* GetScanline(int32_t y, uint8_t** row, int32_t* pitch) = 0;
  virtual void Nothing() = 0;
  virtual void Assign(const IBitmap& other) = 0;
  virtual void FreeData() = 0;
  virtual uint32_t GetDataSize() const = 0;
  virtual void Attach(uint8_t* block, uint32_t size) = 0;
};

class TBitmap : public IBitmap {
 public:
  // An empty bitmap of format 7.
  static TBitmap* Create();
  TBitmap() = default;
  ~TBitmap() override;
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;

  // Reads a BMP file from the stream's position. Anything that is not a well-formed
  // uncompressed BMP of 1, 4, 8, 16, 24 or 32 bits (signature, header, sizes, pixel offset,
  // rows, palette) leaves the bitmap empty. Rows are stored top first; 8-bit images become
  // 32-bit pixels (format 7) through their palette, with full alpha.
  void LoadFromStream(CStream* stream) override;
  void SetWidth(int32_t w) override;
  int32_t GetWidth() const override { return width_; }
  void SetHeight(int32_t h) override;
  int32_t GetHeight() const override { return height_; }
  void SetFormat(int32_t code) override;
  int32_t GetFormat() const override { return format_; }
  // Makes a zeroed block (pixels at byte 52) on first use; the pixel start, with row y's address
  // (null for a row outside the image) and the pitch.
  uint8_t* GetScanline(int32_t y, uint8_t** row, int32_t* pitch) override;
  void Nothing() override {}
  void Assign(const IBitmap& other) override;
  void FreeData() override;
  uint32_t GetDataSize() const override { return blockSize_; }
  // Takes a block of 32-bit pixels with a 52-byte header; a block smaller than its header says
  // is freed and leaves the bitmap empty.
  void Attach(uint8_t* block, uint32_t size) override;

  // The pixels as the graphics code takes them (formats 6 and 7); an empty view without pixels.
  BitmapView View() const;
  const uint8_t* Block() const { return block_; }
  const uint8_t* Pixels() const { return pixels_; }
  int32_t Pitch() const { return pitch_; }
  int32_t ChangeCount() const { return changes_; }

 private:
  void Changed() { ++changes_; }
  void ComputePitch();
  void Clear();

  uint8_t* block_ = nullptr;   // MemoryManager block
  uint8_t* pixels_ = nullptr;  // inside block_
  uint32_t blockSize_ = 0;
  int32_t format_ = 7;
  int32_t width_ = 0, height_ = 0;
  int32_t pitch_ = 0;
  // Two change counters: the first is kept for the image's users, the second counts every change
  // of size, format or data.
  [[maybe_unused]] int32_t updates_ = -1;
  int32_t changes_ = -1;
};

class IBitmapLoader {
 public:
  virtual ~IBitmapLoader() = default;
  virtual bool IsAnimated() const = 0;
  virtual int32_t FrameCount() const = 0;
  virtual TBitmap* GetFrame(int32_t index) const = 0;
};

class BitmapLoader : public IBitmapLoader {
 public:
  // One frame of width x height 32-bit pixels (copied); null for sizes that are not an image.
  static BitmapLoader* Create(const uint32_t* pixels, int32_t width, int32_t height);
  ~BitmapLoader() override;
  bool IsAnimated() const override { return false; }
  int32_t FrameCount() const override { return frames_; }
  // A new TBitmap attached to a copy of the block (the caller deletes it), or null when index is
  // not below the frame count.
  TBitmap* GetFrame(int32_t index) const override;

 private:
  BitmapLoader() = default;
  uint8_t* block_ = nullptr;
  uint32_t size_ = 0;
  int32_t frames_ = 0;
};
