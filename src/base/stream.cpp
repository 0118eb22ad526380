/*
 * Implements an in-memory byte stream in which reads and writes share one position in one buffer.
 * Reads are limited by Remaining, while writes go through WriteBuffer, where Reserve refuses them
 * or grows the buffer before bytes are stored. A stream either owns its buffer or, after a sharing
 * CopyFrom, is a window on another stream's memory. Free leaves a window alone, whereas Release
 * drops either kind so that new contents can take its place.
 */
#include "base/stream.h"

#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"

namespace {

// Streams stay below 2 GB: sizes and positions must fit in a signed 32-bit word.
constexpr int64_t kMaxStreamSize = 0x7fffffff;

const char kHexDigits[] = "0123456789ABCDEF";

// Gives -1 for a character that is no hex digit, which ConvertFromString tests for. Both letter
// cases are accepted, although ConvertToString writes upper case.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

CStream::CStream() : shared(0), size(0), position(0), buffer(nullptr) {}

CStream::CStream(int32_t initialSize) : shared(0), size(0), position(0), buffer(nullptr) {
  if (initialSize > 0) {
    buffer = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(initialSize), true));
    size = initialSize;
  }
}

CStream::~CStream() { Free(); }

// A window keeps its pointer here, because the memory belongs to another stream. Clearing the
// pointer makes a second call do nothing, which Delete relies on: the destructor calls Free again.
void CStream::Free() {
  if (!shared && buffer != nullptr) {
    MemoryManager::Free(buffer);
    buffer = nullptr;
    size = 0;
  }
}

void CStream::Delete(CStream* stream) {
  if (stream == nullptr) return;
  stream->Free();
  delete stream;
}

// The position is kept, so a caller that replaces the contents must set it itself, as
// ConvertFromString does.
void CStream::Release() {
  if (shared) {
    buffer = nullptr;
    size = 0;
    shared = 0;
  } else {
    Free();
  }
}

void CStream::SetPosition(int32_t pos) {
  int64_t p = pos;
  position = p < 0 ? 0 : (p > size ? size : p);
}

// The sums are made in 64 bits, so they cannot overflow before the clamp. With size 100 and origin
// 2, offset -4 gives 96 and offset 10 gives 100.
int64_t CStream::Seek(int32_t offset, int16_t origin) {
  int64_t target;
  switch (origin) {
    case 0: target = offset; break;
    case 1: target = position + offset; break;
    case 2: target = size + offset; break;
    default: return position;
  }
  // Clamped so that a position read from untrusted data never points outside the buffer.
  position = target < 0 ? 0 : (target > size ? size : target);
  return position;
}

// ---- Reading ----------------------------------------------------------------------------

int32_t CStream::ReadBuffer(void* dst, int32_t n) {
  if (dst == nullptr || n <= 0 || buffer == nullptr) return 0;
  int64_t count = Remaining();
  if (count > n) count = n;
  if (count <= 0) return 0;
  memcpy(dst, buffer + position, static_cast<size_t>(count));
  position += count;
  return static_cast<int32_t>(count);
}

int32_t CStream::ReadInteger() {
  int64_t left = Remaining();
  if (left == 0 || buffer == nullptr) return 0;
  if (left < 4) {
    position = size;  // a partial value is consumed, so loops over the stream still end
    return 0;
  }
  int32_t value;
  // Copied with memcpy because the position need not be a multiple of 4.
  memcpy(&value, buffer + position, 4);
  position += 4;
  return value;
}

bool CStream::ReadBoolean() {
  int64_t left = Remaining();
  if (left == 0 || buffer == nullptr) return false;
  if (left < 4) {
    position = size;
    return false;
  }
  const uint8_t* b = buffer + position;
  position += 4;
  // A set bit in any of the four bytes counts, so 00 01 00 00 is true although its first byte is
  // 0.
  return (b[0] | b[1] | b[2] | b[3]) != 0;
}

double CStream::ReadReal() {
  int64_t left = Remaining();
  if (left == 0 || buffer == nullptr) return 0.0;
  if (left < 8) {
    position = size;
    return 0.0;
  }
  double value;
  memcpy(&value, buffer + position, 8);
  position += 8;
  return value;
}

int32_t CStream::ReadString(char** out) {
  if (out == nullptr) return 0;
  *out = nullptr;
  uint32_t length = static_cast<uint32_t>(ReadInteger());
  if (length == 0) return 0;
  // A length that would wrap the block size, or that the stream cannot hold, is corrupt data.
  if (length == 0xffffffffu || static_cast<int64_t>(length) > Remaining()) {
    g_pDebugConsole->Output("CStream::ReadString: length %u exceeds the %lld bytes left\n", length,
                            static_cast<long long>(Remaining()));
    return 0;
  }
  // The extra byte comes zero-filled from the allocation and is the terminator, since ReadBuffer
  // fills just the first length bytes.
  char* text = static_cast<char*>(QX_ALLOC(length + 1, true));
  ReadBuffer(text, static_cast<int32_t>(length));
  *out = text;
  return static_cast<int32_t>(length);
}

char* CStream::ReadNewString() {
  char* text = nullptr;
  ReadString(&text);
  return text;
}

CStream* CStream::ReadStream() {
  uint32_t length = static_cast<uint32_t>(ReadInteger());
  int64_t count = Remaining();
  // A length that is too long is cut here, not refused as in ReadString: with length 10 and 6
  // bytes left, the nested stream gets 6.
  if (static_cast<int64_t>(length) < count) count = length;
  CStream* nested = new CStream(static_cast<int32_t>(count));
  if (count > 0) {
    memcpy(nested->buffer, buffer + position, static_cast<size_t>(count));
    position += count;
  }
  return nested;
}

