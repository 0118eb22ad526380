// OBJT: the game's objects with their events. Manifest lines:
//
//   object = <name> [sprite=N] [visible=1] [solid=0] [depth=0] [persistent=0] [parent=<name>]
//            [mask=N] [physics=0] [sensor=0] [shape=0] [density=0] [restitution=0] [group=0]
//            [linear_damping=0] [angular_damping=0] [friction=0.2] [awake=1] [kinematic=0]
//            [points=x,y,x,y,...]
//   event = <object> <type> <sub> <code file>
//
// Types: create destroy alarm step collision keyboard mouse other draw keypress keyrelease (or
// their numbers 0 to 10); a collision's sub-event is the other object's name. Objects take
// their indexes in manifest order, and their names become constants of the game's code.
#include <cstdlib>
#include <map>
#include <sstream>

#include "gamepack.h"
#include "pack_code.h"
#include "world/event.h"

namespace {

const char* const kEventTypes[] = {"create", "destroy", "alarm",  "step",     "collision", "keyboard",
                                   "mouse",  "other",   "draw",   "keypress", "keyrelease"};
constexpr int kTypeCount = 12;

std::string TypeNames() {
  std::string out;
  for (const char* name : kEventTypes) out += std::string(out.empty() ? "" : " ") + name;
  return out + ", or 0 to " + std::to_string(kTypeCount - 1);
}

int TypeOf(const std::string& word) {
  for (int i = 0; i < 11; ++i)
    if (word == kEventTypes[i]) return i;
  char* end = nullptr;
  long v = strtol(word.c_str(), &end, 10);
  return end != nullptr && *end == 0 && !word.empty() && v >= 0 && v < kTypeCount ? static_cast<int>(v) : -1;
}

int IntOption(const std::map<std::string, std::string>& o, const char* key, int def) {
  return static_cast<int>(PackOption_Int(o, key, def));
}

// A sprite option (sprite=, mask=): a sprite's index, or its name (sprites take their indexes
// in manifest order). False, with the problem, when the value is neither.
bool SpriteOption(const PackContext& ctx, const std::map<std::string, std::string>& o, const char* key,
                  int* out, std::string* problem) {
  auto it = o.find(key);
  *out = -1;
  if (it == o.end()) return true;
  const std::string& v = it->second;
  char* end = nullptr;
  long long n = std::strtoll(v.c_str(), &end, 0);
  if (!v.empty() && end != nullptr && *end == 0) {
    *out = static_cast<int>(n);
    return true;
  }
  std::vector<std::string> sprites = ctx.manifest.GetAll("sprite");
  for (size_t i = 0; i < sprites.size(); ++i) {
    std::vector<std::string> words;
    if (PackWorld_Split(sprites[i], &words, nullptr) && words[0] == v) {
      *out = static_cast<int>(i);
      return true;
    }
  }
  *problem = std::string(key) + "=" + v + " names no sprite";
  return false;
}

struct PackedEvent {
  int type, sub;
  std::string file, code;
};

}  // namespace

int PackWorld_ObjectIndex(const PackContext& ctx, const std::string& name) {
  int index = 0;
  for (const std::string& line : ctx.manifest.GetAll("object")) {
    std::vector<std::string> words;
    if (PackWorld_Split(line, &words, nullptr) && words[0] == name) return index;
    ++index;
  }
  return -1;
}

void PackWorld_WriteEventBody(PackContext& ctx, PackWriter& w, const std::string& codeName,
                              const std::string& code, const std::string& file) {
  w.U32(0);
  w.U32(w.Here() + 4);
  // The action record: word 8 the code index (bytecode), word 15 the source text.
  // Registered in both forms: the source form's code is compiled too, for its errors.
  int codeIndex = PackCode_Add(codeName, code, false, file);
  if (!ctx.bytecode) codeIndex = -1;
  for (int word = 0; word < 16; ++word) {
    if (word == 8)
      w.U32(static_cast<uint32_t>(codeIndex));
    else if (word == 15)
      w.StringRef(code);
    else
      w.U32(0);
  }
}

