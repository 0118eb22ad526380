// The script value: every value that scripts handle, that built-in functions take and return,
// and that variables, data structures and buffers hold.
#pragma once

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

// One row of an array: length elements.
struct ValueArrayRow {
  int32_t length;
  RValue* items;
};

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
    char* str;            // kind 1: owned UTF-8 text, or null
    ValueArray* pArray;   // kind 2: shared block, or null
    void* ptr;
  };
  uint32_t kind;
  uint32_t spare;
};
static_assert(sizeof(RValue) == 16, "RValue must stay 16 bytes");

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

ValueArray* ValueArray_Create(RValue* owner);
ValueArray* ValueArray_Copy(ValueArray* block, RValue* newOwner);
void RValue_Free(RValue* v);
// Replaces whatever v holds with the real d (a string or array it held is released first).
inline void RValue_SetReal(RValue* v, double d) {
  if (RValue_GetKind(v) != VALUE_REAL) RValue_Free(v);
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
