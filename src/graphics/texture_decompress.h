// Software decoders of the compressed texture formats of mobile graphics hardware, to 32-bit
// RGBA pixels (bytes red, green, blue, alpha; rows top first): PVRTC at 4 and 2 bits per pixel,
// ETC1, and the Morton (twiddled) order of texels and blocks. The game data file's texture pages
// are image files, so nothing in the player calls these; they are complete and tested on their own.
//
// Every decoder checks the image's sides and the length of its data and output buffers first and
// answers false, writing nothing, when they do not fit: it never reads or writes past a buffer.
#pragma once

#include <cstddef>
#include <cstdint>

// True for n != 0 with a single bit set.
bool PvrtcIsPowerOfTwo(uint32_t n);

// Texel and block order: Morton order (the bits of x and y interleaved, x in the even bits and y
// in the odd ones, over the smaller side, with the remaining high bits of the larger side's
// coordinate above them) while twiddling is on (the default), else row order (y * width + x).
void Texture_SetTwiddling(bool on);
bool Texture_Twiddling();
uint32_t PvrtcTwiddleUV(uint32_t ySize, uint32_t xSize, uint32_t yPos, uint32_t xPos);

// Copies a width x height grid of elements of elementBytes bytes each between Morton order (as
// PvrtcTwiddleUV, whatever the switch) and row order: toRowOrder reads Morton order and writes
// rows, else the reverse. Twiddled sides must be powers of two.
bool TextureDetwiddle(uint8_t* out, size_t outSize, const uint8_t* in, size_t inSize, uint32_t width, uint32_t height,
                      uint32_t elementBytes, bool toRowOrder);

// One 64-bit block: the modulation word (the first four bytes, little-endian) and the colour word.
struct PvrtcBlock {
  uint32_t modulation;
  uint32_t colour;
};

// PVRTC data of a width x height image (powers of two) at 2 or 4 bits per pixel. The data holds
// blocks of 8 x 4 (2 bits) or 4 x 4 texels (4 bits) in block order (PvrtcTwiddleUV), at least 2 x 2
// blocks however small the image: size >= max(2, width / block width) x max(2, height / 4) x 8.
bool PvrtcDecompress(const uint8_t* data, size_t size, uint32_t width, uint32_t height, bool twoBitsPerPixel,
                     uint8_t* rgba, size_t rgbaSize);
// The block loop: xBlocks x yBlocks blocks (in block order; powers of two, else nothing is done)
// to an image of exactly their texels (rgba holds xBlocks * block width * yBlocks * 4 * 4 bytes).
void PvrtcDecompressBlocks(const PvrtcBlock* blocks, uint32_t xBlocks, uint32_t yBlocks, bool twoBitsPerPixel,
                           uint8_t* rgba);

// ETC1 data of a width x height image: 4 x 4 blocks of 8 bytes (big-endian words) in row order,
// (width + 3) / 4 x (height + 3) / 4 of them; blocks past the image's edge are decoded whole and
// only their part inside the image is kept. Alpha is 255.
bool EtcDecompress(const uint8_t* data, size_t size, uint32_t width, uint32_t height, uint8_t* rgba, size_t rgbaSize);
