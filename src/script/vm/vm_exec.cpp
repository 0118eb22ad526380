// Entering and leaving a run of the virtual machine, and the general dispatch of one
// instruction (VM_ExecOne) to the handlers of the other vm_*.cpp files: the run loop
// (vm_loop.cpp) runs decoded code and hands every instruction its handlers do not cover here.
#include <cstdio>
#include <cstring>
#include <vector>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/number.h"
#include "script/variables/variable_list.h"
#include "script/compiler/disassembler.h"
#include "script/compiler/line_table.h"
#include "script/error.h"
#include "script/vm/string_constants.h"
#include "script/vm/vm_error_hooks.h"
#include "script/vm/vm_debug.h"
#include "script/vm/vm_call_path.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_state.h"
#include "script/vm/vm_strings.h"

bool g_VMCallTrace = false;
bool g_VMDisassembleOnEntry = false;
uint32_t g_VMDeepestStack = 0;
uint32_t g_VMBranchCount = 0;
VMExecState* g_pCurrentExec = nullptr;

namespace {

uint32_t g_ExecLevel = 0;


// Every branch counts; each 4096th pumps the window messages so tight loops stay responsive.
inline void CountBranch() {
  if ((++g_VMBranchCount & 4095) == 0 && g_VMLinks.processMessages != nullptr)
    g_VMLinks.processMessages();
}

inline void TakeBranch(VMExecState* s, uint32_t word) {
  s->pc += VM_BranchOffset(word) * 4 - 4;
}

// Line of a code offset through the running code's line table; -1 when unknown.
int32_t LineOf(const VMCodeRef& code, int32_t pc) {
  if (code.lines == nullptr || code.lineCount <= 0 || code.lines[0] > pc) return -1;
  int32_t lo = 0, hi = code.lineCount - 1;
  while (lo < hi) {  // last entry whose offset is not greater than pc
    int32_t mid = (lo + hi + 1) / 2;
    if (code.lines[mid * 2] <= pc) lo = mid;
    else hi = mid - 1;
  }
  int32_t position = code.lines[lo * 2 + 1];
  if (g_VMLinks.sourceLine != nullptr) return g_VMLinks.sourceLine(code.source, position);
  return position;
}

// Run states by nesting level (index = level; 0 is never used). Code runs for every event of
// every instance, so entering it must cost little: a level's state, its first-size stack block
// and its frame records are kept for the next run at that level instead of being built, zeroed
// and freed each time. A run sets only the fields it reads before writing them.
std::vector<VMExecState*>* const g_LevelStates = new std::vector<VMExecState*>(1, nullptr);

// The global list was made or replaced, or a name became declared global: every run state,
// also those of runs under way, reads globals and unspecified names where they are now.
void UpdateGlobalHomes() {
  for (VMExecState* st : *g_LevelStates)
    if (st != nullptr) VM_UpdateGlobalHomes(st);
}
[[maybe_unused]] const bool g_GlobalHookSet = (g_GlobalScope.changed = UpdateGlobalHomes, true);

// Levels up to this keep their stack block between runs; deeper ones (recursion through events
// or built-ins) give it back at the end so that one deep moment does not hold memory for good.
constexpr uint32_t kKeptStackLevels = 16;
// A state keeps at most this many frame records between runs (a deep script recursion's frames
// go back at the end of its run).
constexpr size_t kKeptFrames = 64;

// Out of line: the first run at a level. The error report reads the running code through
// hooks; start-up installs them through VM_Init, and the first run of all does so when nothing
// else has.
__attribute__((noinline)) VMExecState* NewLevelState(uint32_t level) {
  static bool hooksInstalled = false;
  if (!hooksInstalled) {
    hooksInstalled = true;
    if (g_ErrorHooks.currentCode == nullptr) VM_InstallErrorHooks();
  }
  std::vector<VMExecState*>& states = *g_LevelStates;
  while (states.size() <= level) states.push_back(new VMExecState());
  return states[level];
}

inline VMExecState* LevelState(uint32_t level) {
  const std::vector<VMExecState*>& states = *g_LevelStates;
  return level < states.size() ? states[level] : NewLevelState(level);
}

// The caller has usually just written the code reference field by field; copying it field by
// field too lets each load take its value straight from its store (a wider load spanning
// several recent stores waits for them to reach the cache). The empty asm statements keep the
// compiler from merging neighbouring fields into such wide loads.
inline void CopyCodeRef(VMCodeRef* to, const VMCodeRef& from) {
  to->words = from.words;
  to->size = from.size;
  asm("" ::: "memory");
  to->name = from.name;
  asm("" ::: "memory");
  to->lines = from.lines;
  to->lineCount = from.lineCount;
  asm("" ::: "memory");
  to->source = from.source;
  asm("" ::: "memory");
  to->decoded = from.decoded;
}

// A zeroed first-size block (its guard zone reads as zeros).
__attribute__((noinline)) uint8_t* NewStack() {
  return static_cast<uint8_t*>(QX_ALLOC(VM_STACK_STEP + VM_STACK_GUARD, true));
}

// Ends a run's hold on its stack block; finalSp is where its stack pointer ended. A first-size
// block stays with the level's state, and then only the guard zone above the top must read as
// zeros for the next run. A handler writes its result (16 bytes at most) at the stack pointer
// it leaves, and every instruction but the last is checked for leaving the stack: so a run that
// ended without error and with its stack pointer inside the stack can have written only the
// guard's first 16 bytes (a result where the stack ended empty); any other run clears the whole
// zone. Grown blocks, and blocks of deep levels, are freed.
void ReleaseStack(VMExecState* s, bool stopped, const uint8_t* finalSp) {
  uint8_t* block = s->stackBase;
  if (s->stackSize != VM_STACK_STEP || s->level > kKeptStackLevels) {
    QX_FREE(block);
    s->stackBase = nullptr;
    return;
  }
  uint8_t* guard = block + VM_STACK_STEP;
  if (stopped || finalSp > guard) std::memset(guard, 0, VM_STACK_GUARD);
  else if ((VM_ReadI64(guard) | VM_ReadI64(guard + 8)) != 0) std::memset(guard, 0, 16);
}

}  // namespace

