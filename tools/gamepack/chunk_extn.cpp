// EXTN: the game's extension packages. Manifest lines, in order (a file belongs to the package
// line above it, a function to the file line above it):
//
//   extension_package = <name> [folder=<folder name>]
//   extension_file = <file name> [kind=1] [init=<function>] [final=<function>]
//   extension_function = <name> [id=<n>] [external=<exported name>] [args=<kind>,<kind>,...]
//                        [argc=<n>] [return=real|string] [convention=cdecl|stdcall|<n>]
//
// File kinds: 1 a library (its file name relative to the game directory), 2 a script file, 4 a
// file whose functions do nothing. Argument kinds are real or string (or 2 and 1); argc, when
// given, is written instead of the number of kinds. Ids count from 0 in manifest order unless
// given. The packed packages are also entered in the player's extension table, so that the
// bytecode form compiles calls of their functions (FUNC names them).
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "extension/extension.h"
#include "extension/extension_package.h"
#include "gamepack.h"

namespace {

struct PackedFunction {
  std::string name, external;
  int32_t id = 0, convention = EXTENSION_CDECL, returnKind = EXTENSION_KIND_REAL, argc = 0;
  std::vector<int32_t> kinds;
};
struct PackedFile {
  std::string name, init, final;
  int32_t kind = EXTENSION_FILE_LIBRARY;
  std::vector<PackedFunction> functions;
};
struct PackedPackage {
  std::string name, folder;
  std::vector<PackedFile> files;
};

bool Kind(const std::string& word, int32_t* out) {
  if (word == "real" || word == "2") *out = EXTENSION_KIND_REAL;
  else if (word == "string" || word == "1") *out = EXTENSION_KIND_STRING;
  else return false;
  return true;
}

bool ReadFunction(PackContext& ctx, const std::string& line, int32_t nextId, PackedFunction* f) {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  if (!PackWorld_Split(line, &words, &options) || words.size() != 1)
    return ctx.Fail("extension_function: expected <name> [settings], not '" + line + "'");
  f->name = words[0];
  f->external = options.count("external") ? options["external"] : f->name;
  f->id = static_cast<int32_t>(PackOption_Int(options, "id", nextId));
  std::istringstream kinds(options["args"]);
  for (std::string word; std::getline(kinds, word, ',');) {
    int32_t kind = 0;
    if (!Kind(word, &kind)) return ctx.Fail("extension_function " + f->name + ": argument kind '" + word + "' is neither real nor string");
    f->kinds.push_back(kind);
  }
  f->argc = static_cast<int32_t>(PackOption_Int(options, "argc", static_cast<int64_t>(f->kinds.size())));
  if (options.count("return") && !Kind(options["return"], &f->returnKind))
    return ctx.Fail("extension_function " + f->name + ": return kind '" + options["return"] + "' is neither real nor string");
  const std::string convention = options.count("convention") ? options["convention"] : "cdecl";
  int64_t number = 0;
  std::string why;
  if (convention == "cdecl")
    f->convention = EXTENSION_CDECL;
  else if (convention == "stdcall")
    f->convention = 11;
  else if (PackNumber_IntIn(convention, kPackI32, &number, &why))
    f->convention = static_cast<int32_t>(number);
  else
    return ctx.Fail("extension_function " + f->name + ": convention: " + why + " (cdecl, stdcall or a number)");
  return true;
}

bool ReadPackages(PackContext& ctx, std::vector<PackedPackage>* out) {
  int32_t nextId = 0;
  for (const auto& [key, value, number] : ctx.manifest.entries) {
    AtLine at(ctx, number);
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    if (key == "extension_package") {
      if (!PackWorld_Split(value, &words, &options) || words.size() != 1)
        return ctx.Fail("extension_package: expected <name> [folder=<name>], not '" + value + "'");
      out->push_back({words[0], options["folder"], {}});
    } else if (key == "extension_file") {
      if (out->empty()) return ctx.Fail("extension_file: no extension_package line comes before it");
      if (!PackWorld_Split(value, &words, &options) || words.size() != 1)
        return ctx.Fail("extension_file: expected <file name> [settings], not '" + value + "'");
      PackedFile file;
      file.name = words[0];
      file.kind = static_cast<int32_t>(PackOption_Int(options, "kind", EXTENSION_FILE_LIBRARY));
      file.init = options["init"];
      file.final = options["final"];
      out->back().files.push_back(std::move(file));
    } else if (key == "extension_function") {
      if (out->empty() || out->back().files.empty())
        return ctx.Fail("extension_function: no extension_file line comes before it");
      PackedFunction f;
      if (!ReadFunction(ctx, value, nextId, &f)) return false;
      nextId = f.id + 1;
      out->back().files.back().functions.push_back(std::move(f));
    }
  }
  return true;
}

// The package as the player reads it, for the compiler of the bytecode form.
CExtensionPackage* TableEntry(const PackedPackage& p) {
  auto* package = new CExtensionPackage();
  package->name = p.name;
  package->folderName = p.folder;
  package->SetFileCount(static_cast<int>(p.files.size()));
  for (size_t j = 0; j < p.files.size(); ++j) {
    CExtensionFile* file = package->GetFile(static_cast<int>(j));
    file->fileName = p.files[j].name;
    file->kind = p.files[j].kind;
    file->SetFunctionCount(static_cast<int>(p.files[j].functions.size()));
    for (size_t k = 0; k < p.files[j].functions.size(); ++k) {
      const PackedFunction& src = p.files[j].functions[k];
      CExtensionFunction* f = file->GetFunction(static_cast<int>(k));
      f->name = src.name;
      f->id = src.id;
      f->idSet = true;
      f->argumentCount = src.argc;
    }
  }
  return package;
}

bool WriteExtensions(PackContext& ctx, PackWriter& w) {
  std::vector<PackedPackage> packages;
  if (!ReadPackages(ctx, &packages)) return false;
  if (packages.empty()) return true;
  Extension_Reset();
  const uint32_t list = w.List(static_cast<uint32_t>(packages.size()));
  for (size_t i = 0; i < packages.size(); ++i) {
    const PackedPackage& p = packages[i];
    Extension_AddPackage(TableEntry(p));
    w.Patch32(list + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(p.folder);
    w.StringRef(p.name);
    const uint32_t files = w.List(static_cast<uint32_t>(p.files.size()));
    for (size_t j = 0; j < p.files.size(); ++j) {
      const PackedFile& file = p.files[j];
      w.Patch32(files + 4 * static_cast<uint32_t>(j), w.Here());
      w.StringRef(file.name);
      w.StringRef(file.final);
      w.StringRef(file.init);
      w.I32(file.kind);
      const uint32_t functions = w.List(static_cast<uint32_t>(file.functions.size()));
      for (size_t k = 0; k < file.functions.size(); ++k) {
        const PackedFunction& f = file.functions[k];
        w.Patch32(functions + 4 * static_cast<uint32_t>(k), w.Here());
        w.StringRef(f.name);
        w.I32(f.id);
        w.I32(f.convention);
        w.I32(f.returnKind);
        w.StringRef(f.external);
        w.I32(f.argc);
        for (int32_t kind : f.kinds) w.I32(kind);
      }
    }
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("EXTN", WriteExtensions);
