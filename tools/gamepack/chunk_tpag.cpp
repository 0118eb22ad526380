// TPAG: the texture-page entries ("tpag = <name> <page> <x> <y> <w> <h> [<target x> <target y>
// <target w> <target h> <full w> <full h>]"). Each entry is labelled "tpag:<name>" so that the
// records of sprites, backgrounds and fonts can refer to it with w.Ref("tpag:<name>").
#include <sstream>

#include "gamepack.h"

namespace {

bool WriteTexturePageEntries(PackContext& ctx, PackWriter& w) {
  std::vector<ManifestLine> lines = ctx.manifest.Lines("tpag");
  if (lines.empty()) return true;
  size_t pages = ctx.manifest.GetAll("texture").size();
  uint32_t list = w.List(static_cast<uint32_t>(lines.size()));
  for (size_t i = 0; i < lines.size(); ++i) {
    AtLine at(ctx, lines[i].line);
    std::istringstream in(lines[i].value);
    std::string name;
    std::vector<long> numbers;
    in >> name;
    for (std::string word; numbers.size() < 11 && in >> word;) {
      int64_t v = 0;
      if (!PackNumber_Int(word, &v)) break;
      numbers.push_back(static_cast<long>(v));
    }
    if (numbers.size() < 5 || name.empty()) return ctx.Fail("tpag: expected <name> <page> <x> <y> <w> <h>, not '" + lines[i].value + "'");
    const long page = numbers[0];
    const long f[4] = {numbers[1], numbers[2], numbers[3], numbers[4]};
    // Without a target rectangle the image is stored untrimmed.
    long target[6] = {0, 0, f[2], f[3], f[2], f[3]};
    for (size_t k = 5; k < numbers.size(); ++k) target[k - 5] = numbers[k];
    if (page < 0 || static_cast<size_t>(page) >= pages)
      return ctx.Fail("tpag " + name + ": page " + std::to_string(page) + " has no texture line");
    const long fields[11] = {f[0], f[1], f[2], f[3], target[0], target[1], target[2], target[3], target[4], target[5], page};
    for (long v : fields)
      if (v < -32768 || v > 32767) return ctx.Fail("tpag " + name + ": a field does not fit 16 bits");
    w.Patch32(list + static_cast<uint32_t>(i) * 4, w.Here());
    w.Label("tpag:" + name);
    for (long v : fields) w.U16(static_cast<uint16_t>(static_cast<int16_t>(v)));
  }
  w.Align(4);
  return true;
}

}  // namespace

GAMEPACK_CHUNK("TPAG", WriteTexturePageEntries);
