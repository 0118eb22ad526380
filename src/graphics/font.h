// Fonts: CFontQX turns a line of 16-bit character codes into textured quads. Three kinds share the
// class and its sorted glyph records:
//   - glyph-table fonts from the game data file's FONT chunk: every glyph is a rectangle on the
//     font's texture-page entry;
//   - file fonts made at run time from a font file that FreeType reads: glyphs are rendered on
//     demand into a 512 x 512 sheet of cells (GlyphCache), first in, first out;
//   - sprite fonts: every character is one frame of a sprite, drawn with the sprite drawer.
// The built-in default font ("debug") is a glyph-table font over the debug-font sheet of the
// program's embedded images. The font table and the FONT chunk are in font_table.h; line layout
// and alignment in text_draw.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/game_file.h"
#include "graphics/texture_table.h"

struct FT_FaceRec_;
struct DebugGlyph;
struct GR_D3D_Texture;
class TFont;

// One glyph: eight signed 16-bit fields. Codes are UTF-16 units and compare unsigned.
struct FontGlyph {
  int16_t c;        // character code
  int16_t x, y;     // top-left of the image on its texture; both -1 (0xFFFF): not rendered yet
  int16_t w, h;     // image size; a sprite font's w is the frame index
  int16_t shift;    // horizontal advance
  int16_t offset;   // horizontal offset of the image from the pen
  int16_t unused;   // 0; not read
};
static_assert(sizeof(FontGlyph) == 16);
constexpr int16_t kGlyphNotRendered = -1;
inline uint16_t GlyphCode(const FontGlyph& g) { return static_cast<uint16_t>(g.c); }

// The on-demand glyph sheet of a file font: cells in a doubly linked list; the cell at the end is
// the one rendered longest ago and the next to be reused.
struct GlyphCacheCell {
  GlyphCacheCell* next;
  GlyphCacheCell* prev;
  FontGlyph* glyph;  // the glyph held now, or null
  int32_t x, y;
};

class GlyphCache {
 public:
  GlyphCache() = default;
  ~GlyphCache();
  GlyphCache(const GlyphCache&) = delete;
  GlyphCache& operator=(const GlyphCache&) = delete;

  // Makes the sheet texture (w x h, white at alpha 0) and lays out the cells for the face's
  // current size. False when the texture could not be made; a cell larger than the sheet leaves
  // no cells (glyphs then stay unrendered).
  bool Init(FT_FaceRec_* face, int32_t w, int32_t h);
  void Free();
  // Renders a glyph into the cell rendered longest ago (that cell's glyph loses its place) and
  // sends the cell's rectangle to the device. False when there are no cells.
  bool RenderGlyph(FontGlyph* glyph);
  // The glyph that the next rendering would push out (null when its cell is free or there are
  // no cells).
  const FontGlyph* NextEvicted() const { return first_ ? last_->glyph : nullptr; }

  int32_t Texture() const { return textureId_; }
  int32_t CellCount() const { return cellCount_; }
  int32_t CellWidth() const { return cellWidth_; }
  int32_t CellHeight() const { return cellHeight_; }
  int32_t SheetWidth() const { return sheetWidth_; }
  int32_t SheetHeight() const { return sheetHeight_; }
  // Cells from the most recently rendered to the oldest (tests).
  std::vector<const GlyphCacheCell*> CellsInOrder() const;

 private:
  GlyphCacheCell* first_ = nullptr;
  GlyphCacheCell* last_ = nullptr;
  GR_D3D_Texture* sheet_ = nullptr;
  int32_t textureId_ = -1;
  int32_t cellCount_ = 0;
  FT_FaceRec_* face_ = nullptr;
  int32_t cellWidth_ = 0, cellHeight_ = 0;
  int32_t sheetWidth_ = 0, sheetHeight_ = 0;
  int32_t gapX_ = 2, gapY_ = 2;
  std::vector<GlyphCacheCell> cells_;
};

class CFontQX {
 public:
  // An empty font, filled by LoadFromChunk.
  CFontQX();
  // A file font: the font file is looked up in the save area, then in the game's directory.
  // first < 0 becomes 0 and last >= 256 becomes 255.
  CFontQX(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last);
  // A sprite font of the characters of a UTF-8 text (one per frame); an empty font when the
  // sprite does not exist.
  CFontQX(int32_t sprite, const char* characters, bool proportional, int32_t separation);
  CFontQX(int32_t sprite, const std::vector<uint32_t>& characters, bool proportional, int32_t separation);
  // The default font: characters first..last from the table, over a 256 x 128 texture.
  CFontQX(const DebugGlyph* table, int32_t first, int32_t last, int32_t texture);
  // A face of the system (the font file fontconfig chose, `path`), `size` pixels to the em, with
  // every character of the face below 0x10000. Null when FreeType cannot open it.
  static CFontQX* FromSystemFile(const char* path, int32_t size);
  virtual ~CFontQX();
  CFontQX(const CFontQX&) = delete;
  CFontQX& operator=(const CFontQX&) = delete;

  // Fills the font from the FONT record at file offset rec: every field inside the chunk, the
  // glyph records (14 bytes each) too; the page entry's offset must be one of `entryOffsets`
  // (sorted; the TPAG chunk's records). False with the chunk's error recorded otherwise.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t rec, const std::vector<uint32_t>& entryOffsets);

