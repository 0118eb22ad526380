// The global scope: one variable list for all global variables and the declared-global flags
// (one per user id, set by globalvar so that a bare use of the name means the global).
#include <cstring>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/game_config.h"
#include "script/buffer/buffer.h"
#include "script/variables/variables.h"

// Owns the list of global variables and a byte array that flags the ids declared global, both held
// in g_GlobalScope. Code that replaces the list calls the optional changed hook once the new state
// is complete. Loading a saved game has two phases: ReadStage builds a separate stage from the
// buffer, and CommitStage swaps it in, so damaged data leaves the running game's globals as they
// were.
GlobalScopeState g_GlobalScope;

namespace {

void NoteChange() {
  if (g_GlobalScope.changed != nullptr) g_GlobalScope.changed();
}

void NoteDeclared() {
  g_GlobalScope.anyDeclared = true;
  NoteChange();
}

void SetDeclaredLength(int length) {
  uint8_t* flags = nullptr;
  if (length > 0) {
    flags = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(length), true));
    // Keeps the flags that fit the new length. Variable_Global_Declare tests the slots beyond them
    // against 0, so the allocation has to deliver those zeroed.
    int keep = length < g_GlobalScope.declaredLength ? length : g_GlobalScope.declaredLength;
    if (keep > 0) memcpy(flags, g_GlobalScope.declared, static_cast<size_t>(keep));
  }
  // Freed only after the copy above has read from it.
  if (g_GlobalScope.declared != nullptr) QX_FREE(g_GlobalScope.declared);
  g_GlobalScope.declared = flags;
  g_GlobalScope.declaredLength = length > 0 ? length : 0;
}

}  // namespace

// Creates the list on first demand and returns the same one afterwards. The scope keeps ownership:
// Init, Free and CommitStage delete the list, so a pointer held across them is dead.
CVariableList* Variable_Global_MakeList() {
  if (g_GlobalScope.list == nullptr) {
    g_GlobalScope.list = new CVariableList();
    NoteChange();
  }
  return g_GlobalScope.list;
}

void Variable_Global_Init() {
  // Runs when the game is loaded: the options chunk has been read by now.
  Variable_SetMissingVariablesFail(g_GameOptions.missingVariablesFail != 0);
  delete g_GlobalScope.list;
  g_GlobalScope.list = new CVariableList();
  if (g_GlobalScope.declared != nullptr) QX_FREE(g_GlobalScope.declared);
  g_GlobalScope.declared = nullptr;
  // With the length at 0, SetDeclaredLength copies nothing, so no flag of the previous game
  // survives.
  g_GlobalScope.declaredLength = 0;
  g_GlobalScope.anyDeclared = false;
  SetDeclaredLength(VARIABLE_GLOBAL_FLAGS_INITIAL);
  NoteChange();
}

void Variable_Global_Free() {
  delete g_GlobalScope.list;
  g_GlobalScope.list = nullptr;
  if (g_GlobalScope.declared != nullptr) QX_FREE(g_GlobalScope.declared);
  g_GlobalScope.declared = nullptr;
  g_GlobalScope.declaredLength = 0;
  g_GlobalScope.anyDeclared = false;
  NoteChange();
}

bool Variable_Global_GetValue(int id, int index, RValue* out) {
  return Variable_Global_List()->GetVar(id, index, out);
}

void Variable_Global_SetValue(int id, int index, RValue* value) {
  Variable_Global_List()->SetVar(id, index, value);
}

void Variable_Global_Declare(int id) {
  // Ids below the user range have no flag, so they are ignored.
  if (id < VARIABLE_ID_USER_BASE) return;
  // Flags are indexed from the start of the user range: with a base of 100000, id 100005 uses slot
  // 5.
  int slot = id - VARIABLE_ID_USER_BASE;
  if (slot >= g_GlobalScope.declaredLength) {
    // Grow in whole steps until the id fits: one step alone would leave a far id outside.
    int length = g_GlobalScope.declaredLength;
    while (slot >= length) length += VARIABLE_GLOBAL_FLAGS_STEP;
    SetDeclaredLength(length);
  }
  if (g_GlobalScope.declared[slot] == 0) {
    g_GlobalScope.declared[slot] = 1;
    // Only the first declaration in the scope calls the hook; later ones just set their flag.
    if (!g_GlobalScope.anyDeclared) NoteDeclared();
  }
  Variable_Global_List()->Declare(id);
}

