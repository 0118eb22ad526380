// The built-in function table: one growable array of records in registration order; a record's
// index is its function id. Scripts and extension functions are found through their own tables
// but share the id space (see function_table.h).
#include "script/function_table.h"

#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/console.h"
#include "base/memory_manager.h"
#include "script/extension_hooks.h"
#include "script/script.h"

namespace {

constexpr int kGrowStep = 500;

// Name -> first record of that name. The compiler resolves every call through the table, and
// about two thousand names are registered, so lookups go through a hash index rather than a
// walk of the records. Only the first record of a name is entered, which keeps the
// first-match rule of the walk.
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, int, NameHash, std::equal_to<>> g_FunctionIndex;

int FindRecord(const char* name) {
  auto it = g_FunctionIndex.find(std::string_view(name));
  return it != g_FunctionIndex.end() ? it->second : -1;
}

}  // namespace

FunctionTable g_FunctionTable;
bool g_FunctionProfiling = false;

void Function_Add(const char* name, TRoutine function, int argCount) {
  if (name == nullptr) return;
  if (g_FunctionTable.count >= g_FunctionTable.capacity) {
    int capacity = g_FunctionTable.capacity + kGrowStep;
    // ReAlloc zero-fills the new space.
    g_FunctionTable.records = static_cast<BuiltinFunction*>(
        QX_REALLOC(g_FunctionTable.records, static_cast<uint32_t>(capacity) * sizeof(BuiltinFunction)));
    g_FunctionTable.capacity = capacity;
  }
  BuiltinFunction& record = g_FunctionTable.records[g_FunctionTable.count];
  // Names longer than 63 characters are cut: the record holds 64 bytes with the terminator.
  strncpy(record.name, name, sizeof record.name - 1);
  record.name[sizeof record.name - 1] = '\0';
  record.function = function;
  record.argCount = argCount;
  record.callCount = -1;
  g_FunctionIndex.emplace(record.name, g_FunctionTable.count);
  ++g_FunctionTable.count;
  ++g_FunctionTable.epoch;
}

void Function_AddAll(const BuiltinSpec* rows, size_t count) {
  for (size_t i = 0; i < count; ++i) Function_Add(rows[i].name, rows[i].function, rows[i].argCount);
}

void Function_Replace(const char* name, TRoutine function) {
  if (name == nullptr) return;
  int index = FindRecord(name);
  if (index >= 0) g_FunctionTable.records[index].function = function;
  ++g_FunctionTable.epoch;
}

bool Function_Find(const char* name, int* id) {
  *id = -1;
  if (name == nullptr || name[0] == '\0') return false;
  // Scripts shadow extension functions and built-ins; extension functions shadow built-ins.
  int script = Script_Find(name);
  if (script >= 0) {
    *id = FUNCTION_ID_SCRIPT_BASE + script;
    return true;
  }
  int extension = g_ScriptExtensionHooks.functionFind(name);
  if (extension >= 0) {
    *id = FUNCTION_ID_EXTENSION_BASE + extension;
    return true;
  }
  int index = FindRecord(name);
  if (index < 0) return false;
  *id = index;
  return true;
}

int Function_GetArgCount(int id) {
  if (id >= FUNCTION_ID_EXTENSION_BASE)
    return g_ScriptExtensionHooks.functionArgCount(id - FUNCTION_ID_EXTENSION_BASE);
  if (id >= FUNCTION_ID_SCRIPT_BASE) return -1;
  if (id < 0 || id >= g_FunctionTable.count) return -100;
  return g_FunctionTable.records[id].argCount;
}

bool Function_GetInfo(int id, const char** name, TRoutine* function, int* argCount) {
  if (id < 0 || id >= g_FunctionTable.count) return false;
  const BuiltinFunction& record = g_FunctionTable.records[id];
  if (name != nullptr) *name = record.name;
  if (function != nullptr) *function = record.function;
  if (argCount != nullptr) *argCount = record.argCount;
  return true;
}

void Function_Free() {
  QX_FREE(g_FunctionTable.records);
  g_FunctionTable.records = nullptr;
  g_FunctionIndex.clear();
  g_FunctionTable.count = 0;
  g_FunctionTable.capacity = 0;
  ++g_FunctionTable.epoch;
}

int Function_Count() { return g_FunctionTable.count; }

int Function_Capacity() { return g_FunctionTable.capacity; }

bool Function_CallBuiltin(int32_t id, RValue* result, ScriptInstance* self, ScriptInstance* other, int argc,
                          RValue* args) {
  return Function_CallRoutine(id, result, self, other, argc, args);
}

void Function_Profile_Dump() {
  // Highest count first; a printed record is taken out by setting its count to -1. Counts of 0
  // (called once: the counter starts at -1) and -1 (never called) do not qualify.
  for (;;) {
    int best = -1;
    uint32_t bestCount = 0;
    for (int i = 0; i < g_FunctionTable.count; ++i) {
      uint32_t count = static_cast<uint32_t>(g_FunctionTable.records[i].callCount);
      if (count >= 1 && count <= 0xFFFFFFFEu && count > bestCount) {
        best = i;
        bestCount = count;
      }
    }
    if (best < 0) return;
    g_pDebugConsole->Output("%s    %d\n", g_FunctionTable.records[best].name, g_FunctionTable.records[best].callCount);
    g_FunctionTable.records[best].callCount = -1;
  }
}
