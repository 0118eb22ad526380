// PATH: the game's paths. Manifest lines:
//
//   path = <name> [kind=0] [closed=1] [precision=4] <x>,<y>,<speed> ...
//
// Paths take their indexes in manifest order and their names become constants of the game's
// code. A record is {name offset; kind; closed; precision; point count; points of x, y, speed
// as floats}.
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "pack_code.h"

namespace {

struct PackedPath {
  std::string name;
  int64_t kind = 0, closed = 1, precision = 4;
  std::vector<float> points;  // x, y, speed for each point
};

bool ReadPath(PackContext& ctx, const std::string& line, PackedPath* path) {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  if (!PackWorld_Split(line, &words, &options)) return ctx.Fail("path: a path needs a name");
  path->name = words[0];
  for (const auto& option : options)
    if (option.first != "kind" && option.first != "closed" && option.first != "precision")
      return ctx.Fail("path " + path->name + ": unknown option " + option.first);
  path->kind = PackOption_Int(options, "kind", 0);
  path->closed = PackOption_Int(options, "closed", 1);
  path->precision = PackOption_Int(options, "precision", 4);
  for (size_t i = 1; i < words.size(); ++i) {
    std::istringstream in(words[i]);
    std::vector<float> point;
    std::string why;  // the first number's fault: not a number, or out of a float's range
    double v = 0;
    for (std::string part; std::getline(in, part, ',');)
      point.push_back(PackNumber_RealIn(part, kPackFloat, &v, why.empty() ? &why : nullptr) ? static_cast<float>(v) : NAN);
    if (point.size() != 3 || words[i].back() == ',' || std::isnan(point[0]) || std::isnan(point[1]) || std::isnan(point[2]))
      return ctx.Fail("path " + path->name + ": a point is <x>,<y>,<speed>, not " + words[i] + (why.empty() ? "" : ": " + why));
    path->points.insert(path->points.end(), point.begin(), point.end());
  }
  return true;
}

bool WritePaths(PackContext& ctx, PackWriter& w) {
  std::vector<PackedPath> paths;
  for (const auto& [line, number] : ctx.manifest.Lines("path")) {
    AtLine at(ctx, number);
    PackedPath path;
    if (!ReadPath(ctx, line, &path)) return false;
    paths.push_back(std::move(path));
  }
  if (paths.empty()) return true;
  uint32_t entries = w.List(static_cast<uint32_t>(paths.size()));
  for (size_t i = 0; i < paths.size(); ++i) {
    const PackedPath& path = paths[i];
    PackCode_AddConstant(path.name, static_cast<double>(i));
    w.Patch32(entries + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(path.name);
    w.U32(static_cast<uint32_t>(path.kind));
    w.U32(static_cast<uint32_t>(path.closed));
    w.U32(static_cast<uint32_t>(path.precision));
    w.U32(static_cast<uint32_t>(path.points.size() / 3));
    for (float v : path.points) w.F32(v);
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("PATH", WritePaths);
