// Base64 (RFC 4648 alphabet, "=" padding) into caller-provided areas.
#pragma once

#include <cstdint>

// Writes 4 * ceil(length / 3) characters and a terminating zero: `out` must hold at least
// 4 * ceil(length / 3) + 1 bytes. A length below 1 writes only the terminator.
void Base64_Encode(const void* data, int32_t length, char* out);
// Decodes the zero-terminated text into `out`, which holds `capacity` bytes: at most
// capacity - 1 bytes of data, so a terminator always fits (written when `terminate` is set).
// Decoding stops at the first "=", at any byte outside the alphabet, or at the text's end.
// Returns the number of data bytes written.
int32_t Base64_Decode(const char* text, int32_t capacity, uint8_t* out, bool terminate);
// Size of the area that Base64_Encode needs for `length` bytes (terminator included).
inline int64_t Base64_EncodedSize(int64_t length) {
  return length < 1 ? 1 : 4 * ((length + 2) / 3) + 1;
}
