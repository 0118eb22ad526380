// IBuffer: construction, alignment, typed reads and writes, seek, peek and poke.
#include "script/buffer/buffer.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/buffer/buffer_private.h"

// A result of 0 is how callers recognise a type without a fixed size. Float16 has a size here but
// no encoding or decoding, so they test for it separately.
int Buffer_SizeOf(int type) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8:
    case BUFFER_BOOL:
      return 1;
    case BUFFER_U16:
    case BUFFER_S16:
    case BUFFER_F16:
      return 2;
    case BUFFER_U32:
    case BUFFER_S32:
    case BUFFER_F32:
      return 4;
    case BUFFER_F64:
      return 8;
    default:
      return 0;
  }
}

int Buffer_AlignmentFor(int requested) {
  // A request inside 1..512 gets the power of two that covers it (512 included: a request of
  // exactly 512 must not silently become 1). Other values keep the nine-bit rule.
  int want = (requested >= 1 && requested <= 512) ? requested : (requested & 511);
  // A multiple of 512 such as 1024 masks to 0 and ends here with 1. Otherwise the loop below
  // rounds up: 5 gives 8, and 600 masks to 88 and gives 128.
  if (want <= 1) return 1;
  int a = 1;
  while (a < want) a <<= 1;
  return a;
}

namespace {

// A real as the script sees it: marked reals (map or list indices) are plain reals here.
double RealOf(const RValue* v) {
  // Null and any other kind count as 0, so encoding needs no error path for the value.
  if (v == nullptr || RValue_GetKind(v) != VALUE_REAL) return 0.0;
  return v->val;
}

float ToFloat(double d) {
  // Out-of-range doubles become infinities instead of an undefined conversion.
  if (d > static_cast<double>(std::numeric_limits<float>::max())) return INFINITY;
  if (d < -static_cast<double>(std::numeric_limits<float>::max())) return -INFINITY;
  return static_cast<float>(d);
}

// The value of type T stored at `in` (little-endian, any alignment).
template <typename T>
T LoadAs(const uint8_t* in) {
  // Copying the bytes avoids a misaligned access, since a value may start at any address in the
  // block.
  T v;
  std::memcpy(&v, in, sizeof v);
  return v;
}

// The first address in a block of size + alignment bytes that is a multiple of the alignment
// (a power of two).
uint8_t* AlignedStart(uint8_t* raw, int alignment) {
  uintptr_t addr = reinterpret_cast<uintptr_t>(raw);
  // With alignment 8, address 0x1003 becomes 0x100A and then 0x1008. At most alignment - 1 bytes
  // are skipped, which the extra bytes of the block cover.
  uintptr_t mask = static_cast<uintptr_t>(alignment) - 1;
  return reinterpret_cast<uint8_t*>((addr + mask) & ~mask);
}

}  // namespace

// Writes at most 8 bytes to `out` and returns how many. Strings, float16 and unknown types return
// 0 and leave `out` untouched.
int BufferPriv_Encode(int type, const RValue* value, uint8_t* out) {
  double d = RealOf(value);
  switch (type) {
    case BUFFER_U8:
    case BUFFER_S8: {
      // Signed and unsigned bytes share this case because only the low eight bits are kept: an
      // integer 300 is stored as 44, and -1 as 0xFF. The type given to the decoder decides the
      // sign.
      uint8_t b = static_cast<uint8_t>(Real_ToInt32(d) & 0xFF);
      out[0] = b;
      return 1;
    }
    case BUFFER_U16:
    case BUFFER_S16: {
      uint16_t w = static_cast<uint16_t>(Real_ToInt32(d) & 0xFFFF);
      std::memcpy(out, &w, 2);
      return 2;
    }
    case BUFFER_U32: {
      // The way through 64 bits keeps values above 2147483647, such as 4294967295, which a signed
      // 32-bit integer cannot hold.
      uint32_t w = static_cast<uint32_t>(static_cast<uint64_t>(Real_ToInt64(d)) & 0xFFFFFFFFu);
      std::memcpy(out, &w, 4);
      return 4;
    }
    case BUFFER_S32: {
      int32_t w = Real_ToInt32(d);
      std::memcpy(out, &w, 4);
      return 4;
    }
    case BUFFER_F32: {
      float f = ToFloat(d);
      std::memcpy(out, &f, 4);
      return 4;
    }
    case BUFFER_F64:
      std::memcpy(out, &d, 8);
      return 8;
    case BUFFER_BOOL:
      // Exactly 0.5 is still false.
      out[0] = d > 0.5 ? 1 : 0;
      return 1;
    default:
      return 0;
  }
}

