// The script table, the SCPT chunk reader, compiling scripts and running one with its
// arguments.
#include "script/script.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

#include "base/console.h"
#include "base/game_file.h"
#include "base/memory_manager.h"
#include "script/arguments.h"
#include "script/builtin_args.h"
#include "script/code.h"
#include "script/error.h"
#include "script/text_copy.h"

int g_ArgumentMark = 0;

namespace {

CScript** g_Scripts = nullptr;
char** g_ScriptNames = nullptr;
int g_ScriptCount = 0;

// Name -> lowest filled slot of that name, for the compiler's lookups of every call. Rebuilt
// after the table changes (it changes at load, rarely afterwards).
struct NameHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
std::unordered_map<std::string, int, NameHash, std::equal_to<>> g_ScriptIndex;
bool g_ScriptIndexStale = true;

void RebuildIndex() {
  g_ScriptIndex.clear();
  for (int i = 0; i < g_ScriptCount; ++i)
    if (g_Scripts[i] != nullptr && g_ScriptNames[i] != nullptr)
      g_ScriptIndex.emplace(g_ScriptNames[i], i);  // keeps the first (lowest) slot of a name
  g_ScriptIndexStale = false;
}

// Deletes the scripts and names of the slots from `first` on (a slot has a name only with a
// script).
void DeleteSlots(int first) {
  for (int i = first; i < g_ScriptCount; ++i) {
    delete g_Scripts[i];
    QX_FREE(g_ScriptNames[i]);
  }
}

// Frees both arrays and puts new ones of `count` slots in their place.
void ReplaceArrays(CScript** scripts, char** names, int count) {
  QX_FREE(g_Scripts);
  QX_FREE(g_ScriptNames);
  g_Scripts = scripts;
  g_ScriptNames = names;
  g_ScriptCount = count;
  g_ScriptIndexStale = true;
}

// Resizes both arrays to `count` slots; new slots are empty.
void Resize(int count) {
  uint32_t pointerBytes = static_cast<uint32_t>(count) * sizeof(void*);
  auto* scripts = static_cast<CScript**>(QX_ALLOC(pointerBytes, true));
  auto* names = static_cast<char**>(QX_ALLOC(pointerBytes, true));
  int keep = g_ScriptCount < count ? g_ScriptCount : count;
  for (int i = 0; i < keep; ++i) {
    scripts[i] = g_Scripts[i];
    names[i] = g_ScriptNames[i];
  }
  DeleteSlots(keep);
  ReplaceArrays(scripts, names, count);
}

void FreeTable() {
  DeleteSlots(0);
  ReplaceArrays(nullptr, nullptr, 0);
}

void StoreScript(int index, CScript* script) {
  delete g_Scripts[index];
  g_Scripts[index] = script;
  QX_FREE(g_ScriptNames[index]);
  g_ScriptNames[index] = Text_Copy(script->m_pName);
  g_ScriptIndexStale = true;
}

}  // namespace

CScript::~CScript() {
  delete m_pCode;
  QX_FREE(m_pText);
}

bool CScript::Compile() {
  delete m_pCode;
  m_pCode = nullptr;
  if (CodeTable_Present()) {
    m_pCode = new CCode(m_codeIndex, 0);
    return true;
  }
  m_pCode = new CCode(m_pText != nullptr ? m_pText : "", 0);
  std::string name = "Script.";
  name += m_pName != nullptr ? m_pName : "";
  return m_pCode->Compile(name.c_str());
}

void Script_Clear() {
  if (g_Scripts == nullptr) return;
  FreeTable();
}

bool Script_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
    return GameFile_Error(chunk, "the script list does not fit in the chunk");
  Script_Clear();
  if (list.count == 0) return true;
  Resize(static_cast<int>(list.count));
  bool carriesBytecode = CodeTable_Present();
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0;
    if (!chunk.payload.ReadListEntry(list, i, &entry))
      return GameFile_Error(chunk, "script %u: bad list entry", i);
    if (entry == 0) continue;
    uint32_t nameOffset = 0;
    uint32_t second = 0;
    if (!chunk.payload.ReadU32(entry, &nameOffset) || !chunk.payload.ReadU32(entry + 4, &second))
      return GameFile_Error(chunk, "script %u: record outside the chunk", i);
    const char* name = nullptr;
    if (!chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "script %u: bad name offset", i);
    auto* script = new CScript();
    script->m_pName = name;
    if (carriesBytecode) {
      script->m_codeIndex = static_cast<int32_t>(second);
    } else {
      const char* text = nullptr;
      if (!chunk.image.ReadText(second, &text)) {
        delete script;
        return GameFile_Error(chunk, "script %u (%s): bad source text offset", i,
                              name != nullptr ? name : "");
      }
      script->m_pText = Text_Copy(text);
    }
    StoreScript(static_cast<int>(i), script);
  }
  return true;
}

