// Fuzz target: any byte string as a buffer's contents, read back with the typed reads, peeks and
// seeks that scripts make. Byte 0 chooses the buffer kind, byte 1 the alignment, bytes 2 to 17
// the sequence of read types; the rest is the contents. Every read must stay inside the buffer.
#include <cstdint>
#include <cstring>

#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/rvalue.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  constexpr size_t kHead = 18;
  if (size < kHead || size > (1u << 20)) return 0;
  const int kind = data[0] % 4;
  const int alignment = 1 << (data[1] % 10);
  const uint8_t* types = data + 2;
  const int n = static_cast<int>(size - kHead);
  auto* contents = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(n > 0 ? n : 1), false));
  if (n > 0) std::memcpy(contents, data + kHead, static_cast<size_t>(n));
  {
    IBuffer buffer(contents, n, kind, alignment, true);
    // Type 0 and 12..15 are not data types: they must be refused, not read.
    for (int i = 0; i < 4096; ++i) {
      RValue out{};
      buffer.Read(types[i % 16] % 16, &out);
      RValue_Free(&out);
      if (i % 16 == 15) buffer.Seek(types[i % 7] % 3, static_cast<int8_t>(types[(i / 16) % 16]) * 3);
    }
    for (int i = 0; i < 16; ++i) {
      RValue out{};
      buffer.Peek(static_cast<int>(types[i]) * (n / 256 + 1) - 8, types[(i + 1) % 16] % 16, &out);
      RValue_Free(&out);
    }
  }
  return 0;
}
