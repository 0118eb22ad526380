// TMLN: the game's time lines with their moments. Manifest lines:
//
//   timeline = <name>
//   moment = <timeline> <time> <code file>
//
// Time lines take their indexes in manifest order and their names become constants of the
// game's code. An entry is {name offset; moment count n; n x {time; offset of the moment's
// event body}}; the body is {unused word; offset of the action record}, and the action record
// holds the code as an object event's does (word 8 the code index in the bytecode form, word
// 15 the source text). Moments are written in time order; two moments of one time line at one
// time fail the pack.
#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "gamepack.h"
#include "pack_code.h"

namespace {

struct PackedMoment {
  int32_t time = 0;
  std::string code, file;
};

struct PackedTimeLine {
  std::string name;
  std::vector<PackedMoment> moments;
};

bool ReadTimeLines(PackContext& ctx, std::vector<PackedTimeLine>* out) {
  for (const auto& [line, number] : ctx.manifest.Lines("timeline")) {
    AtLine at(ctx, number);
    std::istringstream in(line);
    PackedTimeLine t;
    std::string extra;
    if (!(in >> t.name) || (in >> extra)) return ctx.Fail("timeline: expected <name>, not '" + line + "'");
    out->push_back(t);
  }
  for (const auto& [line, number] : ctx.manifest.Lines("moment")) {
    AtLine at(ctx, number);
    std::istringstream in(line);
    std::string name, timeWord, file, extra;
    if (!(in >> name >> timeWord >> file) || (in >> extra))
      return ctx.Fail("moment: expected <timeline> <time> <code file>, not '" + line + "'");
    auto t = std::find_if(out->begin(), out->end(), [&](const PackedTimeLine& p) { return p.name == name; });
    if (t == out->end()) return ctx.Fail("moment: no timeline is named " + name);
    int64_t time = 0;
    std::string why;
    if (!PackNumber_IntIn(timeWord, kPackI32, &time, &why)) return ctx.Fail("moment: time: " + why);
    PackedMoment m;
    m.time = static_cast<int32_t>(time);
    m.file = file;
    if (!ctx.ReadFile(file, &m.code)) return ctx.Fail("moment: " + ctx.CannotRead(file));
    for (const PackedMoment& seen : t->moments)
      if (seen.time == m.time) return ctx.Fail("time line " + name + ": two moments at time " + timeWord);
    t->moments.push_back(std::move(m));
  }
  for (PackedTimeLine& t : *out)
    std::sort(t.moments.begin(), t.moments.end(),
              [](const PackedMoment& a, const PackedMoment& b) { return a.time < b.time; });
  return true;
}

bool WriteTimeLines(PackContext& ctx, PackWriter& w) {
  std::vector<PackedTimeLine> timeLines;
  if (!ReadTimeLines(ctx, &timeLines)) return false;
  if (timeLines.empty()) return true;

  // The player names a moment's code as an object's event, with the time line's index read as
  // an object index: the name of the object of that index, or "<undefined>".
  const std::vector<std::string> objects = ctx.manifest.GetAll("object");
  uint32_t entries = w.List(static_cast<uint32_t>(timeLines.size()));
  for (size_t i = 0; i < timeLines.size(); ++i) {
    const PackedTimeLine& t = timeLines[i];
    PackCode_AddConstant(t.name, static_cast<double>(i));
    w.Patch32(entries + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(t.name);
    w.U32(static_cast<uint32_t>(t.moments.size()));
    uint32_t bodies = w.Here();
    for (const PackedMoment& m : t.moments) {
      w.I32(m.time);
      w.U32(0);
    }
    std::string object = "<undefined>";
    if (i < objects.size()) {
      std::vector<std::string> words;
      PackWorld_Split(objects[i], &words, nullptr);
      if (!words.empty()) object = words[0];
    }
    for (size_t k = 0; k < t.moments.size(); ++k) {
      const PackedMoment& m = t.moments[k];
      w.Patch32(bodies + 8 * static_cast<uint32_t>(k) + 4, w.Here());
      // The name the player gives the same code in the source form, so that messages of both
      // forms read alike.
      PackWorld_WriteEventBody(ctx, w, "Object." + object + ".<Unknown_Event>.0", m.code, m.file);
    }
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("TMLN", WriteTimeLines);
