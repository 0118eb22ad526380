// Byte records of data structures as hexadecimal text, and the value record inside them.
#include "script/ds/ds_text.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/ds/ds_values.h"

namespace {

// Turns values into byte records shown as hexadecimal text, and reads them back. The writer
// gathers bytes and converts them at the end; the reader decodes the text up front and then takes
// fields in order. Once a field falls short, the failed flag stays set, so callers can read
// several fields and test once. Arrays recurse cell by cell, and this limit bounds how deep a text
// can drive the reader.
constexpr int kMaxArrayDepth = 32;

}  // namespace

// The bytes go out as they lie in memory, so on a little-endian host 301 becomes 2D010000 in the
// text.
void DS_RecordWriter::Int(int32_t v) { Bytes(&v, 4); }
void DS_RecordWriter::Real(double v) { Bytes(&v, 8); }

void DS_RecordWriter::Bytes(const void* p, size_t n) {
  const uint8_t* b = static_cast<const uint8_t*>(p);
  m_Bytes.insert(m_Bytes.end(), b, b + n);
}

void DS_RecordWriter::Value(const RValue* v) { DS_WriteValue(*this, v); }

char* DS_RecordWriter::ToText() const {
  static const char kDigits[] = "0123456789ABCDEF";
  size_t n = m_Bytes.size();
  char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n * 2 + 1), false));
  for (size_t i = 0; i < n; ++i) {
    text[2 * i] = kDigits[m_Bytes[i] >> 4];
    text[2 * i + 1] = kDigits[m_Bytes[i] & 15];
  }
  text[n * 2] = 0;
  return text;
}

// A bad pair ends decoding without setting the failed flag; the shortage shows only when a later
// field finds too few bytes.
DS_RecordReader::DS_RecordReader(const char* text) {
  if (text == nullptr) return;
  // Pairs of hexadecimal digits (either case) up to the first pair that is not one; an odd
  // last digit is ignored.
  for (size_t i = 0; text[i] != 0 && text[i + 1] != 0; i += 2) {
    int hi = DS_HexDigit(text[i]), lo = DS_HexDigit(text[i + 1]);
    if (hi < 0 || lo < 0) break;
    m_Bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
  }
}

void DS_RecordReader::Take(void* out, size_t size) {
  if (Remaining() < size) {
    m_Failed = true;
    // Skipping to the end makes later reads fail too. With 6 bytes left, one Int succeeds, the
    // next finds 2 and gives 0, and nothing after it can pick up those 2 bytes.
    m_Pos = m_Bytes.size();
    return;
  }
  std::memcpy(out, m_Bytes.data() + m_Pos, size);
  m_Pos += size;
}

int32_t DS_RecordReader::Int() {
  int32_t v = 0;
  Take(&v, 4);
  return v;
}

double DS_RecordReader::Real() {
  double v = 0;
  Take(&v, 8);
  return v;
}

// Checked before memory is allocated, so a short text claiming a huge count is refused first. The
// 64-bit product keeps a large count from wrapping.
bool DS_RecordReader::CanHold(int64_t count, int64_t minBytes) {
  if (count < 0 || count * minBytes > static_cast<int64_t>(Remaining())) {
    m_Failed = true;
    return false;
  }
  return true;
}