// Points `bytes` at the data to store and returns its length. For a string that is the value's own
// text, not a copy, so the value must stay unchanged until the bytes are used. Other types are
// encoded into `scratch`, which needs room for 8 bytes.
int64_t BufferPriv_ValueBytes(int type, const RValue* value, uint8_t* scratch,
                              const uint8_t** bytes) {
  if (type == BUFFER_STRING) {
    // A string goes in with its terminating zero; anything but a string is the empty text.
    const char* text = (value != nullptr && RValue_GetKind(value) == VALUE_STRING && value->str)
                           ? value->str
                           : "";
    *bytes = reinterpret_cast<const uint8_t*>(text);
    return static_cast<int64_t>(std::strlen(text)) + 1;
  }
  *bytes = scratch;
  // Write turns this 0 into BUFFER_BAD_TYPE, and Poke does nothing.
  if (type == BUFFER_F16 || Buffer_SizeOf(type) == 0) return 0;
  return BufferPriv_Encode(type, value, scratch);
}

// Does no bounds check: the caller must have Buffer_SizeOf(type) readable bytes at `in`.
double BufferPriv_Decode(int type, const uint8_t* in) {
  switch (type) {
    case BUFFER_U8:
    case BUFFER_BOOL:
      // A bool comes back as the stored byte, so a byte of 7 reads as 7.
      return in[0];
    case BUFFER_S8:
      return static_cast<int8_t>(in[0]);
    case BUFFER_U16:
      return LoadAs<uint16_t>(in);
    case BUFFER_S16:
      return LoadAs<int16_t>(in);
    case BUFFER_U32:
      return LoadAs<uint32_t>(in);
    case BUFFER_S32:
      return LoadAs<int32_t>(in);
    case BUFFER_F32:
      return LoadAs<float>(in);
    case BUFFER_F64:
      return LoadAs<double>(in);
    default:
      return 0.0;
  }
}

void BufferPriv_SetReal(RValue* out, double d) {
  if (out != nullptr) RValue_SetReal(out, d);
}

// Copies the bytes into a new block and adds the terminator, as the source need not have one.
// `out` is freed before the copy, so `bytes` must not point into its old text.
void BufferPriv_SetString(RValue* out, const uint8_t* bytes, int length) {
  if (out == nullptr) return;
  RValue_Free(out);
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length) + 1, false));
  if (length > 0) std::memcpy(text, bytes, static_cast<size_t>(length));
  text[length] = 0;
  RValue_AdoptText(out, text);
}

// m_Size stays 0. The one-byte block only gives m_pData an address before the first write or load.
IBuffer::IBuffer() {
  m_Alignment = 1;
  m_Kind = BUFFER_GROW;
  m_BlockSize = 1;
  m_pRaw = static_cast<uint8_t*>(QX_ALLOC(1, true));
  m_pData = m_pRaw;
  m_OwnsData = true;
}

// A size out of range becomes 0 instead of failing, so callers that need an error must check the
// size first.
IBuffer::IBuffer(int size, int kind, int alignment) {
  if (size < 0 || size > BUFFER_MAX_SIZE) size = 0;
  m_Alignment = Buffer_AlignmentFor(alignment);
  m_Kind = kind;
  m_Size = size;
  // The additional m_Alignment bytes leave room to move m_pData up to an aligned address and still
  // have `size` bytes behind it.
  m_BlockSize = size + m_Alignment;
  m_pRaw = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(m_BlockSize), true));
  m_pData = AlignedStart(m_pRaw, m_Alignment);
  m_OwnsData = true;
}