char* VM_StrDup(const char* text) {
  if (text == nullptr) return nullptr;
  size_t n = std::strlen(text);
  auto* copy = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
  std::memcpy(copy, text, n + 1);
  return copy;
}

uint8_t* VM_EnsureStack(VMExecState* s, uint8_t* sp, uint32_t bytes) {
  if (static_cast<size_t>(sp - s->stackBase) >= bytes + VM_STACK_LOW_WATER) return sp;
  uint32_t newSize = s->stackSize;
  size_t used = static_cast<size_t>(s->stackTop - sp);
  // Doubling keeps deep recursion linear; the bytecode only sees distances from the top.
  while (newSize - used < bytes + VM_STACK_LOW_WATER) newSize *= 2;
  if (newSize > VM_STACK_LIMIT) {
    if (g_VMLinks.stackOverflow != nullptr) g_VMLinks.stackOverflow(s->code.name);
    else g_pDebugConsole->Output("Stack overflow... (%s)\n", s->code.name);
    s->stopped = true;
    return sp;
  }
  // The old block goes to the top end of the new one: every distance from the top stays.
  auto* block = static_cast<uint8_t*>(QX_ALLOC(newSize + VM_STACK_GUARD, true));
  uint8_t* newTop = block + newSize;
  std::memcpy(newTop - s->stackSize, s->stackBase, s->stackSize + VM_STACK_GUARD);
  uint8_t* newSp = newTop - used;
  QX_FREE(s->stackBase);
  s->stackBase = block;
  s->stackTop = newTop;
  s->stackSize = newSize;
  return newSp;
}

