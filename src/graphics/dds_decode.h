// Reading DDS image files held in memory: block-compressed DXT1, DXT3 and DXT5 images (the top
// level only) decoded on the CPU into 32-bit pixels.
#pragma once

#include <cstdint>

// True when the data begin with the DDS signature.
bool DDS_IsFile(const uint8_t* data, uint32_t size);
// The top level as width x height words alpha << 24 | red << 16 | green << 8 | blue, rows top
// first, in a new MemoryManager block owned by the caller; null (with a console line) for a
// header that is not a DXT1/3/5 image, sides of 0 or past the image limits, or blocks that do not
// fit the data.
uint32_t* DDS_Decode(const uint8_t* data, uint32_t size, int32_t* width, int32_t* height);
