// The user-variable store of one scope: 64 buckets keyed by the low six bits of the variable id,
// newest variable first in its bucket, and one all-nodes chain for clearing. Released nodes go
// to one process-wide free list and are reused before new memory is taken, so creating and
// destroying instances allocates nothing once the pool is warm.
#include "script/variables/variable_list.h"

#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/buffer/buffer.h"
#include "script/variables/variable_names.h"

namespace {

bool g_MissingVariablesFail = false;

VariableNode* g_FreeNodes = nullptr;
int g_FreeNodeCount = 0;

VariableNode* TakeNode() {
  VariableNode* node = g_FreeNodes;
  if (node != nullptr) {
    g_FreeNodes = node->chainNext;
    --g_FreeNodeCount;
  } else {
    node = static_cast<VariableNode*>(QX_ALLOC(sizeof(VariableNode), true));
  }
  node->bucketNext = nullptr;
  node->chainNext = nullptr;
  node->value = RValue{};
  node->value.kind = VALUE_REAL;
  node->value.val = 0.0;
  node->id = 0;
  return node;
}

void ReleaseNode(VariableNode* node) {
  node->chainNext = g_FreeNodes;
  node->bucketNext = nullptr;
  g_FreeNodes = node;
  ++g_FreeNodeCount;
}

// Bytes a variable entry takes at least in the variable-list format: an empty name (its
// terminator) and a value's kind word.
constexpr int MIN_ENTRY_BYTES = 1 + 4;

int BytesLeft(IBuffer* buffer) { return buffer->m_Size - buffer->m_Cursor; }

bool ReadS32(IBuffer* buffer, int32_t* out) {
  if (BytesLeft(buffer) < 4) return false;
  RValue v{};
  if (buffer->Read(BUFFER_S32, &v) != BUFFER_OK) return false;
  *out = static_cast<int32_t>(v.val);
  return true;
}

}  // namespace

void Variable_SetMissingVariablesFail(bool fail) { g_MissingVariablesFail = fail; }
bool Variable_GetMissingVariablesFail() { return g_MissingVariablesFail; }
int VariableList_FreeNodeCount() { return g_FreeNodeCount; }

namespace {
// Process-wide: every list and every clear takes a new value, so no two ever share one.
uint64_t g_NextGeneration = 0;
}  // namespace

CVariableList::CVariableList()
    : m_buckets{}, m_chain(nullptr), m_count(0), m_generation(++g_NextGeneration) {}

CVariableList::~CVariableList() { Clear(); }

VariableNode* CVariableList::FindNode(int id) const {
  for (VariableNode* n = m_buckets[id & BUCKET_MASK]; n != nullptr; n = n->bucketNext)
    if (n->id == id) return n;
  return nullptr;
}

VariableNode* CVariableList::AddNode(int id) {
  VariableNode* node = TakeNode();
  node->id = id;
  VariableNode** bucket = &m_buckets[id & BUCKET_MASK];
  node->bucketNext = *bucket;
  *bucket = node;
  node->chainNext = m_chain;
  m_chain = node;
  ++m_count;
  return node;
}

bool CVariableList::GetVar(int id, int index, RValue* out) {
  g_ArrayAccessError.flag = 0;
  VariableNode* node = FindNode(id);
  if (node != nullptr) {
    // The commonest reads, a whole real (ds marks and all) or a whole shared text (one more
    // reference), are copied here as the general element read would copy them, in one store.
    const RValue& v = node->value;
    if (index == -1 && ((v.kind & KIND_MASK) == VALUE_REAL || RValue_HasSharedText(&v))) {
      uint32_t spare = 0;
      if ((v.kind & KIND_MASK) != VALUE_REAL) {
        ++SharedText_Header(v.str)->refCount;
        spare = TEXT_SHARED_MARK;
      }
      uint64_t bits;
      std::memcpy(&bits, &v, 8);
      RValue_Free(out);
      RValue_StoreWhole(out, bits, v.kind, spare);
      return true;
    }
    return RValue_GetArrayElement(out, &node->value, index);
  }
  if (!g_MissingVariablesFail) {
    RValue_SetReal(out, 0.0);
    return true;
  }
  RValue_SetReal(out, MISSING_VARIABLE_VALUE);
  return false;
}

