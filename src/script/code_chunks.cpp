#include "script/code_chunks.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/console.h"
#include "base/large_pages.h"
#include "base/load_workers.h"
#include "script/error.h"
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

// A code chunk at least this large is worked on by several workers.
uint32_t g_SplitMinimum = 1u << 20;

// The most entries a worker's list of patches reserves before it is filled.
constexpr size_t kMostReserved = size_t{1} << 23;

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

// The same walk split over workers, for a large code chunk, in three steps. First each worker
// walks whole chains without writing anything: it checks every link, marks each operand word it
// visits in a bitmap of its own and notes the new value. Then the bitmaps are compared: when every
// link was sound and no word was visited twice (by one chain or two), no chain could ever have
// read a word that another step of the walk above had written, so the noted values are exactly
// that walk's result, and the workers write them. Otherwise (a bad link, an unaligned reference,
// chains that meet) nothing has been written and the walk above runs instead, giving the same
// faults and the same partial result as always.
template <typename Patch>
bool WalkChainsSplit(const GameChunk& chunk, const std::vector<ChainRecord>& records, Patch patch) {
  const GameFileReader code = chunk.image.Sub(g_Code.chunkBegin, g_Code.chunkEnd - g_Code.chunkBegin);
  uint8_t* image = const_cast<uint8_t*>(code.ImageData());
  if (image == nullptr || code.Empty()) return WalkChains(chunk, records, patch);
  const uint32_t firstWord = code.Begin() / 4;
  const size_t bitmapWords = (code.End() / 4 - firstWord) / 64 + 2;
  struct Patched {
    uint32_t offset;
    uint32_t value;
  };
  struct Worker {
    uint64_t* visited = nullptr;
    std::vector<Patched, LargePageAllocator<Patched>> patches;
  };
  const size_t workers = LoadWorkers_Count();
  std::vector<Worker> work(workers);
  // Room for every reference any worker may note, up to a bound: a block mapped for it takes
  // memory only where it is written, while a list that grows is copied into fresh memory each
  // time, touching it twice.
  uint64_t references = 0;
  for (const ChainRecord& rec : records) references += rec.count;
  for (Worker& w : work) w.patches.reserve(static_cast<size_t>(std::min<uint64_t>(references, kMostReserved)));
  // The bitmaps in one block; each worker clears its own.
  const size_t bitmapBytes = workers * bitmapWords * sizeof(uint64_t);
  auto* bitmaps = static_cast<uint64_t*>(LargePages_Alloc(bitmapBytes));
  if (bitmaps == nullptr) return WalkChains(chunk, records, patch);
  struct FreeBitmaps {
    uint64_t* p;
    size_t bytes;
    ~FreeBitmaps() { LargePages_Free(p, bytes); }
  } freeBitmaps{bitmaps, bitmapBytes};
  for (size_t w = 0; w < workers; ++w) work[w].visited = bitmaps + w * bitmapWords;
  std::atomic<size_t> next{0};
  std::atomic<bool> giveUp{false};
  constexpr size_t kGroup = 32;
  auto walk = [&](size_t worker) {
    uint64_t* visited = work[worker].visited;
    auto& patches = work[worker].patches;
    std::memset(visited, 0, bitmapWords * sizeof(uint64_t));
    for (size_t first; (first = next.fetch_add(kGroup, std::memory_order_relaxed)) < records.size();) {
      ChainCursor cursors[kGroup];
      size_t active = 0;
      for (size_t r = first; r < records.size() && r < first + kGroup; ++r)
        if (records[r].count > 0) cursors[active++] = ChainCursor{r, records[r].first, 0};
      while (active > 0) {
        if (giveUp.load(std::memory_order_relaxed)) return;
        for (size_t c = 0; c < active;) {
          ChainCursor& cur = cursors[c];
          if (cur.offset < 0 || cur.offset > UINT32_MAX - 8 || cur.offset % 4 != 0 ||
              !code.Contains(static_cast<uint32_t>(cur.offset), 8)) {
            giveUp.store(true, std::memory_order_relaxed);
            return;
          }
          const uint32_t at = static_cast<uint32_t>(cur.offset) + 4;
          const uint32_t word = at / 4 - firstWord;
          uint64_t& bits = visited[word >> 6];
          const uint64_t bit = uint64_t{1} << (word & 63);
          if (bits & bit) {
            giveUp.store(true, std::memory_order_relaxed);
            return;
          }
          bits |= bit;
          uint32_t operand = 0;
          std::memcpy(&operand, image + at, 4);
          int64_t distance = 0;
          patches.push_back(Patched{at, patch(cur.record, operand, &distance)});
          cur.offset += distance;
          if (++cur.done == records[cur.record].count) {
            cur = cursors[--active];
            continue;
          }
          if (cur.offset >= 0 && cur.offset < static_cast<int64_t>(code.ImageSize()))
            __builtin_prefetch(image + cur.offset);
          ++c;
        }
      }
    }
  };
  LoadWorkers_ForEach(workers, walk);
  constexpr size_t kPiece = 1 << 14;
  if (!giveUp.load()) {
    // The bitmaps are compared stretch by stretch.
    auto compare = [&](size_t piece) {
      for (size_t i = piece * kPiece; i < bitmapWords && i < (piece + 1) * kPiece; ++i) {
        uint64_t seen = 0;
        for (const Worker& w : work) {
          if (seen & w.visited[i]) {
            giveUp.store(true, std::memory_order_relaxed);
            return;
          }
          seen |= w.visited[i];
        }
      }
    };
    LoadWorkers_ForEachPiece(workers, (bitmapWords + kPiece - 1) / kPiece, compare);
  }
  if (giveUp.load()) return WalkChains(chunk, records, patch);
  // The noted values are written in pieces of each worker's list.
  std::vector<std::pair<size_t, size_t>> pieces;
  for (size_t w = 0; w < workers; ++w)
    for (size_t from = 0; from < work[w].patches.size(); from += kPiece) pieces.emplace_back(w, from);
  auto write = [&](size_t piece) {
    const auto& list = work[pieces[piece].first].patches;
    const size_t end = std::min(list.size(), pieces[piece].second + kPiece);
    for (size_t n = pieces[piece].second; n < end; ++n) std::memcpy(image + list[n].offset, &list[n].value, 4);
  };
  LoadWorkers_ForEachPiece(workers, pieces.size(), write);
  return true;
}

