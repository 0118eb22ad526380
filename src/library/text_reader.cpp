#include "library/text_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "base/memory_manager.h"

namespace {

// Files and windows stay below 2 GiB: positions and text lengths are 32-bit further on.
constexpr size_t kMaxWindow = 0x7fffffffu;

bool IsSpace(int c) { return c == ' ' || (c >= 9 && c <= 13); }
bool IsNumberByte(uint8_t c) {
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.' || c == 'e' || c == 'E';
}

// Lines longer than this get a text of their own that is not kept: a kept block stays
// allocated while the file is open.
constexpr size_t kMaxKeptLine = 4096;

// The offset of the first byte of p[0..n) equal to `a` or `b`, n when there is none. Lines
// are short: sixteen bytes are compared at a time inline, without a library call per line.
size_t FindEither(const uint8_t* p, size_t n, uint8_t a, uint8_t b) {
  size_t i = 0;
#ifdef __SSE2__
  const __m128i wantA = _mm_set1_epi8(static_cast<char>(a));
  const __m128i wantB = _mm_set1_epi8(static_cast<char>(b));
  for (; i + 16 <= n; i += 16) {
    __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    int hits = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, wantA), _mm_cmpeq_epi8(bytes, wantB)));
    if (hits != 0) return i + static_cast<size_t>(__builtin_ctz(static_cast<unsigned>(hits)));
  }
#endif
  for (; i < n; ++i)
    if (p[i] == a || p[i] == b) return i;
  return n;
}

void StopReading(TextReader* r) {
  if (r->fd >= 0) close(r->fd);
  r->fd = -1;
}

// Makes room for at least one chunk after the window's end: the unread bytes move to the front
// when that frees half of the block or more, else they go into a block twice the size. False
// when the window cannot grow any more.
bool MakeRoom(TextReader* r) {
  if (r->capacity - r->end >= r->chunk) return true;
  size_t have = r->end - r->pos;
  if (r->pos > 0 && r->pos >= r->capacity / 2) {
    std::memmove(r->data, r->data + r->pos, have);
  } else {
    if (r->capacity >= kMaxWindow) return r->capacity > r->end;
    size_t grown = std::min(std::max(r->capacity * 2, have + r->chunk), kMaxWindow);
    auto* block = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(grown), false));
    if (block == nullptr) return r->capacity > r->end;
    std::memcpy(block, r->data + r->pos, have);
    QX_FREE(r->data);
    r->data = block;
    r->capacity = grown;
  }
  r->pos = 0;
  r->end = have;
  return true;
}

}  // namespace

bool TextReader_OpenPath(TextReader* r, const char* path, bool skipMark, size_t chunk) {
  TextReader_Close(r);
  if (path == nullptr || path[0] == 0) return false;
  // Non-blocking, so that a named pipe standing at the name cannot stall the open; it is then
  // refused with every other file that is not a regular file.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= static_cast<off_t>(kMaxWindow)) {
    close(fd);
    return false;
  }
  r->chunk = std::clamp<size_t>(chunk, 1, kMaxWindow / 2);
  r->capacity = r->chunk;
  r->data = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(r->capacity), false));
  if (r->data == nullptr) {
    close(fd);
    *r = TextReader();
    return false;
  }
  r->fd = fd;
  if (skipMark && TextReader_Available(r, 3) >= 3 && r->data[r->pos] == 0xEF && r->data[r->pos + 1] == 0xBB &&
      r->data[r->pos + 2] == 0xBF)
    r->pos += 3;
  return true;
}

bool TextReader_OpenMemory(TextReader* r, const char* text, size_t length) {
  TextReader_Close(r);
  if (length >= kMaxWindow) return false;
  r->data = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(length > 0 ? length : 1), false));
  if (r->data == nullptr) return false;
  if (length > 0) std::memcpy(r->data, text, length);
  r->capacity = length > 0 ? length : 1;
  r->end = length;
  r->chunk = 1;
  return true;
}

