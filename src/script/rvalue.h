// The script value: every value that scripts handle, that built-in functions take and return,
// and that variables, data structures and buffers hold.
#pragma once

#include <cstddef>
#include <cstdint>

class IBuffer;

// Kind numbers (low 24 bits of RValue::kind).
enum : uint32_t {
  VALUE_REAL = 0,
  VALUE_STRING = 1,
  VALUE_ARRAY = 2,
};
constexpr uint32_t KIND_MASK = 0x00FFFFFFu;
constexpr uint32_t KIND_MAP_MARK = 0x80000000u;   // the real is the index of a ds_map
constexpr uint32_t KIND_LIST_MARK = 0x40000000u;  // the real is the index of a ds_list

// Index of an array element: row * 32000 + column; -1 means the whole value.
constexpr int ARRAY_ROW_STRIDE = 32000;

struct RValue;

// One row of an array: length elements. capacity is the room of items in elements when the
// row's own growth set it, 0 when unknown (rows made elsewhere: the block size then tells).
struct ValueArrayRow {
  int32_t length;
  int32_t capacity;
  RValue* items;
};
static_assert(sizeof(ValueArrayRow) == 16, "the capacity sits in what was padding");

// The shared block behind an array value.
struct ValueArray {
  int32_t refCount;
  ValueArrayRow* rows;
  RValue* owner;  // the value that created (owns) the block; null once it let go
  int32_t rowCount;
};

