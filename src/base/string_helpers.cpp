/*
 * Joins, trims and converts C strings into blocks from MemoryManager. String_Concat and Trim build
 * their result in a local std::string before resizing the target, so an input may lie in the block
 * being resized. The two converters leave their input alone and fill a new block.
 */
#include "base/string_helpers.h"

#include <cstring>
#include <string>

#include "base/memory_manager.h"

char* String_Concat(char* target, const char* s1, const char* s2, const char* s3, const char* s4,
                    const char* s5, const char* s6, const char* s7, const char* s8,
                    const char* s9, const char* s10) {
  const char* parts[] = {s1, s2, s3, s4, s5, s6, s7, s8, s9, s10};
  // Joined aside first: an input may be `target` itself, which the resize can move.
  std::string joined;
  for (const char* part : parts)
    if (part != nullptr) joined += part;
  if (joined.empty()) return nullptr;
  // Keeps length + 1 within 31 bits: the longest accepted text, 0x7ffffffe bytes, needs
  // 0x7fffffff.
  if (joined.size() >= 0x7fffffffu) return nullptr;
  uint32_t length = static_cast<uint32_t>(joined.size());
  char* block = static_cast<char*>(QX_REALLOC(target, length + 1));
  if (block == nullptr) return nullptr;
  memcpy(block, joined.data(), length);
  block[length] = '\0';
  return block;
}

void Trim(char** target, const char* text) {
  if (target == nullptr) return;
  if (text == nullptr) {
    MemoryManager::Free(*target);
    *target = nullptr;
    return;
  }
  // Compared unsigned: only the control range and the space are blanks.
  auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t length = strlen(text);
  size_t first = 0;
  while (first < length && blank(text[first])) ++first;
  size_t last = length;
  while (last > first && blank(text[last - 1])) --last;
  // For two blanks, "ab" and one blank, first is 2 and last is 4, so two bytes are kept. The
  // backward scan stops at first, so an all-blank text leaves zero bytes and a block holding just
  // the terminator.
  std::string trimmed(text + first, last - first);
  if (trimmed.size() >= 0x7fffffffu) return;
  uint32_t size = static_cast<uint32_t>(trimmed.size());
  char* block = static_cast<char*>(QX_REALLOC(*target, size + 1));
  if (block == nullptr) return;
  memcpy(block, trimmed.data(), size);
  block[size] = '\0';
  *target = block;
}

uint16_t* WidenString(const char* text) {
  if (text == nullptr) return nullptr;
  size_t length = strlen(text);
  // Bounds the byte count: 0x3ffffffe characters plus the terminator take 0x7ffffffe bytes.
  if (length >= 0x3fffffffu) return nullptr;
  auto* wide = static_cast<uint16_t*>(
      QX_ALLOC(static_cast<uint32_t>((length + 1) * sizeof(uint16_t)), true));
  // Going through signed char fixes the sign extension whether or not plain char is signed: 0xE9
  // becomes 0xFFE9. No terminator is written, so the block must arrive zero-filled from QX_ALLOC.
  for (size_t i = 0; i < length; ++i)
    wide[i] = static_cast<uint16_t>(static_cast<int16_t>(static_cast<signed char>(text[i])));
  return wide;
}

char* NarrowString(const uint16_t* text16) {
  if (text16 == nullptr) return nullptr;
  size_t length = 0;
  while (text16[length] != 0) ++length;
  if (length >= 0x7fffffffu) return nullptr;
  char* narrow = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), true));
  // Undoes WidenString, 0xFFE9 giving 0xE9 again. Other units lose their high byte, and one such
  // as 0x0100 becomes a zero that ends the text early.
  for (size_t i = 0; i < length; ++i) narrow[i] = static_cast<char>(text16[i] & 0xff);
  return narrow;
}
