// CBackground: the BGND record, the draw family (the tiled form is what rooms use), and the
// backgrounds made at run time from pixels, files, colours and copies.
#include "graphics/background.h"

#include <algorithm>
#include <vector>

#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/image_decode.h"
#include "graphics/texture_table.h"
#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"

namespace {

constexpr float kPi = 3.1415927410125732f;
// The largest texture side the texture layer makes; larger images are replaced (see
// LoadFromPixels), since no texture could hold them.
constexpr int32_t kMaxTextureSide = static_cast<int32_t>(Texture_MaxSize());

// Wraps the pixels without copying, so they must outlive the view. Rows are packed at four bytes
// per pixel: a width of 100 gives a stride of 400.
BitmapView ViewOf(const uint32_t* pixels, int32_t width, int32_t height) {
  return BitmapView{width, height, 7, reinterpret_cast<const uint8_t*>(pixels), width * 4};
}

}  // namespace

CBackground::~CBackground() { Reset(); }

// Brings the object back to blank and frees what it owns, the texture and the bitmap. The entry is
// only borrowed from the entry table, so its pointer is just cleared. A texture of -1 means none,
// as 0 is a valid value.
void CBackground::Reset() {
  m_width = m_height = 0;
  m_transparent = m_smooth = m_preload = 0;
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = -1;
  delete m_bitmap;
  m_bitmap = nullptr;
  m_entry = nullptr;
  m_entryOffset = 0;
}

// Reads four 32-bit values starting 4 bytes into the record: three flags and the file offset of
// the texture page entry. They are stored only after all four were read, so a record that is cut
// short leaves a blank background.
bool CBackground::LoadFromChunk(const GameChunk& chunk, uint32_t rec) {
  Reset();
  uint32_t f[4];
  for (int i = 0; i < 4; ++i)
    if (!chunk.image.ReadU32(rec + 4 + 4 * static_cast<uint32_t>(i), &f[i]))
      return GameFile_Error(chunk, "background record at %u is cut short", rec);
  m_transparent = f[0] != 0;
  m_smooth = f[1] != 0;
  m_preload = f[2] != 0;
  m_entryOffset = f[3];
  // The size comes from the entry; read it from the file now (the entry table is built later).
  if (m_entryOffset != 0) {
    int16_t fw = 0, fh = 0;
    if (!chunk.image.ReadI16(m_entryOffset + 16, &fw) || !chunk.image.ReadI16(m_entryOffset + 18, &fh))
      return GameFile_Error(chunk, "background record at %u names an entry outside the file", rec);
    // Negative sizes become 0, which DrawStretched then refuses to divide by.
    m_width = std::max<int32_t>(fw, 0);
    m_height = std::max<int32_t>(fh, 0);
  }
  return true;
}

void CBackground::ResolveEntry() {
  if (m_entryOffset != 0 && m_bitmap == nullptr) m_entry = GR_TPE_FromFileOffset(m_entryOffset);
}

// The entry table is read after the backgrounds: a file background finds its entry on first use.
TexturePageEntry* CBackground::Entry() const {
  if (m_entry == nullptr && m_entryOffset != 0 && m_bitmap == nullptr)
    m_entry = GR_TPE_FromFileOffset(m_entryOffset);
  return m_entry;
}

// File backgrounds answer with a value made from their entry, the others with their own texture,
// or -1 when they have none.
int32_t CBackground::GetTexture() const { return Entry() != nullptr ? GR_Texture_ValueOfEntry(Entry()) : m_texture; }

// The draw methods share one order: the entry if there is one, else the own texture, else nothing
// is drawn.
void CBackground::Draw(float x, float y) {
  if (TexturePageEntry* e = Entry())
    GR_Texture_Draw_Entry(e, x, y);
  else if (m_texture >= 0)
    GR_Texture_Draw(m_texture, x, y);
}