  // The glyph of a code (binary search); a file font's glyph that is not rendered yet is
  // rendered first. Null when the font has none.
  FontGlyph* GetGlyph(uint16_t c);
  // The same without rendering (measuring).
  const FontGlyph* FindGlyph(uint16_t c) const;
  int32_t GlyphShift(uint16_t c) const;
  // Sum of the advances of a line (missing glyphs 0); scale is not applied.
  int32_t TextWidth(const uint16_t* text, int32_t length) const;
  int32_t GetLineHeight() const { return height_; }

  const char* GetName() const { return name_.c_str(); }
  int32_t GetSize() const { return size_; }
  bool GetBold() const { return bold_ != 0; }
  bool GetItalic() const { return italic_ != 0; }
  int32_t GetFirst() const { return first_; }
  int32_t GetLast() const { return last_; }
  int32_t GetCharset() const { return charset_; }
  int32_t GetAntialias() const { return antialias_; }
  int32_t GetSprite() const { return sprite_; }
  float GetXScale() const { return xscale_; }
  float GetYScale() const { return yscale_; }
  // The font's texture-page entry (glyph-table fonts; resolved once the entries are read).
  TexturePageEntry* PageEntry() const;
  // font_get_texture: the page entry's script handle when there is one, else the texture id.
  int32_t GetTexture() const;
  int32_t TextureId() const { return texture_; }
  int32_t BitmapWidth() const;
  int32_t BitmapHeight() const;
  int32_t GlyphCount() const { return static_cast<int32_t>(glyphs_.size()); }
  const FontGlyph* Glyphs() const { return glyphs_.data(); }
  const GlyphCache& Cache() const { return cache_; }
  bool IsFileFont() const { return face_ != nullptr; }

  // Frees the own texture and remakes it from the font's own 8-bit image, when it has one.
  void CreateTexture();
  void FreeTexture();
  // A TFont made from the face name, size and bold and italic flags (the caller owns it).
  TFont* CreateTFont() const;

  // One line, pen starting at (x, y), the top of the line. Colours 0xBBGGRR, alpha 0..1.
  void Draw(float x, float y, const uint16_t* text, int32_t length, uint32_t colour, float alpha);
  void DrawTransformed(float x, float y, const uint16_t* text, int32_t length, float xscale, float yscale,
                       float angle, uint32_t colour, float alpha);
  void DrawColour(float x, float y, const uint16_t* text, int32_t length, uint32_t c1, uint32_t c2, uint32_t c3,
                  uint32_t c4, float alpha);
  void DrawColourTransformed(float x, float y, const uint16_t* text, int32_t length, float xscale, float yscale,
                             float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

 private:
  void Clear();
  // Reads the font file at `path` (null: not found) and opens it as the font's face.
  bool LoadFreeTypeFace(const char* path);
  void BuildSpriteFont(int32_t sprite, const std::vector<uint32_t>& characters, bool proportional, int32_t separation);
  void SortGlyphs();
  void ComputeHeight();
  // The texture and the texel sizes glyph quads are cut from; false when there is none.
  bool QuadTexture(GR_D3D_Texture** texture, float* texelW, float* texelH, float* pageX, float* pageY);
  // Renders the glyphs of text[from..] that are missing from the cache, stopping before one whose
  // rendering would push out a glyph already used since `from`; the end of the run.
  int32_t PrepareRun(const uint16_t* text, int32_t from, int32_t length);
  // Glyph quads of a line into the batch; keepMissing leaves a degenerate quad for a character
  // without a glyph (Draw), else its vertices are handed back (DrawTransformed).
  void DrawQuads(float x, float y, const uint16_t* text, int32_t length, float sx, float sy, float angle,
                 uint32_t colour, float alpha, bool keepMissing);
  void DrawSpriteLine(float x, float y, const uint16_t* text, int32_t length, float xscale, float yscale,
                      float angle, uint32_t colour, float alpha);
  void DrawColourLine(float x, float y, const uint16_t* text, int32_t length, float xscale, float yscale,
                      float angle, bool transformed, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);

  std::string name_;
  int32_t size_ = 12;
  uint8_t bold_ = 0;
  uint8_t italic_ = 0;
  int32_t charset_ = 0;
  int32_t antialias_ = 3;
  int32_t first_ = 32;
  int32_t last_ = 128;
  int32_t sprite_ = -1;
  int32_t bitmapWidth_ = 0, bitmapHeight_ = 0;
  int32_t height_ = 0;
  std::vector<uint8_t> bitmap_;  // the font's own 8-bit coverage image (none for the kinds built here)
  int32_t texture_ = -1;
  // A glyph-table font's entry: the file offset of the TPAG record, resolved on use; the default
  // font owns its entry.
  uint32_t entryOffset_ = 0;
  mutable TexturePageEntry* entry_ = nullptr;
  TexturePageEntry ownEntry_{};
  bool ownsEntry_ = false;
  std::vector<FontGlyph> glyphs_;  // sorted by unsigned code
  float xscale_ = 1.0f, yscale_ = 1.0f;
  float edge_ = 0.5f;
  std::vector<uint8_t> faceData_;
  FT_FaceRec_* face_ = nullptr;
  GlyphCache cache_;
  bool cacheReported_ = false;
  uint32_t runStamp_ = 0;
  std::vector<uint32_t> glyphStamps_;  // per glyph: the run that last used it
};

// The FreeType library: started once when the main pass of loading begins (Font_Init calls it);
// null when it could not be started.
struct FT_LibraryRec_;
FT_LibraryRec_* FreeType_Library();
bool FreeType_Start();
// Closes a face opened through the library (null is ignored).
void FreeType_DoneFace(FT_FaceRec_* face);