// Uses the given memory in place, without moving its start to an aligned address. When `owns` is
// true the destructor frees it with QX_FREE, so it must come from the matching allocator.
IBuffer::IBuffer(void* memory, int size, int kind, int alignment, bool owns) {
  if (size < 0 || memory == nullptr) size = 0;
  m_Alignment = Buffer_AlignmentFor(alignment);
  m_Kind = kind;
  m_Size = size;
  m_BlockSize = size;
  m_pRaw = static_cast<uint8_t*>(memory);
  m_pData = m_pRaw;
  m_OwnsData = owns;
}

IBuffer::~IBuffer() {
  if (m_OwnsData && m_pRaw != nullptr) QX_FREE(m_pRaw);
  m_pRaw = nullptr;
  m_pData = nullptr;
  RValue_Free(&m_Scratch);
}

Buffer_Standard::~Buffer_Standard() = default;

// Rounds the cursor up to the alignment, counting from where the first turn of a wrap buffer
// began. For size 10, alignment 4 and phase 0, cursor 9 rounds to 12; one turn is taken off, which
// leaves cursor 2 and phase 2. Position 2 then counts as 12 and is already aligned.
void IBuffer::AlignCursor() {
  int64_t a = m_Alignment;
  int64_t c = ((static_cast<int64_t>(m_Cursor) + m_AlignPhase + a - 1) & ~(a - 1)) - m_AlignPhase;
  if (Wraps()) {
    // At most (alignment / size + 1) passes: the aligned cursor is below size + alignment.
    while (c >= m_Size) {
      m_AlignPhase = static_cast<int32_t>((m_AlignPhase + m_Size) % a);
      c -= m_Size;
    }
  }
  // Rounding up near the top of the int32 range could go past it. The clamped cursor is still at
  // or beyond the size, so the callers' end checks hold.
  if (c > std::numeric_limits<int32_t>::max()) c = std::numeric_limits<int32_t>::max();
  m_Cursor = static_cast<int32_t>(c);
}

// Advances a wrap buffer's cursor by one byte, returning to 0 at the end.
static inline void WrapStep(IBuffer* b) {
  // Needs m_Size above 0, which Wraps() ensures. The phase grows by one buffer length per turn, so
  // AlignCursor keeps counting across the end.
  if (++b->m_Cursor >= b->m_Size) {
    b->m_Cursor = 0;
    b->m_AlignPhase = (b->m_AlignPhase + b->m_Size) % b->m_Alignment;
  }
}

// The cursor is aligned before any check, so even a refused write can leave it moved forward.
int IBuffer::Write(int type, RValue* value) {
  AlignCursor();
  // A grow buffer passes because it is enlarged below. An empty wrap buffer stops here, since
  // Wraps() is false for size 0.
  if (m_Cursor >= m_Size && m_Kind != BUFFER_GROW) return BUFFER_NO_ROOM;

  uint8_t scratch[8];
  const uint8_t* bytes = scratch;
  int64_t n = BufferPriv_ValueBytes(type, value, scratch, &bytes);
  if (n == 0) return BUFFER_BAD_TYPE;

  if (m_Cursor + n > m_Size) {
    if (m_Kind == BUFFER_GROW) {
      // Starts from at least 1, as doubling 0 would never end. With size 16, cursor 12 and 8 bytes
      // to write, 20 are needed and the size becomes 32.
      int64_t newSize = m_Size > 0 ? m_Size : 1;
      while (newSize < m_Cursor + n) newSize *= 2;
      if (newSize > BUFFER_MAX_SIZE) return BUFFER_NO_ROOM;
      if (!Resize(static_cast<int>(newSize))) return BUFFER_NO_ROOM;
    } else if (!Wraps()) {
      return BUFFER_NO_ROOM;
    }
  }

  if (Wraps()) {
    // Goes byte by byte because a value may cross the end. Data longer than the buffer overwrites
    // its own beginning.
    for (int64_t i = 0; i < n; ++i) {
      m_pData[m_Cursor] = bytes[i];
      WrapStep(this);
    }
    return BUFFER_OK;
  }
  std::memcpy(m_pData + m_Cursor, bytes, static_cast<size_t>(n));
  m_Cursor += static_cast<int32_t>(n);
  // A one-byte write that fills a grow buffer doubles it at once: cursor 16 of 16 gives size 32.
  // The cursor survives because it is below the new size. If the doubled size is too large the
  // buffer stays full, and the write still succeeds.
  if (n == 1 && m_Cursor == m_Size && m_Kind == BUFFER_GROW) {
    int64_t newSize = static_cast<int64_t>(m_Size) * 2;
    if (newSize <= BUFFER_MAX_SIZE) Resize(static_cast<int>(newSize));
  }
  return BUFFER_OK;
}