void CBackground::DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha) {
  // Callers give degrees and the texture layer gets radians, so 90 becomes about 1.5708.
  float radians = angle * kPi / 180.0f;
  if (TexturePageEntry* e = Entry())
    GR_Texture_Draw_Ext_Entry(e, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
  else if (m_texture >= 0)
    GR_Texture_Draw_Ext(m_texture, 0, 0, x, y, xscale, yscale, radians, colour, alpha);
}

void CBackground::DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha) {
  // Written as !(w > 0) so that NaN is refused along with zero and negative sizes; the other tests
  // prevent a division by zero.
  if (!(w > 0) || !(h > 0) || m_width <= 0 || m_height <= 0) return;
  // The target size becomes a scale: a background 64 wide drawn 160 wide gets 2.5.
  DrawExt(x, y, w / static_cast<float>(m_width), h / static_cast<float>(m_height), 0, colour, alpha);
}

void CBackground::DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                           uint32_t colour, float alpha) {
  if (TexturePageEntry* e = Entry())
    GR_Texture_Draw_Part_Entry(e, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
  else if (m_texture >= 0)
    GR_Texture_Draw_Part(m_texture, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha);
}

void CBackground::DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                              float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha) {
  float radians = angle * kPi / 180.0f;
  if (TexturePageEntry* e = Entry())
    GR_Texture_Draw_General_Entry(e, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
  else if (m_texture >= 0)
    GR_Texture_Draw_General(m_texture, left, top, w, h, x, y, xscale, yscale, radians, c1, c2, c3, c4, alpha);
}

void CBackground::DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float left,
                            float top, float width, float height, uint32_t colour, float alpha) {
  if (TexturePageEntry* e = Entry())
    GR_Texture_Draw_Tiled_Entry(e, 0, 0, x, y, xscale, yscale, htiled, vtiled, left, top, width, height, colour,
                                alpha);
  else if (m_texture >= 0)
    GR_Texture_Draw_Tiled(m_texture, 0, 0, x, y, xscale, yscale, htiled, vtiled, left, top, width, height, colour,
                          alpha);
}

// Rebuilds the texture from the bitmap and has to be called after each change to it. The old
// texture is freed first; without a bitmap the result is -1.
void CBackground::MakeTexture() {
  if (m_texture >= 0) GR_Texture_Free(m_texture);
  m_texture = m_bitmap != nullptr ? GR_Texture_CreateFromBitmap(m_bitmap) : -1;
  if (m_texture >= 0 && m_preload) GR_Texture_Preload(m_texture);
}

// The old contents are dropped first, so the pixels must not belong to this background's own
// bitmap. The caller keeps ownership of them.
bool CBackground::LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                                 bool preload, bool keepAlpha) {
  Reset();
  if (pixels == nullptr || width <= 0 || height <= 0) return false;
  m_transparent = transparent;
  m_smooth = smooth;
  m_preload = preload;
  m_width = width;
  m_height = height;
  // An oversized image still succeeds, but as a plain filled bitmap with each side cut to the
  // limit: if that were 8192, a 10000 by 500 image would become 8192 by 500.
  if (width > kMaxTextureSide || height > kMaxTextureSide) {
    g_pDebugConsole->Output(
        "Error creating background: image width or height exceeds maximum texture size of %d\n", kMaxTextureSide);
    m_width = std::min(width, kMaxTextureSide);
    m_height = std::min(height, kMaxTextureSide);
    m_bitmap = new CBitmap32(m_width, m_height, 0xFF0000u);
  } else {
    m_bitmap = new CBitmap32(ViewOf(pixels, width, height), transparent, smooth, keepAlpha);
  }
  if (!m_bitmap->valid) {
    delete m_bitmap;
    m_bitmap = nullptr;
    return false;
  }
  MakeTexture();
  return true;
}

bool CBackground::LoadFromImageData(const uint8_t* data, uint32_t size, bool transparent, bool smooth, bool preload,
                                    bool keepAlpha, bool pngOnly) {
  int32_t w = 0, h = 0;
  uint32_t* pixels = data == nullptr || size == 0 ? nullptr
                     : pngOnly                    ? Image_DecodePNG(data, size, &w, &h)
                                                  : Image_Decode(data, size, &w, &h);
  // Data that cannot be decoded returns before LoadFromPixels resets anything, so the previous
  // background survives.
  if (pixels == nullptr) return false;
  bool ok = LoadFromPixels(pixels, w, h, transparent, smooth, preload, keepAlpha);
  // The decoded pixels belong to this method and are freed whether or not the load succeeded.
  QX_FREE(pixels);
  return ok;
}

