// Backgrounds: still images that rooms draw behind or in front of their instances, possibly
// tiled, and from which tiles are cut. A background of the game data file is a texture-page
// entry; one made at run time holds a CBitmap32 copy and a texture of its own. The table holds
// every background by index.
#pragma once

#include <cstdint>

#include "graphics/bitmap32.h"
#include "base/game_file.h"

struct TexturePageEntry;

class CBackground {
 public:
  CBackground() = default;
  ~CBackground();
  CBackground(const CBackground&) = delete;
  CBackground& operator=(const CBackground&) = delete;

  void Reset();
  // Reads the BGND record at file offset rec; the entry is resolved by ResolveEntry once the
  // TPAG chunk is read.
  bool LoadFromChunk(const GameChunk& chunk, uint32_t rec);
  void ResolveEntry();

  void Draw(float x, float y);
  void DrawExt(float x, float y, float xscale, float yscale, float angle, uint32_t colour, float alpha);
  void DrawStretched(float x, float y, float w, float h, uint32_t colour, float alpha);
  void DrawPart(float left, float top, float w, float h, float x, float y, float xscale, float yscale,
                uint32_t colour, float alpha);
  void DrawGeneral(float left, float top, float w, float h, float x, float y, float xscale, float yscale, float angle,
                   uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4, float alpha);
  // The area is left, top, width, height.
  void DrawTiled(float x, float y, float xscale, float yscale, bool htiled, bool vtiled, float left, float top,
                 float width, float height, uint32_t colour, float alpha);

  int32_t GetWidth() const { return m_width; }
  int32_t GetHeight() const { return m_height; }
  // The entry's script handle when there is an entry, else the texture id.
  int32_t GetTexture() const;
  TexturePageEntry* Entry() const;
  const CBitmap32* Bitmap() const { return m_bitmap; }

  // Pixels are 0xAARRGGBB words.
  bool LoadFromPixels(const uint32_t* pixels, int32_t width, int32_t height, bool transparent, bool smooth,
                      bool preload, bool keepAlpha);
  // PNG, JPEG or GIF data (images from web addresses); PNG data only when pngOnly.
  bool LoadFromImageData(const uint8_t* data, uint32_t size, bool transparent, bool smooth, bool preload,
                         bool keepAlpha, bool pngOnly = false);
  // A local file, decoded as a PNG only.
  bool LoadFromFile(const char* path, bool transparent, bool smooth, bool preload, bool keepAlpha);
  bool MakeBitmapFromTexture();
  void Assign(const CBackground& source);
  void CreateColour(int32_t width, int32_t height, uint32_t colour, bool preload);
  // A gradient from colour1 to colour2 of the kind CBitmap32 draws (0 horizontal, 1 vertical,
  // 2 rectangle, 3 ellipse, 4 double horizontal, 5 double vertical), opaque.
  void CreateGradient(int32_t width, int32_t height, uint32_t colour1, uint32_t colour2, int32_t kind, bool preload);
  // The bitmap's pixels with the flags applied; false (and empty) for an invalid bitmap.
  bool LoadFromBitmap(const CBitmap32& bitmap, bool transparent, bool smooth, bool preload, bool keepAlpha);
  void SetAlphaFrom(const CBackground& source);

  int32_t m_width = 0, m_height = 0;
  uint8_t m_transparent = 0, m_smooth = 0, m_preload = 0;
  int32_t m_texture = -1;
  CBitmap32* m_bitmap = nullptr;
  mutable TexturePageEntry* m_entry = nullptr;  // found on first use (see Entry)
  uint32_t m_entryOffset = 0;

 private:
  void MakeTexture();
};

void Background_Init();
bool Background_Load(const GameChunk& chunk);
void Background_InitTextures();
void Background_FreeTextures();
void Background_FreeAll();
bool Background_Exists(int index);
CBackground* Background_Data(int index);
const char* Background_Name(int index);
int Background_Find(const char* name);
int Background_Count();
int Background_Add(const char* file, bool transparent, bool smooth, bool preload);
bool Background_Replace(int index, const char* file, bool transparent, bool smooth, bool preload);
int Background_AddAlpha(const char* file, bool preload);
bool Background_ReplaceAlpha(int index, const char* file, bool preload);
bool Background_Delete(int index);
int Background_Duplicate(int index);
bool Background_Assign(int target, int source);
int Background_AddEmpty();
// The asynchronous completion of an image loaded from a URL (flags: kUrlTransparent, kUrlSmooth,
// kUrlPreload): fills the result map (a ds map index, -1 for none), loads the data into the
// background when the status is 200 and the slot still holds one, and returns the "other" event
// number to dispatch.
int Background_HttpResult(int index, uint32_t flags, const char* url, int httpStatus, const uint8_t* data,
                          uint32_t size, int resultMap);
