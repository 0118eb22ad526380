// Maps: bucket lists for the observable order, an open-addressing index for lookups.
#include "script/ds/ds_map_class.h"

#include <cstring>
#include <vector>

#include "base/crc32.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "script/ds/ds_containers.h"
#include "script/ds/ds_tables.h"
#include "script/ds/ds_values.h"

namespace {

// A map holds as many entries as a list holds values; its node block stays below 4 GiB.
constexpr int32_t kMaxNodes = static_cast<int32_t>(DS_MAX_VALUES);
// Node block sizes are computed and passed to the allocator as uint32_t, so this check is what
// keeps the product in NewNode and Reserve from wrapping at the largest capacity.
static_assert(static_cast<uint64_t>(DS_MAX_VALUES) * sizeof(DS_MapNode) < (uint64_t(1) << 32));

// Every use of the index must derive an entry's home slot through this function and m_IndexMask.
// The multiplier is odd, so two different hashes stay different until the mask is applied.
inline uint32_t Spread(uint32_t h) { return h * 0x9E3779B1u; }

}  // namespace

// Rounds the bucket count up to a power of two so that a mask can pick the bucket: 100 gives 128
// buckets and m_Mask 127, while 0 or less gives one bucket and m_Mask 0.
CDS_Map::CDS_Map(int buckets) {
  if (buckets < 1) buckets = 1;
  if (buckets > (1 << 20)) buckets = 1 << 20;  // bucket arrays stay at a few MiB
  uint32_t n = 1;
  while (n < static_cast<uint32_t>(buckets)) n <<= 1;
  // The bucket arrays wait for the first entry (LinkInBucket): a map that stays empty, as many
  // decoded from a text do, is the object alone.
  m_Mask = n - 1;
}

// RemoveAll, reached through Clear, keeps the bucket block for reuse, so it has to be freed here.
// m_pBucketLast points into that same block and must not be freed separately.
CDS_Map::~CDS_Map() {
  Clear();
  if (m_pNodes) QX_FREE(m_pNodes);
  if (m_pIndex) QX_FREE(m_pIndex);
  if (m_pBucketFirst) QX_FREE(m_pBucketFirst);
}

// A text key is its text, whatever marks its kind word carries (its storage is a pointer that
// no later lookup could give again).
uint32_t CDS_Map::Hash(const RValue* key) {
  // A string without text hashes like the empty text, matching SameKey, which treats the two as
  // equal.
  if (RValue_GetKind(key) == VALUE_STRING) return CalcCRC_string(key->str ? key->str : "");
  return CalcCRC(&key->val, 8);
}

// Values that are not texts are compared by kind and by the bytes of val, not as numbers: 0.0 and
// -0.0 are two keys, and a NaN finds an entry with the same bits.
bool CDS_Map::SameKey(const RValue* a, const RValue* b) {
  bool ta = RValue_GetKind(a) == VALUE_STRING, tb = RValue_GetKind(b) == VALUE_STRING;
  if (ta != tb) return false;
  if (ta) return std::strcmp(a->str ? a->str : "", b->str ? b->str : "") == 0;
  return RValue_GetKind(a) == RValue_GetKind(b) && std::memcmp(&a->val, &b->val, 8) == 0;
}

// Linear probing from the home slot. An empty slot proves the key absent, and the loop ends
// because the index always has empty slots. Comparing the stored hash first avoids most key
// comparisons; SameKey then separates keys that share a hash.
int CDS_Map::FindId(const RValue* key, uint32_t hash) const {
  if (m_pIndex == nullptr) return -1;
  uint32_t pos = Spread(hash) & m_IndexMask;
  for (;;) {
    int32_t id = m_pIndex[pos];
    if (id < 0) return -1;
    const DS_MapNode& n = m_pNodes[id];
    if (n.hash == hash && SameKey(&n.key, key)) return id;
    pos = (pos + 1) & m_IndexMask;
  }
}

