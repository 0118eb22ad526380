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
void RValue_Copy(RValue* dest, const RValue* src);
void RValue_CopyDeep(RValue* dest, const RValue* src);
bool RValue_GetArrayElement(RValue* dest, RValue* arrayValue, int index);
void RValue_SetArrayElement(RValue* dest, RValue* src, int index);
RValue* RValue_GetElementSlot(RValue* value, int index);
RValue* RValue_IsValidIndex(RValue* value, int index);
void TextBuffer_Append(TextBuffer* tb, const char* text);
void RValue_AppendText(TextBuffer* tb, const RValue* v);
void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer);
void RValue_ReadFromBuffer(RValue* v, IBuffer* buffer);
