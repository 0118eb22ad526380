// Copies of zero-terminated texts in blocks of the memory manager, released with QX_FREE.
#pragma once

#include <cstring>

#include "base/memory_manager.h"

// A new block holding `text` and its terminating zero; null for a null text.
inline char* Text_Copy(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = std::strlen(text);
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  std::memcpy(copy, text, length + 1);
  return copy;
}
