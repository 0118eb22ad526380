// Building sprites at run time: from pixels and image files, from bitmaps (screen and surface
// captures), by merging and copying, and reading the frames of a file sprite back from its
// texture pages. Run-time frames are CBitmap32 copies with a texture and a local entry each.
#include <algorithm>
#include <cstring>

#include "graphics/d3d_texture.h"
#include "graphics/d3d_transforms.h"
#include "graphics/image_decode.h"
#include "graphics/sprite.h"
#include "graphics/texture_table.h"
#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "script/error.h"

namespace {

// The view only points at the pixels, which must outlive its use. Rows follow each other without
// padding, at 4 bytes per pixel.
BitmapView ViewOf(const uint32_t* pixels, int32_t width, int32_t height) {
  return BitmapView{width, height, 7, reinterpret_cast<const uint8_t*>(pixels), width * 4};
}

// Whether an entry's source rectangle lies on its page: a read-back cut at the page's edge
// would give fewer rows and columns than the entry names.
bool PageHoldsSource(GR_D3D_Texture* page, const TexturePageEntry* e) {
  return e->sourceX >= 0 && e->sourceY >= 0 &&
         e->sourceX + e->sourceWidth <= static_cast<int32_t>(Texture_Width(page)) &&
         e->sourceY + e->sourceHeight <= static_cast<int32_t>(Texture_Height(page));
}

}  // namespace

// Must run before InitLocalTPE, which stores the ids made here in the entries. The old textures go
// first, so it can be called after every change of the pixels.
void CSprite::InitTexture() {
  FreeTextures();
  if (UsesFileEntries()) return;
  for (const CBitmap32* b : m_bitmaps) {
    int32_t id = GR_Texture_CreateFromBitmap(b);
    if (id >= 0 && m_preload) GR_Texture_Preload(id);
    // A failed id is stored too, which keeps m_textures in step with m_bitmaps index by index.
    m_textures.push_back(id);
  }
}

void CSprite::InitLocalTPE() {
  if (UsesFileEntries()) return;
  m_localEntries.clear();
  m_entries.clear();
  m_localEntries.resize(m_bitmaps.size());
  for (size_t i = 0; i < m_bitmaps.size(); ++i) {
    const CBitmap32* b = m_bitmaps[i];
    // Entry sizes are 16-bit. Without the limit a width of 40000 would turn into a negative
    // number.
    int16_t w = static_cast<int16_t>(std::min(b->width, 32767)), h = static_cast<int16_t>(std::min(b->height, 32767));
    int32_t id = i < m_textures.size() ? m_textures[i] : -1;
    // Each entry covers its whole bitmap: nothing is trimmed, so the offsets are 0 and the sizes
    // are all equal. Masking keeps the low 16 bits, so a missing texture (-1) is still -1 in the
    // 16-bit field.
    m_localEntries[i] = TexturePageEntry{0, 0, w, h, 0, 0, w, h, w, h, static_cast<int16_t>(id & 0xFFFF)};
  }
  // Pointers are taken only now that m_localEntries has its final size; growing the vector
  // afterwards could move the entries and leave these pointers dangling.
  for (TexturePageEntry& e : m_localEntries) m_entries.push_back(&e);
  // From here on UsesFileEntries is false although m_entries is filled, which lets later rebuilds
  // through the early return above.
  m_ownsEntries = 1;
}

// The common last step after the frames have changed. Textures come before the entries that name
// them, and the bounding box and masks are then derived from the new bitmaps.
void CSprite::RebuildAfterChange() {
  g_pDebugConsole->Output("Init Texture\n");
  InitTexture();
  g_pDebugConsole->Output("Init local TPE\n");
  InitLocalTPE();
  g_pDebugConsole->Output("Compute Bounding Box\n");
  ComputeBoundingBox();
  g_pDebugConsole->Output("Create Mask\n");
  CreateMaskFromAlpha();
}