// A wrap buffer's text may run over its end, as a write puts it: the text continues at 0, up to
// its zero byte or one whole turn of the buffer, and the cursor wraps past it the same way.
void IBuffer::ReadWrappedString(RValue* out) {
  // The first loop only measures, with its own position, so the text can be allocated before the
  // second loop moves the cursor.
  int length = 0;
  for (int pos = m_Cursor; length < m_Size && m_pData[pos] != 0; ++length)
    if (++pos >= m_Size) pos = 0;
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length) + 1, false));
  for (int i = 0; i < length; ++i) {
    text[i] = static_cast<char>(m_pData[m_Cursor]);
    WrapStep(this);
  }
  text[length] = 0;
  // A length equal to m_Size means that a whole turn held no zero byte, so there is none to step
  // over.
  if (length < m_Size) WrapStep(this);  // past the zero byte
  RValue_Free(out);
  RValue_AdoptText(out, text);
}

// Reading at the end is not an error code: `out` gets the real -3 and the result is BUFFER_OK.
// Callers that must tell the end from a stored -3 have to compare the cursor with the size.
int IBuffer::Read(int type, RValue* out) {
  BufferPriv_SetReal(out, 0.0);
  AlignCursor();
  if (m_Cursor >= m_Size) {
    BufferPriv_SetReal(out, BUFFER_END_VALUE);
    return BUFFER_OK;
  }
  if (type == BUFFER_STRING && Wraps()) {
    ReadWrappedString(out);
    return BUFFER_OK;
  }
  if (type == BUFFER_STRING) {
    int start = m_Cursor;
    const uint8_t* p = m_pData + start;
    const void* zero = std::memchr(p, 0, static_cast<size_t>(m_Size - start));
    // Without a zero byte the text runs to the end of the buffer, and the cursor stops at m_Size.
    int len = zero ? static_cast<int>(static_cast<const uint8_t*>(zero) - p) : m_Size - start;
    BufferPriv_SetString(out, p, len);
    m_Cursor = zero ? start + len + 1 : m_Size;
    return BUFFER_OK;
  }
  int n = Buffer_SizeOf(type);
  // A value that does not fit whole is not read in part; the cursor stays at its aligned position.
  if (m_Cursor + static_cast<int64_t>(n) > m_Size && !Wraps()) {
    BufferPriv_SetReal(out, BUFFER_END_VALUE);
    return BUFFER_OK;
  }
  uint8_t bytes[8] = {0};
  if (Wraps()) {
    for (int i = 0; i < n; ++i) {
      bytes[i] = m_pData[m_Cursor];
      WrapStep(this);
    }
  } else {
    std::memcpy(bytes, m_pData + m_Cursor, static_cast<size_t>(n));
    m_Cursor += n;
  }
  // The test follows the copy, so a float16 read still moves the cursor by two bytes, while `out`
  // keeps the 0 set at the top.
  if (type == BUFFER_F16 || n == 0) return BUFFER_BAD_TYPE;
  BufferPriv_SetReal(out, BufferPriv_Decode(type, bytes));
  return BUFFER_OK;
}

