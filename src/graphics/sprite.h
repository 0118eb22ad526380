// Sprites: the animated images of the game. A CSprite holds a fixed number of frames of one size,
// an origin, a bounding box and its collision masks. Frames of a sprite from the game data file
// are texture-page entries on the file's pages; frames of a sprite built at run time are also
// kept as CBitmap32 pixel copies with textures and entries of their own. The sprite table holds
// every sprite by index (the file's first, then those made at run time).
#pragma once

#include <cstdint>
#include <vector>

#include "graphics/bitmap32.h"
#include "base/game_file.h"

struct TexturePageEntry;

// Mask kinds of CSprite::CreateMask.
enum SpriteMaskKind { MASK_PRECISE = 0, MASK_RECTANGLE = 1, MASK_ELLIPSE = 2, MASK_DIAMOND = 3 };

// A rectangle in room pixels, right and bottom inclusive.
struct SpriteBox {
  int32_t left, top, right, bottom;
};

class CSprite {
 public:
  CSprite();
  virtual ~CSprite();
  CSprite(const CSprite&) = delete;
  CSprite& operator=(const CSprite&) = delete;

  // Back to the empty state (frees entries, bitmaps, textures and masks).
  void Clear();
  // Reads the SPRT record at file offset rec. Entry offsets are kept and resolved into entries
  // by ResolveEntries once the TPAG chunk is read. False (with the chunk named) on a record that
  // does not fit the file.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t rec);
  void ResolveEntries();

