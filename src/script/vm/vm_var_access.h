// Direct reads and writes of simple variables for the run loop's decoded handlers: the node of
// a variable found through the entry's cache (vm_decode.h), the argument slots read without
// the built-in row's getter, and where a store of each home goes. Anything these do not cover
// takes the general bodies.
#pragma once

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>

#include "base/number.h"
#include "script/arguments.h"
#include "script/script_instance.h"
#include "script/variables/variable_list.h"
#include "script/variables/variables.h"
#include "script/vm/vm_arith.h"
#include "script/vm/vm_decode.h"
#include "script/vm/vm_state.h"

// Rows of the built-in variable table that read argument0 .. argument15: the argument's number
// plus one (0: not an argument row), by row. Brought up to date on every entry to the run loop
// (the table does not change while code runs).
extern int8_t g_VMArgumentRows[VM_VARIABLE_ID_BUILTIN_LIMIT];
void VM_UpdateArgumentRows();
// The home of a built-in row of self: a list with no nodes whose generation moves on (from the
// lists' own counter) whenever the rows above are filled again. An entry naming such a row
// keeps the argument slot it reads in its cache with this generation, so that reading an
// argument is the same cache check as reading any variable.
extern CVariableList g_VMArgumentHome;

// The node of a variable in a list, found the way the list finds it, or null.
inline VariableNode* VM_FindNode(const CVariableList* list, int32_t id) {
  for (VariableNode* n = list->m_buckets[id & CVariableList::BUCKET_MASK]; n != nullptr;
       n = n->bucketNext)
    if (n->id == id) return n;
  return nullptr;
}

// The node whose value is at `value`: the entry's cache keeps the node's value, which a read or
// store of a real uses at once.
inline VariableNode* VM_NodeOfValue(RValue* value) {
  return reinterpret_cast<VariableNode*>(reinterpret_cast<char*>(value) -
                                         offsetof(VariableNode, value));
}
// The node of the entry's variable in `list`, through the entry's cache. A generation names
// one list between two clears (no two lists ever share one), so it alone tells that the cached
// node is this list's.
__attribute__((always_inline)) inline VariableNode* VM_CachedNode(VMEntry* e, CVariableList* list) {
  if (e->cacheGeneration == list->m_generation) [[likely]]
    return VM_NodeOfValue(e->cacheValue);
  VariableNode* node = VM_FindNode(list, e->id);
  if (node != nullptr) {
    e->cacheGeneration = list->m_generation;
    e->cacheValue = &node->value;
  }
  return node;
}

// Whether an unspecified name means the declared global: only user names can be declared.
inline bool VM_DeclaredGlobal(int32_t id) {
  return id >= VM_VARIABLE_ID_USER_BASE && Variable_Global_IsDeclared(id);
}

// Where a store or read of a simple variable goes now.
enum class VMWhere : uint8_t { General, Local, Self, Other, Global };
__attribute__((always_inline)) inline VMWhere VM_WhereOf(const VMExecState* s, const VMEntry* e) {
  switch (e->home) {
    case VMH_LOCAL: return VMWhere::Local;
    case VMH_GLOBAL: return VMWhere::Global;
    case VMH_SELF:
    case VMH_BUILTIN: return s->self != nullptr ? VMWhere::Self : VMWhere::General;
    case VMH_OTHER:
    case VMH_BUILTIN_OTHER: return s->other != nullptr ? VMWhere::Other : VMWhere::General;
    case VMH_UNSPEC:
      if (VM_DeclaredGlobal(e->id)) return VMWhere::Global;
      return s->self != nullptr ? VMWhere::Self : VMWhere::General;
    default: return VMWhere::General;
  }
}

// The instance a built-in row or an instance variable of a place belongs to.
inline ScriptInstance* VM_InstanceOf(const VMExecState* s, VMWhere where) {
  return where == VMWhere::Other ? s->other : s->self;
}

// The list of user variables a place names, or null.
__attribute__((always_inline)) inline CVariableList* VM_ListOf(VMExecState* s, VMWhere where) {
  switch (where) {
    case VMWhere::Local: return s->locals;
    case VMWhere::Self: return s->self->GetVariables();
    case VMWhere::Other: return s->other->GetVariables();
    case VMWhere::Global: return Variable_Global_List();
    default: return nullptr;
  }
}