// Returns the new cursor. Base 0 counts from the start, 1 from the cursor and 2 back from the last
// byte. An unknown base changes nothing.
int IBuffer::Seek(int base, int offset) {
  // Seeking in a buffer that does not wrap stops at the last byte, not one past it.
  int64_t last = m_Size > 0 ? m_Size - 1 : 0;
  switch (base) {
    case 0: {
      int64_t c = offset;
      if (c > last) c = last;
      if (c < 0) c = 0;
      m_Cursor = static_cast<int32_t>(c);
      m_AlignPhase = 0;
      break;
    }
    case 1: {
      int64_t c = static_cast<int64_t>(m_Cursor) + offset;
      if (Wraps()) {
        // Whole turns first, so a huge offset costs no more than a small one.
        int64_t turns = 0;
        // Rounds away from zero for a negative position, so the rest lands in 0..size-1. With size
        // 10, position -3 is turn -1 and becomes 7, -11 is turn -2 and becomes 9, and 25 is turn 2
        // and becomes 5.
        if (c < 0) turns = -((-c + m_Size - 1) / m_Size);
        else if (c >= m_Size) turns = c / m_Size;
        c -= turns * m_Size;
        int64_t a = m_Alignment;
        int64_t step = m_Size % a;
        // Adds the turns to the phase modulo the alignment, and the inner term keeps negative
        // turns non-negative. For size 10, alignment 4 and turn -1 this is 3 * 2 = 6, so phase 0
        // becomes 2.
        int64_t phase = (m_AlignPhase + (turns % a + a) % a * step) % a;
        m_AlignPhase = static_cast<int32_t>(phase);
      } else {
        if (c > last) c = last;
        if (c < 0) c = 0;
      }
      m_Cursor = static_cast<int32_t>(c);
      break;
    }
    case 2: {
      int64_t o = offset;
      int64_t maxOff = m_Size >= 2 ? m_Size - 2 : 0;
      if (o > maxOff) o = maxOff;
      if (o < 0) o = 0;
      // With size 10, offset 0 gives position 9 and offset 3 gives 6.
      int64_t c = static_cast<int64_t>(m_Size) - 1 - o;
      m_Cursor = static_cast<int32_t>(c < 0 ? 0 : c);
      m_AlignPhase = 0;
      break;
    }
    default:
      break;
  }
  return m_Cursor;
}

// Uses neither the cursor nor the alignment. Each refused case, strings included, leaves `out` at
// 0.
void IBuffer::Peek(int offset, int type, RValue* out) {
  BufferPriv_SetReal(out, 0.0);
  int n = Buffer_SizeOf(type);
  if (offset < 0 || n == 0 || type == BUFFER_F16 || m_Size <= 0) return;
  uint8_t bytes[8];
  if (Wraps()) {
    int pos = offset % m_Size;
    for (int i = 0; i < n; ++i) {
      bytes[i] = m_pData[pos];
      if (++pos >= m_Size) pos = 0;
    }
  } else {
    // Subtracting n avoids the overflow that offset + n could have. If the value is larger than
    // the buffer, the right side is negative and the test still refuses.
    if (offset > m_Size - n) return;
    std::memcpy(bytes, m_pData + offset, static_cast<size_t>(n));
  }
  BufferPriv_SetReal(out, BufferPriv_Decode(type, bytes));
}

// Unlike Peek this accepts strings, which are stored with their terminating zero. A value that
// does not fit is dropped whole unless the buffer wraps.
void IBuffer::Poke(int offset, int type, RValue* value) {
  if (offset < 0 || m_Size <= 0) return;
  uint8_t scratch[8];
  const uint8_t* bytes = scratch;
  int64_t n = BufferPriv_ValueBytes(type, value, scratch, &bytes);
  if (n == 0) return;
  if (Wraps()) {
    int pos = offset % m_Size;
    for (int64_t i = 0; i < n; ++i) {
      m_pData[pos] = bytes[i];
      if (++pos >= m_Size) pos = 0;
    }
    return;
  }
  if (offset > m_Size - n) return;
  std::memcpy(m_pData + offset, bytes, static_cast<size_t>(n));
}

