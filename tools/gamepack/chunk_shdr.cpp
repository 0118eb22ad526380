// SHDR: the game's shaders. Manifest lines:
//
//   shader = <name> <vertex file> <fragment file> [attributes=a,b]
//
// A file of `-` leaves that text out. Shaders take their indexes in manifest order and their
// names become constants of the game's code. A record is {name offset; type word; eight text
// offsets, four (vertex, fragment) pairs of which the third holds the two files; attribute
// count; attribute name offsets}. Texts are in the string table; a missing text is offset 0.
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "pack_code.h"

namespace {

constexpr uint32_t kHlslPair = 2;  // the pair the player compiles

struct PackedShader {
  std::string name, vertex, fragment;
  bool hasVertex = false, hasFragment = false;
  std::vector<std::string> attributes;
};

bool ReadText(PackContext& ctx, const std::string& shader, const std::string& file, std::string* out, bool* has) {
  *has = file != "-";
  if (*has && !ctx.ReadFile(file, out)) return ctx.Fail("shader " + shader + ": " + ctx.CannotRead(file));
  return true;
}

bool ReadShader(PackContext& ctx, const std::string& line, PackedShader* s) {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  if (!PackWorld_Split(line, &words, &options) || words.size() != 3)
    return ctx.Fail("shader: expected <name> <vertex file> <fragment file>, not '" + line + "'");
  s->name = words[0];
  for (const auto& option : options)
    if (option.first != "attributes") return ctx.Fail("shader " + s->name + ": unknown option " + option.first);
  if (options.count("attributes")) {
    std::stringstream list(options["attributes"]);
    std::string a;
    while (std::getline(list, a, ','))
      if (!a.empty()) s->attributes.push_back(a);
  }
  return ReadText(ctx, s->name, words[1], &s->vertex, &s->hasVertex) &&
         ReadText(ctx, s->name, words[2], &s->fragment, &s->hasFragment);
}

bool WriteShaders(PackContext& ctx, PackWriter& w) {
  std::vector<PackedShader> shaders;
  for (const auto& [line, number] : ctx.manifest.Lines("shader")) {
    AtLine at(ctx, number);
    PackedShader s;
    if (!ReadShader(ctx, line, &s)) return false;
    shaders.push_back(std::move(s));
  }
  if (shaders.empty()) return true;
  uint32_t entries = w.List(static_cast<uint32_t>(shaders.size()));
  for (size_t i = 0; i < shaders.size(); ++i) {
    const PackedShader& s = shaders[i];
    PackCode_AddConstant(s.name, static_cast<double>(i));
    w.Patch32(entries + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(s.name);
    w.U32(1u << kHlslPair);
    for (uint32_t pair = 0; pair < 4; ++pair) {
      if (pair == kHlslPair && s.hasVertex) w.StringRef(s.vertex); else w.U32(0);
      if (pair == kHlslPair && s.hasFragment) w.StringRef(s.fragment); else w.U32(0);
    }
    w.U32(static_cast<uint32_t>(s.attributes.size()));
    for (const std::string& a : s.attributes) w.StringRef(a);
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("SHDR", WriteShaders);
