// CStream's whole-file load and save, and the descrambler of protected script text.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/memory_manager.h"
#include "platform/stream.h"

namespace {

// Both hooks are null until set. Without one, the given name is opened as it stands; a hook that
// returns false makes the load or save return without a message.
StreamFileLocator g_locator = nullptr;
StreamSavePathMapper g_saveMapper = nullptr;

}  // namespace

void Stream_SetFileLocator(StreamFileLocator locator) { g_locator = locator; }
void Stream_SetSavePathMapper(StreamSavePathMapper mapper) { g_saveMapper = mapper; }

// The old contents go first, and buffer and size are set only after a complete read, so a failed
// load never leaves half a file behind.
void CStream::LoadFromFile(const char* name, uint32_t offset) {
  Release();
  if (name == nullptr || *name == '\0') return;
  std::string path = name;
  if (g_locator != nullptr && !g_locator(name, &path)) return;
  FILE* f = fopen(path.c_str(), "rb");
  if (f == nullptr) return;
  struct stat info;
  // The offset must lie strictly inside the file, so length is at least 1 and fits the 32-bit
  // allocation size.
  if (fstat(fileno(f), &info) != 0 || !S_ISREG(info.st_mode) || info.st_size > 0x7fffffff ||
      static_cast<int64_t>(offset) >= static_cast<int64_t>(info.st_size)) {
    fclose(f);
    return;
  }
  int64_t length = info.st_size - offset;
  uint8_t* data = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(length), false));
  bool ok = fseek(f, static_cast<long>(offset), SEEK_SET) == 0 &&
            fread(data, 1, static_cast<size_t>(length), f) == static_cast<size_t>(length);
  fclose(f);
  if (!ok) {
    MemoryManager::Free(data);
    return;
  }
  buffer = data;
  size = length;
}

void CStream::SaveToFile(const char* name) const {
  if (buffer == nullptr || name == nullptr || *name == '\0') return;
  std::string path = name;
  if (g_saveMapper != nullptr && !g_saveMapper(name, &path)) return;
  FILE* f = fopen(path.c_str(), "wb");
  if (f == nullptr) return;
  // Only the bytes before the cursor are written: with size 100 and position 40 the file gets 40
  // bytes.
  int64_t length = position < size ? position : size;
  if (length > 0) fwrite(buffer, 1, static_cast<size_t>(length), f);
  fclose(f);
}

// The key gives a start s and a step r for 10000 swaps of neighbouring table entries. Key 1000
// gives q = 4, r = 6, s = 10, so the first swap is t[11] with t[12].
void CStream::Descramble(uint32_t key, int32_t start, int32_t length) {
  if (buffer == nullptr || size <= 0) return;
  int32_t signedKey = static_cast<int32_t>(key);
  int64_t q = signedKey / 250;
  int64_t r = signedKey % 250 + 6;
  if (q < 0) q += 256;
  if (r < 0) r += 256;
  int64_t s = q + r;

  uint8_t t[256], u[256];
  for (int i = 0; i < 256; ++i) t[i] = u[i] = static_cast<uint8_t>(i);
  for (int n = 0; n < 10000; ++n) {
    // Kept non-negative: a key near INT32_MIN leaves q negative even after the adjustment.
    int64_t j = ((s % 254) + 254) % 254;
    uint8_t tmp = t[j + 1];
    t[j + 1] = t[j + 2];
    t[j + 2] = tmp;
    s += r;
  }
  // u becomes the inverse of t. Entry 0 never takes part in a swap, so zero bytes stay zero.
  for (int i = 1; i < 256; ++i) u[t[i]] = static_cast<uint8_t>(i);

  int64_t from = start < 0 ? 0 : start;
  int64_t to = length < 1 ? size : from + length;
  if (to > size) to = size;
  for (int64_t i = from; i < to; ++i) buffer[i] = u[buffer[i]];
}
