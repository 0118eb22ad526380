// gamepack <game folder> <out data.win> [--bytecode] [--constant NAME=VALUE]...
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <fstream>
#include <sstream>

#include "gamepack.h"

namespace {

// The chunks in the order the file carries them. The string table comes last so that every
// other chunk can add strings.
const char* const kChunkOrder[] = {"GEN8", "OPTN", "EXTN", "SOND", "AUDO", "SPRT", "BGND",
                                   "PATH", "SCPT", "SHDR", "FONT", "TMLN", "OBJT", "ROOM",
                                   "TPAG", "CODE", "VARI", "FUNC", "TXTR"};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t\r\n");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r\n");
  return s.substr(a, b - a + 1);
}

// The keys a manifest may use; "constant <NAME>" and "option.<name>" lines come on top.
const char* const kKeys[] = {
    "name", "display_name", "version", "width", "height", "flags", "current_room", "debug_off",
    "function_use", "steam_app_id", "splash_text", "first_instance_id", "first_tile_id",
    "room_order", "texture", "tpag", "sprite", "bgnd", "font", "font_characters", "sound",
    "path", "shader", "script", "timeline", "moment", "object", "event", "room", "instance", "tile",
    "background", "view", "extension_package", "extension_file", "extension_function"};
// The keys whose value is one integer (decimal, or hexadecimal with 0x).
const char* const kIntegerKeys[] = {"version", "width", "height", "flags", "current_room",
                                    "debug_off", "function_use", "steam_app_id",
                                    "first_instance_id", "first_tile_id"};

bool Listed(const char* const* list, size_t count, const std::string& key) {
  for (size_t i = 0; i < count; ++i)
    if (key == list[i]) return true;
  return false;
}

bool IsInteger(const std::string& value) {
  if (value.empty()) return false;
  errno = 0;
  char* end = nullptr;
  std::strtoll(value.c_str(), &end, 0);
  return errno == 0 && end != nullptr && *end == 0;
}

// A manifest line's key must be known, and an integer key's value a number.
bool CheckEntry(const std::string& key, const std::string& value, std::string* problem) {
  bool option = key.rfind("option.", 0) == 0;
  bool constant = key.rfind("constant ", 0) == 0 && key.size() > 9;
  if (!option && !constant && !Listed(kKeys, std::size(kKeys), key)) {
    *problem = "unknown key '" + key + "'";
    return false;
  }
  if ((option || Listed(kIntegerKeys, std::size(kIntegerKeys), key)) && !IsInteger(value)) {
    *problem = key + ": '" + value + "' is not a number";
    return false;
  }
  return true;
}

bool ReadManifest(const std::string& text, Manifest* m, std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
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
    m->entries.emplace_back(key, value);
  }
  return true;
}

void WriteStrings(PackWriter& w, std::vector<uint32_t>* records) {
  // STRG: {count; offsets} then the records {length; bytes; 0}.
  const std::vector<std::string>& strings = w.Strings();
  size_t count = strings.size();
  uint32_t first = w.List(static_cast<uint32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    w.Align(4);
    records->push_back(w.Here());
    w.Patch32(first + static_cast<uint32_t>(i) * 4, w.Here());
    w.U32(static_cast<uint32_t>(strings[i].size()));
    w.Bytes(strings[i].data(), strings[i].size());
    w.U8(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr,
                 "usage: gamepack <game folder> <out data.win> [--bytecode] [--constant NAME=VALUE]...\n");
    return 1;
  }
  // Constants given on the command line (values only known when packing, such as a test peer's
  // port) join the manifest's own `constant` lines after them.
  std::vector<std::pair<std::string, std::string>> extraConstants;
  PackContext ctx;
  ctx.folder = argv[1];
  if (ctx.folder.back() != '/') ctx.folder += '/';
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bytecode") == 0) {
      ctx.bytecode = true;
    } else if (std::strcmp(argv[i], "--constant") == 0 && i + 1 < argc) {
      std::string pair = argv[++i];
      size_t eq = pair.find('=');
      std::string name = eq == std::string::npos ? "" : Trim(pair.substr(0, eq));
      if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        std::fprintf(stderr, "gamepack: --constant wants NAME=VALUE, not '%s'\n", pair.c_str());
        return 1;
      }
      extraConstants.emplace_back("constant " + name, Trim(pair.substr(eq + 1)));
    } else {
      std::fprintf(stderr, "gamepack: unknown option %s\n", argv[i]);
      return 1;
    }
  }
  if (ctx.bytecode && ChunkWritersFor("CODE").empty()) {
    std::fprintf(stderr, "gamepack: --bytecode is not supported yet (no CODE writer)\n");
    return 77;
  }
  std::string text;
  if (!ctx.ReadFile("game.txt", &text)) {
    std::fprintf(stderr, "gamepack: cannot read %sgame.txt\n", ctx.folder.c_str());
    return 1;
  }
  if (!ReadManifest(text, &ctx.manifest, &ctx.error)) {
    std::fprintf(stderr, "gamepack: %s\n", ctx.error.c_str());
    return 1;
  }
  ctx.manifest.entries.insert(ctx.manifest.entries.end(), extraConstants.begin(), extraConstants.end());
  try {
    ctx.version = static_cast<int>(ctx.manifest.GetInt("version", 8));
  } catch (...) {
    std::fprintf(stderr, "gamepack: game.txt: bad version\n");
    return 1;
  }
  if (ctx.version < 8 || ctx.version > 14) {
    std::fprintf(stderr, "gamepack: version %d is outside 8..14\n", ctx.version);
    return 1;
  }

  PackWriter w;
  w.U32(0x4D524F46u);  // "FORM"
  w.U32(0);            // the size, patched at the end
  auto chunk = [&](const char* tag, auto&& body) -> bool {
    uint32_t header = w.Here();
    w.Bytes(tag, 4);
    w.U32(0);
    if (!body()) return false;
    w.Align(4);
    uint32_t length = w.Here() - header - 8;
    if (length == 0) {
      w.Data().resize(header);  // nothing to say: leave the chunk out
    } else {
      w.Patch32(header + 4, length);
    }
    return true;
  };
  try {
    for (const char* tag : kChunkOrder) {
      for (ChunkWriterFn fn : ChunkWritersFor(tag)) {
        if (!chunk(tag, [&] { return fn(ctx, w); })) {
          std::fprintf(stderr, "gamepack: %s: %s\n", tag, ctx.error.empty() ? "failed" : ctx.error.c_str());
          return 1;
        }
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "gamepack: %s\n", e.what());
    return 1;
  }
  std::vector<uint32_t> records;
  chunk("STRG", [&] {
    WriteStrings(w, &records);
    return true;
  });
  std::string error;
  if (!w.Resolve(records, &error)) {
    std::fprintf(stderr, "gamepack: %s\n", error.c_str());
    return 1;
  }
  w.Patch32(4, static_cast<uint32_t>(w.Data().size() - 8));
  std::ofstream out(argv[2], std::ios::binary);
  out.write(reinterpret_cast<const char*>(w.Data().data()), static_cast<std::streamsize>(w.Data().size()));
  if (!out) {
    std::fprintf(stderr, "gamepack: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