// Starts at 64 slots and doubles after that. Entries are placed again from the hash stored in
// their node, because the home slot changes with the mask; the keys are not read.
void CDS_Map::IndexGrow() {
  uint32_t size = m_pIndex ? (m_IndexMask + 1) * 2 : 64;
  auto* index = static_cast<int32_t*>(QX_ALLOC(size * sizeof(int32_t), false));
  // Filling with 0xFF bytes makes each int32_t slot -1, the mark of an empty slot.
  std::memset(index, 0xFF, size * sizeof(int32_t));
  int32_t* old = m_pIndex;
  // Must be read before m_IndexMask is overwritten below.
  uint32_t oldSize = old ? m_IndexMask + 1 : 0;
  m_pIndex = index;
  m_IndexMask = size - 1;
  for (uint32_t i = 0; i < oldSize; ++i) {
    if (old[i] < 0) continue;
    uint32_t pos = Spread(m_pNodes[old[i]].hash) & m_IndexMask;
    while (m_pIndex[pos] >= 0) pos = (pos + 1) & m_IndexMask;
    m_pIndex[pos] = old[i];
  }
  if (old) QX_FREE(old);
}

// Expects that the key is not in the index yet. Callers adding an entry run this before they raise
// m_Count, hence the + 1: with 64 slots, the 33rd entry gives 66 > 64 and the index grows to 128.
void CDS_Map::IndexInsert(int id) {
  // Keep the index at most half full so that probes stay short.
  if (m_pIndex == nullptr || static_cast<uint32_t>(m_Count + 1) * 2 > m_IndexMask + 1) IndexGrow();
  uint32_t pos = Spread(m_pNodes[id].hash) & m_IndexMask;
  while (m_pIndex[pos] >= 0) pos = (pos + 1) & m_IndexMask;
  m_pIndex[pos] = id;
}

// Leaves no deletion marker behind. Simply emptying the slot would make FindId stop there and miss
// entries that had been pushed past it.
void CDS_Map::IndexRemove(int id) {
  if (m_pIndex == nullptr) return;
  uint32_t pos = Spread(m_pNodes[id].hash) & m_IndexMask;
  while (m_pIndex[pos] != id) {
    if (m_pIndex[pos] < 0) return;
    pos = (pos + 1) & m_IndexMask;
  }
  // Backward-shift deletion: later entries of the probe run move up into the hole.
  uint32_t hole = pos;
  uint32_t next = (hole + 1) & m_IndexMask;
  while (m_pIndex[next] >= 0) {
    uint32_t home = Spread(m_pNodes[m_pIndex[next]].hash) & m_IndexMask;
    // An entry may move into the hole only if the hole is not before its home slot. With the hole
    // at 2, an entry at 3 whose home is 2 moves (1 >= 1), but one at 3 whose home is 3 stays (0 <
    // 1). The mask keeps the distances right when a run wraps past the end.
    if (((next - home) & m_IndexMask) >= ((next - hole) & m_IndexMask)) {
      m_pIndex[hole] = m_pIndex[next];
      hole = next;
    }
    next = (next + 1) & m_IndexMask;
  }
  m_pIndex[hole] = -1;
}

// Reuses a freed id first, then the next unused one, growing the block by doubling from 16.
// Returns -1 when the map is full. Growth can move the block, so node pointers held from before
// are no longer valid, and key and value must not point into this map's nodes.
int CDS_Map::NewNode(const RValue* key, const RValue* value, uint32_t hash) {
  int id;
  if (m_FreeNode >= 0) {
    id = m_FreeNode;
    m_FreeNode = m_pNodes[id].next;
  } else {
    if (m_NodeUsed >= m_NodeCapacity) {
      if (m_NodeCapacity >= kMaxNodes) return -1;
      int32_t cap = m_NodeCapacity ? m_NodeCapacity * 2 : 16;
      if (cap > kMaxNodes) cap = kMaxNodes;
      uint32_t bytes = static_cast<uint32_t>(cap) * sizeof(DS_MapNode);
      m_pNodes = static_cast<DS_MapNode*>(m_pNodes ? QX_REALLOC(m_pNodes, bytes)
                                                    : QX_ALLOC(bytes, false));
      m_NodeCapacity = cap;
    }
    id = m_NodeUsed++;
  }
  DS_MapNode& n = m_pNodes[id];
  // The slot is either raw memory or a removed node, so its old bytes are wiped before values are
  // copied in.
  std::memset(static_cast<void*>(&n), 0, sizeof(n));
  RValue_Copy(&n.key, key);
  RValue_Copy(&n.value, value);
  n.hash = hash;
  n.inUse = 1;
  n.prev = n.next = -1;
  return id;
}

