// The font object: clearing, the constructors of the kinds, the FONT record reader, glyph lookup
// and measuring. Drawing is in font_draw.cpp, FreeType and the glyph cache in font_freetype.cpp.
#include "graphics/font.h"

#include <algorithm>
#include <cstring>

#include "graphics/embedded_images.h"
#include "graphics/sprite.h"
#include "graphics/system_font.h"
#include "base/console.h"
#include "base/utf8_codec.h"

namespace {

// The fixed part of a font record: the glyph count at 40 is its last field, and the table of
// 4-byte glyph offsets starts right after it.
constexpr uint32_t kRecordBytes = 44;
constexpr uint32_t kGlyphRecordBytes = 14;  // seven 16-bit fields

// Compares codes unsigned: 0x8000 and above are negative in c and would sort before the space
// otherwise. Sorting and lookup must share this order, or the binary search misses glyphs.
bool CodeLess(const FontGlyph& a, const FontGlyph& b) { return GlyphCode(a) < GlyphCode(b); }

}  // namespace

CFontQX::CFontQX() { Clear(); }

CFontQX::CFontQX(const char* file, int32_t size, bool bold, bool italic, int32_t first, int32_t last) {
  Clear();
  size_ = size;
  bold_ = bold ? 1 : 0;
  italic_ = italic ? 1 : 0;
  first_ = first < 0 ? 0 : first;
  last_ = last >= 256 ? 255 : last;
  charset_ = 0;
  antialias_ = 3;
  name_ = file != nullptr ? file : "";
  char path[4096];
  LoadFreeTypeFace(Sprite_FindFile(name_.c_str(), path, sizeof path) ? path : nullptr);
  if (texture_ < 0) CreateTexture();
}

CFontQX::CFontQX(int32_t sprite, const char* characters, bool proportional, int32_t separation) {
  std::vector<uint32_t> codes;
  // Decoding moves the pointer on. Null or empty text still reaches BuildSpriteFont, which for an
  // existing sprite makes a font of just a space with advance 0.
  if (characters != nullptr)
    while (*characters != 0) codes.push_back(UTF8_DecodeChar(&characters));
  BuildSpriteFont(sprite, codes, proportional, separation);
}

CFontQX::CFontQX(int32_t sprite, const std::vector<uint32_t>& characters, bool proportional, int32_t separation) {
  BuildSpriteFont(sprite, characters, proportional, separation);
}

CFontQX::CFontQX(const DebugGlyph* table, int32_t first, int32_t last, int32_t texture) {
  Clear();
  name_ = "debug";
  size_ = 10;
  charset_ = 0;
  antialias_ = 3;
  edge_ = 0.5f;
  first_ = first;
  last_ = last;
  texture_ = texture;
  ownEntry_ = {0, 0, 256, 128, 0, 0, 256, 128, 256, 128, static_cast<int16_t>(texture)};
  // Makes CreateTexture return early; it would otherwise free the sheet just stored in texture_
  // and have no image to remake it from.
  ownsEntry_ = true;
  entry_ = &ownEntry_;
  bitmapWidth_ = 256;
  bitmapHeight_ = 128;
  for (int32_t c = first; c <= last && table != nullptr; ++c) {
    // The table starts at first, not at code 0: with first 32, code 65 is table[33]. The glyph's
    // width also serves as its advance.
    const DebugGlyph& g = table[c - first];
    glyphs_.push_back({static_cast<int16_t>(c), g.x, g.y, g.w, g.h, g.w, 0, 0});
  }
  SortGlyphs();
  ComputeHeight();
}

CFontQX::~CFontQX() { Clear(); }