// The list of the entry's simple variable now (the current call's locals first, the commonest),
// or null for a built-in row or the general path.
__attribute__((always_inline)) inline CVariableList* VM_HomeList(VMExecState* s, const VMEntry* e) {
  if (e->home == VMH_LOCAL) [[likely]] return s->locals;
  if (e->home >= VMH_BUILTIN) return nullptr;  // built-in rows are no list entries
  return VM_ListOf(s, VM_WhereOf(s, e));
}

// What a real read or store finds when the variable is missing, is a built-in row other than
// an argument slot, or lives where the fast path does not look: a value that is never a plain
// real (no kind has this number), so the handler takes the plain way. Never written.
extern RValue g_VMNotReal;
// A list with no nodes whose generation no list ever has: the home of an entry whose place is
// not a list now (an entry keeps it only with g_VMNotReal, see VM_ValueAfterMiss).
extern CVariableList g_VMNoHome;

static_assert(VMH_TARGET == 8, "VMExecState::homes has a place for every home");

// Brings the homes of globals and unspecified names up to date with the global scope (also
// called whenever the global scope changes: g_GlobalScope.changed). An unspecified name is
// self's while no name is declared global; after that it is found out of line.
inline void VM_UpdateGlobalHomes(VMExecState* s) {
  CVariableList* const none = &g_VMNoHome;
  s->homes[VMH_GLOBAL] = g_GlobalScope.list != nullptr ? g_GlobalScope.list : none;
  s->homes[VMH_UNSPEC] = g_GlobalScope.anyDeclared ? none : s->homes[VMH_SELF];
}

// Brings the homes of simple variables up to date with s->locals, s->self and s->other: every
// place that changes self or other calls it (VM_SetLocals for the locals alone).
inline void VM_UpdateHomes(VMExecState* s) {
  CVariableList* const none = &g_VMNoHome;
  CVariableList* const self =
      s->self != nullptr && s->self->GetVariables() != nullptr ? s->self->GetVariables() : none;
  CVariableList* const other =
      s->other != nullptr && s->other->GetVariables() != nullptr ? s->other->GetVariables() : none;
  s->homes[VMH_NONE] = none;
  s->homes[VMH_LOCAL] = s->locals != nullptr ? s->locals : none;
  s->homes[VMH_SELF] = self;
  s->homes[VMH_OTHER] = other;
  s->homes[VMH_BUILTIN] = s->self != nullptr ? &g_VMArgumentHome : none;
  s->homes[VMH_BUILTIN_OTHER] = none;  // their rows' getters read them
  s->homes[VMH_TARGET] = none;
  VM_UpdateGlobalHomes(s);
}
inline void VM_SetLocals(VMExecState* s, CVariableList* locals) {
  s->locals = locals;
  s->homes[VMH_LOCAL] = locals;
}

// Out of line: the value of the entry's variable after a miss of the entry's cache or for a
// home whose list is not kept in s->homes (the node is cached when found), or &g_VMNotReal.
RValue* VM_ValueAfterMiss(VMExecState* s, VMEntry* e, CVariableList* list);

// Out of line: an XK entry with a STORE_ROW tail whose row does not read as a plain real in
// the fast path (a built-in row of self or other, `x += 1`): the row read through its getter,
// the operator applied, the result stored through its setter. 1 when done, 0 when not covered
// (nothing happened but the read: the entry then runs the plain way), -1 when a failed store
// stopped the run.
int VM_RowStep(VMExecState* s, VMEntry* e, uint32_t opcode);

// Whether s->homes matches locals, self and other (checked on every read in debug builds).
bool VM_HomesCurrent(const VMExecState* s);

// The value of the entry's simple variable for a read (STORE false) or a store of a plain real,
// never null: the caller tests the kind. A store never goes to an argument slot (the row's
// setter does that). A hit is the home's list, its generation against the entry's and the
// cached value, the same for every home.
__attribute__((always_inline)) inline RValue* VM_RealValue(VMExecState* s, VMEntry* e, bool store) {
  if (store && e->home == VMH_BUILTIN) return &g_VMNotReal;
  assert(VM_HomesCurrent(s));
  CVariableList* const list = s->homes[e->home];
  if (e->cacheGeneration == list->m_generation) [[likely]] return e->cacheValue;
  return VM_ValueAfterMiss(s, e, list);
}

// The value of the entry's simple variable when it holds a plain real.
__attribute__((always_inline)) inline bool VM_ReadReal(VMExecState* s, VMEntry* e, double* out) {
  const RValue* const value = VM_RealValue(s, e, false);
  if (value->kind != VALUE_REAL) return false;
  *out = value->val;
  return true;
}

