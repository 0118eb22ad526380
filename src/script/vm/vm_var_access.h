// Direct reads and writes of simple variables for the run loop's decoded handlers: the node of
// a variable found through the entry's cache (vm_decode.h), the argument slots read without
// the built-in row's getter, and where a store of each home goes. Anything these do not cover
// takes the general bodies.
#pragma once

#include <cstdint>

#include "script/arguments.h"
#include "script/script_instance.h"
#include "script/variables/variable_list.h"
#include "script/variables/variables.h"
#include "script/vm/vm_decode.h"
#include "script/vm/vm_state.h"

// Rows of the built-in variable table that read argument0 .. argument15: the argument's number
// plus one (0: not an argument row), by row. Brought up to date on every entry to the run loop
// (the table does not change while code runs).
extern int8_t g_VMArgumentRows[VM_VARIABLE_ID_BUILTIN_LIMIT];
// Moves on whenever the rows above are filled again (never 0).
extern uint64_t g_VMArgumentRowsEpoch;
void VM_UpdateArgumentRows();

// The argument slot a built-in row of self reads, or null for any other row. An entry naming a
// built-in row has no list node to cache, so it keeps the slot's address in its cache instead,
// good while the rows' epoch stays: one load beside the entry's own instead of three in a row.
__attribute__((always_inline)) inline RValue* VM_ArgumentOf(VMEntry* e) {
  if (e->cacheGeneration != g_VMArgumentRowsEpoch) [[unlikely]] {
    const int k = g_VMArgumentRows[e->id] - 1;
    e->cacheNode = k >= 0 ? reinterpret_cast<VariableNode*>(&g_Arguments[k]) : nullptr;
    e->cacheGeneration = g_VMArgumentRowsEpoch;
  }
  return reinterpret_cast<RValue*>(e->cacheNode);
}

// The node of a variable in a list, found the way the list finds it, or null.
inline VariableNode* VM_FindNode(const CVariableList* list, int32_t id) {
  for (VariableNode* n = list->m_buckets[id & CVariableList::BUCKET_MASK]; n != nullptr;
       n = n->bucketNext)
    if (n->id == id) return n;
  return nullptr;
}

// The node of the entry's variable in `list`, through the entry's cache. A generation names
// one list between two clears (no two lists ever share one), so it alone tells that the cached
// node is this list's.
__attribute__((always_inline)) inline VariableNode* VM_CachedNode(VMEntry* e, CVariableList* list) {
  if (e->cacheGeneration == list->m_generation) [[likely]]
    return e->cacheNode;
  VariableNode* node = VM_FindNode(list, e->id);
  if (node != nullptr) {
    e->cacheGeneration = list->m_generation;
    e->cacheNode = node;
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

// The value of the entry's simple variable when it holds a plain real.
__attribute__((always_inline)) inline bool VM_ReadReal(VMExecState* s, VMEntry* e, double* out) {
  CVariableList* list = VM_HomeList(s, e);
  if (list == nullptr) [[unlikely]] {
    if (e->home != VMH_BUILTIN || s->self == nullptr) return false;
    const RValue* argument = VM_ArgumentOf(e);
    if (argument == nullptr || argument->kind != VALUE_REAL) return false;
    *out = argument->val;
    return true;
  }
  VariableNode* node = VM_CachedNode(e, list);
  if (node == nullptr || node->value.kind != VALUE_REAL) return false;
  *out = node->value.val;
  return true;
}

// Stores a real into the entry's simple variable when it holds a plain real now.
__attribute__((always_inline)) inline bool VM_StoreReal(VMExecState* s, VMEntry* e, double v) {
  CVariableList* list = VM_HomeList(s, e);
  if (list == nullptr) return false;
  VariableNode* node = VM_CachedNode(e, list);
  if (node == nullptr || node->value.kind != VALUE_REAL) return false;
  node->value.val = v;
  return true;
}

inline bool VM_IsRealSlot(const uint8_t* slot) { return VM_ReadU32(slot + 8) == VALUE_REAL; }

// The element `index` of an array value when it exists; null otherwise (the general path then
// reads, writes, grows or reports).
inline RValue* VM_ElementAt(RValue* value, int32_t index) {
  if (value->kind != VALUE_ARRAY || index < 0 || value->pArray == nullptr) return nullptr;
  ValueArray* block = value->pArray;
  const int32_t row = index / ARRAY_ROW_STRIDE;
  const int32_t column = index - row * ARRAY_ROW_STRIDE;
  if (row >= block->rowCount || column >= block->rows[row].length) return nullptr;
  return &block->rows[row].items[column];
}
