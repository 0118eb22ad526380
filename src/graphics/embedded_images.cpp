// The lookups of the program's embedded images. See embedded_images.h.
#include "graphics/embedded_images.h"

#include <cstring>

#include "graphics/texture_table.h"

namespace {

const uint8_t* g_table = kEmbeddedTable;
uint32_t g_tableSize = kEmbeddedTableSize;

uint32_t Word(uint32_t offset) {
  uint32_t v;
  std::memcpy(&v, g_table + offset, 4);
  return v;
}

// The size and offset of image i, checked against the table's bytes; false when it has none.
bool Entry(int32_t i, uint32_t* size, uint32_t* offset) {
  if (g_table == nullptr || g_tableSize < 4 || i < 0) return false;
  uint32_t count = Word(0);
  uint64_t entry = 4 + 8 * static_cast<uint64_t>(i);
  if (static_cast<uint32_t>(i) >= count || entry + 8 > g_tableSize) return false;
  *size = Word(static_cast<uint32_t>(entry));
  *offset = Word(static_cast<uint32_t>(entry) + 4);
  return *offset <= g_tableSize && *size <= g_tableSize - *offset;
}

}  // namespace

void SetEmbeddedTable(const uint8_t* table, uint32_t size) {
  g_table = table;
  g_tableSize = table != nullptr ? size : 0;
}

const uint8_t* GetEmbeddedData(int32_t i) {
  uint32_t size, offset;
  return Entry(i, &size, &offset) ? g_table + offset : nullptr;
}

uint32_t GetEmbeddedSize(int32_t i) {
  uint32_t size, offset;
  return Entry(i, &size, &offset) ? size : 0;
}

int32_t CreateEmbeddedTexture(int32_t i) {
  const uint8_t* data = GetEmbeddedData(i);
  // No image: no texture (the texture table would otherwise keep an empty slot for it).
  if (data == nullptr) return -1;
  return GR_Texture_CreateFromFileInMemory(data, GetEmbeddedSize(i));
}