bool CSprite::LoadStrip(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                        int32_t frameCount, bool keepAlpha) {
  g_pDebugConsole->Output("calling pLoader->Create\n");
  g_pDebugConsole->Output("calling Clear()\n");
  Clear();
  m_frameCount = frameCount;
  m_transparent = transparent;
  m_smooth = smooth;
  if (pixels == nullptr || width <= 0 || height <= 0) {
    g_pDebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    m_frameCount = 0;
    return false;
  }
  g_pDebugConsole->Output("About to get widths and heights\n");
  if (frameCount < 1) frameCount = 1;
  m_frameCount = frameCount;
  // Whole division: a strip 100 wide with 3 frames gives frames of 33, and the last column is
  // dropped.
  m_width = width / frameCount;
  m_height = height;
  g_pDebugConsole->Output("TBitmap has w=%d, h=%d\n", width, height);
  // With keepAlpha the pixels bring their own alpha, so the transparent and smooth treatment is
  // switched off for the strip. The sprite's m_transparent and m_smooth still keep what the caller
  // asked for.
  CBitmap32 strip(ViewOf(pixels, width, height), keepAlpha ? false : transparent, keepAlpha ? false : smooth,
                  keepAlpha);
  // The width is 0 when there are more frames than columns, for example 10 frames in 8 pixels.
  if (!strip.valid || m_width < 1) {
    g_pDebugConsole->Output("CSprite::LoadStrip :: Unable to load sprite data\n");
    Clear();
    m_frameCount = 0;
    return false;
  }
  // Frame i starts at column i * m_width: a strip 96 wide with 3 frames is cut at 0, 32 and 64.
  // The sprite owns the new bitmaps.
  for (int32_t i = 0; i < frameCount; ++i) m_bitmaps.push_back(new CBitmap32(strip, i * m_width, 0, m_width, m_height));
  return true;
}

bool CSprite::LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frameCount, bool precise,
                             bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha) {
  // LoadStrip clears the sprite first, so a failure leaves it empty rather than as it was. For the
  // same reason the settings below can only be stored after it.
  if (!LoadStrip(pixels, width, height, transparent, smooth, frameCount, keepAlpha)) return false;
  m_xorigin = xorigin;
  m_yorigin = yorigin;
  m_bboxMode = 0;
  m_preload = 1;
  m_precise = precise;
  // Origin, box mode and the preload flag must be set by now: InitTexture reads m_preload, and
  // ComputeBoundingBox uses the mode and, for the radius, the origin.
  InitTexture();
  InitLocalTPE();
  ComputeBoundingBox();
  CreateMaskFromAlpha();
  return true;
}

bool CSprite::LoadFromImageData(const uint8_t* data, uint32_t size, int32_t frameCount, bool precise,
                                bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha,
                                bool pngOnly) {
  int32_t w = 0, h = 0;
  uint32_t* pixels = data == nullptr || size == 0 ? nullptr
                     : pngOnly                    ? Image_DecodePNG(data, size, &w, &h)
                                                  : Image_Decode(data, size, &w, &h);
  // Nothing has been touched yet, so data that cannot be decoded leaves the sprite's old content
  // in place.
  if (pixels == nullptr) return false;
  bool ok = LoadFromPixels(pixels, w, h, frameCount, precise, transparent, smooth, xorigin, yorigin, keepAlpha);
  // The decoded pixels belong to this method and are released whether the load worked or not.
  QX_FREE(pixels);
  return ok;
}

bool CSprite::LoadFromFile(const char* path, int32_t frameCount, bool precise, bool transparent, bool smooth,
                           bool /*preload*/, int32_t xorigin, int32_t yorigin, bool keepAlpha) {
  uint32_t size = 0;
  uint8_t* data = Image_ReadFile(path, &size);
  if (data == nullptr) return false;
  bool ok = LoadFromImageData(data, size, frameCount, precise, transparent, smooth, xorigin, yorigin, keepAlpha, true);
  QX_FREE(data);
  return ok;
}

