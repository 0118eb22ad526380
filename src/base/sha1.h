// SHA-1 message digest (RFC 3174) and its lower-case hexadecimal text form.
#pragma once

#include <cstdint>

struct SHA1Context {
  uint32_t Intermediate_Hash[5];  // the digest, once computed
  uint32_t Length_Low;            // message length in bits
  uint32_t Length_High;
  int32_t Message_Block_Index;
  uint8_t Message_Block[64];
  int32_t Computed;   // the digest has been computed: more input corrupts the context
  int32_t Corrupted;  // input after the digest, or a length past 2^64 bits
};

void SHA1Reset(SHA1Context* ctx);
void SHA1Input(SHA1Context* ctx, const void* input, uint32_t length);
// 0 when the context is corrupted; otherwise pads once (later calls change nothing) and
// returns 1, leaving the digest in Intermediate_Hash.
int SHA1Result(SHA1Context* ctx);

// A new MemoryManager block of 45 bytes: the five hash words as "%08x" each, zero-terminated.
char* SHA1_DigestText(const SHA1Context* ctx);
// Digest text of a whole byte range (fed in one piece); null if the digest cannot be made.
char* SHA1_OfBytes(const void* data, uint32_t length);
