#include "base/crc32.h"

#include <zlib.h>

#include <cstring>

namespace {

uint32_t g_crcTable[256];

uint32_t ComputeEntry(uint32_t n) {
  uint32_t c = n;
  for (int k = 0; k < 8; ++k) c = (c & 1) ? (0xedb88320u ^ (c >> 1)) : (c >> 1);
  return c;
}

}  // namespace

void InitCRC32Table() {
  for (uint32_t n = 0; n < 256; ++n) g_crcTable[n] = ComputeEntry(n);
}

int CheckCRC32Table() {
  for (uint32_t n = 0; n < 256; ++n)
    if (g_crcTable[n] != ComputeEntry(n)) return 0;
  return 1;
}

uint32_t CRC32_TableEntry(int n) { return g_crcTable[n & 0xff]; }

// zlib's crc32 uses the same table but inverts the register on entry and on exit; inverting
// around it gives the plain register update, at zlib's speed and independent of start-up order.
uint32_t UpdateCRC(const void* bytes, int32_t length, uint32_t crc) {
  if (length < 1 || bytes == nullptr) return crc;
  return ~static_cast<uint32_t>(
      crc32(~crc & 0xffffffffu, static_cast<const Bytef*>(bytes), static_cast<uInt>(length)));
}

uint32_t CalcCRC(const void* bytes, int32_t length) { return UpdateCRC(bytes, length, 0xffffffffu); }

uint32_t UpdateCRC_string(const char* text, uint32_t crc) {
  if (text == nullptr) return crc;
  size_t n = strlen(text);
  // Strings longer than 2 GB are hashed in pieces so the length never wraps.
  while (n > 0) {
    int32_t piece = n > 0x40000000u ? 0x40000000 : static_cast<int32_t>(n);
    crc = UpdateCRC(text, piece, crc);
    text += piece;
    n -= static_cast<size_t>(piece);
  }
  return crc;
}

uint32_t CalcCRC_string(const char* text) { return UpdateCRC_string(text, 0xffffffffu); }