void CFontQX::Clear() {
  // A file font's texture is its cache's sheet, which the cache frees.
  if (texture_ >= 0 && texture_ != cache_.Texture()) GR_Texture_Free(texture_);
  texture_ = -1;
  // The comparison above needs the cache's texture id, so it runs before this. The cells also
  // point into glyphs_, which is cleared only afterwards.
  cache_.Free();
  // FreeType does not copy the bytes of a face opened from memory, so the face is closed before
  // faceData_ is emptied.
  FreeType_DoneFace(face_);
  face_ = nullptr;
  faceData_.clear();
  name_.clear();
  bitmap_.clear();
  glyphs_.clear();
  glyphStamps_.clear();
  entryOffset_ = 0;
  entry_ = nullptr;
  ownsEntry_ = false;
  xscale_ = yscale_ = 1.0f;
  size_ = 12;
  bold_ = italic_ = 0;
  first_ = 32;
  last_ = 128;
  edge_ = 0.5f;
  sprite_ = -1;
  bitmapWidth_ = bitmapHeight_ = 0;
  height_ = 0;
  cacheReported_ = false;
}

// The checks before Clear leave the font as it was when they fail. A bad glyph offset is found
// later, when the font is already partly refilled and not yet sorted, so after false its glyphs
// must not be searched.
bool CFontQX::LoadFromChunk(const GameChunk& chunk, uint32_t rec, const std::vector<uint32_t>& entryOffsets) {
  const GameFileReader& in = chunk.payload;
  if (!in.Contains(rec, kRecordBytes)) return GameFile_Error(chunk, "font record at %u lies outside the chunk", rec);
  uint32_t faceOffset = 0, bold = 0, italic = 0, firstWord = 0, entryOffset = 0, count = 0;
  int32_t size = 0, last = 0;
  float xscale = 1, yscale = 1;
  in.ReadU32(rec + 4, &faceOffset);
  in.ReadI32(rec + 8, &size);
  in.ReadU32(rec + 12, &bold);
  in.ReadU32(rec + 16, &italic);
  in.ReadU32(rec + 20, &firstWord);
  in.ReadI32(rec + 24, &last);
  in.ReadU32(rec + 28, &entryOffset);
  in.ReadF32(rec + 32, &xscale);
  in.ReadF32(rec + 36, &yscale);
  in.ReadU32(rec + 40, &count);
  // The product is taken in 64 bits: a count of 0x40000000 would wrap to 0 in 32 bits and pass.
  // The check also bounds the resize below by the chunk's real size.
  if (!in.Contains(rec + kRecordBytes, static_cast<uint64_t>(count) * 4))
    return GameFile_Error(chunk, "font record at %u: %u glyphs do not fit the chunk", rec, count);
  const char* face = nullptr;
  if (!chunk.image.ReadText(faceOffset, &face))
    return GameFile_Error(chunk, "font record at %u: bad face name offset %u", rec, faceOffset);
  // Offset 0 means no page entry, here and in PageEntry. The binary search relies on entryOffsets
  // being sorted.
  if (entryOffset != 0 && !std::binary_search(entryOffsets.begin(), entryOffsets.end(), entryOffset))
    return GameFile_Error(chunk, "font record at %u: %u is not a texture-page entry", rec, entryOffset);
  Clear();
  entryOffset_ = entryOffset;
  size_ = size;
  bold_ = bold != 0;
  italic_ = italic != 0;
  first_ = static_cast<int32_t>(firstWord & 0xFFFF);
  // The word packs three values: 0x04010020 gives first 32, charset 1 and antialias 4 - 1 = 3. A
  // zero byte means not given, and the member keeps its value, since Clear does not reset these
  // two.
  if ((firstWord >> 16) & 0xFF) charset_ = static_cast<int32_t>((firstWord >> 16) & 0xFF);
  if (firstWord >> 24) antialias_ = static_cast<int32_t>(firstWord >> 24) - 1;
  last_ = last;
  xscale_ = xscale;
  yscale_ = yscale;
  glyphs_.resize(count);
  for (uint32_t i = 0; i < count; ++i) {
    uint32_t at = 0;
    in.ReadU32(rec + kRecordBytes + 4 * i, &at);
    if (!in.Contains(at, kGlyphRecordBytes))
      return GameFile_Error(chunk, "font record at %u: glyph %u at %u lies outside the chunk", rec, i, at);
    FontGlyph& g = glyphs_[i];
    // Fills c to offset in one loop, so the order of FontGlyph's fields must match the record. The
    // eighth field is not in the file and is set separately.
    int16_t* f = &g.c;
    for (uint32_t k = 0; k < 7; ++k) in.ReadI16(at + 2 * k, &f[k]);
    g.unused = 0;
  }
  // The records should come in ascending order; the search needs them sorted, so an unsorted
  // chunk is sorted in our copy.
  SortGlyphs();
  if (face != nullptr) name_ = face;
  ComputeHeight();
  return true;
}

