// CSprite: the record of the game data file, the draw family with its culling, and the
// bounding box. Building sprites at run time is in sprite_build.cpp, the masks and the precise
// collision tests in collision_mask.cpp.
#include "graphics/sprite.h"

#include <climits>
#include <cmath>

#include "graphics/d3d_texture.h"
#include "graphics/gr_3d.h"
#include "graphics/texture_table.h"
#include "base/console.h"

namespace {

// The single-precision pi that angles are converted with.
constexpr float kPi = 3.1415927410125732f;

// The room area the view drawn last shows. Before any room is drawn nothing is culled.
constexpr int32_t kNoCullLow = INT_MIN / 2, kNoCullHigh = INT_MAX / 2;
// One rectangle is shared by every sprite. The limits are half the int range, so they stay far
// beyond room coordinates; Culled converts them to float before comparing.
int32_t g_cullLeft = kNoCullLow, g_cullTop = kNoCullLow, g_cullRight = kNoCullHigh, g_cullBottom = kNoCullHigh;

}  // namespace

void Sprite_SetCullRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  g_cullLeft = left;
  g_cullTop = top;
  g_cullRight = right;
  g_cullBottom = bottom;
}

// Goes through the setter, so the start state is the same four values that the variables are
// initialised with.
void Sprite_ResetCullRectangle() { Sprite_SetCullRectangle(kNoCullLow, kNoCullLow, kNoCullHigh, kNoCullHigh); }

void Sprite_GetCullRectangle(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom) {
  *left = g_cullLeft;
  *top = g_cullTop;
  *right = g_cullRight;
  *bottom = g_cullBottom;
}

CSprite::CSprite() { Clear(); }

CSprite::~CSprite() { Clear(); }

// An id below zero stands for a frame without a texture and is skipped. The list ends up empty, so
// calling this again does nothing.
void CSprite::FreeTextures() {
  for (int32_t& t : m_textures) {
    if (t >= 0) GR_Texture_Free(t);
    t = -1;
  }
  m_textures.clear();
}

void CSprite::FreeBitmaps() {
  for (CBitmap32* b : m_bitmaps) delete b;
  m_bitmaps.clear();
}

// The constructor, the destructor and the loaders all start from here. m_name and m_index are left
// alone, so a sprite keeps its identity in the table while its content is replaced. The size goes
// back to 1 x 1 rather than 0.
void CSprite::Clear() {
  m_localEntries.clear();
  m_ownsEntries = 0;
  FreeBitmaps();
  FreeTextures();
  m_entries.clear();
  m_entryOffsets.clear();
  m_masks.clear();
  m_masksBuilt = 0;
  m_frameCount = 0;
  m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
  m_width = m_height = 1;
  m_transparent = 1;
  m_smooth = 0;
  m_preload = 1;
  m_bboxMode = 0;
  m_precise = 1;
  m_xorigin = m_yorigin = 0;
  m_radius = 0;
}

// The radius is the distance from the origin to the farthest corner, rounded up, so a circle of
// this size around the draw position holds the image at any rotation. For 32 x 32 with the origin
// at 16,16 it is sqrt(512) = 22.6, giving 23; with the origin at 0,0 it is 46. It depends on size
// and origin and has to be computed again when either changes.
void CSprite::ComputeRadius() {
  const float corners[4][2] = {{0, 0},
                               {static_cast<float>(m_width), 0},
                               {0, static_cast<float>(m_height)},
                               {static_cast<float>(m_width), static_cast<float>(m_height)}};
  int32_t radius = 0;
  for (const auto& c : corners) {
    float dx = c[0] - static_cast<float>(m_xorigin), dy = c[1] - static_cast<float>(m_yorigin);
    float d = std::ceil(std::sqrt(dx * dx + dy * dy));
    // Origins come from the file or the caller and can be huge. Converting a float that does not
    // fit into an int is undefined, so large distances are capped first.
    int32_t r = d < 2.0e9f ? static_cast<int32_t>(d) : INT32_MAX;
    if (r > radius) radius = r;
  }
  m_radius = radius;
}

