// Fonts for the font tests: fonts of known advances made from a glyph table (no file needed),
// and game data file images holding a FONT chunk, its texture-page entry and its names, built
// byte by byte so that a test can damage any field.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "graphics/embedded_images.h"
#include "graphics/font.h"
#include "support/game_image_builder.h"

// A glyph-table font over codes 0..127: every character `letter` wide (its advance), the space
// `space` wide, the line feed `lineFeed` wide, all 8 high; glyph c sits at x = c on a sheet.
inline CFontQX* MakeTableFont(uint8_t letter = 10, uint8_t space = 5, uint8_t lineFeed = 4, int32_t texture = -1) {
  static DebugGlyph table[128];
  for (int c = 0; c < 128; ++c) table[c] = {static_cast<uint8_t>(c), 0, letter, 8};
  table[int{' '}].w = space;
  table[int{'\n'}].w = lineFeed;
  table[int{'\r'}].w = 0;
  return new CFontQX(table, 0, 127, texture);
}

// The 16-bit codes of an ASCII text.
inline std::vector<uint16_t> Codes(const std::string& s) { return std::vector<uint16_t>(s.begin(), s.end()); }

struct GlyphSpec {
  int16_t c, x, y, w, h, shift, offset;
};

struct FontSpec {
  std::string name = "fnt_a", face = "Face";
  int32_t size = 12;
  uint32_t bold = 0, italic = 0;
  uint32_t firstWord = 32;
  int32_t last = 127;
  float xscale = 1, yscale = 1;
  std::vector<GlyphSpec> glyphs;
};

// A FORM with a FONT chunk of the fonts (a 0 in `empty` slots), a TPAG chunk with one entry (the
// fonts' page entry) and a STRG chunk with the names. Offsets of the parts are kept for tests
// that damage them.
struct FontImage {
  std::vector<uint8_t> bytes;
  uint32_t fontHeader = 0, fontEnd = 0;  // FONT chunk header and the end of its payload
  std::vector<uint32_t> records;         // record offsets (0 for an empty slot)
  std::vector<std::vector<uint32_t>> glyphRecords;
  uint32_t entry = 0;                    // the TPAG entry record
  uint32_t table = 0;                    // the character table

  void Patch32(uint32_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
  void Patch16(uint32_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
  GameChunk Chunk() { return Named("FONT", fontHeader, fontEnd); }
  GameChunk TpagChunk() { return Named("TPAG", tpagHeader, tpagEnd); }
  uint32_t tpagHeader = 0, tpagEnd = 0;

 private:
  GameChunk Named(const char (&tag)[5], uint32_t header, uint32_t end) {
    const auto size = static_cast<uint32_t>(bytes.size());
    GameChunk c;
    c.offset = header + 8;
    c.length = end - c.offset;
    c.payload = GameFileReader(bytes.data(), size, c.offset, end);
    c.image = GameFileReader(bytes.data(), size, 0, size);
    c.tag = GameFile_Tag(tag);
    std::memcpy(c.name, tag, 5);
    return c;
  }
};

inline FontImage BuildFontImage(const std::vector<FontSpec>& fonts, const std::vector<bool>& empty = {},
                                const std::vector<uint16_t>& characters = {}) {
  GameImageBuilder b;
  FontImage out;
  out.fontHeader = b.Begin("FONT");
  b.U32(static_cast<uint32_t>(fonts.size()));
  uint32_t list = b.Here();
  for (size_t i = 0; i < fonts.size(); ++i) b.U32(0);
  std::vector<uint32_t> entryRefs, nameRefs, faceRefs;
  for (size_t i = 0; i < fonts.size(); ++i) {
    const FontSpec& f = fonts[i];
    if (i < empty.size() && empty[i]) {
      out.records.push_back(0);
      out.glyphRecords.emplace_back();
      continue;
    }
    uint32_t rec = b.Here();
    b.Patch(list + 4 * static_cast<uint32_t>(i), rec);
    out.records.push_back(rec);
    nameRefs.push_back(rec);
    faceRefs.push_back(rec + 4);
    b.U32(0);
    b.U32(0);
    b.U32(static_cast<uint32_t>(f.size));
    b.U32(f.bold);
    b.U32(f.italic);
    b.U32(f.firstWord);
    b.U32(static_cast<uint32_t>(f.last));
    entryRefs.push_back(b.Here());
    b.U32(0);
    uint32_t xs, ys;
    std::memcpy(&xs, &f.xscale, 4);
    std::memcpy(&ys, &f.yscale, 4);
    b.U32(xs);
    b.U32(ys);
    b.U32(static_cast<uint32_t>(f.glyphs.size()));
    uint32_t offsets = b.Here();
    for (size_t g = 0; g < f.glyphs.size(); ++g) b.U32(0);
    std::vector<uint32_t> glyphAt;
    for (size_t g = 0; g < f.glyphs.size(); ++g) {
      b.Patch(offsets + 4 * static_cast<uint32_t>(g), b.Here());
      glyphAt.push_back(b.Here());
      const GlyphSpec& s = f.glyphs[g];
      const int16_t fields[7] = {s.c, s.x, s.y, s.w, s.h, s.shift, s.offset};
      b.Bytes(fields, 14);
    }
    out.glyphRecords.push_back(glyphAt);
    while (b.Here() % 4 != 0) b.Bytes("", 1);
  }
  out.table = b.Here();
  for (int i = 0; i < 256; ++i) {
    uint16_t c = i < static_cast<int>(characters.size()) ? characters[static_cast<size_t>(i)] : static_cast<uint16_t>(i);
    b.Bytes(&c, 2);
  }
  out.fontEnd = b.Here();
  b.End(out.fontHeader);
  out.tpagHeader = b.Begin("TPAG");
  b.U32(1);
  b.U32(b.Here() + 4);
  out.entry = b.Here();
  const int16_t entry[11] = {0, 0, 64, 16, 0, 0, 64, 16, 64, 16, 0};
  b.Bytes(entry, 22);
  b.Bytes("\0\0", 2);
  out.tpagEnd = b.Here();
  b.End(out.tpagHeader);
  std::vector<std::string> texts;
  for (const FontSpec& f : fonts) {
    texts.push_back(f.name);
    texts.push_back(f.face);
  }
  std::vector<uint32_t> strings = b.Strings(texts);
  size_t k = 0;
  for (size_t i = 0; i < fonts.size(); ++i) {
    if (i < empty.size() && empty[i]) continue;
    b.Patch(nameRefs[k], strings[2 * i]);
    b.Patch(faceRefs[k], strings[2 * i + 1]);
    b.Patch(entryRefs[k], out.entry);
    ++k;
  }
  out.bytes = b.Finish();
  return out;
}
