// Compressed blocks of CStream: one zlib stream (header and Adler-32) behind a u32 length.
#include <zlib.h>

#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/stream.h"

namespace {

// Size of each input window and of the stack output buffer. Lengths here are 64-bit while zlib's
// avail_in is a uInt, so the input is handed over in pieces.
constexpr uInt kPiece = 16384;

// Results of Inflate, as the callers report them.
constexpr int kInflateOk = 0;
constexpr int kInflateAppendFailed = -1;
constexpr int kInflateDataError = -3;
constexpr int kInflateMemoryError = -4;

// The product is formed in 64 bits so that it cannot wrap: 65536 items of 65536 bytes give
// 4294967296, which the limit refuses, where 32 bits would give 0. zlib turns the Z_NULL into
// Z_MEM_ERROR.
voidpf ZAlloc(voidpf opaque, uInt items, uInt itemSize) {
  uint64_t bytes = uint64_t(items) * itemSize;
  if (bytes == 0 || bytes > 0x7fffffffu) return Z_NULL;
  return MemoryManager::Alloc(static_cast<uint32_t>(bytes), "ZDecompressStream", 0, true);
}

void ZFree(voidpf opaque, voidpf p) { MemoryManager::Free(p); }

// Inflates `length` bytes at `in` as one zlib stream, appending the output to `target`.
// Bytes after the end of the zlib stream are ignored.
int Inflate(const uint8_t* in, int64_t length, CStream* target) {
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  zs.zalloc = ZAlloc;
  zs.zfree = ZFree;
  int rc = inflateInit(&zs);
  if (rc != Z_OK) return rc == Z_MEM_ERROR ? kInflateMemoryError : rc;

  uint8_t out[kPiece];
  int64_t left = length;
  // A full output piece can mean that zlib holds more output although its input is used up. The
  // loop then makes another call with take = 0 instead of reporting that the input ran out.
  bool outputWasFull = false;
  int status = kInflateOk;
  for (;;) {
    if (zs.avail_in == 0) {
      if (left == 0 && !outputWasFull) {
        status = kInflateDataError;  // input ran out before the end of the zlib stream
        break;
      }
      uInt take = left > kPiece ? kPiece : static_cast<uInt>(left);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = take;
      in += take;
      left -= take;
    }
    zs.next_out = out;
    zs.avail_out = kPiece;
    int r = inflate(&zs, Z_NO_FLUSH);
    int32_t produced = static_cast<int32_t>(kPiece - zs.avail_out);
    outputWasFull = zs.avail_out == 0;
    // Appended before r is looked at, because the call that returns Z_STREAM_END can also deliver
    // the last bytes.
    if (produced > 0 && target->WriteBuffer(out, produced) != produced) {
      status = kInflateAppendFailed;
      break;
    }
    if (r == Z_STREAM_END) break;
    // Z_NEED_DICT counts as bad data since no preset dictionary is supplied here.
    if (r == Z_NEED_DICT || r == Z_DATA_ERROR || r == Z_STREAM_ERROR) {
      status = kInflateDataError;
      break;
    }
    if (r == Z_MEM_ERROR) {
      status = kInflateMemoryError;
      break;
    }
    // Z_BUF_ERROR means that this call could make no progress; it is final just when no input
    // remains to be handed over.
    if (r == Z_BUF_ERROR && zs.avail_in == 0 && left == 0) {
      status = kInflateDataError;
      break;
    }
  }
  inflateEnd(&zs);
  return status;
}

}  // namespace

CStream* CStream::ZDecompressStream() {
  uint32_t length = static_cast<uint32_t>(ReadInteger());
  g_pDebugConsole->Output("ZDecompressStream %d\n", static_cast<int32_t>(length));
  int64_t available = Remaining();
  // The stored length is cut to what the stream still holds: 100 declared with 60 remaining gives
  // 60. Held as unsigned and compared in 64 bits, 0xFFFFFFFF is a huge length, not -1.
  if (static_cast<int64_t>(length) < available) available = length;
  const uint8_t* in = buffer != nullptr ? buffer + position : nullptr;
  // The position moves past the block whatever its contents.
  position += available;

  if (available == 0 || in == nullptr) {
    g_pDebugConsole->Output("ZDecompressStream: empty block\n");
    return nullptr;
  }
  // Ownership passes to the caller on success; a failed block deletes the stream along with any
  // output already appended.
  CStream* result = new CStream();
  int status = Inflate(in, available, result);
  if (status != kInflateOk) {
    g_pDebugConsole->Output("ZDecompressStream failed (%d)\n", status);
    CStream::Delete(result);
    return nullptr;
  }
  g_pDebugConsole->Output("Done ZDecompressStream\n");
  // The new stream is read from its start; its size is what was inflated.
  result->size = result->position;
  result->position = 0;
  return result;
}

// Packs into a temporary stream first, because the length has to stand in front of the data. A
// failure in deflate therefore leaves this stream untouched.
bool CStream::WriteCompressed(CStream* other) {
  if (other == nullptr) return false;
  z_stream zs;
  memset(&zs, 0, sizeof zs);
  if (deflateInit(&zs, Z_DEFAULT_COMPRESSION) != Z_OK) {
    g_pDebugConsole->Output("CStream::WriteCompressed: deflateInit failed\n");
    return false;
  }
  const uint8_t* in = other->buffer;
  // The bytes before the position are packed, limited by the size: position 300 with size 256
  // packs 256.
  int64_t left = other->position < other->size ? other->position : other->size;
  if (in == nullptr) left = 0;
  CStream packed;
  uint8_t out[kPiece];
  bool ok = true;
  int r = Z_OK;
  while (ok && r != Z_STREAM_END) {
    if (zs.avail_in == 0 && left > 0) {
      uInt take = left > kPiece ? kPiece : static_cast<uInt>(left);
      zs.next_in = const_cast<Bytef*>(in);
      zs.avail_in = take;
      in += take;
      left -= take;
    }
    // Z_FINISH goes with the last piece: 20000 bytes are handed over as 16384 with Z_NO_FLUSH,
    // then 3616 with Z_FINISH. Empty input finishes at once and still yields a valid zlib stream.
    int flush = left == 0 ? Z_FINISH : Z_NO_FLUSH;
    do {
      zs.next_out = out;
      zs.avail_out = kPiece;
      r = deflate(&zs, flush);
      // Z_BUF_ERROR is not a failure here: after an exactly full piece the extra call may simply
      // have nothing left to give.
      if (r == Z_STREAM_ERROR) {
        ok = false;
        break;
      }
      int32_t produced = static_cast<int32_t>(kPiece - zs.avail_out);
      if (produced > 0 && packed.WriteBuffer(out, produced) != produced) {
        ok = false;
        break;
      }
    } while (zs.avail_out == 0);
  }
  deflateEnd(&zs);
  if (!ok) {
    g_pDebugConsole->Output("CStream::WriteCompressed: deflate failed\n");
    return false;
  }
  int32_t packedLength = static_cast<int32_t>(packed.position);
  WriteInteger(packedLength);
  WriteBuffer(packed.buffer, packedLength);
  return true;
}
