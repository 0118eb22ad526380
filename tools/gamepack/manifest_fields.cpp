// The fields of each kind of manifest line, with the values each number field can hold, and the
// checks that hold every line to them: a word past a line's last field, a setting the line
// does not take, and a number that is not wholly a number or that its field cannot hold are
// refused with the line, the field and the reason. The ranges are those of the words the chunk
// writers store (a 32-bit signed or unsigned word, a 16-bit field, a byte, a 32-bit float),
// narrowed where the field means something narrower (a size above 0, a flag 0 or 1, a 24-bit
// colour, an index of a resource that exists). Every given value is checked, used or not.
#include <algorithm>
#include <cctype>
#include <cfloat>
#include <iterator>

#include "gamepack.h"

namespace {

// A field of a line: a word that is no number (a name, a file, a list read by its writer), a
// whole number, a real, the four whole numbers of a sprite's bbox=, or a resource named by its
// name or its index (`of`: the key of the resource's lines).
enum class Kind { kWord, kInt, kReal, kBox, kRef };
struct Field {
  const char* name;
  Kind kind = Kind::kWord;
  PackIntRange ints = kPackInt64;
  PackRealRange reals = kPackDouble;
  const char* of = nullptr;
};

Field W(const char* name) { return {name}; }
Field I(const char* name, PackIntRange r = kPackI32) { return {name, Kind::kInt, r}; }
Field F(const char* name) { return {name, Kind::kInt, kPackFlag}; }
Field R(const char* name, PackRealRange r = kPackFloat) { return {name, Kind::kReal, kPackInt64, r}; }
Field N(const char* name, const char* of, PackIntRange r) { return {name, Kind::kRef, r, kPackDouble, of}; }

// A word of a resource field that starts as a name does (a letter or "_") is a name; any other
// is read as the index.
bool IsName(const std::string& word) {
  return !word.empty() && (std::isalpha(static_cast<unsigned char>(word[0])) != 0 || word[0] == '_');
}

constexpr PackIntRange kSize{1, INT32_MAX};             // a width, a height, a speed, a count
constexpr PackIntRange kNonNegative{0, INT32_MAX};      // an offset, an id, a border
constexpr PackIntRange kColour{0, 0xFFFFFF, true};      // 0xBBGGRR
constexpr PackIntRange kOrNone{-1, INT32_MAX};          // -1 for none or no limit
constexpr PackIntRange kCode16{0, 0xFFFF};              // a character code
constexpr PackIntRange kShort{INT16_MIN, INT16_MAX};    // a signed 16-bit field
constexpr PackRealRange kFloatNonNegative{0, FLT_MAX};  // a density, a damping, a friction

// The fields of a kind of line: its words in order (with `rest`, the last one stands for every
// further word) and its settings (name=value).
struct Shape {
  const char* key;
  std::vector<Field> words;
  bool rest;
  std::vector<Field> settings;
};

const std::vector<Shape>& Shapes() {
  static const std::vector<Shape> shapes = {
      {"object", {W("name")}, false,
       {N("sprite", "sprite", kOrNone), F("visible"), F("solid"), I("depth"), F("persistent"), W("parent"),
        N("mask", "sprite", kOrNone),
        F("physics"), F("sensor"), I("shape", {0, 2}), R("density", kFloatNonNegative), R("restitution", kFloatNonNegative),
        I("group"), R("linear_damping", kFloatNonNegative), R("angular_damping", kFloatNonNegative),
        R("friction", kFloatNonNegative), F("awake"), F("kinematic"), W("points")}},
      {"sprite", {W("name"), W("image")}, false,
       {I("frames", kSize), I("xorigin"), I("yorigin"), F("precise"), F("transparent"), F("smooth"),
        F("preload"), I("bbox_mode", {0, 2}), {"bbox", Kind::kBox}}},
      {"bgnd", {W("name"), W("image")}, false, {F("transparent"), F("smooth"), F("preload")}},
      {"font", {W("name"), W("image"), W("table")}, false,
       {W("face"), I("size"), F("bold"), F("italic"), I("first", kCode16), I("last", kCode16),
        I("charset", {0, 255}), I("antialias", {0, 254}), R("xscale"), R("yscale")}},
      {"sound", {W("name"), W("file")}, false,
       {I("kind", {0, 103}), R("volume", {0, 1}), R("pan", {-1, 1}), F("preload"), I("effects", kNonNegative)}},
      {"path", {W("name"), W("point")}, true, {F("kind"), F("closed"), I("precision", {0, 8})}},
      {"shader", {W("name"), W("vertex"), W("fragment")}, false, {W("attributes")}},
      {"script", {W("name"), W("file")}, false, {}},
      {"timeline", {W("name")}, false, {}},
      {"moment", {W("timeline"), I("time"), W("file")}, false, {}},
      {"event", {W("object"), W("type"), W("sub"), W("file")}, false, {}},
      {"room", {W("name")}, false,
       {I("width", kSize), I("height", kSize), I("speed", kSize), F("persistent"), I("colour", kColour),
        F("show_colour"), W("caption"), W("code"), F("views"), F("clear"), F("physics"),
        // Gravity is taken as whole numbers by the player.
        R("gravity_x", {INT32_MIN, 2147483520.0}), R("gravity_y", {INT32_MIN, 2147483520.0}),
        R("pixels_to_metres", {0, FLT_MAX, true})}},
      {"instance", {W("room"), W("object"), I("x"), I("y")}, false,
       {W("code"), R("scale"), R("xscale"), R("yscale"), R("angle"), I("colour", kPackU32)}},
      {"tile",
       {W("room"), N("background", "bgnd", kNonNegative), I("x"), I("y"), I("left", kNonNegative), I("top", kNonNegative),
        I("width", kSize), I("height", kSize), I("depth")},
       false, {}},
      {"background", {W("room"), N("background", "bgnd", kOrNone)}, false,
       {F("visible"), F("foreground"), I("x"), I("y"), F("htiled"), F("vtiled"), I("hspeed"), I("vspeed"), F("stretch")}},
      {"view",
       {W("room"), I("xview"), I("yview"), I("wview", kSize), I("hview", kSize), I("xport"), I("yport"),
        I("wport", kSize), I("hport", kSize)},
       false,
       {F("visible"), I("hborder", kNonNegative), I("vborder", kNonNegative), I("hspeed", kOrNone),
        I("vspeed", kOrNone), N("follow", "object", kOrNone)}},
      {"texture", {W("file"), I("flags", kPackU32)}, false, {}},
      {"tpag",
       {W("name"), I("page", kShort), I("x", kShort), I("y", kShort), I("w", kShort), I("h", kShort), I("target_x", kShort),
        I("target_y", kShort), I("target_w", kShort), I("target_h", kShort), I("full_w", kShort), I("full_h", kShort)},
       false, {}},
      // A room order may name a room that does not exist, for tests of the loader.
      {"room_order", {N("room", "room", kPackI32)}, true, {}},
      {"object_parent_index", {W("object"), I("index")}, false, {}},
      {"bytecode_function_name", {W("function"), W("name")}, false, {}},
      {"font_characters", {W("file")}, false, {}},
      {"extension_package", {W("name")}, false, {W("folder")}},
      {"extension_file", {W("name")}, false, {I("kind"), W("init"), W("final")}},
      {"extension_function", {W("name")}, false,
       {I("id", kNonNegative), W("external"), W("args"), I("argc"), W("return"), W("convention")}},
  };
  return shapes;
}

// The keys whose value is one whole number.
const Field kNumberKeys[] = {
    I("version", {8, 14}),
    I("width", kSize),
    I("height", kSize),
    I("flags", kPackU32),
    N("current_room", "room", kNonNegative),
    I("debug_off", {0, 255}),
    I("function_use", {INT64_MIN, INT64_MAX, true}),
    I("steam_app_id", kNonNegative),
    I("first_instance_id", kNonNegative),
    I("first_tile_id", kNonNegative),
};

const Shape* ShapeOf(const std::string& key) {
  for (const Shape& s : Shapes())
    if (key == s.key) return &s;
  return nullptr;
}

std::string FieldNames(const std::vector<Field>& fields) {
  std::string out;
  for (const Field& f : fields) out += std::string(out.empty() ? "<" : " <") + f.name + ">";
  return out;
}

// Checks one value against its field; "<field>: <why>" in *problem when it does not hold.
bool CheckValue(const Field& f, const std::string& value, std::string* problem) {
  std::string why;
  int64_t i = 0;
  double r = 0;
  bool ok = true;
  // A name is looked up once the whole manifest is read (PackManifest_CheckIndexes).
  if (f.kind == Kind::kInt || (f.kind == Kind::kRef && !IsName(value))) ok = PackNumber_IntIn(value, f.ints, &i, &why);
  if (f.kind == Kind::kReal) ok = PackNumber_RealIn(value, f.reals, &r, &why);
  if (f.kind == Kind::kBox) {
    std::vector<std::string> parts(1);
    for (char c : value) {
      if (c == ',')
        parts.emplace_back();
      else
        parts.back().push_back(c);
    }
    if (parts.size() != 4) {
      why = "'" + value + "' is not <left>,<top>,<right>,<bottom>";
      ok = false;
    }
    for (size_t k = 0; ok && k < parts.size(); ++k) ok = PackNumber_IntIn(parts[k], kPackI32, &i, &why);
  }
  if (!ok) *problem = std::string(f.name) + ": " + why;
  return ok;
}

// "<what>: <field>: <why>", the field left out where it is named as the line's key
// ("background: '1x' is not a number", not "background: background: ...").
std::string Fault(const std::string& what, const std::string& key, const Field& f, const std::string& fault) {
  const std::string prefix = std::string(f.name) + ": ";
  return what + ": " + (key == f.name && fault.rfind(prefix, 0) == 0 ? fault.substr(prefix.size()) : fault);
}

// The resource fields of an entry's line with the values they are given: (field, value) pairs.
std::vector<std::pair<const Field*, std::string>> Refs(const ManifestEntry& e) {
  std::vector<std::pair<const Field*, std::string>> out;
  for (const Field& f : kNumberKeys)
    if (e.key == f.name && f.kind == Kind::kRef) out.emplace_back(&f, e.value);
  const Shape* shape = ShapeOf(e.key);
  if (shape == nullptr) return out;
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  PackWorld_Split(e.value, &words, &options);
  for (size_t w = 0; w < words.size() && !shape->words.empty(); ++w) {
    const Field& f = shape->words[std::min(w, shape->words.size() - 1)];
    if (f.kind == Kind::kRef && (w < shape->words.size() || shape->rest)) out.emplace_back(&f, words[w]);
  }
  for (const Field& f : shape->settings)
    if (f.kind == Kind::kRef && options.count(f.name)) out.emplace_back(&f, options[f.name]);
  return out;
}

// What a message of an entry names: "<key> <name>" for a resource's own line, else the key.
std::string What(const ManifestEntry& e) {
  const Shape* shape = ShapeOf(e.key);
  std::vector<std::string> words;
  PackWorld_Split(e.value, &words, nullptr);
  const bool resource = shape != nullptr && !shape->words.empty() && std::string(shape->words[0].name) == "name";
  return resource && !words.empty() ? e.key + " " + words[0] : e.key;
}

}  // namespace

