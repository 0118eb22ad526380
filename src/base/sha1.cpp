/*
 * Computes a SHA-1 digest piece by piece in a SHA1Context that the caller owns. SHA1Reset has to
 * come first; SHA1Input then gathers bytes in Message_Block and mixes each full 64-byte block into
 * Intermediate_Hash, and SHA1Result pads what is left and closes the context. SHA1_DigestText
 * turns the hash words into text, and SHA1_OfBytes runs the whole sequence on a local context.
 */
#include "base/sha1.h"

#include <cstdio>
#include <cstring>

#include "base/memory_manager.h"

namespace {

inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

void ProcessBlock(SHA1Context* ctx) {
  static const uint32_t kK[4] = {0x5a827999, 0x6ed9eba1, 0x8f1bbcdc, 0xca62c1d6};
  uint32_t w[80];
  // Bytes are joined high byte first whatever the host's byte order: 61 62 63 80 becomes
  // 0x61626380.
  for (int t = 0; t < 16; ++t)
    w[t] = (uint32_t(ctx->Message_Block[4 * t]) << 24) |
           (uint32_t(ctx->Message_Block[4 * t + 1]) << 16) |
           (uint32_t(ctx->Message_Block[4 * t + 2]) << 8) | uint32_t(ctx->Message_Block[4 * t + 3]);
  for (int t = 16; t < 80; ++t) w[t] = Rotl(w[t - 3] ^ w[t - 8] ^ w[t - 14] ^ w[t - 16], 1);

  uint32_t a = ctx->Intermediate_Hash[0], b = ctx->Intermediate_Hash[1],
           c = ctx->Intermediate_Hash[2], d = ctx->Intermediate_Hash[3],
           e = ctx->Intermediate_Hash[4];
  for (int t = 0; t < 80; ++t) {
    uint32_t f;
    if (t < 20) f = (b & c) | (~b & d);
    else if (t < 40) f = b ^ c ^ d;
    else if (t < 60) f = (b & c) | (b & d) | (c & d);
    else f = b ^ c ^ d;
    uint32_t temp = Rotl(a, 5) + f + e + w[t] + kK[t / 20];
    e = d;
    d = c;
    c = Rotl(b, 30);
    b = a;
    a = temp;
  }
  ctx->Intermediate_Hash[0] += a;
  ctx->Intermediate_Hash[1] += b;
  ctx->Intermediate_Hash[2] += c;
  ctx->Intermediate_Hash[3] += d;
  ctx->Intermediate_Hash[4] += e;
  // SHA1Input and PadMessage rely on this to start the next block at byte 0.
  ctx->Message_Block_Index = 0;
}

// With "abc" buffered, 0x80 goes to byte 3, zeros to bytes 4 to 55, and the bit count 24 puts 0x18
// in byte 63. With 56 bytes buffered, two blocks are processed.
void PadMessage(SHA1Context* ctx) {
  // Room for the 0x80 byte and the 8-byte length: otherwise one more block first.
  if (ctx->Message_Block_Index > 55) {
    ctx->Message_Block[ctx->Message_Block_Index++] = 0x80;
    while (ctx->Message_Block_Index < 64) ctx->Message_Block[ctx->Message_Block_Index++] = 0;
    ProcessBlock(ctx);
    while (ctx->Message_Block_Index < 56) ctx->Message_Block[ctx->Message_Block_Index++] = 0;
  } else {
    ctx->Message_Block[ctx->Message_Block_Index++] = 0x80;
    while (ctx->Message_Block_Index < 56) ctx->Message_Block[ctx->Message_Block_Index++] = 0;
  }
  for (int i = 0; i < 4; ++i) {
    ctx->Message_Block[56 + i] = uint8_t(ctx->Length_High >> (24 - 8 * i));
    ctx->Message_Block[60 + i] = uint8_t(ctx->Length_Low >> (24 - 8 * i));
  }
  ProcessBlock(ctx);
}

}  // namespace

void SHA1Reset(SHA1Context* ctx) {
  memset(ctx, 0, sizeof *ctx);
  ctx->Intermediate_Hash[0] = 0x67452301;
  ctx->Intermediate_Hash[1] = 0xefcdab89;
  ctx->Intermediate_Hash[2] = 0x98badcfe;
  ctx->Intermediate_Hash[3] = 0x10325476;
  ctx->Intermediate_Hash[4] = 0xc3d2e1f0;
}

void SHA1Input(SHA1Context* ctx, const void* input, uint32_t length) {
  if (length == 0 || input == nullptr) return;
  if (ctx->Computed) {
    ctx->Corrupted = 1;
    return;
  }
  if (ctx->Corrupted) return;
  const uint8_t* in = static_cast<const uint8_t*>(input);
  while (length-- && !ctx->Corrupted) {
    ctx->Message_Block[ctx->Message_Block_Index++] = *in++;
    ctx->Length_Low += 8;
    // The count grows in steps of 8, so it wraps exactly to 0, after 536870912 bytes, and carries
    // into the high word.
    if (ctx->Length_Low == 0) {
      ctx->Length_High++;
      if (ctx->Length_High == 0) ctx->Corrupted = 1;  // more than 2^64 bits
    }
    if (ctx->Message_Block_Index == 64) ProcessBlock(ctx);
  }
}

int SHA1Result(SHA1Context* ctx) {
  if (ctx->Corrupted) return 0;
  if (!ctx->Computed) {
    PadMessage(ctx);
    memset(ctx->Message_Block, 0, sizeof ctx->Message_Block);
    ctx->Length_Low = 0;
    ctx->Length_High = 0;
    // Keeps a second call from padding again, which would change the digest.
    ctx->Computed = 1;
  }
  return 1;
}

char* SHA1_DigestText(const SHA1Context* ctx) {
  char* text = static_cast<char*>(QX_ALLOC(45, true));
  // Each write ends with a zero that the next one overwrites; the last zero stays at index 40.
  for (int i = 0; i < 5; ++i) snprintf(text + 8 * i, 9, "%08x", ctx->Intermediate_Hash[i]);
  return text;
}

char* SHA1_OfBytes(const void* data, uint32_t length) {
  SHA1Context ctx;
  SHA1Reset(&ctx);
  SHA1Input(&ctx, data, length);
  if (!SHA1Result(&ctx)) return nullptr;
  return SHA1_DigestText(&ctx);
}
