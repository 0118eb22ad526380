// Reading game.txt: the "key = value" lines, the words and key=value settings of a line (with
// double-quoted parts for blanks), and the checks that refuse a key or a setting the packer
// does not know, naming the line, so that a misspelt one never packs silently.
#include <algorithm>
#include <iterator>
#include <sstream>

#include "gamepack.h"
#include "script/variables/constants.h"

namespace {

// The keys a manifest may use; "constant <NAME>" and "option.<name>" lines come on top.
const char* const kKeys[] = {
    "name", "display_name", "version", "width", "height", "flags", "current_room", "debug_off",
    "function_use", "steam_app_id", "splash_text", "first_instance_id", "first_tile_id",
    "room_order", "texture", "tpag", "sprite", "bgnd", "font", "font_characters", "sound",
    "path", "shader", "script", "timeline", "moment", "object", "event", "room", "instance", "tile",
    "background", "view", "extension_package", "extension_file", "extension_function",
    "bytecode_function_name", "object_parent_index"};
// The keys whose lines each name a resource (the first word): a name may stand once per kind.
const char* const kResourceKeys[] = {"sprite", "bgnd",   "font",     "sound",  "path",
                                     "shader", "script", "timeline", "object", "room"};
// The keys that hold one value (the option.<name> keys too): a second line would be ignored.
const char* const kSingleKeys[] = {
    "name", "display_name", "version", "width", "height", "flags", "current_room", "debug_off", "function_use",
    "steam_app_id", "splash_text", "first_instance_id", "first_tile_id", "room_order", "font_characters"};
// The keys whose value is one text, which may be written in double quotes.
const char* const kTextKeys[] = {"name", "display_name", "splash_text"};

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

// A manifest line's key must be known, an option's value a number its word holds, and the
// line's fields those of its kind of line (manifest_fields.cpp).
bool CheckEntry(const std::string& key, const std::string& value, std::string* problem) {
  bool option = key.rfind("option.", 0) == 0;
  bool constant = key.rfind("constant ", 0) == 0 && key.size() > 9;
  if (!option && !constant && !Listed(kKeys, std::size(kKeys), key)) {
    *problem = "unknown key '" + key + "'";
    return false;
  }
  // An option word by its offset may hold any 32-bit pattern.
  PackIntRange range{INT32_MIN, UINT32_MAX, true};
  if (option && key.rfind("option.0x", 0) != 0 && !PackOptions_Range(key.substr(7), &range)) {
    *problem = "unknown key '" + key + "' (options: " + PackOptions_Names() + ", or option.0x<NN>)";
    return false;
  }
  if (constant && !PackManifest_ConstantName(key.substr(9), problem)) return false;
  int64_t number = 0;
  std::string why;
  if (option && !PackNumber_IntIn(value, range, &number, &why)) {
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
  return PackManifest_CheckLine(key, value, Listed(kResourceKeys, std::size(kResourceKeys), key), problem);
}

}  // namespace

bool PackWorld_Split(const std::string& line, std::vector<std::string>* words,
                     std::map<std::string, std::string>* options, std::string* repeated) {
  std::vector<std::string> tokens;
  Tokens(line, &tokens);
  if (repeated != nullptr) repeated->clear();
  for (const std::string& w : tokens) {
    size_t eq = w.find('=');
    if (eq != std::string::npos && eq > 0 && options != nullptr) {
      auto [at, isNew] = options->emplace(w.substr(0, eq), w.substr(eq + 1));
      if (!isNew && repeated != nullptr && repeated->empty()) *repeated = at->first;
      at->second = w.substr(eq + 1);
    } else {
      words->push_back(w);
    }
  }
  return !words->empty();
}

int PackWorld_NameIndex(const Manifest& m, const char* key, const std::string& name) {
  int index = 0;
  for (const ManifestEntry& e : m.entries) {
    if (e.key != key) continue;
    std::vector<std::string> words;
    if (PackWorld_Split(e.value, &words, nullptr) && words[0] == name) return index;
    ++index;
  }
  return -1;
}

bool PackWorld_RefIndex(const Manifest& m, const char* key, const std::string& word, int64_t* out) {
  if (PackNumber_Int(word, out)) return true;
  const int index = PackWorld_NameIndex(m, key, word);
  if (index < 0) return false;
  *out = index;
  return true;
}

int64_t PackWorld_Ref(const Manifest& m, const char* key, const std::string& word) {
  int64_t index = 0;
  return PackWorld_RefIndex(m, key, word, &index) ? index : 0;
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
    // A zero byte would end the text where the player reads it ("Ma\0in" shows as "Ma").
    if (t.find('\0') != std::string::npos) {
      *error = "game.txt line " + std::to_string(number) + ": the line holds a zero byte";
      return false;
    }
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
    // A resource's name, or a key of one value, may stand once: "<key>[ <name>] is given twice".
    std::string once;
    if (Listed(kResourceKeys, std::size(kResourceKeys), key)) {
      std::vector<std::string> words;
      PackWorld_Split(value, &words, nullptr);
      if (!words.empty()) once = key + " " + words[0];
    } else if (Listed(kSingleKeys, std::size(kSingleKeys), key) || key.rfind("option.", 0) == 0) {
      once = key;
    }
    if (!once.empty()) {
      auto [first, isNew] = named.emplace(once, number);
      if (!isNew) {
        *error = "game.txt line " + std::to_string(number) + ": " + once + " is given twice (first on line " +
                 std::to_string(first->second) + ")";
        return false;
      }
    }
    m->entries.push_back({key, value, number});
  }
  return PackManifest_CheckIndexes(*m, error);
}

std::string PackManifest_Trim(const std::string& s) { return Trim(s); }

bool PackManifest_ConstantName(const std::string& name, std::string* problem) {
  const std::string trimmed = Code_Constant_TrimName(name.c_str());
  if (Code_Constant_IsValidName(trimmed.c_str())) return true;
  *problem = "constant: '" + trimmed +
             "' is not a name (a letter or \"_\", then letters, digits or \"_\"): the player would refuse the game";
  return false;
}
