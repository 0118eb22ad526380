// Variable forms of push and pop (read and write a variable of a scope, an object's instances or
// an instance, with an optional array index), and the with-environments of pushenv and popenv.
#include <cstring>
#include <utility>
#include <vector>

#include "script/variables/variables.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_strings.h"

namespace {

const char* NameOf(int32_t id) {
  if (g_VMLinks.variableName != nullptr) {
    const char* name = g_VMLinks.variableName(id);
    if (name != nullptr) return name;
  }
  return Code_Variable_GetName(id);
}

// The target of a variable word: operand16 (bit 29) or popped; bit 30 adds 100000. With bit 30
// the operand is read unsigned, so it names the instances 100000..165535 and never an object
// index by accident.
struct VarAddress {
  int32_t id;
  int32_t index;
  int32_t target;
  // A popped index below 0. Code from the player's generator checks every index before it gets
  // here; precompiled code may not, and -1 would otherwise mean the whole variable.
  bool negativeIndex;
};

constexpr const char* kNegativeIndex = "Array index must be +'ve";

uint8_t* PopAddress(uint32_t word, uint32_t varWord, uint8_t* sp, VarAddress* a) {
  a->id = static_cast<int32_t>(varWord & VARWORD_ID_MASK);
  a->index = -1;
  a->negativeIndex = false;
  if ((varWord & VARWORD_NO_INDEX) == 0) {
    a->index = VM_ReadI32(sp);
    a->negativeIndex = a->index < 0;
    sp += 4;
  }
  int64_t target;
  if (varWord & VARWORD_SCOPE_IN_WORD) {
    target = (varWord & VARWORD_ADD_INSTANCE) ? static_cast<int64_t>(VM_Operand16(word))
                                              : static_cast<int64_t>(VM_Operand16Signed(word));
  } else {
    target = VM_ReadI32(sp);
    sp += 4;
  }
  if (varWord & VARWORD_ADD_INSTANCE) target += SCOPE_INSTANCE_BASE;
  // A popped id that overflows names nothing rather than wrapping to a scope code.
  a->target = target > INT32_MAX ? SCOPE_NOONE : static_cast<int32_t>(target);
  return sp;
}

bool ReadVariable(VMExecState* s, const VarAddress& a, RValue* out) {
  switch (a.target) {
    case SCOPE_SELF:
      return s->self != nullptr && Variable_GetValue(s->self, a.id, a.index, out);
    case SCOPE_OTHER:
      return s->other != nullptr && Variable_GetValue(s->other, a.id, a.index, out);
    case SCOPE_GLOBAL:
      return Variable_Global_GetValue(a.id, a.index, out);
    case SCOPE_UNSPECIFIED:
      if (Variable_Global_IsDeclared(a.id)) return Variable_Global_GetValue(a.id, a.index, out);
      return s->self != nullptr && Variable_GetValue(s->self, a.id, a.index, out);
    case SCOPE_LOCAL:
      return s->locals != nullptr && s->locals->GetVar(a.id, a.index, out);
    case SCOPE_NOONE:
      return true;
    default:
      return Variable_GetValue_Direct(a.target, a.id, a.index, out);
  }
}

bool WriteVariable(VMExecState* s, const VarAddress& a, RValue* value) {
  switch (a.target) {
    case SCOPE_SELF:
      return s->self != nullptr && Variable_SetValue(s->self, a.id, a.index, value);
    case SCOPE_OTHER:
      return s->other != nullptr && Variable_SetValue(s->other, a.id, a.index, value);
    case SCOPE_GLOBAL:
      Variable_Global_SetValue(a.id, a.index, value);
      return g_ArrayAccessError.flag == 0;
    case SCOPE_UNSPECIFIED:
      if (Variable_Global_IsDeclared(a.id)) {
        Variable_Global_SetValue(a.id, a.index, value);
        return g_ArrayAccessError.flag == 0;
      }
      return s->self != nullptr && Variable_SetValue(s->self, a.id, a.index, value);
    case SCOPE_LOCAL:
      if (s->locals == nullptr) return false;
      VM_LocalsForWrite(s)->SetVar(a.id, a.index, value);
      return g_ArrayAccessError.flag == 0;
    case SCOPE_NOONE:
      return true;
    default:
      return Variable_SetValue_Direct(a.target, a.id, a.index, value);
  }
}

}  // namespace