bool CSprite::LoadFromChunk(const GameChunk& chunk, uint32_t rec) {
  Clear();
  const GameFileReader& in = chunk.image;
  int32_t f[14];
  // The loop reads the words at rec + 4 to rec + 56. The last of them is the frame count, which is
  // read again below as an unsigned value.
  for (int i = 0; i < 14; ++i)
    if (!in.ReadI32(rec + 4 * static_cast<uint32_t>(i + 1), &f[i]))
      return GameFile_Error(chunk, "sprite record at %u is cut short", rec);
  uint32_t frames = 0;
  // The extra 4 bytes cover the mask count that follows the frame list. With 3 frames the offsets
  // are at rec + 60, 64 and 68 and the mask count at rec + 72. The product is made in 64 bits so
  // that a huge count cannot wrap around and pass.
  if (!in.ReadU32(rec + 56, &frames) || !in.Contains(rec + 60, static_cast<uint64_t>(frames) * 4 + 4))
    return GameFile_Error(chunk, "sprite record at %u has a frame list outside the file", rec);
  int32_t width = f[0], height = f[1];
  if (width < 0 || height < 0 || width > 32767 || height > 32767 || frames > 100000)
    return GameFile_Error(chunk, "sprite record at %u has a bad size or frame count", rec);
  m_width = width;
  m_height = height;
  // The record stores the box as left, right, bottom, top, which is not the order of SetBBox or
  // SpriteBox.
  m_bboxLeft = f[2];
  m_bboxRight = f[3];
  m_bboxBottom = f[4];
  m_bboxTop = f[5];
  m_transparent = f[6] != 0;
  m_smooth = f[7] != 0;
  m_preload = f[8] != 0;
  m_bboxMode = f[9];
  // Flags are reduced to 0 or 1 here; SetPrecise compares m_precise with a bool and relies on
  // that.
  m_precise = f[10] != 0;
  m_xorigin = f[11];
  m_yorigin = f[12];
  m_frameCount = static_cast<int32_t>(frames);
  m_entryOffsets.resize(frames);
  // The results need no check, because the whole list was found to lie inside the file above.
  for (uint32_t i = 0; i < frames; ++i) in.ReadU32(rec + 60 + 4 * i, &m_entryOffsets[i]);
  uint32_t maskAt = rec + 60 + 4 * frames;
  int32_t maskCount = 0;
  in.ReadI32(maskAt, &maskCount);
  // With one mask per frame each frame has its own; any other count marks them as shared, for
  // example 1 mask for 8 frames.
  m_masksShared = static_cast<uint32_t>(maskCount) != frames;
  if (maskCount >= 1) {
    // Mask rows are padded to whole bytes: a width of 10 takes 2 bytes, so a 10 x 16 mask takes
    // 32.
    uint64_t rowBytes = (static_cast<uint64_t>(width) + 7) / 8;
    // Computed in 64 bits before maskCount is limited: with width and height at most 32767, even
    // the largest int32 count does not overflow.
    uint64_t bytes = rowBytes * static_cast<uint64_t>(height) * static_cast<uint64_t>(maskCount);
    if (maskCount > 100000 || !in.Contains(maskAt + 4, bytes))
      return GameFile_Error(chunk, "sprite record at %u has masks outside the file", rec);
    const uint8_t* bits = in.Bytes(maskAt + 4, static_cast<uint32_t>(bytes));
    m_masks.assign(static_cast<size_t>(maskCount), std::vector<uint8_t>(static_cast<size_t>(width) * height));
    for (int32_t m = 0; m < maskCount; ++m) {
      const uint8_t* src = bits + rowBytes * static_cast<uint64_t>(height) * static_cast<uint64_t>(m);
      uint8_t* dst = m_masks[static_cast<size_t>(m)].data();
      // Unpacks one bit per pixel into one byte per pixel, highest bit first. For x = 10 the bit
      // is in byte 1 of the row, shifted down by 7 - 2 = 5.
      for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
          dst[static_cast<size_t>(y) * width + x] = (src[rowBytes * y + x / 8] >> (7 - (x & 7))) & 1;
    }
    m_masksBuilt = 1;
  }
  // Only the radius is derived. The bounding box was read from the record and must not be
  // recomputed, since a file sprite has no bitmaps to measure.
  ComputeRadius();
  return true;
}

// Asking for frame 0 fills the list for all frames, not just the first. If the entry table is
// still empty the list stays empty, and a later GetEntry tries again.
void CSprite::ResolveEntries() {
  m_entries.clear();
  GetEntry(0);
}

// The remainder in C++ takes the sign of the dividend, hence the correction: with 4 frames, 9
// gives 1, -1 gives 3 and -4 gives 0.
int CSprite::WrapFrame(int frame) const {
  if (m_frameCount < 1) return -1;
  int f = frame % m_frameCount;
  return f < 0 ? f + m_frameCount : f;
}