uint8_t* VM_DoDup(uint32_t word, uint8_t* sp, VMExecState* s) {
  uint32_t type = VM_Type1(word);
  uint32_t size = static_cast<uint32_t>(VM_StackSize(type));
  uint32_t bytes = (VM_Operand16(word) + 1) * size;
  if (bytes == 0) return sp;
  if (sp + bytes > s->stackTop) {
    VM_Error(s, "dup :: Execution Error - stack underflow");
    return sp;
  }
  sp = VM_EnsureStack(s, sp, bytes);
  if (s->stopped) return sp;
  std::memmove(sp - bytes, sp, bytes);
  sp -= bytes;
  // Copies own their strings: a string slot or a variable value gets its own copy.
  if (type == VMT_STRING) {
    for (uint32_t off = 0; off < bytes; off += 4) VM_WriteU32(sp + off, VMString_Copy(VM_ReadU32(sp + off)));
  } else if (type == VMT_VAR) {
    for (uint32_t off = 0; off < bytes; off += 16) {
      RValue src, copy;
      VM_ReadValue(sp + off, &src);
      copy.ptr = nullptr;
      copy.kind = VALUE_REAL;
      copy.spare = 0;
      RValue_Copy(&copy, &src);
      VM_WriteValue(sp + off, copy);
    }
  }
  return sp;
}

uint8_t* VM_DoPopz(uint32_t t1, uint8_t* sp, VMExecState* s) {
  (void)s;
  switch (t1) {
    case VMT_STRING:
      VMString_Free(VM_ReadU32(sp));
      return sp + 4;
    case VMT_VAR: {
      RValue v;
      VM_ReadValue(sp, &v);
      RValue_Free(&v);
      return sp + 16;
    }
    default:
      return sp + VM_StackSize(t1);
  }
}

uint8_t* VM_ExecOne(uint32_t word, uint8_t* sp, const uint8_t* operand, VMExecState* s) {
  uint32_t opcode = word >> 24;
  uint32_t types = (word >> 16) & 0xff;
  if (opcode & 0x40) {
    int32_t size = VM_TypeSize(types & 15);
    if (s->pc + size > s->code.size) {
      VM_Error(s, "Execution Error - instruction operand beyond the end of the code");
      return sp;
    }
    s->operandSize = size;
    s->pc += size;
  }

  switch (opcode) {
    case OP_CONV:
      return VM_DoConv(types, sp, s);

    case OP_ADD:
    case OP_SUB:
    case OP_MUL:
    case OP_DIV:
    case OP_REM:
    case OP_MOD:
    case OP_AND:
    case OP_OR:
    case OP_XOR:
    case OP_SHL:
    case OP_SHR:
      return VM_DoArith(opcode, types, sp, s);

    case OP_NEG:
      return VM_DoNeg(types, sp, s);
    case OP_NOT:
      return VM_DoNot(types, sp, s);

    case OP_SLT:
    case OP_SLE:
    case OP_SEQ:
    case OP_SNE:
    case OP_SGE:
    case OP_SGT:
      return VM_DoSet(opcode, types, sp, s);

    case OP_POP:
      return VM_DoPop(word, sp, operand, s);
    case OP_DUP:
      return VM_DoDup(word, sp, s);
    case OP_RET:
      return VM_DoRet(types & 15, sp, s);
    case OP_EXIT:
      return VM_DoExit(sp, s);
    case OP_POPZ:
      return VM_DoPopz(types & 15, sp, s);

    case OP_B:
      CountBranch();
      TakeBranch(s, word);
      return sp;
    case OP_BT:
    case OP_BF: {
      CountBranch();
      bool b = VM_ReadBool(sp);
      if (b == (opcode == OP_BT)) TakeBranch(s, word);
      return sp + 4;
    }
    case OP_PUSHENV:
      return VM_DoPushEnv(word, sp, s);
    case OP_POPENV:
      return VM_DoPopEnv(types, word, sp, s);

    case OP_PUSH:
      switch (types & 15) {
        case VMT_DOUBLE:
        case VMT_LONG:
          sp -= 8;
          std::memcpy(sp, operand, 8);
          return sp;
        case VMT_FLOAT:
        case VMT_INT:
        case VMT_BOOL:
          sp -= 4;
          std::memcpy(sp, operand, 4);
          return sp;
        case VMT_VAR:
          return VM_DoPush(word, sp, operand, s);
        case VMT_STRING:
          sp -= 4;
          // A constant's text lives until shutdown: the slot borrows it (taken over, it is copied).
          VM_WriteU32(sp, VMString_Borrow(VM_StringConstant_Get(VM_ReadU32(operand))));
          return sp;
        case VMT_NONE:
          sp -= 4;
          VM_WriteI32(sp, VM_Operand16Signed(word));
          return sp;
        default:
          return sp;
      }

    case OP_CALL:
      return VM_DoCall(word, sp, operand, s);
    case OP_BREAK:
      return VM_DoBreak(word, sp, operand, s);
    default:
      return sp;  // unused opcodes do nothing
  }
}