// Sets the capacity to exactly the requested count instead of a doubled one, and does nothing if
// there is already room or the count is above the limit. For 100 entries a new index gets 256
// slots. An index that already exists is left to grow through IndexInsert.
void CDS_Map::Reserve(int entries) {
  if (entries <= m_NodeCapacity || entries > kMaxNodes) return;
  uint32_t bytes = static_cast<uint32_t>(entries) * sizeof(DS_MapNode);
  m_pNodes = static_cast<DS_MapNode*>(m_pNodes ? QX_REALLOC(m_pNodes, bytes) : QX_ALLOC(bytes, false));
  m_NodeCapacity = entries;
  if (m_pIndex != nullptr) return;
  // The index at most half full once every entry is in (see IndexInsert).
  uint32_t size = 2;
  while (size < static_cast<uint32_t>(entries) * 2) size <<= 1;
  m_pIndex = static_cast<int32_t*>(QX_ALLOC(size * sizeof(int32_t), false));
  std::memset(m_pIndex, 0xFF, size * sizeof(int32_t));
  m_IndexMask = size - 1;
}

// Adds the node at the tail of its bucket, which keeps a bucket oldest first even when the node
// reuses a low id.
void CDS_Map::LinkInBucket(int id) {
  if (m_pBucketFirst == nullptr) {
    // Both bucket arrays in one block: a small map is one allocation smaller.
    const size_t bytes = 2 * (static_cast<size_t>(m_Mask) + 1) * sizeof(int32_t);
    m_pBucketFirst = static_cast<int32_t*>(QX_ALLOC(static_cast<uint32_t>(bytes), false));
    m_pBucketLast = m_pBucketFirst + m_Mask + 1;
    std::memset(m_pBucketFirst, 0xFF, bytes);
  }
  uint32_t b = m_pNodes[id].hash & m_Mask;
  int32_t last = m_pBucketLast[b];
  m_pNodes[id].prev = last;
  m_pNodes[id].next = -1;
  if (last >= 0) m_pNodes[last].next = id;
  else m_pBucketFirst[b] = id;
  m_pBucketLast[b] = id;
}

// Needs prev and next to be bucket links still, so it must run before RemoveNode reuses next for
// the free list. Removing a bucket's only entry sets both of its ends back to -1.
void CDS_Map::UnlinkFromBucket(int id) {
  DS_MapNode& n = m_pNodes[id];
  uint32_t b = n.hash & m_Mask;
  if (n.prev >= 0) m_pNodes[n.prev].next = n.next;
  else m_pBucketFirst[b] = n.next;
  if (n.next >= 0) m_pNodes[n.next].prev = n.prev;
  else m_pBucketLast[b] = n.prev;
}

void CDS_Map::Append(const RValue* key, const RValue* value) {
  uint32_t hash = Hash(key);
  // A repeated key does not stop the append: its node is stored, counted and iterated, but left
  // out of the index.
  bool present = FindId(key, hash) >= 0;
  int id = NewNode(key, value, hash);
  if (id < 0) return;
  LinkInBucket(id);
  if (present) m_MayHaveDuplicates = true;  // the earlier entry stays the one found
  else IndexInsert(id);
  ++m_Count;
}

DS_MapNode* CDS_Map::Find(const RValue* key) {
  int id = FindId(key, Hash(key));
  return id >= 0 ? &m_pNodes[id] : nullptr;
}

