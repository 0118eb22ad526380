// Parse-tree nodes and the pool their child blocks come from.
//
// A node's children are one block of nodes. Blocks of up to 64 nodes come from a pool: a few
// sizes, each with a list of the blocks given back, carved from chunks that grow with the amount
// in use. Longer lists (the statements of a long program) get a block of their own. The chunks
// are large pages (base/large_pages.h) once they reach 2 MiB: a text of megabytes makes a
// tree of tens of megabytes, and touching it page by page would cost more than building it. When
// the last block goes back, the chunks go too.
#include "script/compiler/parse_tree.h"

#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace {

constexpr uint32_t kPooledNodes = 64;  // the largest block from the pool
constexpr int kClassCount = 8;         // blocks of 1, 2, 3, 4, 8, 16, 32 and 64 nodes
constexpr size_t kFirstChunk = size_t{64} << 10;
constexpr size_t kLargestChunk = size_t{32} << 20;
constexpr size_t kOwnChunk = size_t{2} << 20;  // a tree expected to take this much gets its own

// The capacity a list of `count` nodes gets: the pool's sizes, then powers of two.
uint32_t RoundCapacity(uint32_t count) {
  if (count <= 4) return count;
  uint32_t capacity = 8;
  while (capacity < count && capacity < (uint32_t{1} << 31)) capacity *= 2;
  return capacity;
}

size_t BlockBytes(uint32_t capacity) { return static_cast<size_t>(capacity) * sizeof(CodeNode); }

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer every block is a heap block of its own, so that reads of a block
// that was given back are caught.
CodeNode* TakeBlock(uint32_t capacity) {
  auto* block = static_cast<CodeNode*>(LargePages_Alloc(BlockBytes(capacity)));
  if (block == nullptr) throw std::bad_alloc();
  return block;
}
void GiveBlock(CodeNode* block, uint32_t capacity) { LargePages_Free(block, BlockBytes(capacity)); }
#else
int ClassOf(uint32_t capacity) {
  switch (capacity) {
    case 1: return 0;
    case 2: return 1;
    case 3: return 2;
    case 4: return 3;
    case 8: return 4;
    case 16: return 5;
    case 32: return 6;
    default: return 7;
  }
}

struct FreeBlock {
  FreeBlock* next;
};

struct Chunk {
  void* memory;
  size_t bytes;
};

struct Pool {
  FreeBlock* free[kClassCount] = {};
  char* next = nullptr;  // the unused end of the newest chunk
  char* end = nullptr;
  std::vector<Chunk> chunks;
  size_t chunkBytes = 0;  // all chunks together
  size_t blocksInUse = 0;
};

Pool g_Pool;

// Drops the chunks once no block is in use any more.
void ReleaseChunks() {
  for (const Chunk& c : g_Pool.chunks) LargePages_Free(c.memory, c.bytes);
  g_Pool.chunks.clear();
  for (FreeBlock*& f : g_Pool.free) f = nullptr;
  g_Pool.next = nullptr;
  g_Pool.end = nullptr;
  g_Pool.chunkBytes = 0;
}

// A new chunk to carve from; what the last one has left stays unused.
bool AddChunk(size_t size) {
  void* memory = LargePages_Alloc(size);
  if (memory == nullptr) return false;
  g_Pool.chunks.push_back({memory, size});
  g_Pool.chunkBytes += size;
  g_Pool.next = static_cast<char*>(memory);
  g_Pool.end = g_Pool.next + size;
  return true;
}

CodeNode* TakeBlock(uint32_t capacity) {
  const size_t bytes = BlockBytes(capacity);
  if (capacity > kPooledNodes) {
    auto* block = static_cast<CodeNode*>(LargePages_Alloc(bytes));
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  const int c = ClassOf(capacity);
  ++g_Pool.blocksInUse;
  if (FreeBlock* f = g_Pool.free[c]) {
    g_Pool.free[c] = f->next;
    return reinterpret_cast<CodeNode*>(f);
  }
  if (static_cast<size_t>(g_Pool.end - g_Pool.next) < bytes) {
    // Each new chunk is as large as all before it together: few chunks, little left unused.
    size_t size = g_Pool.chunkBytes < kFirstChunk ? kFirstChunk : g_Pool.chunkBytes;
    if (size > kLargestChunk) size = kLargestChunk;
    if (!AddChunk(size)) {
      --g_Pool.blocksInUse;
      throw std::bad_alloc();
    }
  }
  auto* block = reinterpret_cast<CodeNode*>(g_Pool.next);
  g_Pool.next += bytes;
  return block;
}

void GiveBlock(CodeNode* block, uint32_t capacity) {
  if (capacity > kPooledNodes) {
    LargePages_Free(block, BlockBytes(capacity));
    return;
  }
  auto* f = reinterpret_cast<FreeBlock*>(block);
  const int c = ClassOf(capacity);
  f->next = g_Pool.free[c];
  g_Pool.free[c] = f;
  if (--g_Pool.blocksInUse == 0) ReleaseChunks();
}
#endif

}  // namespace

void CodeNode_ExpectNodes(size_t count) {
  const size_t bytes = count * sizeof(CodeNode);
  // Pages of the chunk that are never written are never touched: a guess too high costs nothing.
  if (bytes < kOwnChunk || bytes > (size_t{1} << 40)) return;
#if !defined(__SANITIZE_ADDRESS__)
  if (static_cast<size_t>(g_Pool.end - g_Pool.next) < bytes) AddChunk(bytes);
#endif
}

CodeNodeList& CodeNodeList::operator=(CodeNodeList&& o) noexcept {
  if (this != &o) {
    clear();
    data_ = o.data_;
    size_ = o.size_;
    capacity_ = o.capacity_;
    o.data_ = nullptr;
    o.size_ = 0;
    o.capacity_ = 0;
  }
  return *this;
}

void CodeNodeList::Grow(uint32_t capacity) {
  capacity = RoundCapacity(capacity);
  CodeNode* block = TakeBlock(capacity);
  if (size_ > 0) std::memcpy(static_cast<void*>(block), static_cast<const void*>(data_), BlockBytes(size_));
  if (data_ != nullptr) GiveBlock(data_, capacity_);
  data_ = block;
  capacity_ = capacity;
}

void CodeNodeList::resize(size_t count) {
  const auto n = static_cast<uint32_t>(count);
  if (n > capacity_) Grow(n);
  while (size_ < n) new (data_ + size_++) CodeNode();
  while (size_ > n) data_[--size_].~CodeNode();
}

void CodeNodeList::clear() {
  if (data_ == nullptr) return;
  for (uint32_t i = 0; i < size_; ++i) data_[i].~CodeNode();
  GiveBlock(data_, capacity_);
  data_ = nullptr;
  size_ = 0;
  capacity_ = 0;
}

void CodeNode::Reset() {
  kind = NODE_EMPTY;
  value = 0;
  scope = 0;
  position = 0;
  CompilerValue_Free(&constant);
  children.clear();
}

CodeNode::CodeNode(CodeNode&& o) noexcept
    : kind(o.kind), value(o.value), scope(o.scope), position(o.position), constant(o.constant),
      children(std::move(o.children)) {
  o.constant.val = 0.0;
  o.constant.kind = VALUE_REAL;
}

CodeNode& CodeNode::operator=(CodeNode&& o) noexcept {
  if (this != &o) {
    CompilerValue_Free(&constant);
    kind = o.kind;
    value = o.value;
    scope = o.scope;
    position = o.position;
    constant = o.constant;
    children = std::move(o.children);
    o.constant.val = 0.0;
    o.constant.kind = VALUE_REAL;
  }
  return *this;
}