void TextReader_Close(TextReader* r) {
  StopReading(r);
  for (char* text : r->kept)
    if (text != nullptr) SharedText_Release(text);
  if (r->data != nullptr) QX_FREE(r->data);
  *r = TextReader();
}

size_t TextReader_Fill(TextReader* r, size_t want) {
  while (r->end - r->pos < want && r->fd >= 0) {
    if (!MakeRoom(r)) break;
    ssize_t n = read(r->fd, r->data + r->end, r->capacity - r->end);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // The end of the file, or a read error that ends it the same way.
      StopReading(r);
      break;
    }
    r->end += static_cast<size_t>(n);
  }
  return r->end - r->pos;
}

size_t TextReader_LineLength(TextReader* r) {
  size_t scanned = 0;  // bytes known to hold no break
  for (;;) {
    size_t have = TextReader_Available(r, scanned + 1);
    if (have == scanned) return have;
    size_t stop = scanned + FindEither(r->data + r->pos + scanned, have - scanned, 10, 13);
    if (stop < have) return stop;
    scanned = have;
  }
}

size_t TextReader_LineWithFeed(TextReader* r, size_t limit) {
  size_t have = std::min(TextReader_Available(r, limit), limit);
  size_t feed = FindEither(r->data + r->pos, have, 10, 10);
  return feed < have ? feed + 1 : have;
}

RValue TextReader_TakeText(TextReader* r, size_t length) {
  const char* bytes = reinterpret_cast<const char*>(r->data + r->pos);
  r->pos += length;
  // The empty text and single characters come from a table and allocate nothing.
  if (length <= 1 || length > kMaxKeptLine) return RValue_MakeTextN(bytes, length);
  // A kept text only the reader still holds is written over; else one of them gives way to a
  // new text (preferably one only the reader holds, which is then freed; else each in turn, its
  // other holders keeping it).
  int slot = -1;     // a kept text to write over
  int replace = -1;  // else: one only the reader holds, too small for this line
  for (int i = 0; i < TEXT_READER_KEPT && slot < 0; ++i) {
    char* text = r->kept[i];
    if (text == nullptr || SharedText_Header(text)->refCount != 1) continue;
    if (r->keptRoom[i] >= length) slot = i;
    else if (replace < 0) replace = i;
  }
  if (slot < 0) {
    if (replace >= 0) {
      slot = replace;
    } else {
      slot = static_cast<int>(r->nextKept);
      r->nextKept = (r->nextKept + 1) % TEXT_READER_KEPT;
    }
    if (r->kept[slot] != nullptr) SharedText_Release(r->kept[slot]);
    // Room for a line half as long again, the block a whole number of 64 bytes.
    size_t block = (sizeof(SharedTextHeader) + length + length / 2 + 1 + 63) & ~size_t{63};
    size_t room = block - sizeof(SharedTextHeader) - 1;
    r->kept[slot] = SharedText_Alloc(room);
    r->keptRoom[slot] = static_cast<uint32_t>(room);
  }
  char* text = r->kept[slot];
  SharedTextHeader* header = SharedText_Header(text);
  std::memcpy(text, bytes, length);
  text[length] = 0;
  header->refCount = 2;  // the reader's and the value's
  header->length = static_cast<uint32_t>(length);
  header->charCount = -1;
  header->oneByte = 0;
  return RValue_FromSharedText(text);
}

void TextReader_SkipSpace(TextReader* r) {
  while (IsSpace(TextReader_Peek(r))) ++r->pos;
}

size_t TextReader_NumberSpan(TextReader* r) {
  size_t span = 0;
  for (;;) {
    size_t have = TextReader_Available(r, span + 1);
    const uint8_t* p = r->data + r->pos;
    while (span < have && IsNumberByte(p[span])) ++span;
    if (span < have || have == TextReader_Fill(r, have + 1)) return span;
  }
}
