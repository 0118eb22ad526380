// Virtual-key stand-in: there are no virtual keys yet, so the table is 128 free records (used 0,
// id = index, every field 0); a load checks the block's form and keeps nothing.
#include "standin/virtual_keys.h"

#include "script/buffer/buffer.h"

namespace {

constexpr int kVersion = 851;
constexpr int kFields = 10;

void Put(IBuffer* buffer, int type, double value) {
  RValue v{};
  v.val = value;
  buffer->Write(type, &v);
}

// One typed read; false when the buffer ends before it.
bool Get(IBuffer* buffer, int type, double* out) {
  int64_t at = buffer->m_Cursor;
  int a = buffer->m_Alignment > 0 ? buffer->m_Alignment : 1;
  at = (at + a - 1) / a * a;
  if (at + Buffer_SizeOf(type) > buffer->m_Size) return false;
  RValue v{};
  buffer->Read(type, &v);
  *out = v.val;
  return true;
}

}  // namespace

void IO_VirtualKeys_Save(IBuffer* buffer) {
  Put(buffer, BUFFER_S32, kVersion);
  Put(buffer, BUFFER_S32, IO_VIRTUAL_KEY_COUNT);
  for (int i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i) {
    Put(buffer, BUFFER_S16, 0);
    Put(buffer, BUFFER_S16, i);
    for (int f = 0; f < kFields; ++f) Put(buffer, BUFFER_S32, 0);
  }
}

bool IO_VirtualKeys_Load(IBuffer* buffer) {
  double version = 0, count = 0, value = 0;
  if (!Get(buffer, BUFFER_S32, &version) || version != kVersion) return false;
  if (!Get(buffer, BUFFER_S32, &count) || count != IO_VIRTUAL_KEY_COUNT) return false;
  for (int i = 0; i < IO_VIRTUAL_KEY_COUNT; ++i) {
    if (!Get(buffer, BUFFER_S16, &value) || !Get(buffer, BUFFER_S16, &value)) return false;
    for (int f = 0; f < kFields; ++f)
      if (!Get(buffer, BUFFER_S32, &value)) return false;
  }
  return true;
}
