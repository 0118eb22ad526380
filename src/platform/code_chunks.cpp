#include "platform/code_chunks.h"

#include <cstring>
#include <unordered_set>
#include <vector>

#include "platform/console.h"
#include "script/function_table.h"
#include "script/variables/variable_names.h"
#include "script/vm/instruction.h"
#include "script/vm/string_constants.h"

namespace {

struct CodeTable {
  bool hasBytecode = false;
  std::vector<GameCodeEntry> entries;
  uint32_t chunkBegin = 0, chunkEnd = 0;
};
CodeTable g_Code;

// Reads a reference-chain record {u32 name offset; u32 occurrences; u32 first reference}.
struct ChainRecord {
  const char* name = nullptr;
  uint32_t count = 0;
  uint32_t first = 0;
};

bool ReadChainRecords(const GameChunk& chunk, std::vector<ChainRecord>* out) {
  if (chunk.length % 12 != 0)
    return GameFile_Error(chunk, "length %u is not a whole number of 12-byte records", chunk.length);
  // Each occurrence needs an instruction word and its operand inside the code chunk.
  const uint32_t maxOccurrences = (g_Code.chunkEnd - g_Code.chunkBegin) / 8;
  for (uint32_t at = chunk.offset; at < chunk.offset + chunk.length; at += 12) {
    ChainRecord rec;
    uint32_t nameOffset = 0;
    chunk.payload.ReadU32(at, &nameOffset);
    chunk.payload.ReadU32(at + 4, &rec.count);
    chunk.payload.ReadU32(at + 8, &rec.first);
    if (!chunk.image.ReadText(nameOffset, &rec.name) || rec.name == nullptr)
      return GameFile_Error(chunk, "record %u: bad name offset %u", (at - chunk.offset) / 12, nameOffset);
    if (rec.count > maxOccurrences)
      return GameFile_Error(chunk, "'%s': %u references cannot fit the code", rec.name, rec.count);
    out->push_back(rec);
  }
  return true;
}

// Walks the chains of several records at once, one step of each in turn: the references of one
// name are spread over the whole code, so each step is a cache miss, and walking a group of
// chains side by side (with the next address prefetched) lets those misses overlap.
// patch(record index, old operand, &distance) gives the new operand and the signed distance to
// the next reference.
// One chain being walked: its record, the offset of its next reference, the references done.
struct ChainCursor {
  size_t record;
  int64_t offset;
  uint32_t done;
};

template <typename Patch>
bool WalkChains(const GameChunk& chunk, const std::vector<ChainRecord>& records, Patch patch) {
  const GameFileReader code = chunk.image.Sub(g_Code.chunkBegin, g_Code.chunkEnd - g_Code.chunkBegin);
  constexpr size_t kGroup = 16;
  for (size_t first = 0; first < records.size(); first += kGroup) {
    ChainCursor cursors[kGroup];
    size_t active = 0;
    for (size_t r = first; r < records.size() && r < first + kGroup; ++r)
      if (records[r].count > 0) cursors[active++] = ChainCursor{r, records[r].first, 0};
    while (active > 0) {
      for (size_t c = 0; c < active;) {
        ChainCursor& cur = cursors[c];
        const ChainRecord& rec = records[cur.record];
        uint32_t operand = 0;
        if (cur.offset < 0 || cur.offset > UINT32_MAX - 8 || !code.Contains(static_cast<uint32_t>(cur.offset), 8) ||
            !code.ReadU32(static_cast<uint32_t>(cur.offset) + 4, &operand))
          return GameFile_Error(chunk, "'%s': reference %u at %lld lies outside the code", rec.name,
                                cur.done, static_cast<long long>(cur.offset));
        int64_t distance = 0;
        code.WriteU32(static_cast<uint32_t>(cur.offset) + 4, patch(cur.record, operand, &distance));
        cur.offset += distance;
        if (++cur.done == rec.count) {
          cur = cursors[--active];  // this chain is finished: take the last one's place
          continue;
        }
        if (cur.offset >= 0 && cur.offset < static_cast<int64_t>(code.ImageSize()))
          __builtin_prefetch(code.ImageData() + cur.offset, 1);
        ++c;
      }
    }
  }
  return true;
}

}  // namespace

bool GameCode_HasBytecode() { return g_Code.hasBytecode; }
uint32_t GameCode_Count() { return static_cast<uint32_t>(g_Code.entries.size()); }

bool GameCode_Entry(uint32_t index, GameCodeEntry* out) {
  if (index >= g_Code.entries.size() || g_Code.entries[index].words == nullptr) return false;
  *out = g_Code.entries[index];
  return true;
}

void GameCode_Reset() { g_Code = CodeTable(); }