// Always moves the data to a new block, so a pointer taken from m_pData earlier is no longer
// valid.
bool IBuffer::Resize(int newSize) {
  if (newSize < 0 || newSize > BUFFER_MAX_SIZE) return false;
  uint32_t block = static_cast<uint32_t>(newSize) + static_cast<uint32_t>(m_Alignment);
  uint8_t* raw = static_cast<uint8_t*>(QX_ALLOC(block, true));
  uint8_t* data = AlignedStart(raw, m_Alignment);
  int keep = newSize < m_Size ? newSize : m_Size;
  if (keep > 0 && m_pData != nullptr) std::memcpy(data, m_pData, static_cast<size_t>(keep));
  // Memory the buffer did not own is left to its owner. From here on the buffer owns its block.
  if (m_OwnsData && m_pRaw != nullptr) QX_FREE(m_pRaw);
  m_pRaw = raw;
  m_pData = data;
  m_BlockSize = static_cast<int32_t>(block);
  m_Size = newSize;
  m_OwnsData = true;
  // A cursor at or past the new end returns to the start, and the phase with it.
  if (m_Cursor >= m_Size) {
    m_Cursor = 0;
    m_AlignPhase = 0;
  }
  return true;
}

// The marker text lets IBuffer_ReadString tell null from an empty text.
int IBuffer::WriteString(IBuffer* buffer, const char* text) {
  if (buffer == nullptr) return BUFFER_BAD_TYPE;
  static const char kNullText[] = "\x04";
  const char* t = text ? text : kNullText;
  RValue_Free(&buffer->m_Scratch);
  buffer->m_Scratch = RValue_BorrowText(t);
  int r = buffer->Write(BUFFER_STRING, &buffer->m_Scratch);
  // The scratch value only borrowed the text.
  buffer->m_Scratch.str = nullptr;
  // Back to a plain real, so that neither the next use nor the destructor frees text that belongs
  // to the caller.
  buffer->m_Scratch.kind = VALUE_REAL;
  buffer->m_Scratch.val = 0.0;
  return r;
}

// Null also results when the read gives no string, as at the end of the buffer or from a
// Buffer_Fast.
char* IBuffer_ReadString(IBuffer* buffer) {
  if (buffer == nullptr) return nullptr;
  buffer->Read(BUFFER_STRING, &buffer->m_Scratch);
  char* result = nullptr;
  if (RValue_GetKind(&buffer->m_Scratch) == VALUE_STRING && buffer->m_Scratch.str != nullptr) {
    if (!(buffer->m_Scratch.str[0] == 4 && buffer->m_Scratch.str[1] == 0)) {
      result = RValue_TakeText(&buffer->m_Scratch);  // hand the text to the caller
    } else {
      RValue_Free(&buffer->m_Scratch);
    }
  }
  buffer->m_Scratch.kind = VALUE_REAL;
  buffer->m_Scratch.val = 0.0;
  return result;
}

// The alignment only places the block; the Write and Read below never align the cursor.
Buffer_Fast::Buffer_Fast(int size, int alignment) : IBuffer(size, BUFFER_FAST, alignment) {}

Buffer_Fast::~Buffer_Fast() = default;

int Buffer_Fast::Write(int type, RValue* value) {
  if (type != BUFFER_U8) return BUFFER_ONLY_U8;
  if (m_Cursor >= m_Size) return BUFFER_NO_ROOM;
  uint8_t b;
  BufferPriv_Encode(BUFFER_U8, value, &b);
  m_pData[m_Cursor++] = b;
  return BUFFER_OK;
}

// At the end this reports BUFFER_NO_ROOM and leaves 0, where IBuffer::Read gives -3 with
// BUFFER_OK.
int Buffer_Fast::Read(int type, RValue* out) {
  BufferPriv_SetReal(out, 0.0);
  if (type != BUFFER_U8) return BUFFER_ONLY_U8;
  if (m_Cursor >= m_Size) return BUFFER_NO_ROOM;
  BufferPriv_SetReal(out, m_pData[m_Cursor++]);
  return BUFFER_OK;
}

void Buffer_Fast::Peek(int offset, int type, RValue* out) {
  BufferPriv_SetReal(out, 0.0);
  if (type != BUFFER_U8 || offset < 0 || offset >= m_Size) return;
  BufferPriv_SetReal(out, m_pData[offset]);
}

void Buffer_Fast::Poke(int offset, int type, RValue* value) {
  if (type != BUFFER_U8 || offset < 0 || offset >= m_Size) return;
  // Encoding straight into the block is possible because this type writes exactly one byte.
  BufferPriv_Encode(BUFFER_U8, value, m_pData + offset);
}
