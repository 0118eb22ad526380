// UTF-8 text routines: script strings are UTF-8 and every string built-in counts positions in
// code points. Decoding follows the lead byte alone (no check of the following bytes), reads
// four-byte sequences whole, and never reads past the terminating zero of a text that ends in
// the middle of a sequence.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/utf8_codec.h"

// Number of code points (0 for null or the empty text).
int UTF8_Length(const char* text);
// Difference of the first differing code points (a - b), 0 when equal.
int UTF8_Compare(const char* a, const char* b);
// The same over at most n code points.
int UTF8_CompareN(const char* a, const char* b, int n);
// A new copy of the text from the memory manager (null for null).
char* UTF8_Copy(const char* text);
// Pointer to the code point at index `index` (from 0) of text, or to the terminating zero when
// the text is shorter.
const char* UTF8_Skip(const char* text, int index);