void GameCode_SetChunkBounds(uint32_t begin, uint32_t end) {
  g_Code.chunkBegin = begin;
  g_Code.chunkEnd = end >= begin ? end : begin;
}

bool Code_Load(const GameChunk& chunk) {
  g_Code.hasBytecode = true;
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "code list does not fit the chunk");
  std::vector<GameCodeEntry> entries(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0, nameOffset = 0, length = 0;
    chunk.payload.ReadListEntry(list, i, &entry);
    if (entry == 0) continue;
    if (entry % 4 != 0 || !chunk.payload.ReadU32(entry, &nameOffset) || !chunk.payload.ReadU32(entry + 4, &length))
      return GameFile_Error(chunk, "code entry %u: offset %u outside the chunk or unaligned", i, entry);
    if (length % 4 != 0 || !chunk.payload.Contains(entry + 8, length))
      return GameFile_Error(chunk, "code entry %u: %u bytes of code run past the chunk", i, length);
    GameCodeEntry& e = entries[i];
    if (!chunk.image.ReadText(nameOffset, &e.name))
      return GameFile_Error(chunk, "code entry %u: bad name offset %u", i, nameOffset);
    e.offset = entry + 8;
    e.length = length;
    // Aligned: the image block is malloc-aligned and the entry offset is a multiple of 4.
    e.words = reinterpret_cast<const uint32_t*>(chunk.payload.Bytes(entry + 8, length));
  }
  g_Code.entries = std::move(entries);
  return true;
}

bool VARI_Load(const GameChunk& chunk) {
  std::vector<ChainRecord> records;
  if (!ReadChainRecords(chunk, &records)) return false;
  std::vector<uint32_t> ids(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    int id = Code_Variable_Find(records[r].name);
    if (id < 0) return GameFile_Error(chunk, "Error on load\nUnable to find variable %s", records[r].name);
    ids[r] = static_cast<uint32_t>(id) & VARWORD_ID_MASK;
  }
  return WalkChains(chunk, records, [&ids](size_t r, uint32_t old, int64_t* distance) {
    // The low 29 bits hold the signed distance to the next reference; the top three bits are the
    // variable word's flags and stay.
    *distance = static_cast<int32_t>(old << 3) >> 3;
    return (old & ~VARWORD_ID_MASK) | ids[r];
  });
}

bool FUNC_Load(const GameChunk& chunk) {
  std::vector<ChainRecord> records;
  if (!ReadChainRecords(chunk, &records)) return false;
  std::vector<uint32_t> indexes(records.size());
  for (size_t r = 0; r < records.size(); ++r) {
    int index = -1;
    if (!Function_Find(records[r].name, &index) || index < 0)
      return GameFile_Error(chunk, "Error on load\nUnable to find function %s", records[r].name);
    indexes[r] = static_cast<uint32_t>(index);
  }
  return WalkChains(chunk, records, [&indexes](size_t r, uint32_t old, int64_t* distance) {
    *distance = static_cast<int32_t>(old);
    return indexes[r];
  });
}

bool CODE_PatchStrings(const GameChunk& chunk) {
  const uint32_t stringCount = GameFile_StringCount();
  // Two entries may share one block of code: patch each block once.
  std::unordered_set<uint32_t> done;
  // The constant index of each string-table entry, made on its first use (0: not yet).
  std::vector<uint32_t> constants(stringCount, VM_STRING_CONSTANT_NONE);
  for (uint32_t i = 0; i < g_Code.entries.size(); ++i) {
    const GameCodeEntry& e = g_Code.entries[i];
    if (e.words == nullptr || !done.insert(e.offset).second) continue;
    for (uint32_t pos = 0; pos < e.length;) {
      uint32_t word = 0;
      std::memcpy(&word, reinterpret_cast<const uint8_t*>(e.words) + pos, 4);
      uint32_t size = static_cast<uint32_t>(VM_InstructionSize(word));
      if (size > e.length - pos)
        return GameFile_Error(chunk, "code entry %u: instruction at %u runs past its end", i, pos);
      if (VM_HasExtraOperand(VM_Opcode(word)) && VM_Type1(word) == VMT_STRING) {
        uint32_t index = 0;
        std::memcpy(&index, reinterpret_cast<const uint8_t*>(e.words) + pos + 4, 4);
        if (index >= stringCount)
          return GameFile_Error(chunk, "code entry %u: string %u of %u at %u", i, index, stringCount, pos);
        uint32_t& constant = constants[index];
        if (constant == VM_STRING_CONSTANT_NONE) {
          constant = VM_StringConstant_Add(GameFile_String(index), GameFile_StringLength(index));
          if (constant == VM_STRING_CONSTANT_NONE) return GameFile_Error(chunk, "too many string constants");
        }
        chunk.image.WriteU32(e.offset + pos + 4, constant);
      }
      pos += size;
    }
  }
  return true;
}