// Stores a real into the entry's simple variable when it holds a plain real now.
__attribute__((always_inline)) inline bool VM_StoreReal(VMExecState* s, VMEntry* e, double v) {
  RValue* const value = VM_RealValue(s, e, true);
  if (value->kind != VALUE_REAL) return false;
  value->val = v;
  return true;
}

inline bool VM_IsRealSlot(const uint8_t* slot) { return VM_ReadU32(slot + 8) == VALUE_REAL; }

// The element `index` of an array value when it exists; null otherwise (the general path then
// reads, writes, grows or reports).
inline RValue* VM_ElementAt(RValue* value, int32_t row, int32_t column) {
  if (value->kind != VALUE_ARRAY || value->pArray == nullptr) return nullptr;
  ValueArray* block = value->pArray;
  if (row >= block->rowCount || column >= block->rows[row].length) return nullptr;
  return &block->rows[row].items[column];
}
inline RValue* VM_ElementAt(RValue* value, int32_t index) {
  if (index < 0) return nullptr;
  const int32_t row = index / ARRAY_ROW_STRIDE;
  return VM_ElementAt(value, row, index - row * ARRAY_ROW_STRIDE);
}

// The node of a local array's variable, found for the entry `e` (which names the variable and
// keeps the cache). Every element handler finds a local array through this one helper.
__attribute__((always_inline)) inline VariableNode* VM_LocalArrayNode(VMExecState* s, VMEntry* e) {
  return VM_CachedNode(e, s->locals);
}

// An array index in range: what the index check lets through.
inline bool VM_IndexInRange(int32_t index) { return index >= 0 && index < ARRAY_ROW_STRIDE; }

// The index one index part of a fused element entry gives (vm_decode.cpp): a simple variable
// holding a plain real taken as an int, or an int constant; false when the variable holds
// anything else or the index is out of range (the part then runs as its own instructions).
__attribute__((always_inline)) inline bool VM_IndexPart(VMExecState* s, VMEntry* part,
                                                        int32_t* out) {
  int32_t index;
  if (part->plain == VMD_PUSH_VAR) {
    double x;
    if (!VM_ReadReal(s, part, &x)) return false;
    index = Real_ToInt32(x);
  } else {
    index = static_cast<int32_t>(part->k);
  }
  *out = index;
  return VM_IndexInRange(index);
}

// Where a fused element entry whose index parts start at `part` points: one part (the column of
// row 0), or (dims 2) a row part, an int constant it is multiplied by, and a column part added.
// False when a part is not covered or the index is not one of an element.
struct VMElementIndex {
  int32_t row;
  int32_t column;
};
__attribute__((always_inline)) inline bool VM_IndexOf(VMExecState* s, VMEntry* part, int dims,
                                                      VMElementIndex* out) {
  int32_t first;
  if (!VM_IndexPart(s, part, &first)) return false;
  if (dims == 1) {
    out->row = 0;
    out->column = first;
    return true;
  }
  // A variable part is the push, its conversion and the check; a constant part two entries.
  const int length = part->plain == VMD_PUSH_VAR ? 3 : 2;
  const int64_t stride = static_cast<int64_t>(part[length].k);
  int32_t second;
  if (!VM_IndexPart(s, part + length + 2, &second)) return false;
  if (stride == ARRAY_ROW_STRIDE) {  // the compiler's row stride: both parts are in range
    out->row = first;
    out->column = second;
    return true;
  }
  const int64_t index = static_cast<int64_t>(first) * stride + second;
  if (index < 0 || index > INT32_MAX) return false;
  out->row = static_cast<int32_t>(index / ARRAY_ROW_STRIDE);
  out->column = static_cast<int32_t>(index % ARRAY_ROW_STRIDE);
  return true;
}

// A read of an element of the array value at `arrayValue` that is about to succeed: the block
// is taken by the value if nobody owns it, and the miss record cleared, as the array's own read
// does.
inline void VM_NoteElementRead(RValue* arrayValue) {
  ValueArray* block = arrayValue->pArray;
  if (block->owner == nullptr) block->owner = arrayValue;
  g_ArrayAccessError.flag = 0;
}

