// MD5 message digest (RFC 1321) and its lower-case hexadecimal text form.
#pragma once

#include <cstdint>

struct MD5_CTX {
  uint32_t count[2];  // number of bits, low word first
  uint32_t state[4];
  uint8_t buffer[64];
  uint8_t digest[16];  // filled by MD5Final
};

void MD5Init(MD5_CTX* ctx);
void MD5Update(MD5_CTX* ctx, const void* input, uint32_t length);
// Pads (0x80, zeros, 64-bit little-endian bit count) and leaves the digest in ctx->digest.
void MD5Final(MD5_CTX* ctx);

// A new MemoryManager block of 33 bytes: the 16 digest bytes as "%02x" each, zero-terminated.
char* MD5_DigestText(const uint8_t digest[16]);
// Digest text of a whole byte range (fed in one piece).
char* MD5_OfBytes(const void* data, uint32_t length);