namespace {

// What the call trace and the disassembly switch print when code starts to run (code with at
// least one word).
void AnnounceCode(const VMCodeRef& code) {
  if (g_VMCallTrace) g_pDebugConsole->Output("script = %s\n", code.name);
  if (g_VMDisassembleOnEntry)
    g_pDebugConsole->Output("%s", VM_DisassembleAllText(code.words, code.size).c_str());
}

}  // namespace

uint8_t* VM_ExecuteScriptInRun(int32_t id, int count, uint8_t* sp, VMExecState* s) {
  // The script's index is the first value (on top); it must be a real naming a script with
  // code. The checks the built-in makes come first, so anything it would report still reaches
  // it, and a script without code runs as the built-in runs it.
  if (count < 1) return VM_CallFunction(id, count, sp, s);
  RValue first;
  VM_ReadValue(sp, &first);
  if (RValue_GetKind(&first) != VALUE_REAL) return VM_CallFunction(id, count, sp, s);
  const int32_t index = Real_RoundToInt32(first.val);
  // A script found since the run began exists; any other index is checked as the built-in
  // checks it before it is looked up.
  const VMCachedScript& entry = g_VMScriptCache[index & (VM_SCRIPT_CACHE_SIZE - 1)];
  const VMCodeRef* callee = nullptr;
  if (entry.index == index && entry.epoch == g_VMScriptCacheEpoch) {
    callee = &entry.code;
  } else {
    if (!Script_Exists(index)) return VM_CallFunction(id, count, sp, s);
    callee = VM_FindAndCacheScript(index);
  }
  if (callee == nullptr || callee->words == nullptr || callee->size < 4)
    return VM_CallFunction(id, count, sp, s);
  if (g_VMCallTrace) {
    const char* name = g_VMLinks.builtinName != nullptr ? g_VMLinks.builtinName(id) : nullptr;
    g_pDebugConsole->Output("func call = %s\n", name != nullptr ? name : "<unknown>");
  }
  if ((static_cast<uint32_t>(g_VMCallTrace) | static_cast<uint32_t>(g_VMDisassembleOnEntry)) != 0)
    AnnounceCode(*callee);
  // The index (a real) needs no release: the other values become the script's arguments, and
  // its frame and result take the place the whole call's values held.
  return VM_EnterScript(*callee, count - 1, sp + 16, s);
}