void CSprite::InitFromBitmap(const BitmapView& bitmap, bool precise, bool transparent, bool smooth, bool preload,
                             int32_t xorigin, int32_t yorigin, bool keepAlpha) {
  // The old frames are freed before the new bitmap is made, so the view must not point into this
  // sprite's own pixels.
  Clear();
  CBitmap32* b = new CBitmap32(bitmap, transparent, smooth, keepAlpha);
  if (!b->valid) {
    delete b;
    m_frameCount = 0;
    return;
  }
  m_frameCount = 1;
  m_width = b->width;
  m_height = b->height;
  m_precise = precise;
  m_transparent = transparent;
  m_smooth = smooth;
  m_preload = preload;
  m_xorigin = xorigin;
  m_yorigin = yorigin;
  m_bboxMode = 0;
  m_bitmaps.push_back(b);
  RebuildAfterChange();
}

void CSprite::AddFrameFromBitmap(const BitmapView& bitmap, bool transparent, bool smooth, bool keepAlpha) {
  CBitmap32* b = new CBitmap32(bitmap, transparent, smooth, keepAlpha);
  // A file sprite cannot take a frame, because its frames are entries on shared pages; it has to
  // go through ReadBackFrames and OwnFrames first. In both cases the sprite stays unchanged.
  if (!b->valid || UsesFileEntries()) {
    delete b;
    return;
  }
  // The first frame decides the size of the sprite, and later frames are resized to it.
  if (m_frameCount < 1) {
    m_width = b->width;
    m_height = b->height;
  }
  b->Resize(m_width, m_height);
  m_bitmaps.push_back(b);
  m_frameCount = static_cast<int32_t>(m_bitmaps.size());
  m_localEntries.clear();
  m_entries.clear();
  // Every texture is made again, not just the new one: adding 10 frames one by one creates 1 + 2 +
  // ... + 10 = 55 textures.
  RebuildAfterChange();
}

bool CSprite::Merge(const CSprite& source) {
  if (m_frameCount < 1) {
    m_width = source.m_width;
    m_height = source.m_height;
  }
  // Merging works on pixels, so both sprites need bitmaps; one that only has file entries is
  // refused.
  if (m_bitmaps.empty()) {
    Error_Show_Runtime("sprite_merge() requires the destination sprite to have been duplicated", false);
    return false;
  }
  if (source.m_bitmaps.empty()) {
    Error_Show_Runtime("sprite_merge() requires the source sprite to have been duplicated", false);
    return false;
  }
  // The copies are resized to this sprite's size and go after its own frames: merging 3 frames
  // into 4 gives 7, with the source's frame 0 at index 4.
  for (const CBitmap32* sb : source.m_bitmaps) {
    CBitmap32* copy = new CBitmap32(*sb);
    copy->Resize(m_width, m_height);
    m_bitmaps.push_back(copy);
  }
  m_frameCount = static_cast<int32_t>(m_bitmaps.size());
  m_localEntries.clear();
  m_entries.clear();
  RebuildAfterChange();
  return true;
}

void CSprite::Assign(const CSprite& source) {
  // Without this check Clear would wipe the source before it is copied.
  if (&source == this) return;
  Clear();
  m_width = source.m_width;
  m_height = source.m_height;
  m_bboxMode = source.m_bboxMode;
  m_bboxLeft = source.m_bboxLeft;
  m_bboxTop = source.m_bboxTop;
  m_bboxRight = source.m_bboxRight;
  m_bboxBottom = source.m_bboxBottom;
  m_precise = source.m_precise;
  m_transparent = source.m_transparent;
  m_smooth = source.m_smooth;
  m_preload = source.m_preload;
  m_xorigin = source.m_xorigin;
  m_yorigin = source.m_yorigin;
  m_frameCount = source.m_frameCount;
  m_radius = source.m_radius;
  bool fileEntries = source.UsesFileEntries();
  // File entries are shared by pointer, and the offsets come along so that a copy made before the
  // look-up can still do its own. Entries of a run-time sprite must not be copied, since they
  // point into the source's m_localEntries; the copy builds its own below.
  if (fileEntries) {
    m_entries = source.m_entries;
    m_entryOffsets = source.m_entryOffsets;
  }
  for (const CBitmap32* b : source.m_bitmaps) m_bitmaps.push_back(new CBitmap32(*b));
  // For a file sprite this makes no textures, as the copy draws from the same pages.
  InitTexture();
  if (!fileEntries) InitLocalTPE();
  // A copy keeps the source's masks: those of a file sprite cannot be rebuilt from alpha (it has
  // no pixels), and those set by sprite_collision_mask are shapes that alpha would not give.
  m_masks = source.m_masks;
  // These two flags describe m_masks and have to travel with it.
  m_masksBuilt = source.m_masksBuilt;
  m_masksShared = source.m_masksShared;
}