template <typename Patch>
bool WalkAllChains(const GameChunk& chunk, const std::vector<ChainRecord>& records, Patch patch) {
  if (g_Code.chunkEnd - g_Code.chunkBegin >= g_SplitMinimum && LoadWorkers_Count() > 1)
    return WalkChainsSplit(chunk, records, patch);
  return WalkChains(chunk, records, patch);
}

// A variable or function the player does not know: a fatal error, shown as every error is (the
// error form where a display is present, the program-output console), then the load fails and
// the start-up ends. `kind` is "variable" or "function".
bool FailMissingName(const GameChunk& chunk, const char* kind, const char* name) {
  const std::string text = std::string("Error on load\nUnable to find ") + kind + " " + name + "\n";
  Error_Show(text.c_str(), true);
  return GameFile_Error(chunk, "%.*s", static_cast<int>(text.size() - 1), text.c_str());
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
    if (id < 0) return FailMissingName(chunk, "variable", records[r].name);
    ids[r] = static_cast<uint32_t>(id) & VARWORD_ID_MASK;
  }
  return WalkAllChains(chunk, records, [&ids](size_t r, uint32_t old, int64_t* distance) {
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
      return FailMissingName(chunk, "function", records[r].name);
    indexes[r] = static_cast<uint32_t>(index);
  }
  return WalkAllChains(chunk, records, [&indexes](size_t r, uint32_t old, int64_t* distance) {
    *distance = static_cast<int32_t>(old);
    return indexes[r];
  });
}

