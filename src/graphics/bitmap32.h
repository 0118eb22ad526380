// CBitmap32: the engine's own 32-bit pixel copy of an image (run-time sprite frames and
// backgrounds, read-backs), with the rules for transparent backgrounds and smoothed edges.
// Pixels are words 0xAARRGGBB, rows top first.
#pragma once

#include <cstdint>

// A view of a platform bitmap's pixels: format 6 = 24-bit (bytes blue, green, red), format 7 =
// 32-bit words 0xAARRGGBB; rows `pitch` bytes apart.
struct BitmapView {
  int32_t width, height, format;
  const uint8_t* pixels;
  int32_t pitch;
};

struct BitmapRect {
  int32_t left, top, right, bottom;
};

class CBitmap32 {
 public:
  CBitmap32() = default;
  // From a bitmap: keeping alpha takes 32-bit bitmaps only; opaque takes 24- and 32-bit ones.
  CBitmap32(const BitmapView& bitmap, bool transparent, bool smooth, bool keepAlpha);
  CBitmap32(const CBitmap32& other);
  CBitmap32(const CBitmap32& source, int32_t x, int32_t y, int32_t w, int32_t h);
  CBitmap32(int32_t w, int32_t h, uint32_t colour);
  CBitmap32(int32_t w, int32_t h, uint32_t colour1, uint32_t colour2, int32_t kind);
  virtual ~CBitmap32();
  CBitmap32& operator=(const CBitmap32&) = delete;

  void Assign(const CBitmap32& other);
  void RemoveBackground();
  void SmoothEdges();
  void SetAlphaFrom(const CBitmap32* other);
  void Resize(int32_t w, int32_t h);
  // A new rectangle (caller frees with delete); inverted when no pixel has alpha.
  BitmapRect* OpaqueBounds() const;
  // 24-bit bytes blue, green, red (rows of w * 3) / 32-bit bytes red, green, blue, alpha; new[]
  // blocks owned by the caller, null for an invalid bitmap.
  uint8_t* ToBitmap24() const;
  uint8_t* ToBitmap32() const;

  uint8_t valid = 0;
  int32_t width = 0;
  int32_t height = 0;
  int32_t size = 0;
  uint32_t* pixels = nullptr;

 private:
  bool Allocate(int32_t w, int32_t h);
  void FillTransparentColours();
};

// A new bitmap (caller deletes) of a block of w x h 0xAARRGGBB words, alpha kept; the block (from
// the memory manager) is freed. Null for a null block or an invalid size.
CBitmap32* GR_Bitmap32_TakePixels(uint32_t* pixels, int32_t w, int32_t h);
int32_t GR_Bitmap32_Width(const CBitmap32* b);
int32_t GR_Bitmap32_Height(const CBitmap32* b);
uint32_t* GR_Bitmap32_Bits(const CBitmap32* b, int32_t* size);