void CSprite::SetAlphaFromSprite(const CSprite& source) {
  if (source.m_frameCount < 1 || source.m_bitmaps.empty() || UsesFileEntries() || source.UsesFileEntries()) return;
  // Source frames repeat when there are fewer of them: 6 frames with a source of 2 use 0, 1, 0, 1,
  // 0, 1.
  for (size_t i = 0; i < m_bitmaps.size(); ++i)
    m_bitmaps[i]->SetAlphaFrom(source.m_bitmaps[i % source.m_bitmaps.size()]);
  // The textures still hold the old alpha and are made again. The bounding box and the masks are
  // left as they were.
  InitTexture();
  InitLocalTPE();
}

bool CSprite::ReadBackFrames() {
  // Frames are gathered here first and replace m_bitmaps only when all of them were read, so a
  // failure halfway changes nothing.
  std::vector<CBitmap32*> frames;
  // Reads the list directly instead of through GetEntry, so the entries must already have been
  // looked up.
  bool ok = !m_entries.empty();
  for (size_t i = 0; ok && i < m_entries.size(); ++i) {
    const TexturePageEntry* e = m_entries[i];
    GR_D3D_Texture* page = e != nullptr ? GR_Texture_GetBackend(e->texture) : nullptr;
    if (page == nullptr || e->fullWidth <= 0 || e->fullHeight <= 0 || !PageHoldsSource(page, e)) {
      ok = false;
      break;
    }
    // An entry with an empty source rectangle is a valid blank frame: nothing is read and the full
    // frame stays zero. A null result for a rectangle that is not empty is a failure.
    uint32_t* rows = e->sourceWidth > 0 && e->sourceHeight > 0
                         ? GR_D3D_Read_Surface(page, e->sourceX, e->sourceY, e->sourceWidth, e->sourceHeight)
                         : nullptr;
    if (rows == nullptr && e->sourceWidth > 0 && e->sourceHeight > 0) {
      ok = false;
      break;
    }
    int32_t fw = e->fullWidth, fh = e->fullHeight;
    std::vector<uint32_t> full(static_cast<size_t>(fw) * fh, 0);
    // The trimmed image is copied in at its target position, clipped to the full frame: a
    // damaged or hostile entry must not write outside the bitmap.
    for (int32_t y = 0; rows != nullptr && y < e->sourceHeight; ++y) {
      // With targetX 5 and a source 20 wide in a frame 32 wide, the image fills columns 5..24 and
      // the rest stays transparent.
      int32_t ty = e->targetY + y;
      if (ty < 0 || ty >= fh) continue;
      for (int32_t x = 0; x < e->sourceWidth; ++x) {
        int32_t tx = e->targetX + x;
        if (tx < 0 || tx >= fw) continue;
        full[static_cast<size_t>(ty) * fw + tx] = rows[static_cast<size_t>(y) * e->sourceWidth + x];
      }
    }
    if (rows != nullptr) QX_FREE(rows);
    // The alpha read from the page is kept as it is, with no transparent or smooth treatment on
    // top.
    frames.push_back(new CBitmap32(ViewOf(full.data(), fw, fh), false, false, true));
  }
  if (!ok) {
    for (CBitmap32* b : frames) delete b;
    return false;
  }
  FreeBitmaps();
  m_bitmaps = frames;
  return true;
}

// The file entries and offsets must go first: while UsesFileEntries is true, InitTexture and
// InitLocalTPE return without making anything. The frames have to be in m_bitmaps by then, because
// the link to the file's pages is lost here.
void CSprite::OwnFrames() {
  m_entries.clear();
  m_entryOffsets.clear();
  m_ownsEntries = 0;
  InitTexture();
  InitLocalTPE();
}
