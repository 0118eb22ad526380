// IBuffer range operations: copy, fill, files, Base64 and digests.
#include <cstring>

#include "base/base64.h"
#include "base/md5.h"
#include "base/memory_manager.h"
#include "base/sha1.h"
#include "script/buffer/buffer.h"
#include "script/buffer/buffer_private.h"

namespace {

// A byte range of a buffer after normalisation: `count` bytes from `offset`, wrapping at `size`
// when `wraps` is set.
struct Range {
  int64_t offset;
  int64_t count;
};

int64_t Mod(int64_t a, int64_t m) {
  int64_t r = a % m;
  return r < 0 ? r + m : r;
}

// The range of a buffer of `size` bytes; wrap ranges start inside and never exceed one turn.
Range Normalise(int64_t size, bool wraps, int64_t offset, int64_t count) {
  if (count < 0) count = size;
  if (wraps) {
    offset = Mod(offset, size);
    if (count > size) count = size;
  } else {
    if (offset < 0) offset = 0;
    if (offset >= size) offset = size - 1;
    if (offset < 0) offset = 0;
    if (count > size - offset) count = size - offset;
  }
  return {offset, count};
}

// One side of a copy: bytes and size, and whether ranges continue at 0 past the end.
struct Side {
  uint8_t* data;
  int64_t size;
  bool wraps;
};

void CopyPieces(Side src, int64_t so, Side dst, int64_t d, int64_t count) {
  if (!src.wraps && !dst.wraps) {
    std::memmove(dst.data + d, src.data + so, static_cast<size_t>(count));
    return;
  }
  while (count > 0) {
    int64_t piece = count;
    if (piece > src.size - so) piece = src.size - so;
    if (piece > dst.size - d) piece = dst.size - d;
    if (piece <= 0) return;
    std::memmove(dst.data + d, src.data + so, static_cast<size_t>(piece));
    so = (so + piece) % src.size;
    d = (d + piece) % dst.size;
    count -= piece;
  }
}

// The copy rules for the destination side, shared by Copy, Load and Base64Decode.
void CopyInto(Side src, int64_t srcOffset, int64_t count, IBuffer* dest, int64_t destOffset) {
  if (dest == nullptr || src.data == nullptr || src.size <= 0 || count == 0) return;
  Range r = Normalise(src.size, src.wraps, srcOffset, count);
  srcOffset = r.offset;
  count = r.count;
  if (count <= 0) return;

  bool destWraps = dest->m_Kind == BUFFER_WRAP && dest->m_Size > 0;
  if (dest->m_Kind == BUFFER_GROW || dest->m_Size == 0) {
    if (destOffset < 0) destOffset = 0;
    int64_t need = destOffset + count;
    if (need > BUFFER_MAX_SIZE) return;
    if (need > dest->m_Size) {
      // The source may be the destination itself: keep its offset valid across the resize.
      bool same = src.data == dest->m_pData;
      if (!dest->Resize(static_cast<int>(need))) return;
      if (same) src.data = dest->m_pData;
    }
    destWraps = false;
  } else if (destWraps) {
    destOffset = Mod(destOffset, dest->m_Size);
    if (count > dest->m_Size) count = dest->m_Size;
  } else {
    if (destOffset < 0) destOffset = 0;
    // At or past the end of a fixed destination there is no room: nothing is copied.
    if (destOffset >= dest->m_Size) return;
    if (count > dest->m_Size - destOffset) count = dest->m_Size - destOffset;
  }
  CopyPieces(src, srcOffset, {dest->m_pData, dest->m_Size, destWraps}, destOffset, count);
}

}  // namespace

void IBuffer::CopyIn(const uint8_t* src, int count, int destOffset) {
  CopyInto({const_cast<uint8_t*>(src), count, false}, 0, count, this, destOffset);
}

void IBuffer::Copy(int srcOffset, int size, IBuffer* dest, int destOffset) {
  if (dest == nullptr || m_Size <= 0) return;
  CopyInto({m_pData, m_Size, Wraps()}, srcOffset, size, dest, destOffset);
}

bool IBuffer::Save(const char* fileName, int offset, int size) {
  if (m_Size <= 0) return BufferFiles_Write(fileName, m_pData, 0);
  Range r = Normalise(m_Size, false, offset, size);
  return BufferFiles_Write(fileName, m_pData + r.offset, static_cast<int32_t>(r.count));
}

