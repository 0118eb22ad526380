// OBJT: the game's objects with their events. Manifest lines:
//
//   object = <name> [sprite=N] [visible=1] [solid=0] [depth=0] [persistent=0] [parent=<name>]
//            [mask=N] [physics=0] [sensor=0] [shape=0] [density=0] [restitution=0] [group=0]
//            [linear_damping=0] [angular_damping=0] [friction=0.2] [awake=1] [kinematic=0]
//            [points=x,y,x,y,...]
//   event = <object> <type> <sub> <code file>
//
// Types: create destroy alarm step collision keyboard mouse other draw keypress keyrelease (or
// their numbers 0 to 10); a collision's sub-event is the other object's name, a key event's may
// be a vk_* constant. Objects take their indexes in manifest order, and their names become
// constants of the game's code.
//
// For tests of the loader, `object_parent_index = <object> <index>` writes the object's parent
// word as given, an index that may name no object.
#include <cstring>
#include <map>
#include <sstream>

#include "gamepack.h"
#include "pack_code.h"
#include "script/variables/constants.h"
#include "world/event.h"
#include "world/object.h"

namespace {

// The event types a game's code runs in, by number; an object record holds twelve event tables.
const char* const kEventTypes[] = {"create", "destroy", "alarm",  "step",     "collision", "keyboard",
                                   "mouse",  "other",   "draw",   "keypress", "keyrelease"};
constexpr int kEventTypeCount = 11;
constexpr int kTypeCount = 12;

std::string TypeNames() {
  std::string out;
  for (const char* name : kEventTypes) out += std::string(out.empty() ? "" : " ") + name;
  return out + ", or 0 to " + std::to_string(kEventTypeCount - 1);
}

int TypeOf(const std::string& word) {
  for (int i = 0; i < kEventTypeCount; ++i)
    if (word == kEventTypes[i]) return i;
  int64_t v = -1;
  return PackNumber_Int(word, &v) && v >= 0 && v < kEventTypeCount ? static_cast<int>(v) : -1;
}

// The value of a built-in key constant (vk_left, vk_space, ...), which the keyboard, key press
// and key release events take as their sub-event; false for any other word.
bool KeyConstant(const std::string& word, int64_t* out) {
  if (word.rfind("vk_", 0) != 0) return false;
  const bool fresh = Code_Constant_Count() == 0;
  if (fresh) Code_Constant_Init();
  bool found = false;
  for (int i = Code_Constant_Count() - 1; i >= 0 && !found; --i) {
    const RValue* v = Code_Constant_Value(i);
    if (std::strcmp(Code_Constant_Name(i), word.c_str()) != 0 || v == nullptr || RValue_GetKind(v) != VALUE_REAL)
      continue;
    *out = static_cast<int64_t>(v->val);
    found = true;
  }
  if (fresh) Code_Constant_Free();
  return found;
}

// The sub-events each event type runs (a collision's is an object, checked by name): alarm 0 to
// 11, step 0 to 2, a key's code 0 to 255, the mouse's buttons, joystick moves and buttons,
// global buttons and wheel, the other events and the asynchronous ones from 60, draw 0 and 64.
struct SubRanges {
  int type;
  PackIntRange ranges[8];
  int count;
};
const SubRanges kSubEvents[] = {
    {EVENT_CREATE, {{0, 0}}, 1},
    {EVENT_DESTROY, {{0, 0}}, 1},
    {EVENT_ALARM, {{0, 11}}, 1},
    {EVENT_STEP, {{0, 2}}, 1},
    {EVENT_KEYBOARD, {{0, 255}}, 1},
    {EVENT_MOUSE, {{0, 13}, {16, 19}, {21, 28}, {31, 34}, {36, 43}, {50, 58}, {60, 61}}, 7},
    {EVENT_OTHER, {{0, 25}, {30, 30}, {40, 47}, {50, 57}, {60, 71}}, 5},
    {EVENT_DRAW, {{0, 0}, {64, 64}}, 2},
    {EVENT_KEYPRESS, {{0, 255}}, 1},
    {EVENT_KEYRELEASE, {{0, 255}}, 1},
};

// Reads the sub-event of an event line of a type other than collision: a number the type runs,
// or for a key event a vk_* constant. False with the reason in *why.
bool SubEvent(int type, const std::string& word, int* out, std::string* why) {
  const bool keyEvent = type == EVENT_KEYBOARD || type == EVENT_KEYPRESS || type == EVENT_KEYRELEASE;
  const SubRanges* s = nullptr;
  for (const SubRanges& r : kSubEvents)
    if (r.type == type) s = &r;
  if (s == nullptr) return false;
  const PackIntRange hull{s->ranges[0].min, s->ranges[s->count - 1].max};
  int64_t v = 0;
  if (!(keyEvent && KeyConstant(word, &v)) && !PackNumber_IntIn(word, hull, &v, why)) {
    if (why->find("is not a number") != std::string::npos)
      *why = "'" + word + "' is not a number" + (keyEvent ? " or a vk_* key constant" : "");
    *why += std::string(" for ") + kEventTypes[type];
    return false;
  }
  std::string runs;
  bool found = false;
  for (int k = 0; k < s->count; ++k) {
    const PackIntRange& r = s->ranges[k];
    found = found || (v >= r.min && v <= r.max);
    runs += (k == 0 ? "" : ", ") + (r.min == r.max ? std::to_string(r.min) : r.Text());
  }
  if (!found) *why = "'" + word + "' is out of range for " + kEventTypes[type] + " (" + runs + ")";
  *out = static_cast<int>(v);
  return found;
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
  int64_t n = 0;
  if (PackWorld_RefIndex(ctx.manifest, "sprite", v, &n)) {
    *out = static_cast<int>(n);
    return true;
  }
  *problem = std::string(key) + "=" + v + " names no sprite";
  return false;
}

// Test tooling: an `object_parent_index = <object> <index>` line sets the object's parent word
// to the index as given.
bool ParentIndexForTests(PackContext& ctx, const std::string& object, int* parent) {
  for (const auto& [line, number] : ctx.manifest.Lines("object_parent_index")) {
    std::vector<std::string> words;
    PackWorld_Split(line, &words, nullptr);
    if (words.size() != 2)
      return ctx.FailAt(number, "object_parent_index: expected <object> <index>, not '" + line + "'");
    if (PackWorld_ObjectIndex(ctx, words[0]) < 0)
      return ctx.FailAt(number, "object_parent_index: no object is named " + words[0]);
    if (words[0] == object) *parent = static_cast<int>(PackWord_Int(words[1]));
  }
  return true;
}

struct PackedEvent {
  int type, sub;
  std::string file, code;
};

}  // namespace

int PackWorld_ObjectIndex(const PackContext& ctx, const std::string& name) {
  return PackWorld_NameIndex(ctx.manifest, "object", name);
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
      double f = 0;
      std::string why;
      if (!PackNumber_RealIn(v, kPackFloat, &f, &why))
        return ctx.FailAt(line, "object " + name + ": bad point value '" + v + "': " + why);
      points.push_back(static_cast<float>(f));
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
    std::string why;
    if (type == EVENT_COLLISION) {
      sub = PackWorld_ObjectIndex(ctx, words[2]);
      if (sub < 0) return ctx.FailAt(number, "event: collision with " + words[2] + ", but no object is named so");
    } else if (!SubEvent(type, words[2], &sub, &why)) {
      return ctx.FailAt(number, "event: sub-event " + why);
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
    if (!ParentIndexForTests(ctx, names[i], &parent)) return false;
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
