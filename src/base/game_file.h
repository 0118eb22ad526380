// The loaded game data file and the bounds-checked reader that every chunk reader goes through.
//
// The file image is read whole into one block that lives for the whole run. Records inside it
// refer to each other by file offsets (counted from the start of the file). We never turn those
// offsets into pointers inside the image: a reader keeps them as offsets and resolves one only
// after checking that the bytes it needs lie inside the image, and inside the chunk when the
// record belongs to a chunk. Every read returns false (or null) instead of touching memory
// outside its window, so a damaged file gives an error and never an out-of-bounds read.
//
// Usage in a chunk reader:
//
//   bool Sprite_Load(const GameChunk& chunk) {
//     GameFileList list;
//     if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
//       return GameFile_Error(chunk, "bad sprite list");
//     for (uint32_t i = 0; i < list.count; ++i) {
//       uint32_t rec = 0;
//       if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, ...);
//       if (rec == 0) continue;                       // an empty slot
//       const char* name = nullptr;
//       if (!chunk.image.ReadText(offset_word_value, &name)) ...   // names live in STRG
//       ...
//     }
//     return true;
//   }
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// A chunk tag is the little-endian word of its four characters ("GEN8" -> 'G' | 'E' << 8 | ...).
constexpr uint32_t GameFile_Tag(const char (&s)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(s[0])) |
         static_cast<uint32_t>(static_cast<uint8_t>(s[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(s[3])) << 24;
}

// A counted offset list {u32 count; u32 offset[count]} whose words lie inside the reader's window.
struct GameFileList {
  uint32_t offset = 0;  // file offset of the count word
  uint32_t count = 0;
};

// A window [Begin(), End()) of file offsets over the image. Offsets passed to the reads are file
// offsets (not relative to the window), because that is how records refer to each other.
class GameFileReader {
 public:
  GameFileReader() = default;
  // The window must lie inside the image; an invalid window becomes empty.
  GameFileReader(uint8_t* image, uint32_t imageSize, uint32_t begin, uint32_t end);

  uint32_t Begin() const { return begin_; }
  uint32_t End() const { return end_; }
  uint32_t Length() const { return end_ - begin_; }
  bool Empty() const { return begin_ == end_; }

  // True when [offset, offset + length) lies inside the window (no wrap-around).
  bool Contains(uint32_t offset, uint64_t length) const {
    return offset >= begin_ && offset <= end_ && length <= static_cast<uint64_t>(end_ - offset);
  }
  // The window [offset, offset + length) inside this one; an empty reader when it does not fit.
  GameFileReader Sub(uint32_t offset, uint32_t length) const;

  // Little-endian reads; false (and *out untouched) when the bytes are not inside the window.
  // (Inline: the loader's passes call them for every record.)
  bool ReadU8(uint32_t offset, uint8_t* out) const { return Read(offset, out); }
  bool ReadU16(uint32_t offset, uint16_t* out) const { return Read(offset, out); }
  bool ReadI16(uint32_t offset, int16_t* out) const { return Read(offset, out); }
  bool ReadU32(uint32_t offset, uint32_t* out) const { return Read(offset, out); }
  bool ReadI32(uint32_t offset, int32_t* out) const { return Read(offset, out); }
  bool ReadU64(uint32_t offset, uint64_t* out) const { return Read(offset, out); }
  bool ReadF32(uint32_t offset, float* out) const { return Read(offset, out); }
  bool ReadF64(uint32_t offset, double* out) const { return Read(offset, out); }

  // The bytes [offset, offset + length), or null when they are not inside the window. A length of
  // 0 at a valid offset gives a valid (non-null) pointer.
  const uint8_t* Bytes(uint32_t offset, uint32_t length) const {
    if (image_ == nullptr || !Contains(offset, length)) return nullptr;
    return image_ + offset;
  }
  // Writable access for the loader's patches of reference chains (ids, never pointers).
  bool WriteU32(uint32_t offset, uint32_t value) const {
    if (image_ == nullptr || !Contains(offset, 4)) return false;
    std::memcpy(image_ + offset, &value, 4);
    return true;
  }

  // A zero-terminated text at a file offset, as the name words of records hold. Offset 0 means
  // "no text": true with *out = null. Otherwise the text and its terminator must lie inside the
  // window; false when they do not.
  bool ReadText(uint32_t offset, const char** out) const;

  // A counted offset list at offset: the count word and all count offset words must lie inside
  // the window.
  bool ReadList(uint32_t offset, GameFileList* out) const;
  // Entry index of a list read with ReadList (0 means an empty slot).
  bool ReadListEntry(const GameFileList& list, uint32_t index, uint32_t* out) const;

  // The image this reader looks into (for readers that keep pointers to read-only data that they
  // have already checked, e.g. code words).
  const uint8_t* ImageData() const { return image_; }
  uint32_t ImageSize() const { return imageSize_; }

 private:
  // The image is little-endian, as is every target we build for; memcpy keeps unaligned reads
  // defined.
  template <typename T>
  bool Read(uint32_t offset, T* out) const {
    const uint8_t* p = Bytes(offset, sizeof(T));
    if (p == nullptr) return false;
    std::memcpy(out, p, sizeof(T));
    return true;
  }

  uint8_t* image_ = nullptr;
  uint32_t imageSize_ = 0;
  uint32_t begin_ = 0;
  uint32_t end_ = 0;
};

// One chunk handed to its reader: its tag, the window of its payload, and the whole image (names
// and shared records such as texture-page entries lie in other chunks).
struct GameChunk {
  uint32_t tag = 0;
  char name[5] = {0, 0, 0, 0, 0};  // the tag's four characters, printable
  uint32_t offset = 0;             // file offset of the payload
  uint32_t length = 0;             // payload length in bytes
  GameFileReader payload;
  GameFileReader image;
};

// Every chunk reader has this form: true when the chunk was accepted. A reader that finds a fault
// returns GameFile_Error(chunk, ...), which records a message naming the chunk.
using ChunkReader = bool (*)(const GameChunk& chunk);

// ---------------------------------------------------------------------------------------------
// The loaded game data file (one per run).

// Takes ownership of a block from MemoryManager (QX_ALLOC) holding the whole file; frees any
// earlier image and forgets its tables.
void GameFile_SetImage(uint8_t* data, uint32_t size);
// Maps the file at path as the image (private, copy-on-write: the loader's patches never reach
// the file, and parts the loader never touches are never read). False when it cannot be mapped
// (an empty file, a special file); the caller then reads the file whole instead.
bool GameFile_MapFile(const char* path);
// Gives the bytes [begin, end) of a mapped image pages of their own, filled from the file in one
// read, so that the loader's patches there do not take a copy-on-write fault page by page. The
// image may move: call it before any pointer into the image is kept, and fetch GameFile_Image()
// again afterwards. Nothing to do (true) for an image read whole, or an empty range; false, with
// the image unchanged, when the system refuses (the patches then work on the shared pages).
bool GameFile_MakePrivate(uint32_t begin, uint32_t end);
// Frees or unmaps the image (shutdown).
void GameFile_Free();
// The whole image; an empty reader when no file is loaded.
GameFileReader GameFile_Image();
// Whether a pointer points into the image (the last byte included).
bool GameFile_Contains(const void* p);

// Records the first fault of the load: "<chunk tag>: <message>". Always returns false so readers
// can write `return GameFile_Error(chunk, "...")`.
bool GameFile_Error(const GameChunk& chunk, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
// The same without a chunk (the container itself).
bool GameFile_ErrorText(const char* format, ...) __attribute__((format(printf, 1, 2)));
bool GameFile_HasError();
const char* GameFile_LastError();  // "" when none
void GameFile_ClearError();

// ---------------------------------------------------------------------------------------------
// The string table (STRG). Each entry is the offset of a record {u32 length; bytes; 0}. The table
// is checked whole when it is read, so lookups after that need no further checks.

// Reads and checks the string table of a STRG chunk; false (with GameFile_Error) when an entry is
// out of bounds or not terminated where its length says.
bool STRG_Load(const GameChunk& chunk);
uint32_t GameFile_StringCount();
// The text of entry index, or null for an index out of range.
const char* GameFile_String(uint32_t index);
// The length word of entry index (0 for an index out of range).
uint32_t GameFile_StringLength(uint32_t index);
// Forgets the string table (a new image, shutdown).
void GameFile_ClearStrings();