namespace {

// The physics block of an object record: the flags, shape and material words, then the
// shape's points ("points=x,y,x,y,..."). Friction, awake and kinematic exist from version 9.
bool WritePhysicsBlock(PackContext& ctx, PackWriter& w, int line, const std::string& name,
                       const std::map<std::string, std::string>& o) {
  std::vector<float> points;
  auto it = o.find("points");
  if (it != o.end()) {
    std::istringstream in(it->second);
    for (std::string v; std::getline(in, v, ',');) {
      char* end = nullptr;
      float f = strtof(v.c_str(), &end);
      if (v.empty() || end == nullptr || *end != 0) return ctx.FailAt(line, "object " + name + ": bad point value '" + v + "'");
      points.push_back(f);
    }
    if (points.size() % 2 != 0) return ctx.FailAt(line, "object " + name + ": points need x,y pairs");
  }
  w.U32(static_cast<uint32_t>(IntOption(o, "physics", 0)));
  w.U32(static_cast<uint32_t>(IntOption(o, "sensor", 0)));
  w.I32(IntOption(o, "shape", 0));
  w.F32(static_cast<float>(PackOption_Real(o, "density", 0)));
  w.F32(static_cast<float>(PackOption_Real(o, "restitution", 0)));
  w.I32(IntOption(o, "group", 0));
  w.F32(static_cast<float>(PackOption_Real(o, "linear_damping", 0)));
  w.F32(static_cast<float>(PackOption_Real(o, "angular_damping", 0)));
  w.U32(static_cast<uint32_t>(points.size() / 2));
  if (ctx.version >= 9) {
    w.F32(static_cast<float>(PackOption_Real(o, "friction", 0.2)));
    w.U32(static_cast<uint32_t>(IntOption(o, "awake", 1)));
    w.U32(static_cast<uint32_t>(IntOption(o, "kinematic", 0)));
  }
  for (float f : points) w.F32(f);
  return true;
}

bool WriteObjects(PackContext& ctx, PackWriter& w) {
  std::vector<ManifestLine> objects = ctx.manifest.Lines("object");
  if (objects.empty()) return true;
  std::vector<std::vector<PackedEvent>> events(objects.size());
  std::vector<std::string> names;
  for (const auto& [line, number] : objects) {
    std::vector<std::string> words;
    PackWorld_Split(line, &words, nullptr);
    names.push_back(words.empty() ? std::string() : words[0]);
  }
  for (const auto& [line, number] : ctx.manifest.Lines("event")) {
    std::vector<std::string> words;
    PackWorld_Split(line, &words, nullptr);
    if (words.size() != 4) return ctx.FailAt(number, "event: expected <object> <type> <sub> <code file>, not '" + line + "'");
    int object = PackWorld_ObjectIndex(ctx, words[0]);
    int type = TypeOf(words[1]);
    if (object < 0) return ctx.FailAt(number, "event: no object is named " + words[0]);
    if (type < 0)
      return ctx.FailAt(number, "event: unknown event type '" + words[1] + "' (types: " + TypeNames() + ")");
    int sub = 0;
    if (type == 4) {
      sub = PackWorld_ObjectIndex(ctx, words[2]);
      if (sub < 0) return ctx.FailAt(number, "event: collision with " + words[2] + ", but no object is named so");
    } else {
      char* end = nullptr;
      sub = static_cast<int>(strtol(words[2].c_str(), &end, 0));
      if (end == nullptr || *end != 0) return ctx.FailAt(number, "event: sub-event '" + words[2] + "' is not a number");
    }
    PackedEvent e{type, sub, words[3], ""};
    if (!ctx.ReadFile(words[3], &e.code)) return ctx.FailAt(number, "event: " + ctx.CannotRead(words[3]));
    events[static_cast<size_t>(object)].push_back(e);
  }
  for (size_t i = 0; i < names.size(); ++i) PackCode_AddConstant(names[i], static_cast<double>(i));

  uint32_t entries = w.List(static_cast<uint32_t>(objects.size()));
  for (size_t i = 0; i < objects.size(); ++i) {
    const int number = objects[i].line;
    std::vector<std::string> words;
    std::map<std::string, std::string> o;
    PackWorld_Split(objects[i].value, &words, &o);
    int parent = -1;
    if (o.count("parent")) {
      parent = PackWorld_ObjectIndex(ctx, o["parent"]);
      if (parent < 0) return ctx.FailAt(number, "object " + names[i] + ": parent=" + o["parent"] + " names no object");
    }
    int sprite = -1, mask = -1;
    std::string problem;
    if (!SpriteOption(ctx, o, "sprite", &sprite, &problem) || !SpriteOption(ctx, o, "mask", &mask, &problem))
      return ctx.FailAt(number, "object " + names[i] + ": " + problem);
    w.Patch32(entries + 4 * static_cast<uint32_t>(i), w.Here());
    w.StringRef(names[i]);
    w.I32(sprite);
    w.U32(static_cast<uint32_t>(IntOption(o, "visible", 1)));
    w.U32(static_cast<uint32_t>(IntOption(o, "solid", 0)));
    w.I32(IntOption(o, "depth", 0));
    w.U32(static_cast<uint32_t>(IntOption(o, "persistent", 0)));
    w.I32(parent);
    w.I32(mask);
    if (ctx.version > 5 && !WritePhysicsBlock(ctx, w, number, names[i], o)) return false;
    // Twelve event types, each a list of {sub, unused, action record}.
    w.U32(kTypeCount);
    uint32_t typeWords = w.Here();
    for (int t = 0; t < kTypeCount; ++t) w.U32(0);
    for (int t = 0; t < kTypeCount; ++t) {
      std::vector<const PackedEvent*> mine;
      for (const PackedEvent& e : events[i])
        if (e.type == t) mine.push_back(&e);
      w.Patch32(typeWords + 4 * static_cast<uint32_t>(t), w.Here());
      uint32_t list = w.List(static_cast<uint32_t>(mine.size()));
      for (size_t k = 0; k < mine.size(); ++k) {
        const PackedEvent& e = *mine[k];
        w.Patch32(list + 4 * static_cast<uint32_t>(k), w.Here());
        w.U32(static_cast<uint32_t>(e.sub));
        // The name the player gives the same code in the source form, so that messages of
        // both forms read alike.
        std::string eventName = t == 4 ? names[static_cast<size_t>(e.sub)] : EventShortName(t, e.sub);
        std::string codeName = "Object." + names[i] + "." + eventName + ".0";
        for (char& ch : codeName)
          if (ch == ' ' || ch == '\t') ch = '_';
        PackWorld_WriteEventBody(ctx, w, codeName, e.code, e.file);
      }
    }
  }
  return true;
}

}  // namespace

GAMEPACK_CHUNK("OBJT", WriteObjects);