bool IBuffer::Load(const char* fileName, int srcOffset, int size, int destOffset) {
  if (fileName == nullptr) return false;
  if (std::strncmp(fileName, "http://", 7) == 0 || std::strncmp(fileName, "https://", 8) == 0)
    return false;
  int32_t length = 0;
  uint8_t* data = BufferFiles_Read(fileName, &length);
  if (data == nullptr) return false;
  // An empty file is read and copies nothing: a buffer that a load fills stays empty.
  CopyInto({data, length, false}, srcOffset, size, this, destOffset);
  QX_FREE(data);
  return true;
}

void IBuffer::Base64Encode(RValue* out, int offset, int size) {
  Range r = m_Size > 0 ? Normalise(m_Size, false, offset, size) : Range{0, 0};
  int64_t need = Base64_EncodedSize(r.count);
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(need), true));
  Base64_Encode(m_pData + r.offset, static_cast<int32_t>(r.count), text);
  RValue_Free(out);
  RValue_AdoptText(out, text);
}

bool IBuffer::Base64Decode(const char* text, int destOffset, int size) {
  if (text == nullptr) return false;
  int64_t length = static_cast<int64_t>(std::strlen(text));
  int64_t area = length * 3 / 4 + 4;
  if (area > BUFFER_MAX_SIZE) return false;
  uint8_t* work = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(area), true));
  int32_t decoded = Base64_Decode(text, static_cast<int32_t>(area), work, false);
  // "The whole area" is the decoded bytes only: the spare zeros of the work area are not data.
  int64_t count = size < 0 ? decoded : (size < area ? size : area);
  if (count > 0) CopyInto({work, area, false}, 0, count, this, destOffset);
  QX_FREE(work);
  return true;
}

namespace {

// Feeds the range of a buffer (wrapping for wrap buffers) to `feed` in at most two pieces.
template <typename F>
void ForRange(IBuffer* b, int offset, int size, bool wraps, F feed) {
  Range r = Normalise(b->m_Size, wraps, offset, size);
  int64_t first = r.count;
  if (wraps && r.offset + first > b->m_Size) first = b->m_Size - r.offset;
  if (first > 0) feed(b->m_pData + r.offset, static_cast<uint32_t>(first));
  if (r.count > first) feed(b->m_pData, static_cast<uint32_t>(r.count - first));
}

void SetText(RValue* out, char* text) {
  if (text == nullptr) return;
  RValue_Free(out);
  RValue_AdoptText(out, text);
}

}  // namespace

void IBuffer::MD5(RValue* out, int offset, int size) {
  if (m_Size <= 0) return;
  MD5_CTX ctx;
  MD5Init(&ctx);
  ForRange(this, offset, size, Wraps(),
           [&](const uint8_t* p, uint32_t n) { MD5Update(&ctx, p, n); });
  MD5Final(&ctx);
  SetText(out, MD5_DigestText(ctx.digest));
}

void IBuffer::SHA1(RValue* out, int offset, int size) {
  if (m_Size <= 0) return;
  SHA1Context ctx;
  SHA1Reset(&ctx);
  ForRange(this, offset, size, Wraps(),
           [&](const uint8_t* p, uint32_t n) { SHA1Input(&ctx, p, n); });
  if (!SHA1Result(&ctx)) return;
  SetText(out, SHA1_DigestText(&ctx));
}

void IBuffer::Fill(int offset, int size, int type, RValue* value, int stride, bool zeroGaps) {
  if (m_Size <= 0) return;
  uint8_t scratch[8];
  const uint8_t* bytes = scratch;
  int64_t n = BufferPriv_ValueBytes(type, value, scratch, &bytes);
  if (n == 0) return;

  bool wraps = Wraps();
  if (!wraps && (offset < 0 || offset >= m_Size)) return;
  Range r = Normalise(m_Size, wraps, offset, size);

  int64_t elem = n;
  if (stride >= 1 && elem > stride) elem = stride;
  const int64_t align = m_Alignment;
  // Each pass writes one element or one gap byte, so the walk always ends.
  int64_t pos = 0;
  while (pos < r.count) {
    int64_t at = r.offset + pos;
    if (at >= m_Size) at -= m_Size;
    bool starts = stride >= 1 ? (pos % stride == 0) : (at % align == 0);
    if (starts && pos + elem <= r.count) {
      for (int64_t i = 0; i < elem; ++i) {
        int64_t p = r.offset + pos + i;
        if (p >= m_Size) p -= m_Size;
        m_pData[p] = bytes[i];
      }
      pos += elem;
    } else {
      if (zeroGaps) m_pData[at] = 0;
      ++pos;
    }
  }
}