void CVariableList::SetVar(int id, int index, RValue* value) {
  g_ArrayAccessError.flag = 0;
  VariableNode* node = FindNode(id);
  if (node == nullptr) node = AddNode(id);
  // A whole real over a variable that holds no string or array takes the number in place, as
  // the general store would.
  RValue* held = &node->value;
  if (index == -1 && (value->kind & KIND_MASK) == VALUE_REAL &&
      RValue_GetKind(held) != VALUE_STRING && RValue_GetKind(held) != VALUE_ARRAY) {
    held->ptr = value->ptr;
    held->kind = value->kind;
    held->spare = 0;
    return;
  }
  RValue_SetArrayElement(held, value, index);
}

void CVariableList::Declare(int id) {
  if (FindNode(id) == nullptr) AddNode(id);
}

bool CVariableList::Exists(int id) const { return FindNode(id) != nullptr; }

void CVariableList::Clear() {
  VariableNode* node = m_chain;
  while (node != nullptr) {
    VariableNode* next = node->chainNext;
    RValue_Free(&node->value);
    ReleaseNode(node);
    node = next;
  }
  for (VariableNode*& head : m_buckets) head = nullptr;
  m_chain = nullptr;
  m_count = 0;
  m_generation = ++g_NextGeneration;
}

void CVariableList::FreeValues() {
  ForEach([](VariableNode* n) { RValue_SetReal(&n->value, 0.0); });
}

void CVariableList::Assign(CVariableList* other) {
  Clear();
  if (other == nullptr || other == this) return;
  // The other list is visited in its own order and each copy goes to the head of its bucket,
  // as any new variable does, so every bucket of the copy holds its variables in the reverse
  // of the other list's order. Dumps and saved games of a copied instance show that order.
  other->ForEach([this](VariableNode* n) {
    VariableNode* copy = AddNode(n->id);
    RValue_CopyDeep(&copy->value, &n->value);
  });
}

void CVariableList::Serialise(IBuffer* buffer) {
  buffer->m_Scratch.kind = VALUE_REAL;
  buffer->m_Scratch.val = static_cast<double>(m_count);
  buffer->Write(BUFFER_S32, &buffer->m_Scratch);
  ForEach([buffer](VariableNode* n) {
    IBuffer::WriteString(buffer, Code_Variable_GetName(n->id));
    RValue_WriteToBuffer(&n->value, buffer);
  });
}

bool CVariableList::DeSerialise(IBuffer* buffer) {
  Clear();
  int32_t count = 0;
  if (!ReadS32(buffer, &count)) return false;
  if (count <= 0) return count == 0;
  // Every entry takes some bytes: a count the remaining data cannot hold is corrupt.
  if (count > BytesLeft(buffer) / MIN_ENTRY_BYTES) {
    g_pDebugConsole->Output("Load game: variable count %d does not fit the data\n", count);
    return false;
  }
  for (int i = 0; i < count; ++i) {
    if (BytesLeft(buffer) < MIN_ENTRY_BYTES) return false;
    char* name = IBuffer_ReadString(buffer);
    int id = name != nullptr ? Code_Variable_FindUser(name) : -1;
    RValue value{};
    if (!RValue_ReadFromBuffer(&value, buffer)) {
      // The data ends inside the value or is malformed: the entries after it cannot be found.
      if (name != nullptr) QX_FREE(name);
      return false;
    }
    if (id >= 0) {
      // Read into a temporary first: a saved list names each variable once, but a corrupt one
      // may repeat a name, and the last entry wins as a later assignment would.
      VariableNode* node = FindNode(id);
      if (node == nullptr) node = AddNode(id);
      RValue_Free(&node->value);
      node->value = value;
      if (RValue_GetKind(&value) == VALUE_ARRAY && value.pArray != nullptr &&
          value.pArray->owner != nullptr)
        value.pArray->owner = &node->value;
    } else {
      g_pDebugConsole->Output("WARNING: Load game failed to find variable \"%s\"\n",
                              name != nullptr ? name : "");
      RValue_Free(&value);
    }
    if (name != nullptr) QX_FREE(name);
  }
  return true;
}

void CVariableList::Dump(tagIConsole* console) {
  ForEach([console](VariableNode* n) {
    console->Output("%s(%d) = ", Code_Variable_GetName(n->id), n->id);
    RValue_Print(console, &n->value);
    console->Output("\n");
  });
}
