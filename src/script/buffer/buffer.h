// Typed byte buffers: a block of bytes with a read/write cursor, a kind that decides what happens
// at the end (stop, grow or wrap), an alignment that every typed read and write honours, and
// range operations (files, Base64, digests, copy, fill). Scripts reach them by index through the
// buffer table; the engine uses the same table for packets, saved games and the debugger.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

// Buffer kinds.
enum : int32_t {
  BUFFER_FIXED = 0,
  BUFFER_GROW = 1,
  BUFFER_WRAP = 2,
  BUFFER_FAST = 3,  // Buffer_Fast: bytes only, no alignment
};

// Data types of typed reads and writes.
enum : int32_t {
  BUFFER_U8 = 1,
  BUFFER_S8 = 2,
  BUFFER_U16 = 3,
  BUFFER_S16 = 4,
  BUFFER_U32 = 5,
  BUFFER_S32 = 6,
  BUFFER_F16 = 7,
  BUFFER_F32 = 8,
  BUFFER_F64 = 9,
  BUFFER_BOOL = 10,
  BUFFER_STRING = 11,
};

// Result codes of Write and Read.
enum : int32_t {
  BUFFER_OK = 0,
  BUFFER_BAD_TYPE = -1,
  BUFFER_NO_ROOM = -2,
  BUFFER_END_VALUE = -3,  // the real that a read past the end gives (with code 0)
  BUFFER_ONLY_U8 = -4,
};

// Bytes of a data type (float16 is 2); 0 for strings and unknown codes.
int Buffer_SizeOf(int type);

// The smallest power of two not below (requested mod 512); 0 and 512 give 1.
int Buffer_AlignmentFor(int requested);

class IBuffer {
 public:
  IBuffer();  // an empty grow buffer (size 0, alignment 1) that a load or decode fills
  IBuffer(int size, int kind, int alignment);
  IBuffer(void* memory, int size, int kind, int alignment, bool owns);
  virtual ~IBuffer();

  IBuffer(const IBuffer&) = delete;
  IBuffer& operator=(const IBuffer&) = delete;

  virtual int Write(int type, RValue* value);
  virtual int Read(int type, RValue* out);
  virtual int Seek(int base, int offset);
  virtual void Peek(int offset, int type, RValue* out);
  virtual void Poke(int offset, int type, RValue* value);
  virtual bool Save(const char* fileName, int offset, int size);
  virtual bool Load(const char* fileName, int srcOffset, int size, int destOffset);
  virtual void Base64Encode(RValue* out, int offset, int size);
  virtual bool Base64Decode(const char* text, int destOffset, int size);
  virtual void MD5(RValue* out, int offset, int size);
  virtual void SHA1(RValue* out, int offset, int size);
  // A new block of newSize bytes (0 included: every operation handles an empty buffer).
  // Refuses a negative size or one above BUFFER_MAX_SIZE (returns false, nothing changes).
  virtual bool Resize(int newSize);
  virtual void Copy(int srcOffset, int size, IBuffer* dest, int destOffset);
  virtual void Fill(int offset, int size, int type, RValue* value, int stride, bool zeroGaps);

  // Writes a text as type 11 through the scratch value; null is written as the text "\x04".
  static int WriteString(IBuffer* buffer, const char* text);

  // Copies `count` bytes from `src` into this buffer at destOffset by the copy rules (used by
  // Copy, Load and Base64Decode).
  void CopyIn(const uint8_t* src, int count, int destOffset);

  uint8_t* m_pRaw = nullptr;   // owned block when m_OwnsData
  int32_t m_BlockSize = 0;     // size + alignment
  uint8_t* m_pData = nullptr;  // m_pRaw rounded up to the alignment
  int32_t m_Size = 0;
  int32_t m_Alignment = 1;
  int32_t m_Kind = BUFFER_GROW;
  int32_t m_Cursor = 0;
  int32_t m_AlignPhase = 0;  // wrap buffers: bytes wrapped past so far, modulo the alignment
  RValue m_Scratch{};        // the value that WriteString and IBuffer_ReadString hand over
  bool m_OwnsData = true;

 protected:
  void AlignCursor();
  void ReadWrappedString(RValue* out);
  bool Wraps() const { return m_Kind == BUFFER_WRAP && m_Size > 0; }
};

// Every kind but 3: all behaviour is IBuffer's.
class Buffer_Standard : public IBuffer {
 public:
  using IBuffer::IBuffer;
  ~Buffer_Standard() override;
};

// Kind 3: bytes only, no alignment, no growing, no wrapping.
class Buffer_Fast : public IBuffer {
 public:
  Buffer_Fast(int size, int alignment);
  ~Buffer_Fast() override;
  int Write(int type, RValue* value) override;
  int Read(int type, RValue* out) override;
  void Peek(int offset, int type, RValue* out) override;
  void Poke(int offset, int type, RValue* value) override;
};

// Reads a type-11 value; the text "\x04" gives null. The result is a new block owned by the
// caller (free with MemoryManager::Free).
char* IBuffer_ReadString(IBuffer* buffer);

// The process-wide buffer table. Indices are reused: a new buffer takes the lowest empty slot.
int Buffer_Create(int size, int kind, int alignment);
int Buffer_CreateFromMemory(void* memory, int size, bool owns);
// Stores an existing buffer (made by the caller with new) in the lowest empty slot.
int Buffer_Add(IBuffer* buffer);
IBuffer* Buffer_Get(int index);  // null outside the table or for an empty slot
void Buffer_Delete(int index);   // an invalid index is ignored
// Empties the slot and hands its buffer to the caller without deleting it (null when empty).
IBuffer* Buffer_Detach(int index);
void Buffer_DeleteAll();         // empties the table (shutdown, tests)
// The address of a buffer's data as scripts see it (buffer_get_address): the whole address as a
// number, which an external library can turn back into a pointer (user-space addresses stay
// below 2^53, so a double holds them exactly). 0 for no buffer. It stays valid until the buffer
// is resized or deleted.
double Buffer_Address(int index);

// Registers the buffer_* built-ins.
void Buffer_Register();