namespace {

// The unique blocks of code in table order: two entries may share one block, which is patched
// once, for the first of them.
std::vector<uint32_t> UniqueEntries() {
  std::unordered_set<uint32_t> done;
  std::vector<uint32_t> order;
  order.reserve(g_Code.entries.size());
  for (uint32_t i = 0; i < g_Code.entries.size(); ++i) {
    const GameCodeEntry& e = g_Code.entries[i];
    if (e.words != nullptr && done.insert(e.offset).second) order.push_back(i);
  }
  return order;
}

// Whether the blocks can be scanned apart: none overlaps another. (Overlapping blocks would see
// each other's patches, so only the one-after-another order gives their result.)
bool BlocksApart(const std::vector<uint32_t>& order, uint64_t* bytes) {
  std::vector<std::pair<uint32_t, uint32_t>> spans;
  spans.reserve(order.size());
  *bytes = 0;
  for (uint32_t i : order) {
    spans.emplace_back(g_Code.entries[i].offset, g_Code.entries[i].length);
    *bytes += g_Code.entries[i].length;
  }
  std::sort(spans.begin(), spans.end());
  for (size_t k = 1; k < spans.size(); ++k)
    if (static_cast<uint64_t>(spans[k - 1].first) + spans[k - 1].second > spans[k].first) return false;
  return true;
}

// The string operands of one block in order, up to its first fault.
struct StringOperand {
  uint32_t offset;  // file offset of the operand word
  uint32_t index;   // the string-table index it holds
};

// The string operands a worker finds go to blocks of its own, each taken with room for the
// operands of many blocks and never grown (a list that grows is copied into fresh memory each
// time, so its pages are touched twice, and a fresh page costs a fault). A block's run lies in
// one of them: a block of n bytes holds at most n / 8 string operands (each takes an instruction
// word and the operand), and a block with less room left than that is put aside for a new one.
static_assert(VM_InstructionSize(VM_Encode(OP_PUSH, VMT_STRING)) == 8);
class OperandSegments {
 public:
  OperandSegments() = default;
  OperandSegments(const OperandSegments&) = delete;
  OperandSegments& operator=(const OperandSegments&) = delete;
  ~OperandSegments() {
    for (const Segment& g : segments_) LargePages_Free(g.operands, g.capacity * sizeof(StringOperand));
  }
  // Room for the string operands of a block of `bytes` bytes; null when there is no memory.
  StringOperand* RoomFor(uint32_t bytes) {
    const size_t most = bytes / 8;
    if (segments_.empty() || segments_.back().capacity - used_ < most) {
      const size_t capacity = std::max(kSegment, most);
      auto* operands = static_cast<StringOperand*>(LargePages_Alloc(capacity * sizeof(StringOperand)));
      if (operands == nullptr) return nullptr;
      segments_.push_back(Segment{operands, capacity});
      used_ = 0;
    }
    return segments_.back().operands + used_;
  }
  // The last block's run took `count` of the room.
  void Used(size_t count) { used_ += count; }

