// Code objects: the two constructors, compiling source text, and running code on the virtual
// machine or the tree interpreter; the loader's code table they are made from; the script
// argument values.
#include "script/code.h"

#include <cctype>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/large_pages.h"
#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/compiler/codegen.h"
#include "script/compiler/folding.h"
#include "script/compiler/lexer.h"
#include "script/compiler/parse_tree.h"
#include "script/compiler/parser.h"
#include "script/compiler/resolver.h"
#include "script/engine_entry.h"
#include "script/error.h"
#include "script/text_copy.h"
#include "script/vm/vm.h"
#include "script/vm/vm_debug_ids.h"
#include "script/vm/vm_links.h"
#include "script/vm/vm_verify.h"

bool g_fUseVM = true;

// The arguments of the running script (script/arguments.h).
RValue g_Arguments[SCRIPT_ARGUMENT_COUNT];
int g_ArgumentCount = 0;

namespace {

// The loader's code table: one record per CODE entry, pointing into the game data image.
std::vector<CodeTableEntry> g_CodeTable;
bool g_CodeTablePresent = false;

// The debugger's copy of the source. A long text's copy takes megabytes: from 2 MiB on it lives
// in large pages (base/large_pages.h); its length tells which way it goes back.
constexpr size_t kLargeDebugText = size_t{2} << 20;

char* CopyDebugText(const char* text) {
  const size_t bytes = std::strlen(text) + 1;
  if (bytes < kLargeDebugText) return Text_Copy(text);
  auto* copy = static_cast<char*>(LargePages_Alloc(bytes));
  if (copy == nullptr) throw std::bad_alloc();
  std::memcpy(copy, text, bytes);
  return copy;
}

void FreeDebugText(char* text) {
  if (text == nullptr) return;
  const size_t bytes = std::strlen(text) + 1;
  if (bytes < kLargeDebugText) QX_FREE(text);
  else LargePages_Free(text, bytes);
}

CCode* g_CodeList = nullptr;
int g_CodeListCount = 0;
CCode* g_LiveFirst = nullptr;
CCode* g_LiveLast = nullptr;
}  // namespace

uint8_t g_CodeActionRelative = 0;

VMBuffer::VMBuffer(const uint8_t* words, int32_t size, bool owns)
    : m_size(size), m_pBuffer(const_cast<uint8_t*>(words)), m_ownsWords(owns),
      m_checked(owns ? 1 : 0) {}

VMBuffer::~VMBuffer() {
  VM_FreeDecoded(m_pDecoded);
  if (m_ownsWords) QX_FREE(m_pBuffer);
  m_pBuffer = nullptr;
}

namespace {

// Out of line: the first run of code that came from outside. Precompiled code is untrusted: a
// value read as another type than it was pushed as, or a branch out of the code, would hand the
// machine forged pointers.
__attribute__((noinline)) const VMBuffer* VerifyBytecode(VMBuffer* vm, const char* name) {
  std::string why;
  vm->m_checked = VM_VerifyCode(vm->m_pBuffer, vm->m_size, &why) ? 1 : -1;
  if (vm->m_checked > 0) return vm;
  std::string text = "Bytecode of " + std::string(name) + " refused: " + why;
  g_pDebugConsole->Output("%s\n", text.c_str());
  if (g_VMLinks.fatalError != nullptr) g_VMLinks.fatalError(text.c_str());
  return nullptr;
}

}  // namespace

namespace {

// The bodies of RunnableBytecode and MakeVMCodeRef, inline so that running an event's code
// (Code_Execute) fills the machine's view of it without further calls.
__attribute__((always_inline)) inline const VMBuffer* Runnable(CCode* code) {
  VMBuffer* vm = code->m_pVM;
  if (vm == nullptr || vm->m_pBuffer == nullptr) return nullptr;
  if (vm->m_checked > 0) return vm;
  if (vm->m_checked == 0) return VerifyBytecode(vm, code->GetName());
  return nullptr;
}

__attribute__((always_inline)) inline bool FillCodeRef(CCode* code, VMCodeRef* out) {
  const VMBuffer* vm = Runnable(code);
  if (vm == nullptr) return false;
  // Every field written once (this runs on every script call).
  out->words = vm->m_pBuffer;
  out->size = vm->m_size;
  out->name = code->GetName();
  const VMBuffer* lineInfo = code->m_pLineInfo;
  const bool hasLines = lineInfo != nullptr && lineInfo->m_pBuffer != nullptr;
  out->lines = hasLines ? reinterpret_cast<const int32_t*>(lineInfo->m_pBuffer) : nullptr;
  out->lineCount = hasLines ? lineInfo->m_size / 8 : 0;
  out->source = code;
  out->decoded = &code->m_pVM->m_pDecoded;
  return true;
}

}  // namespace

