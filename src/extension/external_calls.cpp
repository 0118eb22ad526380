// The table of bound library functions and the calls through it. Loading, finding exports and
// building each call belong to the shared-library layer (os/dynlib); this file keeps the
// bindings, the libraries they came from and the conversion between script values and the
// arguments and result of a call.
#include "extension/external_calls.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/game_config.h"
#include "os/dynlib/dynlib.h"
#include "script/builtin_args.h"
#include "script/rvalue.h"

namespace {

// Path and decorated-name buffers: longer texts are refused.
constexpr int kPathCapacity = 1024;
constexpr int kDecoratedCapacity = 512;

struct Library {
  std::string path;
  void* module = nullptr;  // null once unloaded
};

// A call form goes back to the back end that made it.
struct FormDeleter {
  const DynlibBackend* backend = nullptr;
  void operator()(DynCallForm* form) const {
    if (backend != nullptr) backend->FreeForm(form);
  }
};

struct Binding {
  int library = -1;  // index into g_Libraries
  std::string functionName;
  void* entry = nullptr;
  int callConvention = 0;
  int argCount = 0;
  int argKinds[DLL_MAX_ARGUMENTS + 1] = {};
  int resultKind = DLL_KIND_REAL;
  std::unique_ptr<DynCallForm, FormDeleter> form;
  const DynlibBackend* backend = nullptr;  // the back end that made the form
};

std::vector<Library> g_Libraries;
std::vector<Binding> g_Bindings;

// The loaded library of that path, loading it when no loaded one has it; -1 when it does not
// load.
int LoadLibrary(const char* path) {
  for (size_t i = g_Libraries.size(); i-- > 0;)
    if (g_Libraries[i].module != nullptr && g_Libraries[i].path == path) return static_cast<int>(i);
  void* module = Dynlib_Backend().Open(path);
  if (module == nullptr) return -1;
  // A library loaded again after it was freed is a new record: it may lie at other addresses,
  // so the bindings of the freed one stay silent.
  g_Libraries.push_back({path, module});
  return static_cast<int>(g_Libraries.size() - 1);
}

}  // namespace

void DLL_ResolvePath(const char* libraryName, char* out, int capacity) {
  if (capacity <= 0) return;
  out[0] = 0;
  if (libraryName == nullptr) return;
  std::string path;
  char found[FILE_PATH_CAPACITY];
  if (LoadSave_SaveFileExists(libraryName)) {
    LoadSave_SavePath(found, sizeof found, libraryName);
    path = found;
  } else if (LoadSave_BundleFileExists(libraryName)) {
    LoadSave_BundlePath(found, sizeof found, libraryName);
    path = found;
  } else {
    path = libraryName;
  }
  const int limit = capacity < kPathCapacity ? capacity : kPathCapacity;
  if (path.size() + 1 > static_cast<size_t>(limit)) return;
  std::memcpy(out, path.c_str(), path.size() + 1);
}

bool DLL_DecoratedName(const char* functionName, int argCount, const int* argKinds, char* out,
                       int capacity) {
  int bytes = 0;
  for (int i = 0; i < argCount; ++i) bytes += argKinds[i] == DLL_KIND_REAL ? 8 : 4;
  int n = std::snprintf(out, static_cast<size_t>(capacity), "_%s@%d", functionName, bytes);
  return n > 0 && n < capacity;
}

