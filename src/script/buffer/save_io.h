// Typed writes and bounded reads of the saved-game blocks (instances, rooms, the input layer's
// virtual buttons). A read that would run past the end of the buffer marks the reader failed
// and gives 0, so a damaged block is refused instead of being read as the buffer's end marker
// values.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"
#include "base/number.h"
#include "script/buffer/buffer.h"

class SaveWriter {
 public:
  explicit SaveWriter(IBuffer* b) : b_(b) {}
  void S16(int16_t v) { Put(BUFFER_S16, v); }
  void S32(int32_t v) { Put(BUFFER_S32, v); }
  void U32(uint32_t v) { Put(BUFFER_U32, v); }
  void F32(float v) { Put(BUFFER_F32, v); }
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
  bool Flag() { return Get(BUFFER_S32) != 0; }
  // A text in a new block (the caller frees it); null when the buffer ends first.
  char* Text() {
    if (!ok_ || b_->m_Cursor >= b_->m_Size) {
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