bool CBackground::LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha) {
  uint32_t size = 0;
  uint8_t* data = Image_ReadFile(path, &size);
  if (data == nullptr) return false;
  // The final true selects the PNG decoder, so files are read as PNG only, unlike data passed in
  // with pngOnly false.
  bool ok = LoadFromImageData(data, size, transparent, smooth, preload, keepAlpha, true);
  QX_FREE(data);
  return ok;
}

// Turns a file background into one with its own bitmap by reading its rectangle back from the
// texture page. It returns false if there already is a bitmap or no entry is found, and changes
// nothing when it fails.
bool CBackground::MakeBitmapFromTexture() {
  // The call to Entry also fills m_entry, which the next line reads directly.
  if (m_bitmap != nullptr || Entry() == nullptr) return false;
  const TexturePageEntry* e = m_entry;
  GR_D3D_Texture* page = GR_Texture_GetBackend(e->texture);
  // A source rectangle that runs off its page would be read back cut short: refused.
  if (page == nullptr || e->sourceWidth <= 0 || e->sourceHeight <= 0 || e->sourceX < 0 || e->sourceY < 0 ||
      e->sourceX + e->sourceWidth > static_cast<int32_t>(Texture_Width(page)) ||
      e->sourceY + e->sourceHeight > static_cast<int32_t>(Texture_Height(page)))
    return false;
  uint32_t* rows = GR_D3D_Read_Surface(page, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight);
  if (rows == nullptr) return false;
  m_bitmap = new CBitmap32(ViewOf(rows, e->sourceWidth, e->sourceHeight), false, false, true);
  QX_FREE(rows);
  m_width = e->sourceWidth;
  m_height = e->sourceHeight;
  // Both must be cleared, or drawing and GetTexture would keep choosing the entry over the new
  // texture.
  m_entry = nullptr;
  m_entryOffset = 0;
  MakeTexture();
  return true;
}

void CBackground::Assign(const CBackground& source) {
  // Without this check, Reset would wipe the source before it is copied.
  if (&source == this) return;
  Reset();
  m_width = source.m_width;
  m_height = source.m_height;
  m_transparent = source.m_transparent;
  m_smooth = source.m_smooth;
  m_preload = source.m_preload;
  // The entry is shared with the source, while a bitmap is duplicated below, so later edits to one
  // background do not show in the other. A source without a bitmap leaves this one without an own
  // texture.
  m_entry = source.Entry();
  m_entryOffset = source.m_entryOffset;
  if (source.m_bitmap != nullptr) m_bitmap = new CBitmap32(*source.m_bitmap);
  MakeTexture();
}

void CBackground::CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload) {
  Reset();
  // Sizes below 1 are raised to 1, so the bitmap has at least one pixel.
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  m_preload = preload;
  m_bitmap = new CBitmap32(m_width, m_height, colour);
  MakeTexture();
}

void CBackground::CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind,
                                 bool preload) {
  Reset();
  m_width = std::max(width, 1);
  m_height = std::max(height, 1);
  m_preload = preload;
  m_bitmap = new CBitmap32(m_width, m_height, colour1, colour2, kind);
  MakeTexture();
}

// An invalid bitmap still clears this background before returning false. As in LoadFromPixels, it
// must not be this background's own bitmap.
bool CBackground::LoadFromBitmap(const CBitmap32& bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha) {
  if (!bitmap.valid) {
    Reset();
    return false;
  }
  return LoadFromPixels(bitmap.pixels, bitmap.width, bitmap.height, transparent, smooth, preload, keepAlpha);
}

// Works only on bitmaps, so a file background on either side has to go through
// MakeBitmapFromTexture first; otherwise a message is printed and nothing changes.
void CBackground::SetAlphaFrom(const CBackground& source) {
  if (m_bitmap == nullptr || source.m_bitmap == nullptr) {
    g_pDebugConsole->Output("Both bitmaps need to be duplicated first\n");
    return;
  }
  m_bitmap->SetAlphaFrom(source.m_bitmap);
  // The texture was made from the earlier pixels and shows the new alpha only after being rebuilt.
  MakeTexture();
}