int Script_Add(const char* name, const char* text, int codeIndex) {
  int index = g_ScriptCount;
  Resize(g_ScriptCount + 1);
  auto* script = new CScript();
  script->m_pName = name;
  script->m_pText = Text_Copy(text);
  script->m_codeIndex = codeIndex;
  StoreScript(index, script);
  return index;
}

bool Script_Compile() {
  for (int i = 0; i < g_ScriptCount; ++i) {
    CScript* script = g_Scripts[i];
    if (script == nullptr) continue;
    if (!script->Compile()) {
      std::string text = "COMPILATION ERROR in Script: ";
      text += script->m_pName != nullptr ? script->m_pName : "";
      text += "\n";
      text += Code_Error_LastText();
      Error_Show(text.c_str(), true);
      return false;
    }
  }
  return true;
}

bool Script_Exists(int index) {
  return index >= 0 && index < g_ScriptCount && g_Scripts[index] != nullptr;
}

const char* Script_Name(int index) {
  if (!Script_Exists(index)) return "<undefined>";
  return g_ScriptNames[index] != nullptr ? g_ScriptNames[index] : "";
}

CScript* Script_Data(int index) { return Script_Exists(index) ? g_Scripts[index] : nullptr; }

int Script_Count() { return g_ScriptCount; }

int Script_Find(const char* name) {
  if (name == nullptr || g_ScriptCount == 0) return -1;
  if (g_ScriptIndexStale) RebuildIndex();
  auto it = g_ScriptIndex.find(std::string_view(name));
  return it != g_ScriptIndex.end() ? it->second : -1;
}

bool Script_Perform(int index, ScriptInstance* self, ScriptInstance* other, int argc,
                    RValue* result, RValue* args) {
  CScript* script = Script_Data(index);
  if (script == nullptr) return false;
  ArgumentFrame frame(argc, args);
  bool ok = Code_Execute_ErrorString(self, other, script->GetCode(), result);
  if (!ok) {
    char text[1024];
    snprintf(text, sizeof text, "In script %s:\n%s", Script_Name(index), Code_Error_LastText());
    Code_Error_SetLastText(text);
  }
  return ok;
}

// Most arguments script_execute takes, the script index included.
constexpr int kScriptExecuteMaxArgs = 16;

void Script_ExecuteRoutine(RValue& Result, ScriptInstance* self, ScriptInstance* other, int argc,
                           RValue* arg) {
  builtin_args::SetReal(Result, 0);
  if (argc < 1 || arg == nullptr || !builtin_args::IsReal(arg[0]) ||
      !Script_Exists(builtin_args::Nearest(arg[0]))) {
    Builtin_ReportRuntime("Trying to execute non-existing script.", false);
    return;
  }
  int taken = argc < kScriptExecuteMaxArgs ? argc : kScriptExecuteMaxArgs;
  if (!Script_Perform(builtin_args::Nearest(arg[0]), self, other, taken - 1, &Result, arg + 1))
    Builtin_ReportRuntime(Code_Error_LastText(), false);
}

// The slot loops move one to three values in the common case: kept as loops, since a library
// copy or fill call (what the compiler would make of them) costs more than the moves.
#if defined(__GNUC__) && !defined(__clang__)
#define QX_SMALL_LOOPS __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define QX_SMALL_LOOPS
#endif

QX_SMALL_LOOPS ArgumentFrame::ArgumentFrame(int argc, const RValue* args) {
  if (argc < 0 || args == nullptr) argc = 0;
  if (argc > SCRIPT_ARGUMENT_COUNT) argc = SCRIPT_ARGUMENT_COUNT;
  count_ = argc;
  // Only the caller's written slots (below the mark, counted afresh in case a slot was written
  // directly) are set aside; every slot above it holds the cleared value already.
  Arguments_Recount();
  savedMark_ = g_ArgumentMark;
  RValue fresh[SCRIPT_ARGUMENT_COUNT];
  for (int i = 0; i < argc; ++i) {
    fresh[i] = RValue{};
    RValue_Copy(&fresh[i], &args[i]);
  }
  for (int i = 0; i < savedMark_; ++i) saved_[i] = g_Arguments[i];
  for (int i = 0; i < argc; ++i) g_Arguments[i] = fresh[i];
  for (int i = argc; i < savedMark_; ++i) g_Arguments[i] = RValue{};
  savedCount_ = g_ArgumentCount;
  g_ArgumentCount = argc;
  g_ArgumentMark = argc;  // the fresh slots above argc are cleared
}

QX_SMALL_LOOPS ArgumentFrame::~ArgumentFrame() {
  // The call's slots as they are now (also any written directly) are released and cleared,
  // then the caller's come back.
  Arguments_Recount();
  for (int i = 0; i < g_ArgumentMark; ++i) {
    RValue_Free(&g_Arguments[i]);
    g_Arguments[i] = RValue{};
  }
  for (int i = 0; i < savedMark_; ++i) g_Arguments[i] = saved_[i];
  g_ArgumentCount = savedCount_;
  g_ArgumentMark = savedMark_;
}

void Script_Shutdown() { FreeTable(); }
