// The store of user variables of one scope: every instance owns one, and one more holds the
// global variables. Variables are keyed by their numeric id (user ids start at 100000); names
// are only looked up when a list is written out, read back or printed.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

class IBuffer;
struct tagIConsole;

// One variable. While released, chainNext links the node into the process-wide free list.
struct VariableNode {
  VariableNode* bucketNext;  // next node of the same bucket
  VariableNode* chainNext;   // next node of the all-nodes chain (or of the free list)
  RValue value;
  int32_t id;
};

class CVariableList {
 public:
  static constexpr int BUCKET_COUNT = 64;
  static constexpr int BUCKET_MASK = BUCKET_COUNT - 1;

  CVariableList();
  virtual ~CVariableList();
  CVariableList(const CVariableList&) = delete;
  CVariableList& operator=(const CVariableList&) = delete;

  // Reads variable id (index -1: the whole value, else one array element) into out.
  // A missing variable reads as real 0 and succeeds, or, with the missing-variable option set,
  // reads as real 12345678.9 and fails. A bad array index fails with real 0.
  bool GetVar(int id, int index, RValue* out);
  // Creates the variable when missing, then stores value (copied) whole or into one element.
  void SetVar(int id, int index, RValue* value);
  // Creates the variable holding real 0 unless it exists.
  void Declare(int id);
  bool Exists(int id) const;
  // Frees every value and moves every node to the free list.
  void Clear();
  // Frees every value but keeps the variables (each becomes real 0).
  void FreeValues();
  // Replaces the contents with deep copies of other's variables (arrays duplicated).
  void Assign(CVariableList* other);
  // The variable-list format: an s32 count, then per variable its name and its value.
  void Serialise(IBuffer* buffer);
  // Clears the list, then reads the variable-list format. Names the game does not know are
  // warned about and skipped. Returns false when the data is malformed (count out of range,
  // data ends early); what was read up to that point stays.
  bool DeSerialise(IBuffer* buffer);
  // Prints every variable as "name(id) = value" on the console.
  void Dump(tagIConsole* console);

  int Count() const { return m_count; }
  // Visits every variable in the list's observable order: bucket 0 to 63, each bucket from its
  // head (newest first). The callback must not add or remove variables.
  template <typename F>
  void ForEach(F&& visit) const {
    for (int b = 0; b < BUCKET_COUNT; ++b)
      for (VariableNode* n = m_buckets[b]; n != nullptr; n = n->bucketNext) visit(n);
  }

  VariableNode* m_buckets[BUCKET_COUNT];
  VariableNode* m_chain;  // every node of the list, newest first
  int32_t m_count;
  // Changes whenever nodes leave the list (Clear) and differs between any two lists ever
  // made: a node found in this list stays its node while the list and generation are the same
  // (nodes are never moved or removed one by one), so readers may keep node pointers.
  uint64_t m_generation;

 private:
  VariableNode* FindNode(int id) const;
  VariableNode* AddNode(int id);
};

// Prints one value the way the variable dump shows it ("%d" for whole reals, "%f" otherwise,
// strings in double quotes, arrays as nested braces of at most 30 by 30 elements).
void RValue_Print(tagIConsole* console, const RValue* value);

// The missing-variable option: false (default) makes a read of a missing variable give real 0
// and succeed; true makes it give real 12345678.9 and fail. Set by the options loader.
void Variable_SetMissingVariablesFail(bool fail);
bool Variable_GetMissingVariablesFail();

// The value a missing variable reads as while the option is set.
constexpr double MISSING_VARIABLE_VALUE = 12345678.9;

// Number of nodes waiting in the shared free list (for tests and memory statistics).
int VariableList_FreeNodeCount();
