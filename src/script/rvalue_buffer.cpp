// The byte form of a value inside a byte buffer (saved games, packets, the debugger): the kind
// word as s32; then for a real or a string its real (f64) and its text (a string, "\x04" for
// none); for an array its row count and, per row, the length and the elements.
//
// Buffers come from files and the network, so reading trusts nothing: every count is checked
// against the array limits and against the bytes that remain, nesting is bounded, and a
// truncated value gives false with nothing leaked.
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/buffer/buffer.h"
#include "script/rvalue.h"

namespace {

// Nesting deeper than this cannot come from a value a game builds in practice, and would
// recurse without limit on a hostile buffer.
constexpr int kMaxDepth = 64;

void WriteS32(IBuffer* buffer, int32_t n) {
  RValue v{};
  v.kind = VALUE_REAL;
  v.val = n;
  buffer->Write(BUFFER_S32, &v);
}

void WriteF64(IBuffer* buffer, double d) {
  RValue v{};
  v.kind = VALUE_REAL;
  v.val = d;
  buffer->Write(BUFFER_F64, &v);
}

void Write(const RValue* v, IBuffer* buffer, int depth) {
  // A real marked as the index of a map or list is written as the plain real: the mark means
  // nothing outside this process, and the number must survive the trip.
  uint32_t kind = v->kind;
  if ((kind & KIND_MASK) == VALUE_REAL && (kind & (KIND_MAP_MARK | KIND_LIST_MARK)) != 0)
    kind = VALUE_REAL;
  WriteS32(buffer, static_cast<int32_t>(kind));
  switch (kind) {
    case VALUE_REAL:
      WriteF64(buffer, v->val);
      IBuffer::WriteString(buffer, nullptr);
      break;
    case VALUE_STRING:
      WriteF64(buffer, 0.0);  // a string's real is 0 (its storage holds the text pointer)
      IBuffer::WriteString(buffer, v->str);
      break;
    case VALUE_ARRAY: {
      const ValueArray* block = v->pArray;
      if (block == nullptr) break;
      // An array can hold itself; past the depth a reader accepts, it is written empty.
      if (depth >= kMaxDepth) {
        WriteS32(buffer, 0);
        break;
      }
      WriteS32(buffer, block->rowCount);
      for (int r = 0; r < block->rowCount; ++r) {
        const ValueArrayRow& row = block->rows[r];
        WriteS32(buffer, row.length);
        for (int c = 0; c < row.length; ++c) Write(&row.items[c], buffer, depth + 1);
      }
      break;
    }
    default:
      break;
  }
}

// What a read may still take: elements left before the buffer is surely exhausted (each one
// needs at least its 4-byte kind word).
struct ReadBudget {
  int64_t elements;
};

// Bytes left to read; a wrap buffer never ends, so its size bounds a sane value instead.
int64_t Remaining(const IBuffer* buffer) {
  if (buffer->m_Kind == BUFFER_WRAP) return buffer->m_Size;
  int64_t left = static_cast<int64_t>(buffer->m_Size) - buffer->m_Cursor;
  return left > 0 ? left : 0;
}

bool ReadNumber(IBuffer* buffer, int type, double* out) {
  if (buffer->m_Kind != BUFFER_WRAP && buffer->m_Cursor >= buffer->m_Size) return false;
  int before = buffer->m_Cursor;
  RValue v{};
  if (buffer->Read(type, &v) != BUFFER_OK) return false;
  // A read that could not take its bytes leaves the cursor where it was.
  if (buffer->m_Kind != BUFFER_WRAP && buffer->m_Cursor == before) return false;
  *out = v.val;
  return true;
}

// A string ends with its zero byte; data that stops before one holds a cut-off value, which a
// read must refuse rather than take the part as the whole text.
bool StringFollows(const IBuffer* buffer) {
  if (buffer->m_Kind == BUFFER_WRAP) return true;
  if (buffer->m_Cursor >= buffer->m_Size || buffer->m_pData == nullptr) return false;
  size_t left = static_cast<size_t>(buffer->m_Size - buffer->m_Cursor);
  return memchr(buffer->m_pData + buffer->m_Cursor, 0, left) != nullptr;
}

bool ReadS32(IBuffer* buffer, int32_t* out) {
  double d;
  if (!ReadNumber(buffer, BUFFER_S32, &d)) return false;
  *out = Real_ToInt32(d);
  return true;
}

bool Read(RValue* v, IBuffer* buffer, int depth, ReadBudget* budget);

bool ReadArray(RValue* v, IBuffer* buffer, int depth, ReadBudget* budget) {
  ValueArray* block = ValueArray_Create(v);
  v->kind = VALUE_ARRAY;
  v->pArray = block;
  int32_t rowCount;
  if (!ReadS32(buffer, &rowCount)) return false;
  if (rowCount < 0 || rowCount > ARRAY_ROW_STRIDE || rowCount > Remaining(buffer) / 4)
    return false;
  if (rowCount == 0) return true;
  block->rows = static_cast<ValueArrayRow*>(
      QX_ALLOC(static_cast<uint32_t>(rowCount) * sizeof(ValueArrayRow), true));
  block->rowCount = rowCount;
  for (int r = 0; r < rowCount; ++r) {
    int32_t length;
    if (!ReadS32(buffer, &length)) return false;
    if (length < 0 || length > ARRAY_ROW_STRIDE || length > budget->elements ||
        length > Remaining(buffer) / 4)
      return false;
    budget->elements -= length;
    if (length == 0) continue;
    ValueArrayRow& row = block->rows[r];
    row.items = static_cast<RValue*>(
        QX_ALLOC(static_cast<uint32_t>(length) * sizeof(RValue), true));
    row.length = length;  // zeroed elements are real 0, so a partial row releases cleanly
    for (int c = 0; c < length; ++c)
      if (!Read(&row.items[c], buffer, depth + 1, budget)) return false;
  }
  return true;
}

bool Read(RValue* v, IBuffer* buffer, int depth, ReadBudget* budget) {
  if (depth > kMaxDepth) return false;
  int32_t kindWord;
  if (!ReadS32(buffer, &kindWord)) return false;
  uint32_t kind = static_cast<uint32_t>(kindWord);
  switch (kind) {
    case VALUE_REAL:
    case VALUE_STRING: {
      double d;
      if (!ReadNumber(buffer, BUFFER_F64, &d)) return false;
      if (!StringFollows(buffer)) return false;
      char* text = IBuffer_ReadString(buffer);
      v->kind = kind;
      if (kind == VALUE_STRING) {
        RValue_AdoptText(v, text);
      } else {
        QX_FREE(text);  // a real has no text of its own
        v->val = d;
      }
      return true;
    }
    case VALUE_ARRAY:
      return ReadArray(v, buffer, depth, budget);
    default:
      // Only the kind word was written. Our writer never writes a marked real, so a map or list
      // mark here comes from foreign or damaged data: keeping it would let a data structure take
      // ownership of whatever structure the real happens to name. The value reads as a plain 0.
      v->kind = VALUE_REAL;
      v->val = 0.0;
      return true;
  }
}

}  // namespace

void RValue_WriteToBuffer(const RValue* v, IBuffer* buffer) {
  if (v == nullptr || buffer == nullptr) return;
  Write(v, buffer, 0);
}

bool RValue_ReadFromBuffer(RValue* v, IBuffer* buffer) {
  if (v == nullptr) return false;
  RValue_Free(v);
  if (buffer == nullptr) {
    v->kind = VALUE_REAL;
    v->val = 0.0;
    return false;
  }
  ReadBudget budget{Remaining(buffer) / 4 + 1};
  if (Read(v, buffer, 0, &budget)) return true;
  RValue_Free(v);
  v->kind = VALUE_REAL;
  v->val = 0.0;
  return false;
}