TexturePageEntry* CSprite::GetEntry(int frame) const {
  // Looks up the file entries once, when the list is empty and the entry table has been read.
  // Sprites that own their entries are left out, because their list points into m_localEntries and
  // has nothing to do with file offsets.
  if (m_entries.empty() && !m_entryOffsets.empty() && !m_ownsEntries && GR_TPE_Count() > 0) {
    m_entries.assign(m_entryOffsets.size(), nullptr);
    for (size_t i = 0; i < m_entryOffsets.size(); ++i) m_entries[i] = GR_TPE_FromFileOffset(m_entryOffsets[i]);
  }
  int f = WrapFrame(frame);
  if (f < 0 || static_cast<size_t>(f) >= m_entries.size()) return nullptr;
  return m_entries[static_cast<size_t>(f)];
}

int32_t CSprite::GetTPE(int frame) const {
  int f = WrapFrame(frame);
  if (f < 0) return -1;
  // Entries on the file's pages are handed out as a value made from the entry, while run-time
  // frames have a texture each and return its id.
  if (UsesFileEntries()) return GR_Texture_ValueOfEntry(GetEntry(f));
  if (static_cast<size_t>(f) < m_textures.size()) return m_textures[static_cast<size_t>(f)];
  return -1;
}

// The position is kept when it lies within the margin of the rectangle on both axes. With the left
// edge at 100 and a margin of 23, x = 80 is drawn (20 away) and x = 70 is culled (30 away). The
// test is written as a negated "inside", so a NaN position counts as culled.
bool CSprite::Culled(float x, float y, float marginX, float marginY) const {
  // The rectangle describes a room view, so it says nothing about what is visible while this flag
  // is set.
  if (g_SurfaceTargetFlag) return false;
  return !(marginY >= static_cast<float>(g_cullTop) - y && marginY >= y - static_cast<float>(g_cullBottom) &&
           marginX >= static_cast<float>(g_cullLeft) - x && marginX >= x - static_cast<float>(g_cullRight));
}

void CSprite::ReportDrawFailure() const { g_pDebugConsole->Output("Error attempting to draw sprite %s\n", Name()); }

void CSprite::Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                   float alpha) {
  TexturePageEntry* e = GetEntry(frame);
  // A missing entry draws nothing and prints nothing; ReportDrawFailure is kept for a draw call
  // that was made and failed.
  if (e == nullptr) return;
  // Rotation can turn the longer side towards either axis, so the larger scale serves both
  // margins. Scales may be negative (mirrored), hence the absolute values: radius 23 with scales 2
  // and -1 gives 46.
  float r = static_cast<float>(m_radius) * std::fmax(std::fabs(xscale), std::fabs(yscale));
  if (!GR_3D_Mode() && Culled(x, y, r, r)) return;
  if (!GR_Texture_Draw_Ext_Entry(e, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), x, y, xscale,
                                 yscale, angle * kPi / 180.0f, colour, alpha))
    ReportDrawFailure();
}

void CSprite::DrawSimple(int frame, float x, float y) {
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  float r = static_cast<float>(m_radius);
  if (Culled(x, y, r, r)) return;
  // Without scale or rotation the origin can simply be subtracted, which gives the top left corner
  // of the full frame.
  if (!GR_Texture_Draw_Entry(e, x - static_cast<float>(m_xorigin), y - static_cast<float>(m_yorigin)))
    ReportDrawFailure();
}

// The four corners are given directly, so origin and radius play no part and no culling is done.
void CSprite::DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
                      uint32_t colour, float alpha) {
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  if (!GR_Texture_Draw_Pos_Entry(e, x1, y1, x2, y2, x3, y3, x4, y4, colour, alpha)) ReportDrawFailure();
}

void CSprite::DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha) {
  // Written as !(w > 0) so that NaN is refused along with zero and negative sizes. The size check
  // keeps the divisions below from dividing by zero.
  if (!(w > 0) || !(h > 0) || m_width <= 0 || m_height <= 0) return;
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  // The origin is passed as 0,0, so x,y is the top left corner whatever the sprite's origin.
  // Drawing a 32 pixel wide sprite at w = 96 gives a scale of 3.
  if (!GR_Texture_Draw_Ext_Entry(e, 0, 0, x, y, w / static_cast<float>(m_width), h / static_cast<float>(m_height), 0,
                                 colour, alpha))
    ReportDrawFailure();
}

void CSprite::DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                       float yscale, uint32_t colour, float alpha) {
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  if (!GR_Texture_Draw_Part_Entry(e, left, top, w, h, x, y, xscale, yscale, 0, colour, alpha)) ReportDrawFailure();
}

