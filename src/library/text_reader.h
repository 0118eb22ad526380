// The reading side of a text file opened by the file built-ins: the file is read front to back
// through a window buffer instead of whole at the open, so that a large file costs one buffer
// of memory, lines are searched in bytes that are still in the cache, and the open itself
// reads nothing but the first chunk. A text opened from a string is the same reader over a
// copy of the text with nothing left to read.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/rvalue.h"

// Texts of lines the reader handed out and still holds a reference to: once every other holder
// has let one go (the script's variable took the next line), its block is written over with
// the next line instead of freeing one block and allocating another for every line.
constexpr int TEXT_READER_KEPT = 2;

struct TextReader {
  uint8_t* data = nullptr;  // the window: bytes [pos, end) are read from the file, not yet taken
  size_t capacity = 0;
  size_t pos = 0;
  size_t end = 0;
  size_t chunk = 0;  // bytes asked of the file at a time (the window's first size)
  int fd = -1;       // -1 once the file's end was reached (or for a text in memory)
  char* kept[TEXT_READER_KEPT] = {};       // shared texts of earlier lines, or null
  uint32_t keptRoom[TEXT_READER_KEPT] = {};  // bytes each of them can hold before its zero
  uint32_t nextKept = 0;                     // the slot a new text replaces when none is free
};

// The window's first size; a longer line or number grows it.
constexpr size_t TEXT_READER_CHUNK = 64 * 1024;

// Opens a regular file for reading (a directory, device or pipe is refused, as is a file of
// 2 GiB or more); with `skipMark` a UTF-8 byte-order mark at its start is passed over. `chunk`
// sets the bytes read at a time (tests use tiny ones to cross the window's edges). False when
// the file cannot be opened; the reader is then closed.
bool TextReader_OpenPath(TextReader* r, const char* path, bool skipMark, size_t chunk = TEXT_READER_CHUNK);
// A reader over a copy of `length` bytes of `text`.
bool TextReader_OpenMemory(TextReader* r, const char* text, size_t length);
void TextReader_Close(TextReader* r);

// Makes at least `want` bytes available in the window when the file still has them, reading
// and growing the window as needed; gives the bytes available (fewer only at the file's end).
size_t TextReader_Fill(TextReader* r, size_t want);
inline size_t TextReader_Available(TextReader* r, size_t want) {
  size_t have = r->end - r->pos;
  return have >= want ? have : TextReader_Fill(r, want);
}

inline bool TextReader_AtEnd(TextReader* r) { return TextReader_Available(r, 1) == 0; }
// The next byte, -1 at the end.
inline int TextReader_Peek(TextReader* r) {
  return TextReader_Available(r, 1) == 0 ? -1 : r->data[r->pos];
}

// Bytes before the next line break (carriage return or line feed), or up to the end of the
// file when none follows; the window then holds all of them from r->pos.
size_t TextReader_LineLength(TextReader* r);
// Bytes up to and including the next line feed, at most `limit`; they are in the window.
size_t TextReader_LineWithFeed(TextReader* r, size_t limit);
// A string value of the next `length` bytes (all in the window), which are taken. The text is
// shared; a kept text that nobody else holds any more is reused for it.
RValue TextReader_TakeText(TextReader* r, size_t length);
// Passes over white space (space, tab to carriage return).
void TextReader_SkipSpace(TextReader* r);
// Bytes from r->pos that may belong to a decimal number (sign, digits, point, exponent), all
// in the window, and one byte beyond them when the file has it.
size_t TextReader_NumberSpan(TextReader* r);
