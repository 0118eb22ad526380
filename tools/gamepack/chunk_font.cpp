// FONT: the game's glyph-table fonts. Manifest lines:
//
//   font = <name> <glyph image> <glyph table> [face=<name>] [size=12] [bold=0] [italic=0]
//          [first=<lowest code>] [last=<highest code>] [charset=0] [antialias=1] [xscale=1]
//          [yscale=1]
//   font_characters = <file>      (optional, once: the character table of font_add_sprite)
//
// The glyph image is packed untrimmed onto a texture page as one entry (texture_pack.cpp); the
// glyph table file holds a line per glyph, "code x y w h shift offset", x and y on the image.
// Fonts take their indexes in manifest order; their names become constants of the game's code.
// The chunk ends with the 256-entry character table: the codes of the font_characters file (up
// to 256, whitespace-separated), the rest identity.
#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "gamepack.h"
#include "texture_pack.h"

namespace {

struct GlyphLine {
  long f[7];
};

bool ReadGlyphs(PackContext& ctx, const std::string& file, std::vector<GlyphLine>* out) {
  std::string text;
  if (!ctx.ReadFile(file, &text)) return ctx.Fail("glyph table: " + ctx.CannotRead(file));
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find_first_not_of(" \t\r") == std::string::npos || line[line.find_first_not_of(" \t\r")] == '#') continue;
    std::istringstream in(line);
    GlyphLine g{};
    for (long& v : g.f) {
      std::string word, why;
      int64_t n = 0;
      if (!(in >> word)) return ctx.Fail("glyph table " + file + ": a line needs code x y w h shift offset: " + line);
      // A 16-bit field: signed, or a character code up to 65535.
      if (!PackNumber_IntIn(word, {INT16_MIN, UINT16_MAX}, &n, &why))
        return ctx.Fail("glyph table " + file + ": " + why + ": " + line);
      v = static_cast<long>(n);
    }
    std::string extra;
    if (in >> extra)
      return ctx.Fail("glyph table " + file + ": '" + extra + "' is past the last field of the line (code x y w h shift offset): " + line);
    out->push_back(g);
  }
  std::stable_sort(out->begin(), out->end(), [](const GlyphLine& a, const GlyphLine& b) { return a.f[0] < b.f[0]; });
  return true;
}

bool WriteFonts(PackContext& ctx, PackWriter& w) {
  std::vector<std::string> lines = ctx.manifest.GetAll("font");
  if (lines.empty()) return true;
  size_t next = 0;
  bool ok = PackImages_WriteList(ctx, w, "font", &PackedImages::fonts,
                                 [&](const PackedImage& image, const std::map<std::string, std::string>& o) {
    // The body runs once per line, in line order.
    std::vector<std::string> words;
    PackWorld_Split(lines[next++], &words, nullptr);
    if (words.size() < 3) return ctx.Fail("font " + image.name + " needs a glyph image and a glyph table");
    std::vector<GlyphLine> glyphs;
    if (!ReadGlyphs(ctx, words[2], &glyphs)) return false;
    long first = glyphs.empty() ? 32 : glyphs.front().f[0], last = glyphs.empty() ? 32 : glyphs.back().f[0];
    auto face = o.find("face");
    w.StringRef(face != o.end() ? face->second : image.name);
    w.I32(static_cast<int32_t>(PackOption_Int(o, "size", 12)));
    w.U32(PackOption_Int(o, "bold", 0) != 0);
    w.U32(PackOption_Int(o, "italic", 0) != 0);
    uint32_t firstWord = static_cast<uint32_t>(PackOption_Int(o, "first", first)) & 0xFFFF;
    firstWord |= (static_cast<uint32_t>(PackOption_Int(o, "charset", 0)) & 0xFF) << 16;
    firstWord |= ((static_cast<uint32_t>(PackOption_Int(o, "antialias", 1)) + 1) & 0xFF) << 24;
    w.U32(firstWord);
    w.I32(static_cast<int32_t>(PackOption_Int(o, "last", last)));
    w.Ref("tpag:" + image.frames[0].entry);
    w.F32(static_cast<float>(PackOption_Real(o, "xscale", 1)));
    w.F32(static_cast<float>(PackOption_Real(o, "yscale", 1)));
    w.U32(static_cast<uint32_t>(glyphs.size()));
    uint32_t offsets = w.Here();
    for (size_t i = 0; i < glyphs.size(); ++i) w.U32(0);
    for (size_t i = 0; i < glyphs.size(); ++i) {
      w.Patch32(offsets + 4 * static_cast<uint32_t>(i), w.Here());
      for (long v : glyphs[i].f) w.U16(static_cast<uint16_t>(v));
    }
    w.Align(4);
    return true;
  });
  if (!ok) return false;
  uint16_t table[256];
  for (int i = 0; i < 256; ++i) table[i] = static_cast<uint16_t>(i);
  std::vector<ManifestLine> characters = ctx.manifest.Lines("font_characters");
  if (!characters.empty()) {
    std::string text;
    if (!ctx.ReadFile(characters.front().value, &text))
      return ctx.FailAt(characters.front().line, "font_characters: " + ctx.CannotRead(characters.front().value));
    std::istringstream in(text);
    std::string word, why;
    for (int i = 0; i < 256 && in >> word; ++i) {
      int64_t code = 0;
      if (!PackNumber_IntIn(word, {0, UINT16_MAX}, &code, &why))
        return ctx.FailAt(characters.front().line, "font_characters " + characters.front().value + ": " + why);
      table[i] = static_cast<uint16_t>(code);
    }
  }
  for (uint16_t code : table) w.U16(code);
  return true;
}

}  // namespace

GAMEPACK_CHUNK("FONT", WriteFonts);
