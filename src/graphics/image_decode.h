// Decoding of PNG, JPEG and GIF images held in memory into 32-bit pixel blocks, and PNG output.
// A pixel block is width x height words alpha << 24 | red << 16 | green << 8 | blue, rows top
// first, allocated from the MemoryManager and owned by the caller (except PNG_Load's, which the
// PNG holder owns until PNG_Free).
#pragma once

#include <cstdint>

class CBitmap32;

uint32_t* JPEG_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t flag);
uint32_t* GIF_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, int32_t flag);
uint32_t* PNG_Load(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height, bool halve);
void PNG_Free();
void HalfTexture(int32_t width, int32_t height, uint32_t* destination, int32_t sourceWidth,
                 int32_t sourceHeight, const uint32_t* source);
// Writes the pixels (bytes in the order the file should hold: red, green, blue, alpha) as a
// PNG file in the save area. False when nothing was written.
bool GR_SavePNG(const char* fileName, const void* pixels, int32_t width, int32_t height);
// The bitmap as a PNG file in the save area, with its alpha or opaque. False when nothing was
// written (an invalid bitmap included).
bool GR_SaveBitmapPNG(const char* fileName, const CBitmap32& bitmap, bool keepAlpha);
// Exchanges bytes 0 and 2 of each of the w x h 4-byte pixels: 0xAARRGGBB words become the bytes
// red, green, blue, alpha that GR_SavePNG takes (and back).
void Image_SwapRB(void* pixels, int32_t width, int32_t height);
// The same to a path as it stands.
bool GR_SavePNG_Path(const char* path, const void* pixels, int32_t width, int32_t height);

// An image file read whole (a new block owned by the caller, or null), given up like a decode
// once the player is asked to stop: a file of hundreds of megabytes takes long to read.
uint8_t* Image_ReadFile(const char* path, uint32_t* size);

// Any of the three formats, told apart by their signatures: a new block owned by the caller,
// or null.
uint32_t* Image_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
// A PNG only (the form local image files must have): a new block owned by the caller, or null.
uint32_t* Image_DecodePNG(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);

// Largest image accepted from an image file, a bound against absurd headers: sides up to 16384
// (strips of sprite frames can be wide) and at most 64 M pixels in all (256 MB of pixels).
constexpr int32_t kImageMaxSide = 16384;
constexpr int64_t kImageMaxPixels = int64_t{1} << 26;
inline bool Image_SizeAllowed(int64_t w, int64_t h) {
  return w > 0 && h > 0 && w <= kImageMaxSide && h <= kImageMaxSide && w * h <= kImageMaxPixels;
}

// Bounds of one JPEG decode beside the size, which a well-formed file never reaches. Each scan
// walks every block (8 x 8 pixels) of its components: a JPEG of more scans than kJpegMaxScans is
// refused (encoders write about ten), and so is one whose scans walk more blocks in all than 24
// walks of the largest image's blocks (a progressive colour file of that size walks about ten).
// The decoder's working memory stays within what the header's size needs. A decode is not
// bounded in time (a large progressive photograph takes seconds, more on a busy machine); it
// ends early when the player is asked to stop.
constexpr int kJpegMaxScans = 100;
constexpr uint64_t kJpegMaxScanBlocks = 24 * (kImageMaxPixels / 64);
