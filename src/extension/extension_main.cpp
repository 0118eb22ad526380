// The package table, preparation, look-ups and calls of extension functions.
//
// The per-id tables are kept in a map by id rather than arrays of the largest id: an id comes
// from the game data file, and a single large id must not size anything. An id without an entry
// answers as an array's untouched entry would (no library binding, state 0, no code).
#include "extension/extension.h"

#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "base/files.h"
#include "extension/extension_package.h"
#include "extension/external_calls.h"
#include "script/arguments.h"
#include "script/code.h"
#include "script/error.h"
#include "script/script.h"
#include "script/variables/constants.h"
#include "world/instance.h"

namespace {

struct IdEntry {
  int32_t libraryIndex = -1;
  int32_t state = EXTENSION_STATE_LIBRARY;
  CExtensionFunction* function = nullptr;
  std::unique_ptr<CCode> code;
  std::string text;  // the compiled source (the code reads it for as long as it lives)
};

std::vector<std::unique_ptr<CExtensionPackage>> g_Packages;
// Dropped packages: out of the table and every search, but not deleted.
std::vector<std::unique_ptr<CExtensionPackage>> g_Dropped;
std::unordered_map<int32_t, IdEntry> g_Ids;
int32_t g_MaxId = 0;

// The package of the maker's own tools, dropped at preparation.
constexpr const char* kDroppedFolder = "BrindleGames";

IdEntry* Find(int id) {
  auto it = g_Ids.find(id);
  return it != g_Ids.end() ? &it->second : nullptr;
}

bool InRange(int id) { return id >= 0 && id <= g_MaxId; }

void PrepareFunction(CExtensionPackage* package, const CExtensionFile& file, CExtensionFunction* f,
                     const std::string& prefix, bool* failed) {
  f->package = package;
  IdEntry& entry = g_Ids[f->id];
  // A later function of the same id takes the entry over whole.
  entry = IdEntry{};
  entry.function = f;
  switch (file.kind) {
    case EXTENSION_FILE_LIBRARY: {
      int kinds[DLL_MAX_ARGUMENTS + 1] = {};
      for (int i = 0; i < EXTENSION_ARG_SLOTS; ++i) kinds[i] = f->GetArgKind(i) == EXTENSION_KIND_STRING ? 1 : 0;
      const int convention = f->callConvention == EXTENSION_CDECL ? 0 : DLL_STDCALL;
      const int result = f->returnKind == EXTENSION_KIND_STRING ? DLL_KIND_TEXT : DLL_KIND_REAL;
      const std::string path = prefix + file.fileName;
      // A failed binding shows nothing: the function's calls yield real 0.
      entry.libraryIndex = DLL_Define(path.c_str(), f->externalName.c_str(), convention, f->argumentCount, kinds, result);
      entry.state = EXTENSION_STATE_LIBRARY;
      break;
    }
    case EXTENSION_FILE_SCRIPT: {
      if (!f->scriptText.has_value() || f->scriptText->empty()) break;
      entry.text = std::move(*f->scriptText);
      f->scriptText.reset();
      entry.code = std::make_unique<CCode>(entry.text.c_str(), 0);
      const std::string codeName = ("Extension." + package->name + "." + f->name).substr(0, 255);
      if (!entry.code->Compile(codeName.c_str())) {
        const std::string message = "COMPILATION ERROR in extension package " + package->name + "\n" + Code_Error_LastText();
        Error_Show(message.c_str(), true);
        *failed = true;
        return;
      }
      entry.state = EXTENSION_STATE_CODE;
      break;
    }
    case EXTENSION_FILE_NOTHING:
      f->scriptText.reset();
      entry.state = EXTENSION_STATE_NOTHING;
      break;
    default:
      break;
  }
}

// Runs the initialisation or finalisation function of every file; see the header.
bool CallFileFunctions(bool init) {
  RValue result{};
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    for (const auto& file : package->files) {
      const std::string& name = init ? file->initFunction : file->finalFunction;
      if (name.empty()) continue;
      // A temporary self and other for the call: made here, never entered in an object's list
      // or the id table.
      CInstance self(0, 0, 0, 0, false);
      RValue_Free(&result);
      result = RValue{};
      const int script = Script_Find(name.c_str());
      if (script >= 0) {
        if (!Script_Perform(script, &self, &self, 0, &result, nullptr)) {
          RValue_Free(&result);
          Error_Show(Code_Error_LastText(), true);
          return false;
        }
        continue;
      }
      const CExtensionFunction* f = package->FindFunction(name.c_str());
      if (f == nullptr) {
        const std::string message =
            std::string(init ? "Could not locate initialization function " : "Could not locate finalization function ") + name;
        RValue_Free(&result);
        Error_Show(message.c_str(), true);
        return false;
      }
      // A library function bound with arguments is not called (the call's count differs), nor
      // is a function with code or with nothing to run.
      if (InRange(f->id) && Extension_FunctionGetKind(f->id) == EXTENSION_STATE_LIBRARY) {
        const IdEntry* entry = Find(f->id);
        DLL_Call(entry != nullptr ? entry->libraryIndex : -1, 0, nullptr, &result);
      }
    }
  }
  RValue_Free(&result);
  return true;
}

}  // namespace