// ---- Writing ----------------------------------------------------------------------------

bool CStream::Reserve(int64_t k) {
  if (shared) {
    g_pDebugConsole->Output("CStream: write to a shared stream refused\n");
    return false;
  }
  // The sum is made in 64 bits, so it cannot wrap. Passing this check also means that the cap on
  // newSize below cannot cut it under position + k.
  if (position + k > kMaxStreamSize) {
    g_pDebugConsole->Output("CStream: stream would pass 2 GB, write refused\n");
    return false;
  }
  if (size - position >= k) return true;
  // Doubling keeps reallocations rare in a long run of small writes. With size 10, position 8 and
  // k 4 the new size is 20; an empty stream at position 0 gets exactly k.
  int64_t newSize = 2 * size;
  if (newSize < position + k) newSize = position + k;
  if (newSize > kMaxStreamSize) newSize = kMaxStreamSize;
  buffer = static_cast<uint8_t*>(QX_REALLOC(buffer, static_cast<uint32_t>(newSize)));
  size = newSize;
  return true;
}

int32_t CStream::WriteBuffer(const void* src, int32_t n) {
  if (src == nullptr || n < 1) return 0;
  // A source inside this stream's own buffer moves with it when the buffer grows.
  const uint8_t* from = static_cast<const uint8_t*>(src);
  bool inside = buffer != nullptr && from >= buffer && from < buffer + size;
  int64_t offset = inside ? from - buffer : 0;
  if (!Reserve(n)) return 0;
  if (inside) from = buffer + offset;
  // The source may overlap the destination when it lies in this same buffer, so memcpy would not
  // do.
  memmove(buffer + position, from, static_cast<size_t>(n));
  position += n;
  return n;
}

void CStream::WriteInteger(int32_t value) { WriteBuffer(&value, 4); }

void CStream::WriteReal(double value) { WriteBuffer(&value, 8); }

void CStream::WriteBoolean(bool value) { WriteInteger(value ? 1 : 0); }

void CStream::WriteString(const char* text) {
  size_t length = text != nullptr ? strlen(text) : 0;
  if (static_cast<int64_t>(length) > kMaxStreamSize) {
    g_pDebugConsole->Output("CStream::WriteString: string too long\n");
    return;
  }
  // No terminator is stored, as ReadString supplies its own. Null and an empty text both become a
  // single zero word, so both read back as null.
  WriteInteger(static_cast<int32_t>(length));
  if (length > 0) WriteBuffer(text, static_cast<int32_t>(length));
}

// ---- Copying ----------------------------------------------------------------------------

int64_t CStream::CopyFrom(CStream* src, int64_t n, bool share) {
  if (src == nullptr || src == this || n < 0) return 0;
  if (n == 0) {
    // The whole buffer of src is appended; a copy is always an owned stream.
    if (shared) Release();
    int64_t count = src->buffer != nullptr ? src->size : 0;
    if (count > 0 && WriteBuffer(src->buffer, static_cast<int32_t>(count)) == 0) count = 0;
    src->position = src->size;
    return count;
  }
  int64_t count = src->Remaining();
  if (count > n) count = n;
  if (share) {
    // A window on src: nothing is copied, and this stream must not outlive src.
    Release();
    // The pointer leads into src's memory, so src must not grow while the window is in use:
    // growing may move its buffer.
    buffer = src->buffer != nullptr ? src->buffer + src->position : nullptr;
    size = buffer != nullptr ? count : 0;
    position = size;
    shared = 1;
    src->position += size;
    return size;
  }
  // A window has to be dropped first, because Reserve refuses to write to a shared stream.
  if (shared) Release();
  if (count <= 0) return 0;
  int32_t written = WriteBuffer(src->buffer + src->position, static_cast<int32_t>(count));
  src->position += written;
  return written;
}

// ---- Text form --------------------------------------------------------------------------

void CStream::ConvertToString(char** out) const {
  if (out == nullptr) return;
  *out = nullptr;
  int64_t length = position < size ? position : size;
  if (length <= 0 || buffer == nullptr) return;
  // Two digits per byte, so 0xA7 becomes "A7". At the largest size, 2 * 2147483647 + 1 is
  // 4294967295, which still fits the 32-bit argument.
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(2 * length + 1), false));
  for (int64_t i = 0; i < length; ++i) {
    text[2 * i] = kHexDigits[buffer[i] >> 4];
    text[2 * i + 1] = kHexDigits[buffer[i] & 15];
  }
  text[2 * length] = '\0';
  *out = text;
}

// The size is the number of character pairs at even offsets whose two characters are both
// hex digits; byte k comes from pair k. A non-digit in a pair counts as 0 (the pair itself is
// not counted in the size), and an odd final character is ignored.
void CStream::ConvertFromString(const char* text) {
  Release();
  position = 0;
  if (text == nullptr) return;
  size_t length = strlen(text);
  size_t pairs = length / 2;
  if (pairs > static_cast<size_t>(kMaxStreamSize)) pairs = static_cast<size_t>(kMaxStreamSize);
  int64_t count = 0;
  for (size_t k = 0; k < pairs; ++k)
    if (HexValue(text[2 * k]) >= 0 && HexValue(text[2 * k + 1]) >= 0) ++count;
  if (count == 0) return;
  buffer = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(count), true));
  size = count;
  // The count limits how many pairs are used, not which ones. For "4G41" one pair is valid, so the
  // result is one byte, taken from pair 0: 0x40.
  for (int64_t k = 0; k < count; ++k) {
    int hi = HexValue(text[2 * k]);
    int lo = HexValue(text[2 * k + 1]);
    buffer[k] = static_cast<uint8_t>(((hi < 0 ? 0 : hi) << 4) | (lo < 0 ? 0 : lo));
  }
}