 private:
  static constexpr size_t kSegment = size_t{1} << 18;  // 2 MiB of operands
  struct Segment {
    StringOperand* operands;
    size_t capacity;
  };
  std::vector<Segment> segments_;
  size_t used_ = 0;
};

// A block's string operands in order, up to its first fault (if any).
struct BlockScan {
  const StringOperand* operands = nullptr;
  size_t count = 0;
  enum Fault : uint8_t { kNone, kRunsPast, kBadString, kNoMemory } fault = kNone;
  uint32_t faultPos = 0, faultIndex = 0;
};

// Types whose operand takes 4 bytes.
constexpr uint32_t FourByteOperandTypes() {
  uint32_t mask = 0;
  for (uint32_t t = 0; t < 16; ++t)
    if (VM_TypeSize(t) == 4) mask |= 1u << t;
  return mask;
}

// Finds the string operands of a block. The length of each instruction is taken by a branch for
// the usual ones (no operand, or a 4-byte one) rather than worked out from the word: the
// processor then guesses where the next instruction starts and reads ahead, instead of waiting
// for each word before it can read the next (one instruction after another is what the scan
// costs). Every length is still checked against the block.
void ScanBlock(const GameCodeEntry& e, uint32_t stringCount, StringOperand* out, BlockScan* scan) {
  scan->operands = out;
  scan->count = 0;
  if (out == nullptr) {
    scan->fault = BlockScan::kNoMemory;
    return;
  }
  constexpr uint32_t kFourByte = FourByteOperandTypes();
  const auto* bytes = reinterpret_cast<const uint8_t*>(e.words);
  const uint32_t length = e.length;
  StringOperand* next = out;
  uint32_t pos = 0;
  while (pos < length) {
    uint32_t word = 0;
    std::memcpy(&word, bytes + pos, 4);
    if (!VM_HasExtraOperand(VM_Opcode(word))) {
      if (length - pos < 4) break;
      pos += 4;
      continue;
    }
    const uint32_t type = VM_Type1(word);
    if (type == VMT_STRING) {
      if (length - pos < 8) break;
      uint32_t index = 0;
      std::memcpy(&index, bytes + pos + 4, 4);
      if (index >= stringCount) {
        scan->fault = BlockScan::kBadString;
        scan->faultPos = pos;
        scan->faultIndex = index;
        break;
      }
      *next++ = StringOperand{e.offset + pos + 4, index};
      pos += 8;
      continue;
    }
    if ((kFourByte >> type) & 1) {
      if (length - pos < 8) break;
      pos += 8;
      continue;
    }
    const uint32_t size = static_cast<uint32_t>(VM_InstructionSize(word));
    if (size > length - pos) break;
    pos += size;
  }
  scan->count = static_cast<size_t>(next - out);
  if (pos < length && scan->fault == BlockScan::kNone) {
    scan->fault = BlockScan::kRunsPast;
    scan->faultPos = pos;
  }
}

// One block after another: each string gets its constant on first use.
bool PatchStringsInOrder(const GameChunk& chunk, const std::vector<uint32_t>& order) {
  const uint32_t stringCount = GameFile_StringCount();
  // The constant index of each string-table entry, made on its first use (0: not yet).
  std::vector<uint32_t> constants(stringCount, VM_STRING_CONSTANT_NONE);
  for (uint32_t i : order) {
    const GameCodeEntry& e = g_Code.entries[i];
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

// The same result in three steps: the workers scan the blocks for string operands; then, in
// block order, each string met for the first time gets its constant (so the constant table is
// filled in the same order as above, and the same fault stops the pass at the same place); then
// the workers write the constants into the operands that the in-order pass would have reached.
bool PatchStringsSplit(const GameChunk& chunk, const std::vector<uint32_t>& order) {
  const uint32_t stringCount = GameFile_StringCount();
  const size_t blocks = order.size();
  std::vector<BlockScan> scans(blocks);
  const size_t workers = LoadWorkers_Count();
  std::vector<OperandSegments> segments(workers);
  constexpr size_t kBatch = 8;
  std::atomic<size_t> next{0};
  auto scan = [&](size_t worker) {
    for (size_t first; (first = next.fetch_add(kBatch, std::memory_order_relaxed)) < blocks;)
      for (size_t k = first; k < blocks && k < first + kBatch; ++k) {
        const GameCodeEntry& e = g_Code.entries[order[k]];
        ScanBlock(e, stringCount, segments[worker].RoomFor(e.length), &scans[k]);
        segments[worker].Used(scans[k].count);
      }
  };
  LoadWorkers_ForEach(workers, scan);
  // Without memory for the operands nothing has been changed yet: the pass in order runs.
  for (const BlockScan& sc : scans)
    if (sc.fault == BlockScan::kNoMemory) return PatchStringsInOrder(chunk, order);

  // The strings in the order of their first use, up to the first fault of a scan.
  struct FirstUse {
    uint32_t index;
    uint32_t block;
    uint32_t operand;
  };
  std::vector<FirstUse> fresh;
  std::vector<uint64_t> seen((static_cast<size_t>(stringCount) + 63) / 64, 0);
  // Where the in-order pass stops: blocks before `stopBlock` whole, then `stopOperand`
  // operands of that block.
  size_t stopBlock = blocks, stopOperand = 0;
  for (size_t k = 0; k < blocks; ++k) {
    const BlockScan& sc = scans[k];
    for (size_t n = 0; n < sc.count; ++n) {
      const uint32_t index = sc.operands[n].index;
      uint64_t& bits = seen[index >> 6];
      const uint64_t bit = uint64_t{1} << (index & 63);
      if (bits & bit) continue;
      bits |= bit;
      fresh.push_back(FirstUse{index, static_cast<uint32_t>(k), static_cast<uint32_t>(n)});
    }
    if (sc.fault != BlockScan::kNone) {
      stopBlock = k;
      stopOperand = sc.count;
      break;
    }
  }
  // Their texts and hashes, worked out by the workers (each lookup is a read at an
  // unpredictable place).
  std::vector<const char*> texts(fresh.size());
  std::vector<uint32_t> lengths(fresh.size()), hashes(fresh.size()), added(fresh.size());
  constexpr size_t kLookPiece = 4096;
  auto look = [&](size_t piece) {
    for (size_t j = piece * kLookPiece; j < fresh.size() && j < (piece + 1) * kLookPiece; ++j) {
      texts[j] = GameFile_String(fresh[j].index);
      lengths[j] = GameFile_StringLength(fresh[j].index);
      hashes[j] = VM_StringConstant_Hash(texts[j], lengths[j]);
    }
  };
  LoadWorkers_ForEachPiece(workers, (fresh.size() + kLookPiece - 1) / kLookPiece, look);
  const size_t made =
      VM_StringConstant_AddMany(texts.data(), lengths.data(), hashes.data(), fresh.size(), added.data());
  std::vector<uint32_t> constants(stringCount, VM_STRING_CONSTANT_NONE);
  for (size_t j = 0; j < made; ++j) constants[fresh[j].index] = added[j];
  bool ok = true;
  if (made < fresh.size()) {
    ok = GameFile_Error(chunk, "too many string constants");
    stopBlock = fresh[made].block;
    stopOperand = fresh[made].operand;
  } else if (stopBlock < blocks) {
    const BlockScan& sc = scans[stopBlock];
    const uint32_t i = order[stopBlock];
    if (sc.fault == BlockScan::kRunsPast)
      ok = GameFile_Error(chunk, "code entry %u: instruction at %u runs past its end", i, sc.faultPos);
    else
      ok = GameFile_Error(chunk, "code entry %u: string %u of %u at %u", i, sc.faultIndex, stringCount, sc.faultPos);
  }

  uint8_t* image = const_cast<uint8_t*>(chunk.image.ImageData());
  next.store(0, std::memory_order_relaxed);
  const size_t written = stopBlock < blocks ? stopBlock + 1 : blocks;
  auto write = [&](size_t) {
    for (size_t first; (first = next.fetch_add(kBatch, std::memory_order_relaxed)) < written;) {
      for (size_t k = first; k < written && k < first + kBatch; ++k) {
        const BlockScan& sc = scans[k];
        const size_t count = k == stopBlock ? stopOperand : sc.count;
        for (size_t n = 0; n < count; ++n) {
          const uint32_t constant = constants[sc.operands[n].index];
          // The offsets come from blocks checked to lie inside the code chunk.
          std::memcpy(image + sc.operands[n].offset, &constant, 4);
        }
      }
    }
  };
  LoadWorkers_ForEach(workers, write);
  return ok;
}

}  // namespace

void GameCode_SetSplitMinimum(uint32_t bytes) { g_SplitMinimum = bytes; }

bool CODE_PatchStrings(const GameChunk& chunk) {
  const std::vector<uint32_t> order = UniqueEntries();
  uint64_t bytes = 0;
  if (BlocksApart(order, &bytes) && bytes >= g_SplitMinimum && LoadWorkers_Count() > 1)
    return PatchStringsSplit(chunk, order);
  return PatchStringsInOrder(chunk, order);
}