void CFontQX::BuildSpriteFont(int32_t sprite, const std::vector<uint32_t>& characters, bool proportional,
                              int32_t separation) {
  Clear();
  CSprite* s = Sprite_Data(sprite);
  // sprite_ is still -1 here, so a missing sprite leaves an empty font that the drawing methods do
  // not treat as a sprite font.
  if (s == nullptr) return;
  sprite_ = sprite;
  int32_t frames = s->m_frameCount > 0 ? s->m_frameCount : 0;
  std::vector<uint16_t> codes;
  for (uint32_t c : characters) {
    // Character i is drawn with frame i, so characters beyond the frames are dropped: ten
    // characters on a four-frame sprite keep the first four.
    if (static_cast<int32_t>(codes.size()) >= frames) break;
    // A code that does not fit 16 bits becomes the replacement character instead of being skipped,
    // which would shift the frames of all characters after it.
    codes.push_back(c > 0xFFFF ? 0xFFFD : static_cast<uint16_t>(c));
  }
  bool hasSpace = std::find(codes.begin(), codes.end(), 32) != codes.end();
  int16_t widest = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    int32_t left = 0, right = s->m_width;
    if (proportional) {
      int frame = static_cast<int>(i);
      // A sprite of the game data file has trimmed page entries and no pixels; one made at run
      // time keeps its frames' pixels, whose opaque box is measured.
      if (static_cast<size_t>(frame) < s->m_bitmaps.size()) {
        BitmapRect* r = s->m_bitmaps[static_cast<size_t>(frame)]->OpaqueBounds();
        // The right edge exclusive; a frame without opaque pixels has no width.
        if (r->right >= r->left) left = r->left, right = r->right + 1;
        else left = right = 0;
        // The rectangle belongs to the caller, so each measured frame has to release it.
        delete r;
      } else if (const TexturePageEntry* e = s->GetEntry(frame)) {
        left = e->targetX, right = e->targetX + e->targetWidth;
      }
    }
    // Opaque columns 3 to 9 give left 3 and right 10; with separation 2 the advance is 9 and the
    // offset -3, which puts the first opaque column at the pen.
    auto shift = static_cast<int16_t>(right - left + separation);
    widest = std::max(widest, shift);
    glyphs_.push_back({static_cast<int16_t>(codes[i]), 0, 0, static_cast<int16_t>(i), static_cast<int16_t>(s->m_height),
                       shift, static_cast<int16_t>(-left), 0});
  }
  // The added space is as wide as the widest character. Its frame index lies past the frames in
  // use, which does no harm because both sprite line drawers skip code 32.
  if (!hasSpace)
    glyphs_.push_back({32, 0, 0, static_cast<int16_t>(codes.size()), static_cast<int16_t>(s->m_height), widest, 0, 0});
  SortGlyphs();
  ComputeHeight();
  first_ = glyphs_.empty() ? 0 : GlyphCode(glyphs_.front());
  // Counted from first_, not read from the last glyph: codes 32, 65 and 66 give 32 and 35.
  last_ = first_ + static_cast<int32_t>(glyphs_.size());
}

void CFontQX::SortGlyphs() {
  // Stable, so among duplicate codes the earliest stays in front, and that is the one FindGlyph's
  // lower bound returns.
  std::stable_sort(glyphs_.begin(), glyphs_.end(), CodeLess);
  // The stamps run parallel to glyphs_ by index, so they are resized with it. PrepareRun never
  // uses 0 as a run number, so 0 means not used yet.
  glyphStamps_.assign(glyphs_.size(), 0);
}

