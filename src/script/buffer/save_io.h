// Typed writes and bounded reads of the saved-game blocks (instances, rooms, the input layer's
// virtual buttons). A read that would run past the end of the buffer marks the reader failed
// and gives 0, so a damaged block is refused instead of being read as the buffer's end marker
// values.
#pragma once

#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/buffer/buffer.h"

// Why the saved game being read was refused (the load clears it first and shows it in its
// warning). The first reader to refuse names the reason; those above it keep it. False.
inline std::string& SaveRead_Reason() {
  static std::string& reason = *new std::string();
  return reason;
}
__attribute__((format(printf, 1, 2))) inline bool SaveRead_Refuse(const char* format, ...) {
  if (!SaveRead_Reason().empty()) return false;
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  SaveRead_Reason() = text;
  return false;
}

class SaveWriter {
 public:
  explicit SaveWriter(IBuffer* b) : b_(b) {}
  void S16(int16_t v) { Put(BUFFER_S16, v); }
  void S32(int32_t v) { Put(BUFFER_S32, v); }
  void U32(uint32_t v) { Put(BUFFER_U32, v); }
  void F32(float v) { Put(BUFFER_F32, v); }
  void F64(double v) { Put(BUFFER_F64, v); }
  void Flag(bool v) { Put(BUFFER_S32, v ? 1 : 0); }
  void Text(const char* t) { IBuffer::WriteString(b_, t != nullptr ? t : ""); }

 private:
  void Put(int type, double v) {
    RValue r{};
    r.val = v;
    r.kind = 0;
    b_->Write(type, &r);
  }
  IBuffer* b_;
};

class SaveReader {
 public:
  explicit SaveReader(IBuffer* b) : b_(b) {}
  bool ok() const { return ok_; }
  void Fail() { ok_ = false; }
  int16_t S16() { return static_cast<int16_t>(Real_ToInt32(std::trunc(Get(BUFFER_S16)))); }
  int32_t S32() { return Real_ToInt32(std::trunc(Get(BUFFER_S32))); }
  uint32_t U32Rounded() { return static_cast<uint32_t>(Real_ToInt64(std::nearbyint(Get(BUFFER_U32)))); }
  float F32() { return static_cast<float>(Get(BUFFER_F32)); }
  double F64() { return Get(BUFFER_F64); }
  bool Flag() { return Get(BUFFER_S32) != 0; }
  // A text in a new block (the caller frees it); null when the buffer ends before the text's
  // terminating zero.
  char* Text() {
    if (!ok_ || b_->m_Cursor < 0 || b_->m_Cursor >= b_->m_Size ||
        memchr(b_->m_pData + b_->m_Cursor, 0, static_cast<size_t>(b_->m_Size - b_->m_Cursor)) == nullptr) {
      ok_ = false;
      return nullptr;
    }
    RValue r{};
    b_->Read(BUFFER_STRING, &r);
    const char* s = (r.kind & KIND_MASK) == 1 && r.str != nullptr ? r.str : "";
    size_t n = strlen(s);
    char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
    memcpy(copy, s, n + 1);
    RValue_Free(&r);
    return copy;
  }

 private:
  double Get(int type) {
    if (!ok_) return 0;
    int n = Buffer_SizeOf(type);
    int64_t at = b_->m_Cursor;
    int a = b_->m_Alignment > 0 ? b_->m_Alignment : 1;
    at = (at + a - 1) / a * a;
    if (at + n > b_->m_Size) {
      ok_ = false;
      return 0;
    }
    RValue r{};
    b_->Read(type, &r);
    return r.val;
  }
  IBuffer* b_;
  bool ok_ = true;
};