void CSprite::DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                          float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4,
                          float alpha) {
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  float r = static_cast<float>(m_radius);
  if (Culled(x, y, r * std::fabs(xscale), r * std::fabs(yscale))) return;
  if (!GR_Texture_Draw_General_Entry(e, left, top, w, h, x, y, xscale, yscale, angle * kPi / 180.0f, c1, c2, c3, c4,
                                     alpha))
    ReportDrawFailure();
}

void CSprite::DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled,
                        float left, float top, float right, float bottom, uint32_t colour, float alpha) {
  TexturePageEntry* e = GetEntry(frame);
  if (e == nullptr) return;
  // The region arrives as edges and is passed on as position and size: left 10 and right 650
  // become 10 and 640. There is no culling by x,y, since repeated copies can fill the region even
  // when the first one lies outside it.
  if (!GR_Texture_Draw_Tiled_Entry(e, static_cast<float>(m_xorigin), static_cast<float>(m_yorigin), x, y, xscale,
                                   yscale, htiled, vtiled, left, top, right - left, bottom - top, colour, alpha))
    ReportDrawFailure();
}

// Takes effect in mode 2 only; in the other modes the box is derived, and the next
// ComputeBoundingBox would overwrite the values.
void CSprite::SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (m_bboxMode != 2) return;
  m_bboxLeft = left;
  m_bboxTop = top;
  m_bboxRight = right;
  m_bboxBottom = bottom;
}

// Switching to mode 2 keeps the current box, which then serves as the starting point for SetBBox.
void CSprite::SetBBoxMode(int32_t mode) {
  if (mode < 0 || mode > 2 || mode == m_bboxMode) return;
  m_bboxMode = mode;
  ComputeBoundingBox();
}

void CSprite::SetPrecise(bool precise) {
  if (static_cast<uint8_t>(precise) == m_precise) return;
  m_precise = precise;
  CreateMaskFromAlpha();
}

void CSprite::ComputeBoundingBox() {
  // Done before the mode is looked at, because the radius is needed for culling in every mode,
  // including the one that leaves the box alone.
  ComputeRadius();
  if (m_bboxMode == 2) return;
  if (m_bboxMode == 1 || !m_transparent) {
    m_bboxLeft = 0;
    m_bboxTop = 0;
    // Right and bottom are inclusive, so a width of 32 gives 31.
    m_bboxRight = m_width - 1;
    m_bboxBottom = m_height - 1;
    return;
  }
  if (m_frameCount < 1) {
    m_bboxLeft = m_bboxTop = m_bboxRight = m_bboxBottom = 0;
    return;
  }
  // Starts inside out so that the first frame with visible pixels sets all edges, and later ones
  // only widen them. Frames that are opaque in columns 4..20 and 10..25 give 4..25.
  m_bboxLeft = m_width - 1;
  m_bboxTop = m_height - 1;
  m_bboxRight = 0;
  m_bboxBottom = 0;
  for (const CBitmap32* b : m_bitmaps) {
    // The rectangle is allocated for the caller, who must delete it, and it can be null.
    BitmapRect* r = b->OpaqueBounds();
    if (r == nullptr) continue;
    if (r->left <= r->right && r->top <= r->bottom) {
      if (r->left < m_bboxLeft) m_bboxLeft = r->left;
      if (r->top < m_bboxTop) m_bboxTop = r->top;
      if (r->right > m_bboxRight) m_bboxRight = r->right;
      if (r->bottom > m_bboxBottom) m_bboxBottom = r->bottom;
    }
    delete r;
  }
}

SpriteBox CSprite::GetFrameBounds(int frame) const {
  SpriteBox box{0, 0, 0, 0};
  // Unlike the draw calls this does not wrap the index; a frame outside the range gives the zeroed
  // box.
  if (frame < 0 || frame >= m_frameCount) return box;
  if (UsesFileEntries() || m_ownsEntries) {
    const TexturePageEntry* e = GetEntry(frame);
    if (e != nullptr) box = {e->targetX, e->targetY, e->targetX + e->sourceWidth, e->targetY + e->sourceHeight};
    return box;
  }
  if (static_cast<size_t>(frame) < m_bitmaps.size()) {
    BitmapRect* r = m_bitmaps[static_cast<size_t>(frame)]->OpaqueBounds();
    if (r != nullptr) {
      box = {r->left, r->top, r->right, r->bottom};
      delete r;
    }
  }
  return box;
}

CBitmap32* CSprite::FrameToBitmap(int frame) const {
  if (frame < 0 || static_cast<size_t>(frame) >= m_bitmaps.size()) return nullptr;
  return new CBitmap32(*m_bitmaps[static_cast<size_t>(frame)]);
}