// Returns false both when the key exists and when the map is full; the map is unchanged in either
// case.
bool CDS_Map::Add(const RValue* key, const RValue* value) {
  uint32_t hash = Hash(key);
  if (FindId(key, hash) >= 0) return false;
  int id = NewNode(key, value, hash);
  if (id < 0) return false;
  LinkInBucket(id);
  IndexInsert(id);
  ++m_Count;
  return true;
}

// An existing entry keeps its node, and so its place in the iteration, but takes the new key value
// as well as the new value. For a new key, oldValue receives the value being set.
void CDS_Map::Set(const RValue* key, const RValue* value, RValue* oldValue) {
  uint32_t hash = Hash(key);
  int id = FindId(key, hash);
  if (id >= 0) {
    DS_MapNode& n = m_pNodes[id];
    if (oldValue) DS_StoreCopy(oldValue, &n.value);
    DS_StoreCopy(&n.key, key);
    DS_StoreCopy(&n.value, value);
    return;
  }
  if (oldValue) DS_StoreCopy(oldValue, value);
  id = NewNode(key, value, hash);
  if (id < 0) return;
  LinkInBucket(id);
  IndexInsert(id);
  ++m_Count;
}

bool CDS_Map::Replace(const RValue* key, const RValue* value) {
  uint32_t hash = Hash(key);
  int id = FindId(key, hash);
  if (id >= 0) {
    DS_StoreCopy(&m_pNodes[id].value, value);
    return true;
  }
  Add(key, value);
  return false;
}

// Does not touch the index; the caller must have taken the id out of it.
void CDS_Map::RemoveNode(int id) {
  DS_MapNode& n = m_pNodes[id];
  UnlinkFromBucket(id);
  RValue_Free(&n.key);
  RValue_Free(&n.value);
  n.inUse = 0;
  n.next = m_FreeNode;
  m_FreeNode = id;
  --m_Count;
}

bool CDS_Map::Delete(const RValue* key) {
  uint32_t hash = Hash(key);
  int id = FindId(key, hash);
  if (id < 0) return false;
  IndexRemove(id);
  // Saved now because RemoveNode overwrites next with the free list link. Entries with equal keys
  // share a bucket and the indexed one is the oldest, so any repeat lies after this node.
  int32_t after = m_pNodes[id].next;
  RValue keyCopy{};
  // The node's key is freed below, and the caller's key may be that very value, so the search for
  // a repeat compares against a copy.
  if (m_MayHaveDuplicates) RValue_Copy(&keyCopy, &m_pNodes[id].key);
  RemoveNode(id);
  if (m_MayHaveDuplicates) {
    // A later entry with the same key (read from a text) becomes the one found.
    for (int32_t j = after; j >= 0; j = m_pNodes[j].next) {
      if (m_pNodes[j].hash == hash && SameKey(&m_pNodes[j].key, &keyCopy)) {
        IndexInsert(j);
        break;
      }
    }
    RValue_Free(&keyCopy);
  }
  return true;
}

int CDS_Map::FirstId() const {
  if (m_pBucketFirst == nullptr) return -1;
  for (uint32_t b = 0; b <= m_Mask; ++b)
    if (m_pBucketFirst[b] >= 0) return m_pBucketFirst[b];
  return -1;
}

int CDS_Map::LastId() const {
  if (m_pBucketLast == nullptr) return -1;
  // The counter is signed and 64 bits wide because an unsigned one would never drop below 0 and
  // end the loop.
  for (int64_t b = m_Mask; b >= 0; --b)
    if (m_pBucketLast[b] >= 0) return m_pBucketLast[b];
  return -1;
}

// Follows the bucket's chain, then takes the head of the next bucket that has entries. The node
// must still be linked, since a removed node's next belongs to the free list.
int CDS_Map::NextId(int id) const {
  if (m_pNodes[id].next >= 0) return m_pNodes[id].next;
  for (uint32_t b = (m_pNodes[id].hash & m_Mask) + 1; b <= m_Mask; ++b)
    if (m_pBucketFirst[b] >= 0) return m_pBucketFirst[b];
  return -1;
}

