#include "script/compiler/line_table.h"

#include <cstring>

#include "base/memory_manager.h"
#include "script/code.h"

namespace {

// Bytes of the UTF-8 character that starts with `lead` (1 for stray continuation bytes).
int CharLength(unsigned char lead) {
  if (lead >= 0xf0) return 4;
  if (lead >= 0xe0) return 3;
  if (lead >= 0xc0) return 2;
  return 1;
}

char g_LineText[256];

}  // namespace

const VMLineEntry* VM_FindLine(const int32_t* table, int32_t entryCount, int32_t offset) {
  if (table == nullptr || entryCount <= 0) return nullptr;
  const auto* entries = reinterpret_cast<const VMLineEntry*>(table);
  if (entries[0].offset > offset) return nullptr;
  // Binary search for the last entry with entry.offset <= offset.
  int32_t lo = 0;
  int32_t hi = entryCount - 1;
  while (lo < hi) {
    const int32_t mid = lo + (hi - lo + 1) / 2;
    if (entries[mid].offset <= offset) lo = mid;
    else hi = mid - 1;
  }
  return &entries[lo];
}

const char* VM_SourceLineText(const VMLineEntry* entry, const char* source) {
  if (entry == nullptr || source == nullptr) return "<unknown source line>";
  const size_t bytes = std::strlen(source);
  // Length in characters.
  int32_t characters = 0;
  for (size_t i = 0; i < bytes; i += static_cast<size_t>(CharLength(static_cast<unsigned char>(source[i]))))
    ++characters;
  int32_t position = entry->position;
  if (position > characters - 1) position = characters - 1;
  if (position < 0) position = 0;
  size_t at = 0;
  size_t lineStart = 0;
  for (int32_t c = 0; c < position && at < bytes; ++c) {
    const bool lineFeed = source[at] == '\n';
    at += static_cast<size_t>(CharLength(static_cast<unsigned char>(source[at])));
    if (lineFeed) lineStart = at;
  }
  // Copy whole characters up to a carriage return or a line feed (texts with bare line feeds
  // would otherwise quote every following line too).
  size_t out = 0;
  at = lineStart;
  while (at < bytes && source[at] != '\r' && source[at] != '\n') {
    size_t length = static_cast<size_t>(CharLength(static_cast<unsigned char>(source[at])));
    if (at + length > bytes) length = bytes - at;
    if (out + length > sizeof g_LineText - 1) break;
    std::memcpy(g_LineText + out, source + at, length);
    out += length;
    at += length;
  }
  g_LineText[out] = '\0';
  return g_LineText;
}

int32_t VM_SourceLine(const VMLineEntry* entry, const char* source, char** outName) {
  if (outName != nullptr) *outName = nullptr;
  if (entry == nullptr || source == nullptr) return -1;
  const int32_t bytes = static_cast<int32_t>(std::strlen(source));
  int32_t position = entry->position;
  if (position > bytes - 1) position = bytes - 1;
  if (position < 0) return -1;
  if (position == 0) return 1;
  int32_t lineFeeds = 0;
  int32_t at = position;
  while (at > 0) {
    // Step back over one UTF-8 character (its continuation bytes first).
    --at;
    while (at > 0 && (static_cast<unsigned char>(source[at]) & 0xc0) == 0x80) --at;
    if (source[at] != '\n') continue;
    const char* after = source + at + 1;
    if (std::strncmp(after, "#line ", 6) == 0) {
      const char* name = after + 6;
      size_t nameLength = 0;
      // The name ends at a blank (also a tab or the line's end) or at the end of the text.
      while (static_cast<unsigned char>(name[nameLength]) > ' ') ++nameLength;
      const char* p = name + nameLength;
      while (*p == ' ' || *p == '\t') ++p;
      int32_t number = 0;
      while (*p >= '0' && *p <= '9' && number < 100000000) number = number * 10 + (*p++ - '0');
      if (outName != nullptr) {
        char* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(nameLength + 1), false));
        std::memcpy(copy, name, nameLength);
        copy[nameLength] = '\0';
        *outName = copy;
      }
      return number + lineFeeds - 1;
    }
    ++lineFeeds;
  }
  return lineFeeds + 1;
}

int32_t VM_CodeSourceLine(const void* source, int32_t position) {
  if (source == nullptr) return -1;
  const CCode* code = static_cast<const CCode*>(source);
  const VMLineEntry entry{0, position};
  return VM_SourceLine(&entry, code->GetText(), nullptr);
}