void VM_ReportStoreFailure(VMExecState* s, int32_t id) {
  if (g_ArrayAccessError.flag)
    VM_Error(s, "Pop :: Execution Error - Variable index out of range %s", NameOf(id));
  else
    VM_Error(s, "Pop :: Execution Error - Variable set failed %s - read only variable?", NameOf(id));
}

uint8_t* VM_DoPush(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  VarAddress a;
  sp = PopAddress(word, VM_ReadU32(operand), sp, &a);
  RValue v;
  v.ptr = nullptr;
  v.kind = VALUE_REAL;
  v.spare = 0;
  g_ArrayAccessError.flag = 0;
  if (a.negativeIndex) {
    VM_Error(s, kNegativeIndex);
  } else if (!ReadVariable(s, a, &v)) {
    if (g_ArrayAccessError.flag) {
      VM_Error(s, "Push :: Execution Error - Variable Index [%d,%d] out of range [%d,%d] - %d.%s(%d,%d)",
               g_ArrayAccessError.row, g_ArrayAccessError.column, g_ArrayAccessError.rowCount,
               g_ArrayAccessError.rowLength, a.target, NameOf(a.id), a.id, a.index);
    } else {
      VM_Error(s, "Push :: Execution Error - Variable Get %d.%s(%d, %d)", a.target, NameOf(a.id),
               a.id, a.index);
    }
  }
  sp -= 16;
  VM_WriteReadValue(sp, v);
  return sp;
}