int CDS_Map::PrevId(int id) const {
  if (m_pNodes[id].prev >= 0) return m_pNodes[id].prev;
  for (int64_t b = static_cast<int64_t>(m_pNodes[id].hash & m_Mask) - 1; b >= 0; --b)
    if (m_pBucketLast[b] >= 0) return m_pBucketLast[b];
  return -1;
}

DS_MapNode* CDS_Map::FindFirst() {
  int id = FirstId();
  return id >= 0 ? &m_pNodes[id] : nullptr;
}

DS_MapNode* CDS_Map::FindLast() {
  int id = LastId();
  return id >= 0 ? &m_pNodes[id] : nullptr;
}

DS_MapNode* CDS_Map::FindNext(const RValue* key) {
  int id = FindId(key, Hash(key));
  if (id < 0) return nullptr;
  id = NextId(id);
  return id >= 0 ? &m_pNodes[id] : nullptr;
}

DS_MapNode* CDS_Map::FindPrevious(const RValue* key) {
  int id = FindId(key, Hash(key));
  if (id < 0) return nullptr;
  id = PrevId(id);
  return id >= 0 ? &m_pNodes[id] : nullptr;
}

void CDS_Map::Copy(CDS_Map* source) {
  if (source == this || source == nullptr) return;
  // The entries are taken before this map is cleared: clearing may destroy the source itself
  // when this map owns it.
  std::vector<RValue> pairs;
  pairs.reserve(static_cast<size_t>(source->m_Count) * 2);
  for (int id = source->FirstId(); id >= 0; id = source->NextId(id)) {
    RValue key{}, value{};
    RValue_Copy(&key, &source->m_pNodes[id].key);
    RValue_Copy(&value, &source->m_pNodes[id].value);
    // The copy holds a child's index but does not own it.
    value.kind = DS_WithoutMarks(value.kind);
    // The vector holds plain records, so the copies made above stay alive until they are freed in
    // the loop below.
    pairs.push_back(key);
    pairs.push_back(value);
  }
  Clear();
  for (size_t i = 0; i < pairs.size(); i += 2) {
    Append(&pairs[i], &pairs[i + 1]);
    RValue_Free(&pairs[i]);
    RValue_Free(&pairs[i + 1]);
  }
}

// Frees the entries without destroying structures they own; Clear does that first. Ids that were
// removed earlier are skipped, as their values are already freed. The bucket block stays, reset to
// -1.
void CDS_Map::RemoveAll() {
  for (int32_t id = 0; id < m_NodeUsed; ++id) {
    if (!m_pNodes[id].inUse) continue;
    RValue_Free(&m_pNodes[id].key);
    RValue_Free(&m_pNodes[id].value);
  }
  if (m_pBucketFirst != nullptr) std::memset(m_pBucketFirst, 0xFF, 2 * (static_cast<size_t>(m_Mask) + 1) * sizeof(int32_t));
  if (m_pNodes) QX_FREE(m_pNodes);
  if (m_pIndex) QX_FREE(m_pIndex);
  m_pNodes = nullptr;
  m_pIndex = nullptr;
  m_IndexMask = 0;
  m_NodeCapacity = m_NodeUsed = 0;
  m_FreeNode = -1;
  m_Count = 0;
  m_MayHaveDuplicates = false;
}

void CDS_Map::Clear() {
  // Destroying a child can lead back to this map when structures own each other, so a nested call
  // returns at once and leaves the work to the outer one.
  if (m_Clearing) return;
  m_Clearing = true;
  for (int id = FirstId(); id >= 0; id = NextId(id)) {
    const RValue& v = m_pNodes[id].value;
    if (DS_IsMapMark(v.kind)) DS_DestroyOwnedMap(Real_ToInt32(v.val));
    else if (DS_IsListMark(v.kind)) DS_DestroyOwnedList(Real_ToInt32(v.val));
  }
  RemoveAll();
  m_Clearing = false;
}
