// Reading game.txt: the "key = value" lines, the words and key=value settings of a line (with
// double-quoted parts for blanks), and the checks that refuse a key or a setting the packer
// does not know, naming the line, so that a misspelt one never packs silently.
#include <algorithm>
#include <iterator>
#include <sstream>

#include "gamepack.h"

namespace {

// The keys a manifest may use; "constant <NAME>" and "option.<name>" lines come on top.
const char* const kKeys[] = {
    "name", "display_name", "version", "width", "height", "flags", "current_room", "debug_off",
    "function_use", "steam_app_id", "splash_text", "first_instance_id", "first_tile_id",
    "room_order", "texture", "tpag", "sprite", "bgnd", "font", "font_characters", "sound",
    "path", "shader", "script", "timeline", "moment", "object", "event", "room", "instance", "tile",
    "background", "view", "extension_package", "extension_file", "extension_function",
    "bytecode_function_name", "object_parent_index"};
// The keys whose value is one integer (decimal, or hexadecimal with 0x).
const char* const kIntegerKeys[] = {"version", "width", "height", "flags", "current_room",
                                    "debug_off", "function_use", "steam_app_id",
                                    "first_instance_id", "first_tile_id"};
// The keys whose lines each name a resource (the first word): a name may stand once per kind.
const char* const kResourceKeys[] = {"sprite", "bgnd",   "font",     "sound",  "path",
                                     "shader", "script", "timeline", "object", "room"};
// The keys whose value is one text, which may be written in double quotes.
const char* const kTextKeys[] = {"name", "display_name", "splash_text"};

// The settings (`setting=value` words) each kind of line takes.
struct LineSettings {
  const char* key;
  const char* settings;  // separated by blanks
};
const LineSettings kSettings[] = {
    {"object", "sprite visible solid depth persistent parent mask physics sensor shape density "
               "restitution group linear_damping angular_damping friction awake kinematic points"},
    {"sprite", "frames xorigin yorigin precise transparent smooth preload bbox_mode bbox"},
    {"bgnd", "transparent smooth preload"},
    {"font", "face size bold italic first last charset antialias xscale yscale"},
    {"sound", "kind volume pan preload effects"},
    {"path", "kind closed precision"},
    {"shader", "attributes"},
    {"room", "width height speed persistent colour show_colour caption code views clear physics "
             "gravity_x gravity_y pixels_to_metres"},
    {"instance", "code scale xscale yscale angle colour"},
    {"background", "visible foreground x y htiled vtiled hspeed vspeed stretch"},
    {"view", "visible hborder vborder hspeed vspeed follow"},
    {"extension_package", "folder"},
    {"extension_file", "kind init final"},
    {"extension_function", "id external args argc return convention"},
};

// The settings of each kind of line whose value is a number: integers, then reals. Settings
// that take a number or a name (an object's sprite= and mask=) and lists (points=, bbox=) are
// read by their writers.
const LineSettings kIntegerSettings[] = {
    {"object", "visible solid depth persistent physics sensor shape group awake kinematic"},
    {"sprite", "frames xorigin yorigin precise transparent smooth preload bbox_mode"},
    {"bgnd", "transparent smooth preload"},
    {"font", "size bold italic first last charset antialias"},
    {"sound", "kind preload effects"},
    {"path", "kind closed precision"},
    {"room", "width height speed persistent colour show_colour views clear physics"},
    {"instance", "colour"},
    {"background", "visible foreground x y htiled vtiled hspeed vspeed stretch"},
    {"view", "visible hborder vborder hspeed vspeed follow"},
    {"extension_file", "kind"},
    {"extension_function", "id argc"},
};
const LineSettings kRealSettings[] = {
    {"object", "density restitution linear_damping angular_damping friction"},
    {"font", "xscale yscale"},
    {"sound", "volume pan"},
    {"room", "gravity_x gravity_y pixels_to_metres"},
    {"instance", "scale xscale yscale angle"},
};
// The words of a line (after its settings are taken out) that are integers, from word `first`
// on, named for messages; with `rest` the last name stands for every further word.
struct NumberWords {
  const char* key;
  size_t first;
  const char* names;  // separated by blanks
  bool rest;
};
const NumberWords kNumberWords[] = {
    {"instance", 2, "x y", false},
    {"tile", 1, "background x y left top width height depth", false},
    {"view", 1, "xview yview wview hview xport yport wport hport", false},
    {"background", 1, "background", false},
    {"moment", 1, "time", false},
    {"texture", 1, "flags", false},
    {"tpag", 1, "page x y w h target_x target_y target_w target_h full_w full_h", false},
    {"room_order", 0, "room", true},
    {"object_parent_index", 1, "index", false},
};

std::vector<std::string> Names(const char* list) {
  std::istringstream in(list);
  return {std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
}

bool Named(const char* list, const std::string& name) {
  for (const std::string& n : Names(list))
    if (n == name) return true;
  return false;
}

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

bool Listed(const char* const* list, size_t count, const std::string& key) {
  for (size_t i = 0; i < count; ++i)
    if (key == list[i]) return true;
  return false;
}

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The blank-separated tokens of a value; a double-quoted part (quotes dropped) keeps its blanks.
// False when a quote is not closed.
bool Tokens(const std::string& line, std::vector<std::string>* out) {
  size_t i = 0, n = line.size();
  while (i < n) {
    while (i < n && IsBlank(line[i])) ++i;
    if (i >= n) break;
    std::string token;
    while (i < n && !IsBlank(line[i])) {
      if (line[i] == '"') {
        size_t close = line.find('"', i + 1);
        if (close == std::string::npos) return false;
        token.append(line, i + 1, close - i - 1);
        i = close + 1;
      } else {
        token += line[i++];
      }
    }
    out->push_back(token);
  }
  return true;
}

// A line's settings must be ones its kind of line takes.
bool CheckSettings(const std::string& key, const std::string& value, std::string* problem) {
  for (const LineSettings& s : kSettings) {
    if (key != s.key) continue;
    std::vector<std::string> words;
    std::map<std::string, std::string> options;
    PackWorld_Split(value, &words, &options);
    for (const auto& [name, setting] : options) {
      if (!Named(s.settings, name)) {
        *problem = key + ": unknown key '" + name + "' (" + key + " lines take " + s.settings + ")";
        return false;
      }
    }
  }
  return true;
}

// The number settings and number words of a line must be wholly numbers: "x=30O" or "depth=abc"
// never packs as 30 or 0.
bool CheckNumbers(const std::string& key, const std::string& value, std::string* problem) {
  std::vector<std::string> words;
  std::map<std::string, std::string> options;
  PackWorld_Split(value, &words, &options);
  // "sprite spr_a: xorigin: ..." for a resource's line, "instance: x: ..." for the others.
  std::string what = key;
  if (Listed(kResourceKeys, std::size(kResourceKeys), key) && !words.empty()) what += " " + words[0];
  std::string why;
  for (const auto& [name, setting] : options) {
    int64_t i = 0;
    double r = 0;
    bool ok = true;
    for (const LineSettings& s : kIntegerSettings)
      if (key == s.key && Named(s.settings, name)) ok = PackNumber_Int(setting, &i, &why);
    for (const LineSettings& s : kRealSettings)
      if (key == s.key && Named(s.settings, name)) ok = PackNumber_Real(setting, &r, &why);
    if (!ok) {
      *problem = what + ": " + name + ": " + why;
      return false;
    }
  }
  for (const NumberWords& n : kNumberWords) {
    if (key != n.key) continue;
    const std::vector<std::string> names = Names(n.names);
    for (size_t w = n.first; w < words.size(); ++w) {
      const size_t k = w - n.first;
      if (k >= names.size() && !n.rest) break;
      int64_t v = 0;
      if (!PackNumber_Int(words[w], &v, &why)) {
        *problem = what + ": " + names[std::min(k, names.size() - 1)] + ": " + why;
        return false;
      }
    }
  }
  return true;
}

// A manifest line's key must be known, an integer key's value a number, and a line's settings
// known to its kind of line.
bool CheckEntry(const std::string& key, const std::string& value, std::string* problem) {
  bool option = key.rfind("option.", 0) == 0;
  bool constant = key.rfind("constant ", 0) == 0 && key.size() > 9;
  if (!option && !constant && !Listed(kKeys, std::size(kKeys), key)) {
    *problem = "unknown key '" + key + "'";
    return false;
  }
  if (option && key.rfind("option.0x", 0) != 0 && !PackOptions_Known(key.substr(7))) {
    *problem = "unknown key '" + key + "' (options: " + PackOptions_Names() + ", or option.0x<NN>)";
    return false;
  }
  int64_t number = 0;
  std::string why;
  if ((option || Listed(kIntegerKeys, std::size(kIntegerKeys), key)) && !PackNumber_Int(value, &number, &why)) {
    *problem = key + ": " + why;
    return false;
  }
  if (!constant) {
    std::vector<std::string> tokens;
    if (!Tokens(value, &tokens)) {
      *problem = key + ": a double quote is not closed";
      return false;
    }
  }
  return CheckSettings(key, value, problem) && CheckNumbers(key, value, problem);
}

}  // namespace

bool PackWorld_Split(const std::string& line, std::vector<std::string>* words,
                     std::map<std::string, std::string>* options) {
  std::vector<std::string> tokens;
  Tokens(line, &tokens);
  for (const std::string& w : tokens) {
    size_t eq = w.find('=');
    if (eq != std::string::npos && eq > 0 && options != nullptr)
      (*options)[w.substr(0, eq)] = w.substr(eq + 1);
    else
      words->push_back(w);
  }
  return !words->empty();
}

bool PackManifest_Read(const std::string& text, Manifest* m, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  std::map<std::string, int> named;  // "<key> <name>" -> the line that named it first
  while (std::getline(in, line)) {
    ++number;
    std::string t = Trim(line);
    if (t.empty() || t[0] == '#') continue;
    size_t eq = t.find('=');
    if (eq == std::string::npos) {
      *error = "game.txt line " + std::to_string(number) + ": expected key = value";
      return false;
    }
    std::string key = Trim(t.substr(0, eq)), value = Trim(t.substr(eq + 1)), problem;
    if (!CheckEntry(key, value, &problem)) {
      *error = "game.txt line " + std::to_string(number) + ": " + problem;
      return false;
    }
    // A text written in quotes ("Coin Rush - Level 1") is the text between them.
    if (Listed(kTextKeys, std::size(kTextKeys), key) && value.size() >= 2 && value.front() == '"' &&
        value.back() == '"')
      value = value.substr(1, value.size() - 2);
    if (Listed(kResourceKeys, std::size(kResourceKeys), key)) {
      std::vector<std::string> words;
      PackWorld_Split(value, &words, nullptr);
      std::string name = words.empty() ? std::string() : words[0];
      auto [first, isNew] = named.emplace(key + " " + name, number);
      if (!name.empty() && !isNew) {
        *error = "game.txt line " + std::to_string(number) + ": " + key + " " + name +
                 " is given twice (first on line " + std::to_string(first->second) + ")";
        return false;
      }
    }
    m->entries.push_back({key, value, number});
  }
  return true;
}

std::string PackManifest_Trim(const std::string& s) { return Trim(s); }
