// Scripts: the game's named functions, read from the game data's SCPT chunk. A script is
// called through the function id 100000 + its index and takes its arguments through the 16
// global argument values (script/arguments.h).
#pragma once

#include <cstdint>

#include "script/rvalue.h"

class CCode;
class ScriptInstance;
struct GameChunk;

class CScript {
 public:
  CScript() = default;
  virtual ~CScript();
  CScript(const CScript&) = delete;
  CScript& operator=(const CScript&) = delete;

  // Makes the script's code: from the code table entry when the game carries bytecode (no
  // compiling; true), else from its text, compiled as "Script.<name>".
  bool Compile();
  CCode* GetCode() const { return m_pCode; }
  const char* GetName() const { return m_pName; }
  const char* GetText() const { return m_pText; }

  CCode* m_pCode = nullptr;    // owned
  char* m_pText = nullptr;     // owned copy of the source text, or null
  int32_t m_codeIndex = -1;    // code table entry when the game carries bytecode
  const char* m_pName = nullptr;  // not owned: points into the game data
};

// Empties the table: deletes every script and name copy (count 0).
void Script_Clear();
// Fills the table from a SCPT chunk: u32 count, count u32 entry offsets (0 = empty slot); an
// entry is {u32 name offset; u32 text offset, or the code table index when the game carries
// bytecode}. A damaged chunk is refused with a message naming it.
bool Script_Load(const GameChunk& chunk);
// Adds a script at the end of the table (tests and tools; `name` must outlive the table).
// `text` is copied; codeIndex -1 for a script given as text. Returns its index.
int Script_Add(const char* name, const char* text, int codeIndex);
// Makes and compiles the code of every script, in index order; the first failure shows
// "COMPILATION ERROR in Script: ..." with abort and gives false.
bool Script_Compile();
bool Script_Exists(int index);
const char* Script_Name(int index);  // "<undefined>" for a bad index or empty slot
CScript* Script_Data(int index);     // null for a bad index or empty slot
int Script_Count();
// First filled slot whose name equals `name` exactly (case-sensitive), -1 when none.
int Script_Find(const char* name);
// Runs script `index` with self and other on `argc` arguments (at most 16 are passed) into
// result. The argument values and argument_count are set for the run and restored after it.
// False for a bad index or a failed run (the result is then "ERROR" and the last code error
// text reads "In script <name>:\n<error>").
bool Script_Perform(int index, ScriptInstance* self, ScriptInstance* other, int argc,
                    RValue* result, RValue* args);
// The built-in that runs a script by index (its first argument) on the other arguments, at most
// fifteen: a first argument that names no script is reported. The virtual machine recognises
// this routine in the function table and runs the script in its own run instead of a nested one.
void Script_ExecuteRoutine(RValue& Result, ScriptInstance* self, ScriptInstance* other, int argc,
                           RValue* arg);
// Frees the table at exit.
void Script_Shutdown();