  // ---- drawing (frame indices wrap by the frame count) ----
  void Draw(int frame, float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawSimple(int frame, float x, float y);
  void DrawPos(int frame, float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4,
               uint32_t colour, float alpha);
  void DrawStretched(int frame, float x, float y, float w, float h, uint32_t colour, float alpha);
  void DrawPart(int frame, float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                uint32_t colour, float alpha);
  void DrawGeneral(int frame, float left, float top, float w, float h, float x, float y, float xscale,
                   float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
  void DrawTiled(int frame, float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float left,
                 float top, float right, float bottom, uint32_t colour, float alpha);

  // The frame index reduced into 0..count-1 (negative values wrap to the end); -1 without frames.
  int WrapFrame(int frame) const;
  // The texture-page entry of a frame (null without frames or without entries).
  TexturePageEntry* GetEntry(int frame) const;
  // sprite_get_texture: the entry's script handle, or the frame's texture id; -1 without frames.
  int32_t GetTPE(int frame) const;

  void SetBBox(int32_t left, int32_t top, int32_t right, int32_t bottom);
  void SetBBoxMode(int32_t mode);
  void SetPrecise(bool precise);
  void ComputeBoundingBox();
  // {left, top, right, bottom} of the frame's image inside the full frame; zeroed for a bad frame.
  SpriteBox GetFrameBounds(int frame) const;
  // The frame's pixels as a new CBitmap32 copy (caller deletes), null for a bad frame or
  // without bitmaps.
  CBitmap32* FrameToBitmap(int frame) const;

  // ---- building at run time ----
  // Pixels are 0xAARRGGBB words, rows top first. A strip of frameCount frames side by side.
  bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, int32_t frameCount, bool precise,
                      bool transparent, bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha);
  // PNG, JPEG or GIF data (images from web addresses); PNG data only when pngOnly.
  bool LoadFromImageData(const uint8_t* data, uint32_t size, int32_t frameCount, bool precise, bool transparent,
                         bool smooth, int32_t xorigin, int32_t yorigin, bool keepAlpha, bool pngOnly = false);
  // A local file, decoded as a PNG only.
  bool LoadFromFile(const char* path, int32_t frameCount, bool precise, bool transparent, bool smooth, bool preload,
                    int32_t xorigin, int32_t yorigin, bool keepAlpha);
  void InitFromBitmap(const BitmapView& bitmap, bool precise, bool transparent, bool smooth, bool preload,
                      int32_t xorigin, int32_t yorigin, bool keepAlpha);
  void AddFrameFromBitmap(const BitmapView& bitmap, bool transparent, bool smooth, bool keepAlpha);
  bool Merge(const CSprite& source);
  void Assign(const CSprite& source);
  void SetAlphaFromSprite(const CSprite& source);
  // Reads the frames of a sprite that only has file entries back from its texture pages into
  // bitmaps; false (nothing changed) when a read fails.
  bool ReadBackFrames();
  // After ReadBackFrames: drops the shared file entries and makes textures and local entries.
  void OwnFrames();
  void InitTexture();
  void InitLocalTPE();

  // ---- collision masks (collision_mask.cpp) ----
  void CreateMaskFromAlpha();
  void SetCollisionMask(bool separate, int32_t bboxMode, int32_t left, int32_t top, int32_t right, int32_t bottom,
                        int32_t kind, int32_t tolerance);
  void CreateMask(const std::vector<uint8_t>* unionSource, std::vector<uint8_t>* target, const CBitmap32* frame,
                  int32_t kind, int32_t tolerance) const;
  bool PreciseCollision(int frameA, const SpriteBox& boxA, int32_t xA, int32_t yA, float xscaleA, float yscaleA,
                        float angleA, const CSprite* b, int frameB, const SpriteBox& boxB, int32_t xB, int32_t yB,
                        float xscaleB, float yscaleB, float angleB) const;
  bool PreciseCollisionPoint(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                             float angle, int32_t px, int32_t py) const;
  bool PreciseCollisionRectangle(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                                 float angle, const SpriteBox& rect) const;
  bool PreciseCollisionEllipse(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                               float angle, const SpriteBox& rect) const;
  bool PreciseCollisionLine(int frame, const SpriteBox& box, int32_t x, int32_t y, float xscale, float yscale,
                            float angle, int32_t x1, int32_t y1, int32_t x2, int32_t y2) const;
  // The mask of a frame (wrapped by the mask count), null without masks.
  const uint8_t* MaskOf(int frame) const;

  bool UsesFileEntries() const { return (!m_entries.empty() || !m_entryOffsets.empty()) && !m_ownsEntries; }
  bool HasBitmaps() const { return !m_bitmaps.empty(); }
  const char* Name() const { return m_name ? m_name : ""; }

  int32_t m_bboxMode = 0;
  int32_t m_bboxLeft = 0, m_bboxTop = 0, m_bboxRight = 0, m_bboxBottom = 0;
  int32_t m_frameCount = 0;
  int32_t m_width = 1, m_height = 1;
  int32_t m_xorigin = 0, m_yorigin = 0;
  int32_t m_radius = 0;
  uint8_t m_precise = 1;
  uint8_t m_masksBuilt = 0;
  uint8_t m_transparent = 1;
  uint8_t m_smooth = 0;
  uint8_t m_preload = 1;
  uint8_t m_masksShared = 1;
  uint8_t m_ownsEntries = 0;
  std::vector<std::vector<uint8_t>> m_masks;  // width x height bytes each, 1 = solid
  std::vector<CBitmap32*> m_bitmaps;          // owned
  std::vector<int32_t> m_textures;            // -1 when freed
  // One per frame, or empty; a file sprite's are looked up on first use (the entry table is
  // read after the sprites).
  mutable std::vector<TexturePageEntry*> m_entries;
  std::vector<TexturePageEntry> m_localEntries;
  std::vector<uint32_t> m_entryOffsets;       // file offsets of the record's entries
  const char* m_name = nullptr;               // the table's copy
  int32_t m_index = 0;

 private:
  void ComputeRadius();
  bool Culled(float x, float y, float marginX, float marginY) const;
  void ReportDrawFailure() const;
  void FreeTextures();
  void FreeBitmaps();
  bool LoadStrip(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                 int32_t frameCount, bool keepAlpha);
  void RebuildAfterChange();
};

// ---- culling rectangle (kept by the room drawing) ----
void Sprite_SetCullRectangle(int32_t left, int32_t top, int32_t right, int32_t bottom);
void Sprite_GetCullRectangle(int32_t* left, int32_t* top, int32_t* right, int32_t* bottom);
// Back to the start, before any room was drawn: nothing is culled.
void Sprite_ResetCullRectangle();

// ---- sprite table (sprite_table.cpp) ----
void Sprite_Init();
bool Sprite_Load(const GameChunk& chunk);
void Sprite_InitTextures();
bool Sprite_Exists(int index);
CSprite* Sprite_Data(int index);
const char* Sprite_Name(int index);
int Sprite_Find(const char* name);
int Sprite_Count();
// path: a local file (looked up in the save area, then the game directory) or a URL.
int Sprite_Add(const char* file, int frames, bool precise, bool transparent, bool smooth, bool preload,
               int xorigin, int yorigin);
bool Sprite_Replace(int index, const char* file, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin);
int Sprite_AddAlpha(const char* file, int frames, bool precise, bool preload, int xorigin, int yorigin);
bool Sprite_ReplaceAlpha(int index, const char* file, int frames, bool precise, bool preload, int xorigin,
                         int yorigin);
bool Sprite_Delete(int index);
int Sprite_Duplicate(int index);
bool Sprite_Assign(int target, int source);
int Sprite_AddEmpty();
void Sprite_DeleteAll();
void Sprite_Shutdown();
// Flags of an image requested from a URL, kept until the data arrive.
constexpr uint32_t kUrlPrecise = 1, kUrlTransparent = 2, kUrlSmooth = 4, kUrlPreload = 8;
// The "other" event that the completion of an image request raises.
constexpr int kAsyncImageEvent = 60;
// Fills the asynchronous result map (a ds map index, -1 for none) of an image request:
// "filename", "id", "http_status" and "status" (0 when data arrived, -1 when none).
void Sprite_FillUrlResult(int resultMap, const char* url, int index, int httpStatus, bool gotData);
// The asynchronous completion of an image loaded from a URL: fills the result map, loads the data
// (PNG, JPEG or GIF) into the sprite when the status is 200 and the slot still holds one, and
// returns the "other" event number to dispatch.
int Sprite_HttpResult(int index, int frames, int xorigin, int yorigin, uint32_t flags, const char* url,
                      int httpStatus, const uint8_t* data, uint32_t size, int resultMap);
// Finds a file of the game: the save area first, then the game directory. False when in neither.
bool Sprite_FindFile(const char* file, char* out, size_t outSize);
// True for a web address ("http://" or "https://"), which the sprite and background tables load
// through an image request.
bool Sprite_IsUrl(const char* file);

// ---- images from web addresses (sprite_table.cpp) ----
// What an image request keeps until its reply arrives: the slot to fill and how to load it.
struct ImageRequest {
  enum Kind : uint8_t { kSprite, kBackground };
  Kind kind = kSprite;
  int32_t index = -1;
  int32_t frames = 1, xorigin = 0, yorigin = 0;  // sprites only
  uint32_t flags = 0;                             // kUrlPrecise, kUrlTransparent, ...
};
// Starts the transfer of an image. The request list lives in the network layer, beside this one:
// app installs the starter, which hands the reply back to ImageRequest_Complete on the main
// thread. Without a starter no request can be made and the slot stays as it is.
typedef void (*TImageRequestStart)(const char* url, const ImageRequest& request);
void ImageRequest_SetStarter(TImageRequestStart start);
void ImageRequest_Start(const char* url, const ImageRequest& request);
// The reply of an image request (data and size: the body; httpStatus: the reply's status): fills
// the result map, loads the image into its slot (Sprite_HttpResult, Background_HttpResult) and
// returns the "other" event number to raise.
int ImageRequest_Complete(const ImageRequest& request, const char* url, int httpStatus, const uint8_t* data,
                          uint32_t size, int resultMap);
