// Code objects: one piece of script code of the game (an event's actions, a script, creation
// code, a time line moment, or an expression a built-in or the debugger evaluates), made from
// source text and compiled, or made from an entry of the game's code table with its bytecode.
#pragma once

#include <cstdint>

#include "script/rvalue.h"

class ScriptInstance;
struct CodeNode;
struct VMCodeRef;
struct VMDecodedCode;

// Code kinds.
enum : int32_t {
  CODE_PROGRAM = 1,
  CODE_EXPRESSION = 2,
  CODE_CONSTANT = 3,  // an expression that folded to one value
};

// A block of 32-bit bytecode words (little-endian). A buffer over the game data borrows the
// words from the file image and does not free them; any other buffer owns its words.
class VMBuffer {
 public:
  VMBuffer() = default;
  VMBuffer(const uint8_t* words, int32_t size, bool owns);
  virtual ~VMBuffer();
  VMBuffer(const VMBuffer&) = delete;
  VMBuffer& operator=(const VMBuffer&) = delete;

  int32_t m_size = 0;           // bytes
  uint8_t* m_pBuffer = nullptr;  // the words
  bool m_ownsWords = true;       // false: the game data image's words, or a subclass frees them
  // Words from the game data file are checked (VM_VerifyCode) before their first run; the
  // player's own generator makes sound code, so its buffers start out checked.
  int8_t m_checked = 1;          // 1 sound, 0 not checked yet, -1 refused
  VMDecodedCode* m_pDecoded = nullptr;  // the VM's decoded form of the words (built on first use)
};

class CCode {
 public:
  // From source text (not owned; must outlive the code). expression: 1 = an expression.
  CCode(const char* text, int expression);
  // From entry `index` of the code table (see CodeTable_Set below).
  CCode(int index, int expression);
  virtual ~CCode();
  CCode(const CCode&) = delete;
  CCode& operator=(const CCode&) = delete;

  // Compiles the text under `name` (white space in the name becomes '_'). False after the
  // failing phase reported through Code_Report_Error.
  bool Compile(const char* name);

  // The bytecode the virtual machine may run: null without bytecode, and for words from the game
  // data file that fail the bytecode check (reported once, as a fatal error, on the first try).
  const VMBuffer* RunnableBytecode();
  // Fills every field of the machine's view of this code (words, name, line table, source, run
  // form) when it has runnable bytecode; false, leaving `out` as it was, otherwise.
  bool MakeVMCodeRef(VMCodeRef* out);

  const char* GetText() const { return m_pText; }
  bool IsCompiled() const { return m_compiled != 0; }
  RValue* GetConstant() { return &m_value; }
  VMBuffer* GetLineInfo() const { return m_pLineInfo; }
  const char* GetDebugText() const { return m_pDebugText; }
  int GetIndex() const { return m_index; }
  const char* GetName() const { return m_pName != nullptr ? m_pName : ""; }

  CCode* m_pNext = nullptr;    // the code list (code made from the code table)
  int32_t m_kind = CODE_PROGRAM;
  uint8_t m_compiled = 0;
  const char* m_pText = nullptr;  // source text, not owned; "" for table code without sources
  CodeNode* m_pTree = nullptr;    // parse tree (owned; made by the compiler)
  RValue m_value{};               // the value of a constant code
  VMBuffer* m_pVM = nullptr;        // bytecode, or null
  VMBuffer* m_pLineInfo = nullptr;  // {offset, line} table of the bytecode, or null
  char* m_pDebugText = nullptr;     // text the remote debugger shows (owned when m_ownsDebugText)
  char* m_pName = nullptr;          // owned
  int32_t m_index = -1;             // code table entry; -1 for code made from text
  uint8_t m_fromText = 1;
  bool m_ownsDebugText = false;
  // Every code object alive, in the order made (the remote debugger names code by address).
  CCode* m_pLivePrev = nullptr;
  CCode* m_pLiveNext = nullptr;
  uint32_t m_debugBase = 0;  // the debugger's address of offset 0; 0 until first named

 private:
  void LinkLive();
};

// One entry of the game's code table, as the loader hands it over: pointers into the game data
// image, which stays loaded for the whole run. `bytecode` and `lineInfo` may be null.
struct CodeTableEntry {
  const char* name;
  const uint8_t* bytecode;  // the words after the entry's two header words
  int32_t size;             // bytes of bytecode
  const char* source;       // the debug side file's source text of this entry, or null
  const uint8_t* lineInfo;  // the debug side file's line table of this entry, or null
  int32_t lineInfoSize;     // bytes of lineInfo (count * 4)
};

// The loader's code table. The entries are copied (the pointers they hold are not); Set with
// count 0 or Clear forgets the table. A game "carries bytecode" once a table was set.
void CodeTable_Set(const CodeTableEntry* entries, int count);
void CodeTable_Clear();
int CodeTable_Count();
bool CodeTable_Present();
const CodeTableEntry* CodeTable_Get(int index);  // null outside the table

// The list of code objects made from the code table (newest first), walked by the debugger.
CCode* Code_List_First();
int Code_List_Count();
// Every code object alive, oldest first (linked through m_pLiveNext).
CCode* Code_Live_First();

// The virtual-machine switch: on by default, off with -oldexec. Decides whether compiling also
// generates bytecode and whether execution goes to the virtual machine.
extern bool g_fUseVM;

// The action relative flag (built-in variable argument_relative).
extern uint8_t g_CodeActionRelative;  // 1 or 0 (events read and set it around every run)
inline bool Code_GetActionRelative() { return g_CodeActionRelative == 1; }
inline void Code_SetActionRelative(int value) { g_CodeActionRelative = value == 1 ? 1 : 0; }

// Runs the code with self and other into result (may be null). Clears the error flag first.
// True unless the tree interpreter failed (the virtual machine reports its own errors).
bool Code_Execute(ScriptInstance* self, ScriptInstance* other, CCode* code, RValue* result);
// As Code_Execute; a failure is shown as a non-fatal run-time error with the last code error.
bool Code_Execute_ShowError(ScriptInstance* self, ScriptInstance* other, CCode* code,
                            RValue* result);
// As Code_Execute; on failure the result becomes the string "ERROR".
bool Code_Execute_ErrorString(ScriptInstance* self, ScriptInstance* other, CCode* code,
                              RValue* result);

// Frees the texts held by the 16 script argument values (shutdown).
void Code_Shutdown();