// Writes the list, then the flag count, then one 32-bit number per flag; ReadStage must read in
// that order. Three flags 1, 0, 1 add the numbers 3, 1, 0, 1, which is 16 bytes.
void Variable_Global_Serialise(IBuffer* buffer) {
  Variable_Global_List()->Serialise(buffer);
  buffer->m_Scratch.kind = VALUE_REAL;
  buffer->m_Scratch.val = static_cast<double>(g_GlobalScope.declaredLength);
  buffer->Write(BUFFER_S32, &buffer->m_Scratch);
  for (int i = 0; i < g_GlobalScope.declaredLength; ++i) {
    buffer->m_Scratch.kind = VALUE_REAL;
    buffer->m_Scratch.val = g_GlobalScope.declared[i] != 0 ? 1.0 : 0.0;
    buffer->Write(BUFFER_S32, &buffer->m_Scratch);
  }
}

bool Variable_Global_DeSerialise(IBuffer* buffer) {
  GlobalVariablesStage stage;
  if (!Variable_Global_ReadStage(buffer, &stage)) return false;
  Variable_Global_CommitStage(&stage);
  return true;
}

bool Variable_Global_ReadStage(IBuffer* buffer, GlobalVariablesStage* stage) {
  // The stage is freed before use, so it must come in either default-initialised or holding an
  // earlier stage, never uninitialised.
  Variable_Global_FreeStage(stage);
  stage->list = new CVariableList();
  if (!stage->list->DeSerialise(buffer)) {
    g_pDebugConsole->Output("Load game: the global variables are damaged\n");
    Variable_Global_FreeStage(stage);
    return false;
  }
  RValue v{};
  if (buffer->m_Size - buffer->m_Cursor < 4 || buffer->Read(BUFFER_S32, &v) != BUFFER_OK) {
    Variable_Global_FreeStage(stage);
    return false;
  }
  double count = v.val;
  // The count is checked against the data that follows before anything is allocated, so a
  // damaged saved game cannot ask for a huge block or read past its end.
  if (!(count >= 0) || count > static_cast<double>(buffer->m_Size - buffer->m_Cursor) / 4) {
    g_pDebugConsole->Output("Load game: declared-global count %.0f does not fit the data\n",
                            count);
    Variable_Global_FreeStage(stage);
    return false;
  }
  int n = static_cast<int>(count);
  stage->declared = n > 0 ? static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(n), true)) : nullptr;
  stage->declaredLength = n;
  for (int i = 0; i < n; ++i) {
    RValue f{};
    buffer->Read(BUFFER_S32, &f);
    // Any nonzero number becomes 1, so the flags in memory are just 0 or 1.
    stage->declared[i] = f.val != 0.0 ? 1 : 0;
  }
  return true;
}

void Variable_Global_CommitStage(GlobalVariablesStage* stage) {
  // An empty stage, such as one already committed or freed, leaves the scope alone.
  if (stage->list == nullptr) return;
  delete g_GlobalScope.list;
  g_GlobalScope.list = stage->list;
  if (g_GlobalScope.declared != nullptr) QX_FREE(g_GlobalScope.declared);
  // Ownership of both blocks moves to the scope. The stage is reset below so that a later
  // FreeStage cannot release them a second time.
  g_GlobalScope.declared = stage->declared;
  g_GlobalScope.declaredLength = stage->declaredLength;
  // Not part of the saved data, so it is worked out again from the flags, stopping at the first
  // one set.
  g_GlobalScope.anyDeclared = false;
  for (int i = 0; i < g_GlobalScope.declaredLength && !g_GlobalScope.anyDeclared; ++i)
    g_GlobalScope.anyDeclared = g_GlobalScope.declared[i] != 0;
  *stage = GlobalVariablesStage{};
  NoteChange();
}

void Variable_Global_FreeStage(GlobalVariablesStage* stage) {
  delete stage->list;
  if (stage->declared != nullptr) QX_FREE(stage->declared);
  *stage = GlobalVariablesStage{};
}
