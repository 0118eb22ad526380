// The constant string table behind push.s operands.
//
// A game file can bring hundreds of thousands of texts, all added while it loads, so the table is
// built for many inserts: texts are copied into large blocks (one allocation per block, not per
// text), and the index from text to number is an open-addressing table of numbers that keeps each
// text's hash beside it, so every text is hashed once and growing the index never hashes again.
#include "script/vm/string_constants.h"

#include <cstring>
#include <vector>

#include "base/large_pages.h"

namespace {

struct Text {
  const char* text;
  uint32_t length;
  uint32_t hash;
};

constexpr size_t kBlockBytes = 256 * 1024;

struct ConstantTable {
  // Index 0 stays empty: it names no string.
  std::vector<Text, LargePageAllocator<Text>> texts{Text{nullptr, 0, 0}};
  // Open addressing with linear probing; a slot holds a text number in its low half (0 when
  // empty) and the text's hash in its high half, so a probe rarely has to look at the text.
  // Its size is a power of two and at most half of it is used.
  std::vector<uint64_t, LargePageAllocator<uint64_t>> slots;
  // The blocks that hold the texts, each text followed by a terminating zero.
  struct Block {
    char* bytes;
    size_t size;
  };
  std::vector<Block> blocks;
  char* free = nullptr;
  size_t freeBytes = 0;
};

// Lives until the process ends: code objects keep naming its texts.
ConstantTable& Table() {
  static auto* table = new ConstantTable();
  return *table;
}

// A hash that takes the text eight bytes at a time: load-time texts are mostly short names and
// messages, where a byte-at-a-time hash would cost more than the rest of the insert.
uint32_t HashText(const char* p, size_t length) {
  constexpr uint64_t kMul = 0x9e3779b97f4a7c15ull;
  uint64_t h = length * kMul;
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint64_t w;
    std::memcpy(&w, p + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  if (i < length) {
    uint64_t w = 0;
    for (size_t k = 0; i + k < length; ++k) w |= static_cast<uint64_t>(static_cast<uint8_t>(p[i + k])) << (8 * k);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  h *= kMul;
  return static_cast<uint32_t>(h >> 32);
}

// Rebuilds the index with room for at least `count` texts, from the stored hashes.
void Grow(ConstantTable& table, size_t count) {
  size_t size = 16;
  while (size < count * 2) size *= 2;
  if (size <= table.slots.size()) return;
  table.slots.assign(size, 0);
  const size_t mask = size - 1;
  for (uint32_t n = 1; n < table.texts.size(); ++n) {
    const uint32_t hash = table.texts[n].hash;
    size_t at = hash & mask;
    while (table.slots[at] != 0) at = (at + 1) & mask;
    table.slots[at] = static_cast<uint64_t>(hash) << 32 | n;
  }
}

char* NewBlock(ConstantTable& table, size_t bytes) {
  auto* block = static_cast<char*>(LargePages_Alloc(bytes));
  if (block == nullptr) throw std::bad_alloc();  // as the standard containers do
  table.blocks.push_back(ConstantTable::Block{block, bytes});
  return block;
}

// A stable copy of the text with its terminator.
const char* Store(ConstantTable& table, const char* text, size_t length) {
  const size_t need = length + 1;
  if (need > table.freeBytes) {
    // A text longer than a block gets a block of its own; the current block keeps its rest.
    const size_t bytes = need > kBlockBytes / 4 ? need : kBlockBytes;
    char* block = NewBlock(table, bytes);
    if (bytes != kBlockBytes) {
      if (length > 0) std::memcpy(block, text, length);
      block[length] = 0;
      return block;
    }
    table.free = block;
    table.freeBytes = bytes;
  }
  char* stored = table.free;
  if (length > 0) std::memcpy(stored, text, length);
  stored[length] = 0;
  table.free += need;
  table.freeBytes -= need;
  return stored;
}

// Adds a text whose hash is known.
uint32_t AddHashed(ConstantTable& table, const char* text, size_t length, uint32_t hash) {
  if (table.slots.empty()) Grow(table, 1);
  const size_t mask = table.slots.size() - 1;
  size_t at = hash & mask;
  for (uint64_t slot; (slot = table.slots[at]) != 0; at = (at + 1) & mask) {
    if (static_cast<uint32_t>(slot >> 32) != hash) continue;
    const Text& t = table.texts[static_cast<uint32_t>(slot)];
    if (t.length == length && std::memcmp(t.text, text, length) == 0) return static_cast<uint32_t>(slot);
  }
  if (table.texts.size() >= 0xffffffffu) return 0;
  const uint32_t index = static_cast<uint32_t>(table.texts.size());
  table.texts.push_back(Text{Store(table, text, length), static_cast<uint32_t>(length), hash});
  if (table.texts.size() * 2 > table.slots.size()) {
    Grow(table, table.texts.size());
  } else {
    table.slots[at] = static_cast<uint64_t>(hash) << 32 | index;
  }
  return index;
}

}  // namespace

uint32_t VM_StringConstant_Add(const char* text, size_t length) {
  if (text == nullptr) {
    text = "";
    length = 0;
  }
  // Lengths are kept in 32 bits; a longer text is not a constant any code could name.
  if (length >= 0xffffffffu) return 0;
  return AddHashed(Table(), text, length, HashText(text, length));
}

uint32_t VM_StringConstant_Hash(const char* text, size_t length) {
  return text != nullptr ? HashText(text, length) : HashText("", 0);
}

size_t VM_StringConstant_AddMany(const char* const* texts, const uint32_t* lengths, const uint32_t* givenHashes,
                                 size_t count, uint32_t* indexes) {
  ConstantTable& table = Table();
  if (count <= (size_t{1} << 26)) Grow(table, table.texts.size() + count);
  // Hashing reads each text and inserting reads one slot, both at places that are hard to
  // guess. One pass asks for text k + 2d, hashes text k + d and asks for its slot, and inserts
  // text k: the reads of different texts overlap instead of queueing, and each text is read
  // from memory once.
  constexpr size_t kAhead = 8;
  std::vector<uint32_t> made(givenHashes != nullptr ? 0 : count);
  uint32_t* hashes = givenHashes != nullptr ? const_cast<uint32_t*>(givenHashes) : made.data();
  uint64_t bytes = 0;
  for (size_t k = 0; k < count; ++k) bytes += (texts[k] != nullptr ? lengths[k] : 0) + uint64_t{1};
  // One block for the whole batch (at most; equal texts take no room) and room for every entry
  // at once, instead of many blocks and a list that grows step by step.
  if (count <= (size_t{1} << 26)) table.texts.reserve(table.texts.size() + count);
  if (bytes > table.freeBytes && bytes <= (uint64_t{1} << 28)) {
    const size_t size = bytes > kBlockBytes ? static_cast<size_t>(bytes) : kBlockBytes;
    table.free = NewBlock(table, size);
    table.freeBytes = size;
  }
  auto hashAt = [&](size_t k) {
    if (givenHashes == nullptr) hashes[k] = VM_StringConstant_Hash(texts[k], lengths[k]);
    __builtin_prefetch(&table.slots[hashes[k] & (table.slots.size() - 1)]);
  };
  for (size_t k = 0; k < count && k < 2 * kAhead; ++k)
    if (texts[k] != nullptr) __builtin_prefetch(texts[k]);
  for (size_t k = 0; k < count && k < kAhead; ++k) hashAt(k);
  for (size_t k = 0; k < count; ++k) {
    if (k + 2 * kAhead < count && texts[k + 2 * kAhead] != nullptr) __builtin_prefetch(texts[k + 2 * kAhead]);
    if (k + kAhead < count) hashAt(k + kAhead);
    const char* text = texts[k] != nullptr ? texts[k] : "";
    const size_t length = texts[k] != nullptr ? lengths[k] : 0;
    indexes[k] = length < 0xffffffffu ? AddHashed(table, text, length, hashes[k]) : 0;
    if (indexes[k] == 0) return k;
  }
  return count;
}

uint32_t VM_StringConstant_Add(const char* text) {
  return VM_StringConstant_Add(text, text != nullptr ? std::strlen(text) : 0);
}

void VM_StringConstant_Reserve(size_t count) {
  ConstantTable& table = Table();
  // Room for the texts already there and `count` more; a count beyond any real file is capped
  // rather than trusted.
  if (count > (size_t{1} << 26)) count = size_t{1} << 26;
  table.texts.reserve(table.texts.size() + count);
  Grow(table, table.texts.size() + count);
}

const char* VM_StringConstant_Get(uint32_t index) {
  ConstantTable& table = Table();
  if (index == 0 || index >= table.texts.size()) return nullptr;
  return table.texts[index].text;
}

size_t VM_StringConstant_Length(uint32_t index) {
  ConstantTable& table = Table();
  if (index == 0 || index >= table.texts.size()) return 0;
  return table.texts[index].length;
}

uint32_t g_VMStringConstantEpoch = 1;

void VM_StringConstant_Clear() {
  if (++g_VMStringConstantEpoch == 0) g_VMStringConstantEpoch = 1;
  ConstantTable& table = Table();
  table.texts.assign(1, Text{nullptr, 0, 0});
  table.texts.shrink_to_fit();
  table.slots = decltype(table.slots)();
  for (const ConstantTable::Block& b : table.blocks) LargePages_Free(b.bytes, b.size);
  table.blocks.clear();
  table.free = nullptr;
  table.freeBytes = 0;
}