void VM_ExecCode(const VMCodeRef& code, ScriptInstance* self, ScriptInstance* other,
                 RValue* result) {
  // Code shorter than one word holds no instruction.
  if (code.words == nullptr || code.size < 4) {
    if (g_VMCallTrace) g_pDebugConsole->Output("script = %s\n", code.name);
    return;
  }
  AnnounceCode(code);
  // The debugger switches written directly since the last run are picked up by the run loop,
  // whose first instruction takes its checked path.

  const uint32_t level = ++g_ExecLevel;
  VMExecState& st = *LevelState(level);
  st.level = level;
  VMString_SetLevel(level);
  if (st.stackBase == nullptr) st.stackBase = NewStack();
  st.stackSize = VM_STACK_STEP;
  st.stackTop = st.stackBase + VM_STACK_STEP;
  st.self = self;
  st.other = other;
  CopyCodeRef(&st.code, code);
  st.pc = 0;
  st.callDepth = 0;
  st.stopped = false;
  uint8_t* sp = st.stackTop - 16;
  int savedArgumentCount = g_ArgumentCount;
  Arguments_Recount();  // the slots may have been written directly since the last run
  // The script table or the hooks may have changed since the last outermost run; a nested run
  // (a built-in running code) keeps the scripts the outer run found, as the outer run itself
  // goes on using them.
  if (level == 1) VM_ForgetScripts();
  st.locals = g_VMNoLocals;  // a list is taken by the first store of a local
  VM_UpdateHomes(&st);
  VMExecState* outer = g_pCurrentExec;
  g_pCurrentExec = &st;

  VM_RunLoop(&st, sp);

  bool stopped = st.stopped;
  sp = st.sp;
  if (stopped) VM_UnwindAfterError(&st);
  g_ArgumentCount = savedArgumentCount;
  if (!stopped && result != nullptr && sp < st.stackTop - 16) VM_ReadValue(sp, result);
  VM_ReleaseCallLocals(&st);
  ReleaseStack(&st, stopped, sp);
  // With-records left by an exit inside a with go now, as they would with a fresh state.
  if (!st.withRecords.empty()) st.withRecords.clear();
  if (st.frames.size() > kKeptFrames) {
    std::vector<VMFrame>().swap(st.frames);
    std::vector<RValue>().swap(st.argumentSpill);
    st.frameCapacity = 0;
  }
  g_pCurrentExec = outer;
  --g_ExecLevel;
  VMString_SetLevel(g_ExecLevel);
  if (g_ExecLevel == 0) VM_ForgetScripts();
}

bool VM_CurrentPosition(ScriptInstance** self, ScriptInstance** other, const char** name,
                        int32_t* pc) {
  VMExecState* s = g_pCurrentExec;
  if (s == nullptr) return false;
  if (self) *self = s->self;
  if (other) *other = s->other;
  if (name) *name = s->code.name;
  if (pc) *pc = s->pc;
  return true;
}

int32_t VM_LineOf(const VMCodeRef& code, int32_t pc) { return LineOf(code, pc); }

void VM_TraceInstruction(VMExecState* s, uint8_t* sp) {
  uint32_t used = static_cast<uint32_t>(s->stackTop - sp);
  auto id = [](const ScriptInstance* inst) {
    return static_cast<uint32_t>(inst != nullptr ? inst->GetID() : 0);
  };
  const char* lineText = "";
  if (g_VMLinks.sourceLineText != nullptr && s->code.lines != nullptr) {
    const VMLineEntry* entry = VM_FindLine(s->code.lines, s->code.lineCount, s->pc);
    if (entry != nullptr) lineText = g_VMLinks.sourceLineText(s->code.source, entry->position);
  }
  g_pDebugConsole->Output("%08x(%08x) # %s@%d(%08x) : %s\n", id(s->self), id(s->other),
                          s->code.name, LineOf(s->code, s->pc), used, lineText);
  uint32_t w[8];
  for (int i = 0; i < 8; ++i) w[i] = VM_ReadU32(sp + 4 * i);  // the guard zone covers the top
  g_pDebugConsole->Output("SP=%08x  %08x:%08x:%08x:%08x:%08x:%08x:%08x:%08x\n", used, w[0], w[1],
                          w[2], w[3], w[4], w[5], w[6], w[7]);
  VM_Disassemble(s->code.words, s->code.size, s->pc, g_pDebugConsole);
}