const VMBuffer* CCode::RunnableBytecode() { return Runnable(this); }

bool CCode::MakeVMCodeRef(VMCodeRef* out) { return FillCodeRef(this, out); }

void CCode::LinkLive() {
  m_pLivePrev = g_LiveLast;
  if (g_LiveLast != nullptr) g_LiveLast->m_pLiveNext = this;
  else g_LiveFirst = this;
  g_LiveLast = this;
}

CCode::CCode(const char* text, int expression) {
  LinkLive();
  m_kind = expression == 1 ? CODE_EXPRESSION : CODE_PROGRAM;
  m_pText = text;
}

CCode::CCode(int index, int expression) {
  LinkLive();
  m_index = index;
  m_fromText = 0;
  m_pText = "";
  const CodeTableEntry* entry = CodeTable_Get(index);
  if (entry != nullptr) {
    if (entry->bytecode != nullptr && entry->size > 0)
      m_pVM = new VMBuffer(entry->bytecode, entry->size, false);
    m_pName = Text_Copy(entry->name);
    if (entry->source != nullptr) m_pText = entry->source;
    if (entry->lineInfo != nullptr)
      m_pLineInfo = new VMBuffer(entry->lineInfo, entry->lineInfoSize, false);
  }
  m_pDebugText = const_cast<char*>(m_pText);
  m_compiled = 1;
  m_kind = expression == 1 ? CODE_EXPRESSION : CODE_PROGRAM;
  if (index >= 0) {
    m_pNext = g_CodeList;
    g_CodeList = this;
    ++g_CodeListCount;
  }
}

CCode::~CCode() {
  if (m_pLivePrev != nullptr) m_pLivePrev->m_pLiveNext = m_pLiveNext;
  else g_LiveFirst = m_pLiveNext;
  if (m_pLiveNext != nullptr) m_pLiveNext->m_pLivePrev = m_pLivePrev;
  else g_LiveLast = m_pLivePrev;
  if (m_debugBase != 0) DebugId_ForgetCode(this);
  if (m_index >= 0 && m_fromText == 0) {
    for (CCode** link = &g_CodeList; *link != nullptr; link = &(*link)->m_pNext) {
      if (*link == this) {
        *link = m_pNext;
        --g_CodeListCount;
        break;
      }
    }
  }
  delete m_pTree;
  m_pTree = nullptr;
  RValue_Free(&m_value);
  delete m_pVM;
  delete m_pLineInfo;
  if (m_ownsDebugText) FreeDebugText(m_pDebugText);
  QX_FREE(m_pName);
}

bool CCode::Compile(const char* name) {
  if (m_compiled) {
    Code_Report_Error(this, 0, "Internal Error: Recompiling compiled code.");
    return false;
  }
  // The name is kept with white space turned into '_', reusing the old block when it fits.
  const char* source = name != nullptr ? name : "";
  size_t length = strlen(source);
  if (m_pName == nullptr || MemoryManager::GetSize(m_pName) < length + 1) {
    QX_FREE(m_pName);
    m_pName = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  }
  for (size_t i = 0; i <= length; ++i) {
    char c = source[i];
    m_pName[i] = (c != '\0' && isspace(static_cast<unsigned char>(c))) ? '_' : c;
  }

  // Each pass's list is let go as soon as the next pass has read it: a long text makes lists of
  // tens of megabytes.
  CodeItemList items;
  int tokenCount = 0;
  {
    CodeTokenList tokens;
    if (!Phase1_Lex(this, &tokens)) return false;
    tokenCount = tokens.count();
    if (!Phase2(this, &tokens, &items)) return false;
  }
  auto* root = new CodeNode();
  bool parsed = m_kind == CODE_PROGRAM ? Phase3_Program(this, &items, root)
                                       : Phase3_Expression(this, &items, root);
  items.Release();
  if (!parsed || !Phase4(this, root)) {
    delete root;
    return false;
  }
  delete m_pTree;
  m_pTree = root;

  if (m_kind == CODE_EXPRESSION && root->kind == NODE_CONSTANT) {
    m_kind = CODE_CONSTANT;
    RValue_Free(&m_value);
    RValue_Copy(&m_value, &root->constant);
  }
  m_compiled = 1;

  if (g_fUseVM) {
    if (m_ownsDebugText) FreeDebugText(m_pDebugText);
    m_pDebugText = CopyDebugText(m_pText != nullptr ? m_pText : "");
    m_ownsDebugText = true;
    if (m_kind != CODE_CONSTANT) {
      VMCodeGen generator;
      // Room for the usual amount of code per token, so that the buffers rarely grow.
      const int tokens = tokenCount < (1 << 27) ? tokenCount : (1 << 27);
      VMCodeGen_Init(&generator, tokens * 6 + 64, tokens * 2 + 64);
      if (m_kind == CODE_PROGRAM) {
        VMCodeGen_Program(&generator, root);
      } else {
        VMCodeGen_ExpressionCode(&generator, root);
      }
      VMBuffer* code = nullptr;
      VMBuffer* lines = nullptr;
      VMCodeGen_Finish(&generator, &code, &lines);
      if (code != nullptr && code->m_size == 0) {
        delete code;
        code = nullptr;
      }
      delete m_pVM;
      delete m_pLineInfo;
      m_pVM = code;
      m_pLineInfo = lines;
    }
  }
  return true;
}