// Writes a copy of any value into a stack slot through the value copy (out of line: the rarer
// kinds of element).
__attribute__((noinline)) inline void VM_WriteElementCopyCall(uint8_t* slot,
                                                              const RValue* element) {
  RValue copy{};
  RValue_Copy(&copy, element);
  VM_WriteValue(slot, copy);
}

// Writes the value of an element into a stack slot as a read copies it: a real as its number,
// a shared text with one more reference (the characters are not copied), anything else through
// the value copy.
inline void VM_WriteElementCopy(uint8_t* slot, const RValue* element) {
  if (element->kind == VALUE_REAL) {
    VM_WriteReal(slot, element->val);
  } else if (RValue_HasSharedText(element)) {
    ++SharedText_Header(element->str)->refCount;
    VM_WriteValue(slot, *element);
  } else {
    VM_WriteElementCopyCall(slot, element);
  }
}

// The array's own write of a real into the element `at` (it appends, grows, unshares and
// converts), given the row and column as they are (no flat index split again); false when the
// write missed (g_ArrayAccessError tells how). Out of line: the run loop's element writes come
// here only to append, grow or unshare.
__attribute__((noinline)) inline bool VM_StoreRealElementCall(RValue* arrayValue,
                                                              VMElementIndex at, double real) {
  RValue stored = RValue_MakeReal(real);
  RValue_SetArrayElementAt(arrayValue, &stored, at.row, at.column);
  return g_ArrayAccessError.flag == 0;
}

// Stores a real into the element `at` (both parts in range) of an array value, in a block this
// value alone holds: in place over an existing real element, or appended just past its row's
// end within the row's room (a row filled in order). Anything else goes through the array's own
// write. False when the write missed.
inline bool VM_StoreRealElement(RValue* arrayValue, VMElementIndex at, double real) {
  g_ArrayAccessError.flag = 0;
  ValueArray* const block = arrayValue->kind == VALUE_ARRAY ? arrayValue->pArray : nullptr;
  if (block != nullptr && at.row < block->rowCount && block->refCount == 1 &&
      (block->owner == arrayValue || block->owner == nullptr)) {
    ValueArrayRow& r = block->rows[at.row];
    if (at.column < r.length ? r.items[at.column].kind == VALUE_REAL
                             : at.column == r.length && at.column < r.capacity) {
      if (at.column == r.length) r.length = at.column + 1;
      block->owner = arrayValue;
      RValue_StoreWhole(&r.items[at.column], std::bit_cast<uint64_t>(real), VALUE_REAL, 0);
      return true;
    }
  }
  return VM_StoreRealElementCall(arrayValue, at, real);
}

// Releases what a value taken off the stack holds. A shared text that other holders keep
// loses one reference inline (most texts pushed are variables' texts); the last reference and
// other kinds go through RValue_Free.
inline void VM_ReleaseValue(RValue* v) {
  if (RValue_HasSharedText(v)) {
    SharedTextHeader* const header = SharedText_Header(v->str);
    if (header->refCount > 1) {
      --header->refCount;
      return;
    }
  }
  RValue_Free(v);
}

// An element entry's operator on two reals (vm_arith.h's meaning): sums, differences and
// products, the commonest in element loops, inline; the other operators through one copy out
// of line, which keeps the run loop small.
__attribute__((noinline)) inline bool VM_ElementArithCall(uint32_t opcode, double l, double r,
                                                          double* out) {
  return VM_RealArith(opcode, l, r, out);
}
__attribute__((always_inline)) inline bool VM_ElementArith(uint32_t opcode, double l, double r,
                                                           double* out) {
  switch (opcode) {
    case OP_ADD: *out = l + r; return true;
    case OP_SUB: *out = l - r; return true;
    case OP_MUL: *out = l * r; return true;
    default: return VM_ElementArithCall(opcode, l, r, out);
  }
}

// Stores an element's shared text into the simple variable of the store entry `store` when
// that variable holds a real or a string now (one more reference on the text; what the
// variable held is released). False when it holds anything else: the store then runs as its
// own instruction.
__attribute__((always_inline)) inline bool VM_StoreElementText(VMExecState* s, VMEntry* store,
                                                          const RValue* element) {
  RValue* const target = VM_RealValue(s, store, true);  // never an argument slot
  const uint32_t old = target->kind & KIND_MASK;
  if (old != VALUE_REAL && old != VALUE_STRING) return false;
  ++SharedText_Header(element->str)->refCount;
  VM_ReleaseValue(target);
  *target = *element;
  return true;
}
