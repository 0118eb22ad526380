// SCPT: the game's scripts. Manifest lines:
//
//   script = <name> <code file>
//
// Scripts take their indexes in manifest order (script n is function id 100000 + n) and their
// names become constants of the game's code. The record of a script is {name offset; offset of
// its source text}, or in the bytecode form {name offset; index of its code in the code table}.
#include <sstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "pack_code.h"

namespace {

struct PackedScript {
  std::string name;
  std::string text;
  std::string file;
};

bool ReadScripts(PackContext& ctx, std::vector<PackedScript>* out) {
  for (const auto& [line, number] : ctx.manifest.Lines("script")) {
    AtLine at(ctx, number);
    std::istringstream in(line);
    PackedScript script;
    std::string file, extra;
    if (!(in >> script.name >> file) || (in >> extra))
      return ctx.Fail("script: expected <name> <code file>, not '" + line + "'");
    script.file = file;
    if (!ctx.ReadFile(file, &script.text))
      return ctx.Fail("script " + script.name + ": " + ctx.CannotRead(file));
    if (script.text.find('\0') != std::string::npos)
      return ctx.Fail("script " + script.name + ": " + file + " holds a zero byte");
    out->push_back(std::move(script));
  }
  return true;
}

bool WriteScripts(PackContext& ctx, PackWriter& w) {
  std::vector<PackedScript> scripts;
  if (!ReadScripts(ctx, &scripts)) return false;
  if (scripts.empty()) return true;

  uint32_t entries = w.List(static_cast<uint32_t>(scripts.size()));
  for (size_t i = 0; i < scripts.size(); ++i) {
    const PackedScript& script = scripts[i];
    PackCode_AddConstant(script.name, static_cast<double>(i));
    w.Patch32(entries + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(script.name);
    // Registered in both forms: the source form's code is compiled too, for its errors.
    int index = PackCode_AddScript(script.name, "Script." + script.name, script.text, script.file);
    if (ctx.bytecode) {
      w.U32(static_cast<uint32_t>(index));
    } else {
      w.StringRef(script.text);
    }
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("SCPT", WriteScripts);