// On failure `out` may hold a partly built array, which the caller must free, as DS_ReadValue
// does.
bool DS_RecordReader::Value(RValue* out, int depth) {
  int32_t kind = Int();
  if (m_Failed) return false;
  out->kind = VALUE_REAL;
  out->val = 0.0;
  switch (kind) {
    case VALUE_REAL:
      out->val = Real();
      return !m_Failed;
    case VALUE_STRING: {
      int32_t length = Int();
      if (m_Failed || !CanHold(length, 1)) return false;
      // A text of length 0 stays a null pointer, which the writer in turn stores as length 0.
      RValue_AdoptText(out, nullptr);
      if (length > 0) {
        char* text = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length) + 1, false));
        std::memcpy(text, m_Bytes.data() + m_Pos, static_cast<size_t>(length));
        text[length] = 0;
        m_Pos += static_cast<size_t>(length);
        RValue_AdoptText(out, text);
      }
      return true;
    }
    case VALUE_ARRAY: {
      int32_t rows = Int();
      // Depth starts at 0, so 32 nested arrays are accepted and a 33rd fails. Each row needs at
      // least its 4-byte length word, hence the 4.
      if (m_Failed || depth >= kMaxArrayDepth || !CanHold(rows, 4)) {
        m_Failed = true;
        return false;
      }
      out->kind = VALUE_ARRAY;
      out->pArray = nullptr;
      if (rows == 0) return true;
      ValueArray* block = ValueArray_Create(out);
      out->pArray = block;
      block->rows = static_cast<ValueArrayRow*>(
          QX_ALLOC(static_cast<uint32_t>(rows) * sizeof(ValueArrayRow), true));
      block->rowCount = rows;
      for (int32_t r = 0; r < rows; ++r) {
        int32_t length = Int();
        if (m_Failed || !CanHold(length, 4)) return false;
        if (length == 0) continue;
        auto* items = static_cast<RValue*>(
            QX_ALLOC(static_cast<uint32_t>(length) * sizeof(RValue), true));
        // The row is attached before its cells are read, so a bad cell leaves the memory reachable
        // from `out` for freeing.
        block->rows[r].items = items;
        block->rows[r].length = length;
        for (int32_t c = 0; c < length; ++c)
          if (!Value(&items[c], depth + 1)) return false;
      }
      return true;
    }
    default:
      // A kind word with a map or list mark (or unknown): only the word was stored. The mark
      // is dropped so that the rebuilt structure owns nothing it did not create.
      return true;
  }
}

void DS_WriteValue(DS_RecordWriter& w, const RValue* v) {
  uint32_t kind = RValue_GetKind(v);
  if (kind == VALUE_REAL) {
    // Marked reals (owned child indices) are written as plain reals.
    w.Int(0);
    w.Real(v->val);
    return;
  }
  if (kind == VALUE_STRING) {
    w.Int(VALUE_STRING);
    // Only the characters are stored, without the ending zero; the reader adds it back.
    uint32_t n = v->str ? static_cast<uint32_t>(std::strlen(v->str)) : 0;
    w.Int(static_cast<int32_t>(n));
    if (n) w.Bytes(v->str, n);
    return;
  }
  if (kind == VALUE_ARRAY) {
    // An array with one row holding 1 and 2 takes 36 bytes: kind, row count and row length at 4
    // each, then two reals of 12.
    w.Int(VALUE_ARRAY);
    const ValueArray* block = v->pArray;
    if (block == nullptr) {
      w.Int(0);
      return;
    }
    w.Int(block->rowCount);
    for (int32_t r = 0; r < block->rowCount; ++r) {
      const ValueArrayRow& row = block->rows[r];
      w.Int(row.length);
      for (int32_t c = 0; c < row.length; ++c) DS_WriteValue(w, &row.items[c]);
    }
    return;
  }
  // Other kinds store the kind word alone, which matches the reader's default case.
  w.Int(static_cast<int32_t>(v->kind));
}

// Builds the value aside, so a bad record leaves `v` as it was and only the partial result is
// freed.
bool DS_ReadValue(RValue* v, DS_RecordReader& r) {
  RValue fresh{};
  bool ok = r.Value(&fresh);
  if (!ok) {
    RValue_Free(&fresh);
    return false;
  }
  DS_ClearValue(v);
  *v = fresh;
  // The array block names its holder. `fresh` is a local about to vanish, so the block must name
  // `v` instead.
  if (v->kind == VALUE_ARRAY && v->pArray != nullptr && v->pArray->owner == &fresh)
    v->pArray->owner = v;
  return true;
}