namespace {

// The pop form with t1 = 15: exchange or rotate values without storing anything.
uint8_t* Rearrange(uint32_t word, uint8_t* sp, VMExecState* s) {
  uint32_t type = VM_Type2(word);
  int32_t size = VM_StackSize(type);
  int32_t a = static_cast<int8_t>(VM_Operand16(word) & 0xff) * 4;
  int32_t b = static_cast<int8_t>(VM_Operand16(word) >> 8) * 4;
  if (type > VMT_STRING || a < 0 || sp + 2 * a + size > s->stackTop + VM_STACK_GUARD ||
      sp + b > s->stackTop || sp + b < s->stackBase) {
    VM_Error(s, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  uint8_t held[16];
  std::memcpy(held, sp, static_cast<size_t>(size));
  std::memmove(sp + a - size, sp + a, static_cast<size_t>(a));
  std::memcpy(sp + a, held, static_cast<size_t>(size));
  return sp + b;
}

}  // namespace

uint8_t* VM_DoPop(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  uint32_t order = VM_Type1(word);
  uint32_t valueType = VM_Type2(word);
  if (order == VMT_NONE) return Rearrange(word, sp, s);
  if (order != VMT_VAR && order != VMT_INT) {
    VM_Error(s, "Pop :: Execution Error - Instruction malformed");
    return sp;
  }
  uint32_t varWord = VM_ReadU32(operand);
  VarAddress a;
  uint8_t* valueAt;
  if (order == VMT_INT) {  // value on top, then index and target
    valueAt = sp;
    sp = PopAddress(word, varWord, sp + VM_StackSize(valueType), &a);
  } else {  // index and target on top, the value below them
    sp = PopAddress(word, varWord, sp, &a);
    valueAt = sp;
    sp += VM_StackSize(valueType);
  }

  RValue v;
  v.ptr = nullptr;
  v.kind = VALUE_REAL;
  v.spare = 0;
  switch (valueType) {
    case VMT_DOUBLE: v.val = VM_ReadF64(valueAt); break;
    case VMT_INT: v.val = VM_ReadI32(valueAt); break;
    case VMT_LONG: v.val = static_cast<double>(VM_ReadI64(valueAt)); break;
    case VMT_BOOL: v.val = VM_ReadBool(valueAt) ? 1.0 : 0.0; break;
    case VMT_STRING:
      RValue_AdoptText(&v, VMString_Take(VM_ReadU32(valueAt)));
      break;
    case VMT_VAR: VM_ReadValue(valueAt, &v); break;
    default:
      VM_Error(s, "Pop :: Execution Engine");
      return sp;
  }

  g_ArrayAccessError.flag = 0;
  if (a.negativeIndex) VM_Error(s, kNegativeIndex);
  else if (!WriteVariable(s, a, &v)) VM_ReportStoreFailure(s, a.id);
  RValue_Free(&v);  // the stores keep their own copies
  return sp;
}

// --- with-environments ---------------------------------------------------------------------
// Stack words (top first): single {0, rec, rec}; pair {1, 0, rec, rec}; list {-1, position,
// rec, rec, rec}. rec indexes the run's with-records, which keep the saved self and other, the
// pending instance of the pair form and the instance array of the list form.
namespace {

constexpr int32_t WITH_LIST = -1;
constexpr int32_t WITH_PAIR = 1;

uint8_t* PushWords(uint8_t* sp, std::initializer_list<int32_t> topFirst) {
  sp -= 4 * static_cast<int32_t>(topFirst.size());
  uint8_t* p = sp;
  for (int32_t w : topFirst) {
    VM_WriteI32(p, w);
    p += 4;
  }
  return sp;
}

uint8_t* Single(uint8_t* sp, int32_t rec) { return PushWords(sp, {0, rec, rec}); }

// Instance lists of finished with-environments, kept for the next ones, so that a with over
// many instances in a loop does not allocate its list again each time round.
constexpr size_t kSpareListLimit = 8;
std::vector<std::vector<ScriptInstance*>> g_SpareLists;

std::vector<ScriptInstance*> TakeSpareList() {
  if (g_SpareLists.empty()) return {};
  std::vector<ScriptInstance*> list = std::move(g_SpareLists.back());
  g_SpareLists.pop_back();
  list.clear();
  return list;
}

void GiveBackList(std::vector<ScriptInstance*>* list) {
  if (list->capacity() != 0 && g_SpareLists.size() < kSpareListLimit)
    g_SpareLists.push_back(std::move(*list));
}

void Restore(VMExecState* s, int32_t rec) {
  VMWithRecord& r = s->withRecords[static_cast<size_t>(rec)];
  s->self = r.savedSelf;
  s->other = r.savedOther;
  VM_UpdateHomes(s);
  // Only the innermost record is given back here, which is the one being left.
  if (static_cast<size_t>(rec) + 1 == s->withRecords.size()) GiveBackList(&r.list);
  s->withRecords.resize(static_cast<size_t>(rec));
}

bool ValidRecord(VMExecState* s, uint8_t* at, int32_t* rec) {
  if (at + 4 > s->stackTop) return false;
  *rec = VM_ReadI32(at);
  return *rec >= 0 && static_cast<size_t>(*rec) < s->withRecords.size();
}

void Jump(VMExecState* s, uint32_t word) { s->pc += VM_BranchOffset(word) * 4 - 4; }

}  // namespace

uint8_t* VM_DoPushEnv(uint32_t word, uint8_t* sp, VMExecState* s) {
  int32_t target = VM_ReadI32(sp);
  sp += 4;
  if (target == SCOPE_LOCAL) {
    VM_Error(s, "Cannot use local in with statement");
    return sp;
  }
  if (target == SCOPE_GLOBAL) {
    VM_Error(s, "Cannot use global in with statement");
    return sp;
  }
  int32_t rec = static_cast<int32_t>(s->withRecords.size());
  s->withRecords.push_back(VMWithRecord{s->self, s->other, {}, nullptr});

  if (target == SCOPE_SELF || target == SCOPE_UNSPECIFIED) {
    s->other = s->self;
    VM_UpdateHomes(s);
    return Single(sp, rec);
  }
  if (target == SCOPE_OTHER) {
    ScriptInstance* t = s->self;
    s->self = s->other;
    s->other = t;
    VM_UpdateHomes(s);
    return Single(sp, rec);
  }
  if (target >= SCOPE_INSTANCE_BASE) {
    ScriptInstance* inst =
        g_VMLinks.findInstance != nullptr ? g_VMLinks.findInstance(target) : nullptr;
    sp = Single(sp, rec);
    if (inst == nullptr) {
      Jump(s, word);
      return sp;
    }
    s->other = s->self;
    s->self = inst;
    VM_UpdateHomes(s);
    return sp;
  }
  // The candidates are gathered straight into a list that the list form keeps as its record's
  // list; the shorter forms need no list.
  std::vector<ScriptInstance*> list = TakeSpareList();
  bool exists = (target == SCOPE_ALL || target >= 0) && g_VMLinks.collectCandidates != nullptr &&
                g_VMLinks.collectCandidates(target, &list);
  size_t n = list.size();
  if (!exists || n == 0) {
    GiveBackList(&list);
    sp = Single(sp, rec);
    Jump(s, word);
    return sp;
  }
  s->other = s->self;
  VMWithRecord& record = s->withRecords[static_cast<size_t>(rec)];
  if (n <= 2) {
    s->self = list[0];
    VM_UpdateHomes(s);
    if (n == 2) record.pending = list[1];
    GiveBackList(&list);
    return n == 1 ? Single(sp, rec) : PushWords(sp, {WITH_PAIR, 0, rec, rec});
  }
  // Candidates 1 to n-1 stay in the list; the last candidate is visited first.
  s->self = list.back();
  VM_UpdateHomes(s);
  list.pop_back();
  record.list = std::move(list);
  return PushWords(sp, {WITH_LIST, static_cast<int32_t>(n), rec, rec, rec});
}

bool VM_WithListNext(VMExecState* s, uint8_t* sp) {
  if (sp + 12 > s->stackTop || VM_ReadI32(sp) != WITH_LIST) return false;
  const int32_t rec = VM_ReadI32(sp + 8);
  if (rec < 0 || static_cast<size_t>(rec) >= s->withRecords.size()) return false;
  std::vector<ScriptInstance*>& list = s->withRecords[static_cast<size_t>(rec)].list;
  // The position counts down from n; candidate pos (1-based) is list entry pos - 1.
  const int32_t pos = VM_ReadI32(sp + 4) - 1;
  if (pos < 1 || static_cast<size_t>(pos) > list.size()) return false;
  VM_WriteI32(sp + 4, pos);
  s->self = list[static_cast<size_t>(pos) - 1];
  VM_UpdateHomes(s);
  return true;
}

uint8_t* VM_DoPopEnv(uint32_t types, uint32_t word, uint8_t* sp, VMExecState* s) {
  int32_t rec;
  if (sp + 4 > s->stackTop) {
    VM_Error(s, "popenv :: Execution Error - no with-environment");
    return sp;
  }
  int32_t top = VM_ReadI32(sp);

  if (types == POPENV_LEAVE_TYPES) {
    if (top == WITH_LIST) {
      sp += 8;
    } else {
      while (sp + 4 <= s->stackTop && VM_ReadI32(sp) != 0) sp += 4;
      sp += 4;
    }
    if (!ValidRecord(s, sp, &rec)) {
      VM_Error(s, "popenv :: Execution Error - no with-environment");
      return sp;
    }
    if (top == WITH_LIST) sp += 4;
    Restore(s, rec);
    return sp + 8;
  }

  if (top == WITH_LIST) {
    if (!ValidRecord(s, sp + 8, &rec)) {
      VM_Error(s, "popenv :: Execution Error - no with-environment");
      return sp;
    }
    if (VM_WithListNext(s, sp)) {
      Jump(s, word);
      return sp;
    }
    Restore(s, rec);
    return sp + 20;
  }

  sp += 4;
  if (top != 0) {  // the pair form: its second instance is still to visit
    if (!ValidRecord(s, sp + 4, &rec)) {
      VM_Error(s, "popenv :: Execution Error - no with-environment");
      return sp;
    }
    VMWithRecord& r = s->withRecords[static_cast<size_t>(rec)];
    s->self = r.pending;
    VM_UpdateHomes(s);
    Jump(s, word);
    return sp;
  }
  if (!ValidRecord(s, sp, &rec)) {
    VM_Error(s, "popenv :: Execution Error - no with-environment");
    return sp;
  }
  Restore(s, rec);
  return sp + 8;
}
