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

const char kUsage[] =
    "usage: gamepack <game folder> <out data.win> [--bytecode] [--constant NAME=VALUE]...\n"
    "Writes a game data file from a game folder (its game.txt); see tools/gamepack/README.md.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc < 3) {
    std::fputs(kUsage, stderr);
    return 1;
  }
  // Constants given on the command line (values only known when packing, such as a test peer's
  // port) join the manifest's own `constant` lines after them.
  std::vector<ManifestEntry> extraConstants;
  PackContext ctx;
  ctx.folder = argv[1];
  if (ctx.folder.back() != '/') ctx.folder += '/';
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--bytecode") == 0) {
      ctx.bytecode = true;
    } else if (std::strcmp(argv[i], "--constant") == 0 && i + 1 < argc) {
      std::string pair = argv[++i];
      size_t eq = pair.find('=');
      std::string name = eq == std::string::npos ? "" : PackManifest_Trim(pair.substr(0, eq));
      std::string problem;
      if (name.empty() || name.find_first_of(" \t") != std::string::npos) {
        std::fprintf(stderr, "gamepack: --constant wants NAME=VALUE, not '%s'\n", pair.c_str());
        return 1;
      }
      if (!PackManifest_ConstantName(name, &problem)) {
        std::fprintf(stderr, "gamepack: --constant %s: %s\n", pair.c_str(), problem.c_str());
        return 1;
      }
      extraConstants.push_back({"constant " + name, PackManifest_Trim(pair.substr(eq + 1))});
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
    std::fprintf(stderr, "gamepack: %s\n", ctx.CannotRead(ctx.folder + "game.txt").c_str());
    return 1;
  }
  if (!PackManifest_Read(text, &ctx.manifest, &ctx.error)) {
    std::fprintf(stderr, "gamepack: %s\n", ctx.error.c_str());
    return 1;
  }
  // A game that renames FUNC records tests the bytecode form only: the source form has none.
  if (!ctx.bytecode && ctx.manifest.Has("bytecode_function_name")) {
    std::fprintf(stderr, "gamepack: bytecode_function_name: this game is packed in the bytecode form only\n");
    return 77;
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
          // A fault of a game.txt line names the line; others name the chunk being written.
          if (ctx.error.rfind("game.txt line ", 0) == 0)
            std::fprintf(stderr, "gamepack: %s\n", ctx.error.c_str());
          else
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
  FILE* out = std::fopen(argv[2], "wb");
  if (out == nullptr) {
    std::fprintf(stderr, "gamepack: cannot write %s: %s\n", argv[2], std::strerror(errno));
    return 1;
  }
  bool written = std::fwrite(w.Data().data(), 1, w.Data().size(), out) == w.Data().size();
  int writeError = errno;
  if (std::fclose(out) != 0 && written) {
    written = false;
    writeError = errno;
  }
  if (!written) {
    std::fprintf(stderr, "gamepack: cannot write %s: %s\n", argv[2], std::strerror(writeError));
    return 1;
  }
  return 0;
}
