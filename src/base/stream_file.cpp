// CStream's whole-file load and save, and the descrambler of protected script text.
#include <cstdio>
#include <cstring>

#include "base/files.h"
#include "base/memory_manager.h"
#include "base/stream.h"

void CStream::LoadFromFile(const char* name, uint32_t offset) {
  Release();
  if (name == nullptr || *name == '\0') return;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (LoadSave_SaveFileExists(name)) data = LoadSave_ReadSaveFile(name, &length);
  else if (LoadSave_BundleFileExists(name)) data = LoadSave_ReadBundleFile(name, &length);
  if (data == nullptr) return;
  if (offset >= length) {
    MemoryManager::Free(data);
    return;
  }
  if (offset == 0) {
    // The block is adopted without a copy, so it must come from MemoryManager, which Free later
    // hands it back to.
    buffer = data;
  } else {
    buffer = static_cast<uint8_t*>(QX_ALLOC(length - offset, false));
    memcpy(buffer, data + offset, length - offset);
    MemoryManager::Free(data);
  }
  // A 10-byte file read from offset 3 leaves a size of 7.
  size = length - offset;
}

void CStream::SaveToFile(const char* name) const {
  if (buffer == nullptr || name == nullptr || *name == '\0') return;
  char path[FILE_PATH_CAPACITY];
  LoadSave_SavePath(path, sizeof path, name);
  if (path[0] == '\0') return;  // a place the game may not write to
  FILE* f = File_OpenForWriting(path, "wb");
  if (f == nullptr) return;
  // Bytes from the position on are left out, so a stream with a buffer but position 0 produces an
  // empty file.
  int64_t length = position < size ? position : size;
  if (length > 0) fwrite(buffer, 1, static_cast<size_t>(length), f);
  fclose(f);
}

void CStream::Descramble(uint32_t key, int32_t start, int32_t length) {
  if (buffer == nullptr || size <= 0) return;
  int32_t signedKey = static_cast<int32_t>(key);
  // For key 1000, q is 4, r is 6 and s starts at 10: the first round swaps entries 11 and 12, the
  // next, with s at 16, entries 17 and 18.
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
    // Since j lies in 0 to 253, the swaps touch entries 1 to 255 and byte 0 maps to itself, so the
    // inversion below can start at 1.
    uint8_t tmp = t[j + 1];
    t[j + 1] = t[j + 2];
    t[j + 2] = tmp;
    s += r;
  }
  // Swaps keep t a permutation, so each scrambled byte has exactly one original to look up in u.
  for (int i = 1; i < 256; ++i) u[t[i]] = static_cast<uint8_t>(i);

  int64_t from = start < 0 ? 0 : start;
  int64_t to = length < 1 ? size : from + length;
  if (to > size) to = size;
  for (int64_t i = from; i < to; ++i) buffer[i] = u[buffer[i]];
}
