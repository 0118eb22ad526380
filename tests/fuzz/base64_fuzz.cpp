// Fuzz target: any byte string as a base64 text to decode (into areas of several sizes, as the
// built-ins give, and into buffers of each kind), and as data to encode and decode again. Decoding must stay inside
// its area; encoding and decoding must give the data back.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/base64.h"
#include "script/buffer/buffer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 20)) return 0;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const auto length = static_cast<int32_t>(std::strlen(text.c_str()));
  for (int32_t capacity : {0, 1, 2, 3, length / 2, length * 3 / 4 + 2}) {
    // Exactly the capacity, so that the sanitizer sees a write past it.
    std::vector<uint8_t> out(static_cast<size_t>(capacity));
    int32_t n = Base64_Decode(text.c_str(), capacity, capacity > 0 ? out.data() : nullptr, capacity > 0);
    if (n < 0 || (capacity > 0 && n > capacity - 1) || (capacity == 0 && n != 0)) std::abort();
  }
  if (size >= 3) {
    // Into a buffer of each kind, at an offset and for a size the first bytes choose.
    IBuffer buffer(16, data[0] % 4, 1);
    buffer.Base64Decode(text.c_str(), static_cast<int8_t>(data[1]), static_cast<int8_t>(data[2]));
  }
  std::vector<char> encoded(static_cast<size_t>(Base64_EncodedSize(static_cast<int64_t>(size))));
  Base64_Encode(data, static_cast<int32_t>(size), encoded.data());
  std::vector<uint8_t> back(size + 1);
  int32_t n = Base64_Decode(encoded.data(), static_cast<int32_t>(size + 1), back.data(), true);
  if (n != static_cast<int32_t>(size) || (size > 0 && std::memcmp(back.data(), data, size) != 0)) std::abort();
  return 0;
}
