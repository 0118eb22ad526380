// Maps of script values. Iteration follows the hash order that scripts can observe (buckets by
// the low bits of each key's CRC-32, oldest first inside a bucket); lookups go through a
// separate open-addressing index on the full hash and the key itself, so many keys never turn
// into long chain walks and keys that share a CRC-32 stay distinct.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

struct DS_MapNode {
  RValue key;
  RValue value;
  int32_t prev;  // node ids inside the key's bucket; -1 for none
  int32_t next;
  uint32_t hash;
  int32_t inUse;
};

class CDS_Map {
 public:
  explicit CDS_Map(int buckets = 4096);
  virtual ~CDS_Map();

  static uint32_t Hash(const RValue* key);
  static bool SameKey(const RValue* a, const RValue* b);

  DS_MapNode* Find(const RValue* key);
  bool Add(const RValue* key, const RValue* value);
  void Set(const RValue* key, const RValue* value, RValue* oldValue = nullptr);
  bool Replace(const RValue* key, const RValue* value);
  bool Delete(const RValue* key);
  bool Exists(const RValue* key) { return Find(key) != nullptr; }
  int Size() const { return m_Count; }
  bool Empty() const { return m_Count == 0; }

  DS_MapNode* FindFirst();
  DS_MapNode* FindLast();
  DS_MapNode* FindNext(const RValue* key);
  DS_MapNode* FindPrevious(const RValue* key);

  // Takes every entry of the source; ownership marks are not copied (one owner per child).
  void Copy(CDS_Map* source);
  // Destroys the structures that marked values own, then removes every entry.
  void Clear();
  char* WriteToString();
  bool ReadFromString(const char* text);

  // Room for `entries` entries in all, so that a map filled to a known size (a decoded object)
  // takes no more memory than its entries need.
  void Reserve(int entries);
  // Appends an entry without looking for the key first (text reading, copies).
  void Append(const RValue* key, const RValue* value);
  int BucketCount() const { return static_cast<int>(m_Mask) + 1; }
  bool IsClearing() const { return m_Clearing; }

  // Iteration by node id: -1 ends.
  int FirstId() const;
  int NextId(int id) const;
  DS_MapNode* Node(int id) { return &m_pNodes[id]; }

 private:
  int FindId(const RValue* key, uint32_t hash) const;
  int NewNode(const RValue* key, const RValue* value, uint32_t hash);
  void LinkInBucket(int id);
  void UnlinkFromBucket(int id);
  void IndexInsert(int id);
  void IndexRemove(int id);
  void IndexGrow();
  void RemoveNode(int id);
  void RemoveAll();
  int LastId() const;
  int PrevId(int id) const;

  uint32_t m_Mask;
  int32_t m_Count = 0;
  int32_t* m_pBucketFirst = nullptr;
  int32_t* m_pBucketLast = nullptr;
  DS_MapNode* m_pNodes = nullptr;
  int32_t m_NodeCapacity = 0;
  int32_t m_NodeUsed = 0;   // ids below this have been handed out
  int32_t m_FreeNode = -1;  // free ids, linked through next
  int32_t* m_pIndex = nullptr;
  uint32_t m_IndexMask = 0;
  bool m_MayHaveDuplicates = false;  // entries appended without a presence check
  bool m_Clearing = false;
};