void CFontQX::ComputeHeight() {
  height_ = 0;
  for (const FontGlyph& g : glyphs_) height_ = std::max<int32_t>(height_, g.h);
}

const FontGlyph* CFontQX::FindGlyph(uint16_t c) const {
  FontGlyph key{};
  key.c = static_cast<int16_t>(c);
  auto it = std::lower_bound(glyphs_.begin(), glyphs_.end(), key, CodeLess);
  return it != glyphs_.end() && GlyphCode(*it) == c ? &*it : nullptr;
}

// The result can still be unrendered when the cache has no cells, so callers check x and y before
// drawing. Rendering one glyph may also take the cell of another fetched earlier. The failure is
// reported once until the font is cleared.
FontGlyph* CFontQX::GetGlyph(uint16_t c) {
  auto* g = const_cast<FontGlyph*>(FindGlyph(c));
  if (g != nullptr && face_ != nullptr && g->x == kGlyphNotRendered && g->y == kGlyphNotRendered) {
    if (!cache_.RenderGlyph(g) && !cacheReported_) {
      cacheReported_ = true;
      g_pDebugConsole->Output("FreeType :: font %s size %d has cells larger than its glyph sheet; glyphs are not drawn\n",
                              name_.c_str(), size_);
    }
  }
  return g;
}

int32_t CFontQX::GlyphShift(uint16_t c) const {
  const FontGlyph* g = FindGlyph(c);
  return g != nullptr ? g->shift : 0;
}

int32_t CFontQX::TextWidth(const uint16_t* text, int32_t length) const {
  int32_t w = 0;
  for (int32_t i = 0; text != nullptr && i < length; ++i) w += GlyphShift(text[i]);
  return w;
}

TexturePageEntry* CFontQX::PageEntry() const {
  // Only a found entry is remembered; while the lookup gives null, each call tries again.
  if (entry_ == nullptr && entryOffset_ != 0) entry_ = GR_TPE_FromFileOffset(entryOffset_);
  return entry_;
}

int32_t CFontQX::GetTexture() const {
  TexturePageEntry* e = PageEntry();
  return e != nullptr ? GR_Texture_ValueOfEntry(e) : texture_;
}

int32_t CFontQX::BitmapWidth() const {
  const TexturePageEntry* e = PageEntry();
  return e != nullptr ? e->sourceWidth : bitmapWidth_;
}

int32_t CFontQX::BitmapHeight() const {
  const TexturePageEntry* e = PageEntry();
  return e != nullptr ? e->sourceHeight : bitmapHeight_;
}

void CFontQX::CreateTexture() {
  // A file font's texture is its glyph sheet, and the default font's is the debug-font sheet:
  // neither is made from an own image.
  if (face_ != nullptr || ownsEntry_) return;
  FreeTexture();
  // The image must hold a byte for every pixel, and the product is taken in size_t so that large
  // sizes do not overflow 32 bits. When any condition fails, texture_ stays -1 after the free
  // above.
  if (sprite_ < 0 && !name_.empty() && !bitmap_.empty() && bitmapWidth_ > 0 && bitmapHeight_ > 0 &&
      bitmap_.size() >= static_cast<size_t>(bitmapWidth_) * static_cast<size_t>(bitmapHeight_))
    texture_ = GR_Texture_CreateFromAlpha(bitmapWidth_, bitmapHeight_, bitmap_.data());
}

void CFontQX::FreeTexture() {
  // The cache's sheet is only forgotten here, not freed, because the cache still owns it.
  if (texture_ >= 0 && texture_ != cache_.Texture()) GR_Texture_Free(texture_);
  texture_ = -1;
}

TFont* CFontQX::CreateTFont() const {
  auto* font = new TFont();
  font->SetName(name_.c_str());
  font->SetSize(size_);
  font->SetStyle(0);
  // Each flag is added to the style read back, so a font can be both bold and italic.
  if (bold_ == 1) font->SetStyle(font->GetStyle() | kFontStyleBold);
  if (italic_ == 1) font->SetStyle(font->GetStyle() | kFontStyleItalic);
  return font;
}