bool PackManifest_CheckLine(const std::string& key, const std::string& value, bool isResource, std::string* problem) {
  for (const Field& f : kNumberKeys)
    if (key == f.name) return CheckValue(f, value, problem);
  const Shape* shape = ShapeOf(key);
  if (shape == nullptr) return true;
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  std::string repeated;
  PackWorld_Split(value, &words, &options, &repeated);
  // "sprite spr_a: ..." for a resource's line, "instance: ..." for the others.
  const std::string what = key + (isResource && !words.empty() ? " " + words[0] : "");
  // Only one value of a setting would be stored: the line must say which.
  if (!repeated.empty()) return *problem = what + ": " + repeated + "= is given twice", false;
  std::string fault;
  for (const auto& option : options) {
    const std::string& name = option.first;  // a plain name: a lambda may not take a binding
    const std::string& setting = option.second;
    auto f = std::find_if(shape->settings.begin(), shape->settings.end(),
                          [&](const Field& s) { return name == s.name; });
    if (f == shape->settings.end()) {
      std::string names;
      for (const Field& s : shape->settings) names += std::string(names.empty() ? "" : " ") + s.name;
      *problem = key + ": unknown key '" + name + "' (" + key + " lines take " + (names.empty() ? "no settings" : names) + ")";
      return false;
    }
    if (!CheckValue(*f, setting, &fault)) return *problem = Fault(what, key, *f, fault), false;
  }
  for (size_t w = 0; w < words.size(); ++w) {
    if (w >= shape->words.size() && !shape->rest) {
      const bool settings = !shape->settings.empty();
      *problem = what + ": '" + words[w] + "' is past the last field of the line (" + key + " = " +
                 FieldNames(shape->words) + (settings ? " [settings]); a setting is written name=value" : ")");
      return false;
    }
    const Field& f = shape->words[std::min(w, shape->words.size() - 1)];
    if (!CheckValue(f, words[w], &fault)) return *problem = Fault(what, key, f, fault), false;
  }
  return true;
}