// --- the package table -------------------------------------------------------------------------

int Extension_PackageCount() { return static_cast<int>(g_Packages.size()); }

CExtensionPackage* Extension_Package(int index) {
  return index >= 0 && index < Extension_PackageCount() ? g_Packages[static_cast<size_t>(index)].get() : nullptr;
}

void Extension_AddPackage(CExtensionPackage* package) { g_Packages.emplace_back(package); }

void Extension_Reset() {
  g_Ids.clear();
  g_MaxId = 0;
  g_Packages.clear();
  g_Dropped.clear();
}

// --- preparation -------------------------------------------------------------------------------

bool Extension_Prepare() {
  for (auto& package : g_Packages) {
    if (package == nullptr) continue;
    if (package->folderName == kDroppedFolder) {
      // The entry is emptied; the package itself lives on, out of every search.
      g_Dropped.push_back(std::move(package));
      continue;
    }
    for (const auto& file : package->files)
      for (const auto& constant : file->constants) Code_Constant_Check(constant->name.c_str(), constant->value.c_str());
  }
  g_MaxId = 0;
  g_Ids.clear();
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    for (const auto& file : package->files)
      for (const auto& f : file->functions)
        if (f->HasUsableId() && f->id > g_MaxId) g_MaxId = f->id;
  }
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    const std::string prefix = GetGameDirectory();
    for (const auto& file : package->files) {
      for (const auto& f : file->functions) {
        if (!f->HasUsableId()) continue;
        bool failed = false;
        PrepareFunction(package.get(), *file, f.get(), prefix, &failed);
        if (failed) return false;
      }
    }
  }
  return true;
}

// --- look-ups ----------------------------------------------------------------------------------

int Extension_FunctionFind(const char* name) {
  int result = -1;
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    if (const CExtensionFunction* f = package->FindFunction(name)) result = f->id;
    if (result >= 0) break;
  }
  return result;
}

int Extension_FunctionGetArgCount(int id) {
  int result = -100;
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    if (const CExtensionFunction* f = package->FindFunctionById(id)) result = f->argumentCount;
    if (result >= 0) break;
  }
  return result;
}

bool Extension_FunctionGetName(int id, std::string* name) {
  bool found = false;
  for (const auto& package : g_Packages) {
    if (package == nullptr) continue;
    if (const CExtensionFunction* f = package->FindFunctionById(id)) {
      *name = f->name;
      found = true;
      if (!name->empty()) break;
    }
  }
  return found;
}

int32_t Extension_FunctionGetKind(int id) {
  const IdEntry* entry = Find(id);
  return entry != nullptr ? entry->state : EXTENSION_STATE_LIBRARY;
}

CCode* Extension_FunctionGetCode(int id) {
  const IdEntry* entry = Find(id);
  return entry != nullptr ? entry->code.get() : nullptr;
}

int32_t Extension_MaxId() { return g_MaxId; }

// --- calls -------------------------------------------------------------------------------------

bool Extension_CallDLL(int id, int argc, RValue* args, RValue* result) {
  if (!InRange(id)) return false;
  const IdEntry* entry = Find(id);
  const int32_t state = entry != nullptr ? entry->state : EXTENSION_STATE_LIBRARY;
  if (state == EXTENSION_STATE_LIBRARY) {
    DLL_Call(entry != nullptr ? entry->libraryIndex : -1, argc, args, result);
    return true;
  }
  return state == EXTENSION_STATE_NOTHING;
}

bool Extension_CallFunction(int id, ScriptInstance* self, ScriptInstance* other, int argc,
                            RValue* args, RValue* result) {
  if (!InRange(id)) return false;
  IdEntry* entry = Find(id);
  const int32_t state = entry != nullptr ? entry->state : EXTENSION_STATE_LIBRARY;
  if (state == EXTENSION_STATE_LIBRARY) {
    DLL_Call(entry != nullptr ? entry->libraryIndex : -1, argc, args, result);
    return true;
  }
  if (state == EXTENSION_STATE_NOTHING) return true;
  if (entry->code == nullptr) return false;
  // The caller's argument values are set aside (an array stays shared by its count) and put
  // back afterwards, also when the code fails; the slots past argc read as real 0.
  ArgumentFrame frame(argc, args);
  const bool ok = Code_Execute_ErrorString(self, other, entry->code.get(), result);
  if (!ok) {
    std::string name;
    Extension_FunctionGetName(id, &name);
    const std::string text = "In extension function " + name + ": \n" + Code_Error_LastText();
    Code_Error_SetLastText(text.c_str());
  }
  return ok;
}

bool Extension_CallInitFunctions() { return CallFileFunctions(true); }
bool Extension_CallFinalFunctions() { return CallFileFunctions(false); }