// 16 bytes on 64-bit: the real and the pointer share one union, then the kind word.
struct RValue {
  union {
    double val;           // kind 0: the number
    char* str;            // kind 1: UTF-8 text (owned, shared or borrowed; see below), or null
    ValueArray* pArray;   // kind 2: shared block, or null
    void* ptr;
  };
  uint32_t kind;
  uint32_t spare;
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

// String texts. A string value's text is one of three things, told apart by the spare word:
// - shared (spare == TEXT_SHARED_MARK): an immutable block with a reference count in a header
//   just before the characters; copies of the value share it, the last release frees it;
// - owned (spare 0): a plain block of the memory manager that the value alone frees;
// - borrowed (RValue_BorrowText): read in place and never released by its holder.
// Copying any string value gives a shared text, so only the first copy of an owned or borrowed
// text allocates. A value's text is written only through RValue_WritableText.
constexpr uint32_t TEXT_SHARED_MARK = 0x53545852u;
struct SharedTextHeader {
  uint32_t refCount;
  uint32_t length;  // bytes of the block before its last zero (a written zero may end it sooner)
  // What SharedText_Measure found, kept until the text is written: the code points before the
  // first zero (-1 until measured), and 1 when each of them is one byte, so that character i
  // is byte i.
  int32_t charCount;
  uint32_t oneByte;
};
inline SharedTextHeader* SharedText_Header(const char* text) {
  return reinterpret_cast<SharedTextHeader*>(const_cast<char*>(text) - sizeof(SharedTextHeader));
}
// A new shared text of `length` bytes copied from `text` (reference count 1).
char* SharedText_New(const char* text, size_t length);
// A new shared text of `length` bytes for the caller to fill before any other holder sees it
// (reference count 1; only the terminating zero is written).
char* SharedText_Alloc(size_t length);
// A string value that takes over a shared text of reference count 1 from SharedText_Alloc.
inline RValue RValue_FromSharedText(char* text) {
  RValue v{};
  v.kind = VALUE_STRING;
  v.str = text;
  v.spare = TEXT_SHARED_MARK;
  return v;
}
// Gives up one reference; the last frees the block.
void SharedText_Release(char* text);
// The shared text of the one character c (1 to 127) or of the empty text (c 0). These texts
// live as long as the program: they start with a reference count far above any number of
// holders, so taking and giving up references works as for any shared text and never frees
// them, and a write always copies them first (their count is never 1).
char* SharedText_OneByte(unsigned char c);
// Counts a shared text's code points into its header (see SharedTextHeader::charCount).
void SharedText_Count(char* text);
// Measures a shared text once and gives its code points; *oneByte tells whether every one is
// one byte.
inline int32_t SharedText_Measure(char* text, bool* oneByte) {
  SharedTextHeader* header = SharedText_Header(text);
  if (header->charCount < 0) SharedText_Count(text);
  *oneByte = header->oneByte != 0;
  return header->charCount;
}
// A string value holding `length` bytes of `text` as a shared text: the empty text and one
// character below 128 come from the table above and allocate nothing.
RValue RValue_MakeTextN(const char* text, size_t length);
inline bool RValue_HasSharedText(const RValue* v) {
  return (v->kind & KIND_MASK) == VALUE_STRING && v->spare == TEXT_SHARED_MARK && v->str != nullptr;
}

// Out-of-range element access record: filled by element reads and writes that miss.
struct ArrayAccessError {
  uint8_t flag;
  int32_t row;
  int32_t column;
  int32_t rowCount;
  int32_t rowLength;  // -1 when the row does not exist
};
extern ArrayAccessError g_ArrayAccessError;

// Growable text used by the conversion to text.
struct TextBuffer {
  char* end;       // current end of the text
  char* start;     // start of the block
  uint32_t capacity;
};

inline int RValue_GetKind(const RValue* v) { return static_cast<int>(v->kind & KIND_MASK); }

// Writes a value made of its pointer-or-real bits, kind word and spare word to `dest` with one
// 16-byte store. A value read back whole soon after (the virtual machine's stack reads a slot at
// once) then takes its bytes straight from that store; read over several smaller stores made
// moments before, it waits for them to reach the cache.
inline void RValue_StoreWhole(void* dest, uint64_t bits, uint32_t kind, uint32_t spare) {
  typedef uint64_t Whole16 __attribute__((vector_size(16), aligned(1), may_alias));
  const Whole16 v = {bits, (static_cast<uint64_t>(spare) << 32) | kind};
  *static_cast<Whole16*>(dest) = v;
}

ValueArray* ValueArray_Create(RValue* owner);
ValueArray* ValueArray_Copy(ValueArray* block, RValue* newOwner);
// Releases what a string or array value holds (the out-of-line part of RValue_Free).
void RValue_FreeHeld(RValue* v);
// Releases what v holds: a string's text or an array's block (an array becomes real 0). Reals
// and marked values hold nothing, and most values are reals, so that test is made inline.
inline void RValue_Free(RValue* v) {
  uint32_t kind = v->kind & KIND_MASK;
  if (kind == VALUE_STRING || kind == VALUE_ARRAY) RValue_FreeHeld(v);
}
// Replaces whatever v holds with the real d (a string or array it held is released first).
inline void RValue_SetReal(RValue* v, double d) {
  if (RValue_GetKind(v) != VALUE_REAL) RValue_FreeHeld(v);
  v->kind = VALUE_REAL;
  v->val = d;
}
// A real value, and a string value that borrows `text` (it is never released: such a value is
// only read, or copied by the container it is added to).
inline RValue RValue_MakeReal(double d) {
  RValue v{};
  v.kind = VALUE_REAL;
  v.val = d;
  return v;
}
inline RValue RValue_BorrowText(const char* text) {
  RValue v{};
  v.kind = VALUE_STRING;
  v.str = const_cast<char*>(text);
  return v;
}
// Makes v (whatever it held is not released) a string value owning the plain block `text`
// (from the memory manager; null gives a string without text).
inline void RValue_AdoptText(RValue* v, char* text) {
  v->ptr = nullptr;
  v->str = text;
  v->kind = VALUE_STRING;
  v->spare = 0;
}
// A string value holding a new shared copy of `text` (null gives a string without text).
RValue RValue_MakeText(const char* text);
// Makes v a string value holding a copy of `text` (what it held is released first).
void RValue_SetText(RValue* v, const char* text);
// The string value's text, made the value's own first so it may be written in place (a text
// shared with other values is copied). Null for a value without text.
char* RValue_WritableText(RValue* v);
// Hands the string value's text to the caller as a plain block of the memory manager that the
// caller frees (a shared text is copied and released); v keeps no text. Null for no text.
char* RValue_TakeText(RValue* v);
void RValue_Copy(RValue* dest, const RValue* src);
void RValue_CopyDeep(RValue* dest, const RValue* src);
// Element access by one index (row * 32000 + column; -1 reads or writes the whole value).
bool RValue_GetArrayElement(RValue* dest, RValue* arrayValue, int index);
void RValue_SetArrayElement(RValue* dest, RValue* src, int index);
// Element access by an explicit row and column, for callers that know an index was written:
// never the whole value. Row and column must lie in [0, 32000); a miss fills g_ArrayAccessError,
// gives false and changes nothing (the read's destination becomes real 0).
bool RValue_GetArrayElementAt(RValue* dest, RValue* arrayValue, int row, int column);
bool RValue_SetArrayElementAt(RValue* dest, RValue* src, int row, int column);
RValue* RValue_GetElementSlot(RValue* value, int index);
RValue* RValue_IsValidIndex(RValue* value, int index);
// Appends a text, growing the block (the caller frees tb->start with MemoryManager::Free).
void TextBuffer_Append(TextBuffer* tb, const char* text);
// Appends the value as text: "%d" for integral reals in the 32-bit range, "%.2f" for other
// reals, "NaN", the text of a string, "{ a,b }" for arrays; marked values give nothing.
void RValue_AppendText(TextBuffer* tb, const RValue* v);
// The value as text in a new block from MemoryManager (never null; the caller frees it).
char* RValue_ToText(const RValue* v);
// Buffer value format: kind word (s32), then by kind the real (f64) and text (string, "\x04"
// for none), or the rows of an array. Reading refuses truncated or oversized data: the value is
// left as a real 0 and the result is false.
void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);