bool PackManifest_CheckIndexes(const Manifest& m, std::string* error) {
  const auto count = [&](const char* key) { return static_cast<int64_t>(m.GetAll(key).size()); };
  const int64_t rooms = count("room"), sprites = count("sprite"), backgrounds = count("bgnd");
  // Placed instances take the ids up to first_instance_id, above 100000 (ids below are object
  // indexes); placed tiles the ids up to first_tile_id, above 0. Each counter leaves room for
  // at least one new id: at 2147483647 it has none, and the player refuses such a game. A room's
  // background slot may name no background (the slot still scrolls), a tile draws one that
  // exists; a view may follow any object index, and a room order any room index, for tests of the
  // loader. A name must name a line of its kind.
  struct Index {
    const char* key;
    const char* field;
    PackIntRange range;
    const char* of;  // the lines the index counts
  };
  const Index indexes[] = {
      {"current_room", "current_room", {0, std::max<int64_t>(rooms - 1, 0)}, ""},
      {"first_instance_id", nullptr, {100000 + count("instance"), INT32_MAX - 1}, ""},
      {"first_tile_id", nullptr, {count("tile"), INT32_MAX - 1}, ""},
      {"object", "sprite", {-1, sprites - 1}, ""},
      {"object", "mask", {-1, sprites - 1}, ""},
      {"tile", "background", {0, backgrounds - 1}, "bgnd"},
  };
  for (const ManifestEntry& e : m.entries) {
    const auto fail = [&](const std::string& field, const std::string& why) {
      *error = "game.txt line " + std::to_string(e.line) + ": " + What(e) + ": " + (field == e.key ? "" : field + ": ") + why;
      return false;
    };
    for (const auto& [field, text] : Refs(e)) {
      int64_t v = 0;
      if (IsName(text) && !PackWorld_RefIndex(m, field->of, text, &v))
        return fail(field->name, std::string("no ") + field->of + " is named " + text);
      if (IsName(text)) continue;
      for (const Index& x : indexes) {
        if (e.key != x.key || field->name != std::string(x.field)) continue;
        std::string why;
        if (PackNumber_IntIn(text, x.range, &v, &why)) continue;
        if (x.range.max < x.range.min) why = "'" + text + "' names none: there is no " + x.of + " line";
        return fail(field->name, why);
      }
    }
    for (const Index& x : indexes) {
      if (e.key != x.key || x.field != nullptr) continue;
      int64_t v = 0;
      std::string why;
      if (!e.value.empty() && !PackNumber_IntIn(e.value, x.range, &v, &why)) return fail(e.key, why);
    }
  }
  return true;
}
