// The text forms of data structures: byte records shown as upper-case hexadecimal (stacks,
// queues, lists, priority queues, grids) and the map text. Texts are untrusted on reading:
// every count is checked against the bytes present, and a bad text changes nothing.
#pragma once

#include <cstdint>
#include <cstddef>
#include <vector>

#include "script/rvalue.h"

// The value of one hexadecimal digit (either case); -1 for any other character.
inline int DS_HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Appends little-endian fields; converts to hexadecimal text at the end.
class DS_RecordWriter {
 public:
  void Int(int32_t v);
  void Real(double v);
  void Bytes(const void* p, size_t n);
  void Value(const RValue* v);
  char* ToText() const;  // new block (QX_FREE), upper-case digits, zero-terminated

 private:
  std::vector<uint8_t> m_Bytes;
};

// Reads the fields of a record decoded from hexadecimal text; any shortfall sets the failed
// flag and yields zeros.
class DS_RecordReader {
 public:
  explicit DS_RecordReader(const char* text);
  int32_t Int();
  double Real();
  // Reads one value into `out` (a cleared value); false on malformed data.
  bool Value(RValue* out, int depth = 0);
  bool Failed() const { return m_Failed; }
  size_t Remaining() const { return m_Bytes.size() - m_Pos; }
  // True when `count` items of at least `minBytes` bytes each can still follow.
  bool CanHold(int64_t count, int64_t minBytes);

 private:
  // Copies the next `size` bytes to `out`; when fewer remain, marks the reader failed, moves
  // to the end and leaves `out` alone.
  void Take(void* out, size_t size);

  std::vector<uint8_t> m_Bytes;
  size_t m_Pos = 0;
  bool m_Failed = false;
};

// Value records: kind word, then the payload by kind. Marked reals are written as plain reals.
void DS_WriteValue(DS_RecordWriter& w, const RValue* v);
bool DS_ReadValue(RValue* v, DS_RecordReader& r);
