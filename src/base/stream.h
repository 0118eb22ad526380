// CStream: the in-memory byte stream. Little-endian integers, doubles, length-prefixed strings,
// nested length-prefixed streams, zlib-compressed blocks, an upper-case hexadecimal text form,
// and whole-file load and save.
//
// A stream that is read holds `size` valid bytes; a stream that is written holds its data in
// [0, position) and `size` is the allocated length (the bytes between are zero). Positions and
// sizes stay inside [0, 2^31): the position is always clamped to [0, size], and no read goes
// past size, so untrusted contents can never make a read leave the buffer.
#pragma once

#include <cstdint>

class CStream {
 public:
  CStream();                      // every field zero
  explicit CStream(int32_t size);  // zero-filled buffer of `size` bytes (none for 0)
  ~CStream();                     // releases an owned buffer
  CStream(const CStream&) = delete;
  CStream& operator=(const CStream&) = delete;

  // Releases an owned buffer (buffer and size become 0; the position stays).
  void Free();
  // Free, then the object itself; null is ignored.
  static void Delete(CStream* stream);

  uint8_t* GetMemory() const { return buffer; }
  int64_t GetPosition() const { return position; }
  uint32_t GetSize() const { return static_cast<uint32_t>(size); }
  bool IsShared() const { return shared != 0; }
  // Clamped to [0, size].
  void SetPosition(int32_t pos);
  // origin 0: from the start, 1: from the position, 2: from the size; the result is clamped
  // to [0, size]. Any other origin leaves the position. Returns the new position.
  int64_t Seek(int32_t offset, int16_t origin);

  // Reading. Each advances the position by what it consumed.
  int32_t ReadBuffer(void* dst, int32_t n);  // copies min(n, what remains); returns the count
  int32_t Read(void* dst, int32_t n) { return ReadBuffer(dst, n); }
  // A value that does not fit in what remains yields 0 (false) and consumes the remainder;
  // at the end nothing moves.
  int32_t ReadInteger();
  bool ReadBoolean();
  double ReadReal();
  // u32 length L, then L bytes. L = 0 gives null. A length of 0xFFFFFFFF or longer than what
  // remains is refused: *out = null, returns 0, and only the length word is consumed.
  // Otherwise *out is a new zero-terminated MemoryManager block; returns L.
  int32_t ReadString(char** out);
  char* ReadNewString();
  // u32 length L, then a new stream (position 0) holding a copy of the next L bytes, fewer
  // when the stream ends; L = 0 gives an empty stream. The caller deletes it.
  CStream* ReadStream();
  // u32 length L, then the next L bytes inflated as one zlib stream into a new stream
  // (position 0), or null on failure. The position moves past the L bytes either way.
  CStream* ZDecompressStream();

  // Writing. Each appends at the position, growing the buffer, and advances the position.
  // A shared stream is never written to: every write returns 0 / writes nothing.
  int32_t WriteBuffer(const void* src, int32_t n);  // n < 1 or null: nothing, returns 0
  int32_t Write(const void* src, int32_t n) { return WriteBuffer(src, n); }
  void WriteInteger(int32_t value);
  void WriteReal(double value);
  void WriteBoolean(bool value);
  void WriteString(const char* text);  // u32 byte count (0 for null), then the bytes
  // The written contents of `other` ([0, other's position)) deflated as one zlib stream: u32
  // length, then the compressed bytes. Returns false when compression fails.
  bool WriteCompressed(CStream* other);

  // n = 0: appends all of src's buffer and puts src's position at its size (never shared).
  // share false: appends min(n, what remains in src) from src's position and advances it.
  // share true: this stream becomes a window on the next min(n, what remains) bytes of src
  // (position at the window's end; callers then set it to 0) and src's position advances.
  // Returns the number of bytes taken.
  int64_t CopyFrom(CStream* src, int64_t n, bool share);
  int64_t CopyBytes(CStream* src, int64_t n) { return CopyFrom(src, n, false); }

  // *out = a new block with the written contents as upper-case hex, zero-terminated; null
  // when nothing was written.
  void ConvertToString(char** out) const;
  // Replaces the contents with the bytes of a hex text (see the .cpp for odd inputs).
  void ConvertFromString(const char* text);

  // Reads a whole file (save area first, then the game's directory) and keeps its bytes from
  // `offset` on; the stream stays empty when the file is missing. The position is unchanged.
  void LoadFromFile(const char* name, uint32_t offset);
  // Writes the written contents to the file (mode "wb") at the place the save-area rules give
  // the name; failures, and names that may not be written, are silent.
  void SaveToFile(const char* name) const;

  // Undoes the byte scrambling of the build tool over [start, start + length); a length below
  // 1 means up to the end.
  void Descramble(uint32_t key, int32_t start, int32_t length);

 private:
  // Makes room for k more bytes at the position. False when the stream cannot grow.
  bool Reserve(int64_t k);
  int64_t Remaining() const { return position < size ? size - position : 0; }
  // Drops the current contents (owned buffer freed, a window forgotten).
  void Release();

  uint32_t shared;
  int64_t size;
  int64_t position;
  uint8_t* buffer;
};