CCode* Code_List_First() { return g_CodeList; }
CCode* Code_Live_First() { return g_LiveFirst; }
int Code_List_Count() { return g_CodeListCount; }


bool Code_Execute(ScriptInstance* self, ScriptInstance* other, CCode* code, RValue* result) {
  Code_Error_Clear();
  if (code == nullptr) return false;

  if (g_fUseVM) {
    if (code->m_kind == CODE_CONSTANT) {
      if (result != nullptr) {
        RValue_Free(result);
        RValue_Copy(result, &code->m_value);
      }
    } else {
      VMCodeRef ref;
      if (FillCodeRef(code, &ref)) VM_ExecCode(ref, self, other, result);
    }
    return true;
  }

  if (!code->m_compiled) {
    Code_Report_Error(code, 0, "Internal Error: Executing non-compiled code->");
    return false;
  }
  if (code->m_kind == CODE_CONSTANT) {
    if (result != nullptr) {
      RValue_Free(result);
      RValue_Copy(result, &code->m_value);
    }
    return true;
  }
  if (self == nullptr || other == nullptr) {
    Code_Report_Error(code, 0, "Internal Error: Executing code for nil instance.");
    return false;
  }
  if (code->m_pTree == nullptr) {
    // Code from the code table carries no tree; without the virtual machine it cannot run.
    Code_Report_Error(code, 0, "Internal Error: Executing non-compiled code->");
    return false;
  }
  // The interpreter writes its result somewhere even when the caller wants none.
  RValue scratch{};
  RValue* into = result != nullptr ? result : &scratch;
  RValue_Free(into);
  bool ok = Interpreter_Execute(code, self, other, into);
  RValue_Free(&scratch);
  return ok;
}

bool Code_Execute_ShowError(ScriptInstance* self, ScriptInstance* other, CCode* code,
                            RValue* result) {
  if (Code_Execute(self, other, code, result)) return true;
  Error_Show_Runtime(Code_Error_LastText(), false);
  g_VMErrorOccurred = false;
  return false;
}

bool Code_Execute_ErrorString(ScriptInstance* self, ScriptInstance* other, CCode* code,
                              RValue* result) {
  if (Code_Execute(self, other, code, result)) return true;
  if (result == nullptr) return false;
  RValue_Free(result);
  RValue_SetText(result, "ERROR");
  return false;
}

void Code_Shutdown() {
  for (RValue& argument : g_Arguments) RValue_Free(&argument);
}

void CodeTable_Set(const CodeTableEntry* entries, int count) {
  g_CodeTable.clear();
  g_CodeTablePresent = false;
  if (entries == nullptr || count <= 0) return;
  g_CodeTable.assign(entries, entries + count);
  g_CodeTablePresent = true;
}

void CodeTable_Clear() {
  g_CodeTable.clear();
  g_CodeTablePresent = false;
}

int CodeTable_Count() { return static_cast<int>(g_CodeTable.size()); }

bool CodeTable_Present() { return g_CodeTablePresent; }

const CodeTableEntry* CodeTable_Get(int index) {
  if (index < 0 || index >= static_cast<int>(g_CodeTable.size())) return nullptr;
  return &g_CodeTable[static_cast<size_t>(index)];
}
