// The UTF-8 codec that script strings use: decoding follows the lead byte alone (no check of the
// following bytes), reads four-byte sequences whole, and never reads past the terminating zero of
// a text that ends in the middle of a sequence. Text layout and the string built-ins share it.
#pragma once

#include <cstdint>

// Reads the code point at *text and advances *text past it. At the terminating zero it
// returns 0 and does not advance.
uint32_t UTF8_DecodeChar(const char** text);
// Writes the code point at *out and advances *out (1 to 4 bytes); returns the bytes written.
int UTF8_EncodeChar(uint32_t c, char** out);
// Bytes UTF8_EncodeChar writes for c.
int UTF8_EncodedSize(uint32_t c);