int DLL_Define(const char* libraryName, const char* functionName, int callConvention,
               int argCount, const int* argKinds, int resultKind) {
  if (libraryName == nullptr || functionName == nullptr || argCount < 0 || argCount > DLL_MAX_ARGUMENTS)
    return -1;
  if (argCount > 0 && argKinds == nullptr) return -1;
  if (argCount > 4) {
    for (int i = 0; i < argCount; ++i)
      if (argKinds[i] != DLL_KIND_REAL) return -1;
  }
  char path[kPathCapacity];
  DLL_ResolvePath(libraryName, path, sizeof path);
  if (path[0] == 0) return -1;
  int library = LoadLibrary(path);
  if (library < 0) return -1;
  const DynlibBackend& backend = Dynlib_Backend();
  void* entry = backend.Symbol(g_Libraries[library].module, functionName);
  if (entry == nullptr) {
    char decorated[kDecoratedCapacity];
    if (DLL_DecoratedName(functionName, argCount, argKinds, decorated, sizeof decorated))
      entry = backend.Symbol(g_Libraries[library].module, decorated);
  }
  // Without an entry the library stays loaded for the next binding.
  if (entry == nullptr) return -1;
  bool textArgs[DLL_MAX_ARGUMENTS] = {};
  for (int i = 0; i < argCount; ++i) textArgs[i] = argKinds[i] != DLL_KIND_REAL;
  DynCallForm* form = backend.MakeForm(argCount, textArgs, resultKind == DLL_KIND_TEXT);
  if (form == nullptr) return -1;
  Binding b;
  b.library = library;
  b.functionName = functionName;
  b.entry = entry;
  b.callConvention = callConvention;
  b.argCount = argCount;
  for (int i = 0; i < argCount; ++i) b.argKinds[i] = argKinds[i];
  b.resultKind = resultKind == DLL_KIND_TEXT ? DLL_KIND_TEXT : DLL_KIND_REAL;
  b.form = std::unique_ptr<DynCallForm, FormDeleter>(form, FormDeleter{&backend});
  b.backend = &backend;
  g_Bindings.push_back(std::move(b));
  return static_cast<int>(g_Bindings.size() - 1);
}

void DLL_Call(int id, int argc, const RValue* args, RValue* result) {
  using namespace builtin_args;
  RValue_SetReal(result, 0);
  if (id < 0 || static_cast<size_t>(id) >= g_Bindings.size()) return;
  const Binding& b = g_Bindings[static_cast<size_t>(id)];
  if (argc != b.argCount || g_Libraries[static_cast<size_t>(b.library)].module == nullptr) return;
  if (g_CommandLineFlags.skipExternalCalls != 0) return;
  // Only the first argc slots are read (each by its kind), so the arrays are not cleared.
  double reals[DLL_MAX_ARGUMENTS];
  const char* texts[DLL_MAX_ARGUMENTS];
  for (int i = 0; i < argc; ++i) {
    // Each slot is read by its declared kind, from a value of that kind only: a library never
    // sees the other reading of a value's storage (an array block as text, a pointer as a real).
    if (b.argKinds[i] != DLL_KIND_REAL)
      texts[i] = Text(args[i]);
    else
      reals[i] = Real(args[i]);
  }
  DynCallResult out;
  b.backend->Call(b.form.get(), b.entry, reals, texts, &out);
  if (b.resultKind == DLL_KIND_TEXT) {
    // The library keeps its text; the script gets its own copy (none for a null pointer).
    RValue_AdoptText(result, nullptr);
    if (out.text != nullptr) SetString(*result, out.text);
  } else {
    result->val = out.real;
  }
}

void DLL_Free(const char* libraryName) {
  char path[kPathCapacity];
  DLL_ResolvePath(libraryName, path, sizeof path);
  if (path[0] == 0) return;
  for (Library& library : g_Libraries) {
    if (library.module == nullptr || library.path != path) continue;
    Dynlib_Backend().Close(library.module);
    library.module = nullptr;
  }
}

void DLL_UnloadAll() {
  for (Library& library : g_Libraries) {
    if (library.module == nullptr) continue;
    Dynlib_Backend().Close(library.module);
    library.module = nullptr;
  }
}

int DLL_Count() { return static_cast<int>(g_Bindings.size()); }

void DLL_Reset() {
  DLL_UnloadAll();
  g_Bindings.clear();
  g_Libraries.clear();
}
