// Back-end textures and the render-target stack. See d3d_texture.h.
#include "graphics/d3d_texture.h"

#include <cstring>

#include "graphics/batcher.h"
#include "graphics/d3d_device.h"
#include "graphics/dds_decode.h"
#include "graphics/image_decode.h"
#include "base/console.h"
#include "base/memory_manager.h"

// Keeps a record for each texture: a pixel copy in system memory, the device texture, and the
// surfaces used when it is drawn into. Pixels travel from the caller into the copy and from there
// to the device, by a direct lock or through a staging texture, depending on the pool. Drawing
// into a texture marks it dirty, and binding it later first brings the drawn surface into the
// device texture. A stack of eight entries saves the device's targets: push with
// GR_D3D_Get_Render_Targets, then change them with Surface_SetTarget, then pop. Queued vertices
// are flushed before a target changes, so they land where they were meant to go.
uint32_t g_TextureSwaps = 0;
// Zero makes GR_D3D_Set_Texture leave the device's bindings alone, though a dirty render target is
// still resolved.
uint8_t g_TextureSwitch = 1;
// Pool for ordinary textures; render targets ignore it. It is recorded in each texture's flags, so
// a later change does not affect how existing textures are uploaded.
uint32_t g_TexturePool = gpu::POOL_MANAGED;

namespace {

GR_D3D_Texture* g_list = nullptr;
// Compared by address and never dereferenced; it holds no reference, so Texture_Free must clear
// it.
gpu::Texture* g_lastBound = nullptr;

// One saved set of device targets. The surfaces are references owned by the entry until the pop
// releases them; slots beyond the device's target count stay null.
struct TargetEntry {
  gpu::Surface* targets[4];
  gpu::Surface* depth;
};
TargetEntry g_stack[8];
int32_t g_depth = 0;

// Packs width-1 into bits 0 to 12, height-1 into bits 13 to 25 and levels-1 from bit 26. A 256 x
// 128 texture with one level gives 255 + (127 << 13) = 1040639. Storing one less lets 8192 fit in
// 13 bits, but a side of 0 would wrap, so callers pass at least 1. Zero levels count as one.
uint32_t SizeWord(uint32_t w, uint32_t h, uint32_t levels) {
  return ((w - 1) & 0x1FFF) | (((h - 1) & 0x1FFF) << 13) | (((levels ? levels : 1) - 1) << 26);
}

// Puts the new record at the head of the list and fills in size and format; surfaces, pixels and
// flags are left to the caller.
GR_D3D_Texture* NewRecord(uint32_t w, uint32_t h, uint32_t levels, uint32_t format) {
  auto* t = static_cast<GR_D3D_Texture*>(QX_ALLOC(sizeof(GR_D3D_Texture), true));
  t->size = SizeWord(w, h, levels);
  t->format = format;
  t->next = g_list;
  g_list = t;
  return t;
}

// Reserves 4 bytes a pixel whatever the format, and rounds the start up to a multiple of 16: a
// block at an address ending in 0x08 gives pixels at the next one ending in 0x10. The 16 spare
// bytes make room for that shift. pixelBlock keeps the address that must be freed.
void AllocPixels(GR_D3D_Texture* t, uint32_t w, uint32_t h) {
  t->pixelBlock = QX_ALLOC(w * h * 4 + 16, true);
  t->pixels = reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(t->pixelBlock) + 15) & ~uintptr_t{15});
}

uint32_t PoolFlags(uint32_t pool) {
  return pool == gpu::POOL_DEFAULT ? kTexDefaultPool : pool == gpu::POOL_MANAGED ? kTexManagedPool : 0;
}

uint32_t BytesPerPixel(uint32_t format) { return format == TF_A4R4G4B4 ? 2 : 4; }

// Sends a rectangle of the pixel copy to the device texture: columns [left, right) of rows
// [top, bottom) (the whole of level 0 when they span it).
bool SendCopy(GR_D3D_Texture* t, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom, uint32_t lockFlags) {
  // A record without a device texture keeps its copy alone, which counts as success.
  if (!t->texture) return true;
  uint32_t tw = Texture_Width(t), bpp = BytesPerPixel(t->format);
  // A managed texture can be locked directly, so just the rectangle is written. The locked bits
  // begin at the rectangle's corner while the copy begins at the texture's, hence the different
  // row offsets: with left 8, top 4, width 64 and 4 bytes a pixel, the first source byte is (4 *
  // 64 + 8) * 4 = 1056.
  if (t->flags & kTexManagedPool) {
    gpu::LockedRect lr;
    gpu::Rect r{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                static_cast<int32_t>(bottom)};
    if (!gpu::Succeeded(t->texture->LockRect(0, &lr, &r, 0))) return false;
    for (uint32_t y = top; y < bottom; ++y)
      std::memcpy(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y - top) * lr.pitch,
                  t->pixels + (static_cast<size_t>(y) * tw + left) * bpp, (right - left) * bpp);
    t->texture->UnlockRect(0);
    return true;
  }
  // Other pools go through a temporary system-memory texture of the same size and format, as
  // UpdateTexture needs matching formats. The whole copy is sent on this route, whatever rectangle
  // was asked for.
  gpu::Texture* staging = nullptr;
  if (!g_D3D.pDevice ||
      !gpu::Succeeded(g_D3D.pDevice->CreateTexture(tw, Texture_Height(t), 1, 0, Texture_DeviceFormat(t->format),
                                                  gpu::POOL_SYSTEMMEM, &staging)) || !staging) {
    g_pDebugConsole->Output("Failed CreateTexture on SystemMem");
    return false;
  }
  gpu::LockedRect lr;
  if (!gpu::Succeeded(staging->LockRect(0, &lr, nullptr, lockFlags))) {
    staging->Release();
    return false;
  }
  for (uint32_t y = 0; y < Texture_Height(t); ++y)
    std::memcpy(static_cast<uint8_t*>(lr.bits) + static_cast<size_t>(y) * lr.pitch,
                t->pixels + static_cast<size_t>(y) * tw * bpp, tw * bpp);
  staging->UnlockRect(0);
  t->texture->AddDirtyRect(nullptr);
  g_D3D.pDevice->UpdateTexture(staging, t->texture);
  staging->Release();
  return true;
}

// An ordinary texture of exactly w x h (no rounding up), for images whose coordinates 0..1 must
// span the image itself: image files and RAW blocks. Null when the device refuses it.
GR_D3D_Texture* CreateExactSize(uint32_t w, uint32_t h, uint32_t engineFormat) {
  gpu::Texture* tex = nullptr;
  if (!g_D3D.pDevice || w == 0 || h == 0 ||
      !gpu::Succeeded(g_D3D.pDevice->CreateTexture(w, h, 1, 0, Texture_DeviceFormat(engineFormat), g_TexturePool, &tex)) ||
      !tex) {
    g_pDebugConsole->Output("CreateTexture failed - %08x\n", gpu::kErrInvalidCall);
    return nullptr;
  }
  GR_D3D_Texture* t = NewRecord(w, h, 1, engineFormat);
  AllocPixels(t, w, h);
  t->texture = tex;
  // GetSurfaceLevel hands out a reference of its own, which Texture_Free releases separately from
  // the texture's.
  tex->GetSurfaceLevel(0, &t->surface);
  t->flags = PoolFlags(g_TexturePool);
  return t;
}

}  // namespace

uint32_t Texture_DeviceFormat(uint32_t f) {
  switch (f) {
    case TF_NONE: return 0xFFFFFFFFu;
    case TF_DXT1: return gpu::FMT_DXT1;
    case TF_DXT2: return gpu::FMT_DXT2;
    case TF_DXT3: return gpu::FMT_DXT3;
    case TF_DXT4: return gpu::FMT_DXT4;
    case TF_DXT5: return gpu::FMT_DXT5;
    case TF_A8R8G8B8: return gpu::FMT_A8R8G8B8;
    case TF_D32: return gpu::FMT_D32;
    case TF_D24S8: return gpu::FMT_D24S8;
    case TF_R16F: return gpu::FMT_R16F;
    case TF_R32F: return gpu::FMT_R32F;
    case TF_A4R4G4B4: return gpu::FMT_A4R4G4B4;
    // Unlisted values pass through unchanged, so a caller may give a device format directly.
    default: return f;
  }
}

// Rounds up to a power of two: 300 gives 512, 256 stays 256 and 0 gives 1. Above 4096 the answer
// is 4096, so there the result can be smaller than n.
uint32_t Texture_NextPow2(uint32_t n) {
  if (n > 4096) return 4096;
  uint32_t p = 1;
  while (p < n) p <<= 1;
  return p;
}

GR_D3D_Texture* Texture_ListHead() { return g_list; }

// Bit 0 of flags asks for a render target, which keeps its exact size, lives in the default pool
// and gets a depth surface. Other textures are rounded up, so 300 x 200 becomes 512 x 256, and the
// record holds the rounded size. Bit 1 lets a target draw straight into its texture. The 8192
// limit matches what SizeWord can hold.
GR_D3D_Texture* Texture_Create(uint32_t width, uint32_t height, uint32_t levels, uint32_t flags, uint32_t format) {
  bool target = (flags & 1) != 0;
  if (width == 0 || height == 0 || width > 8192 || height > 8192) {
    g_pDebugConsole->Output("CreateTexture failed - %08x\n", gpu::kErrInvalidCall);
    return nullptr;
  }
  uint32_t w = target ? width : Texture_NextPow2(width);
  uint32_t h = target ? height : Texture_NextPow2(height);
  uint32_t pool = target ? gpu::POOL_DEFAULT : g_TexturePool;
  if (!g_D3D.pDevice) {
    g_pDebugConsole->Output("CreateTexture failed - %08x\n", gpu::kErrInvalidCall);
    return nullptr;
  }
  uint32_t devFormat = Texture_DeviceFormat(format);
  gpu::Texture* tex = nullptr;
  gpu::Surface* surface = nullptr;
  gpu::Surface* depth = nullptr;
  gpu::Result r;
  bool ownLevel = false;
  if (target) {
    r = g_D3D.pDevice->CreateTexture(w, h, 1, gpu::USAGE_RENDERTARGET, devFormat, gpu::POOL_DEFAULT, &tex);
    // Drawing straight into level 0 works only without multisampling, since a texture level has a
    // single sample per pixel. Otherwise a separate surface is drawn into and Texture_Upload
    // copies it across.
    if (gpu::Succeeded(r) && (flags & 2) && g_D3D.multisample == 0) {
      r = tex->GetSurfaceLevel(0, &surface);
      ownLevel = true;
    } else if (gpu::Succeeded(r)) {
      r = g_D3D.pDevice->CreateRenderTarget(w, h, devFormat, g_D3D.multisample, false, &surface);
    }
    // The depth surface takes the same size and sample count as the colour surface, because the
    // device requires the two to agree when used together.
    if (gpu::Succeeded(r))
      r = g_D3D.pDevice->CreateDepthStencilSurface(w, h, g_D3D.presentParams.autoDepthStencilFormat, g_D3D.multisample, &depth);
  } else {
    r = g_D3D.pDevice->CreateTexture(w, h, levels ? levels : 1, 0, devFormat, pool, &tex);
  }
  // Any step may have failed after earlier ones succeeded, so whatever was made is released before
  // giving up.
  if (!gpu::Succeeded(r) || !tex) {
    g_pDebugConsole->Output("CreateTexture failed - %08x\n", r);
    if (tex) tex->Release();
    if (surface) surface->Release();
    if (depth) depth->Release();
    return nullptr;
  }
  GR_D3D_Texture* t = NewRecord(w, h, levels, format);
  AllocPixels(t, w, h);
  t->texture = tex;
  t->depth = depth;
  if (surface) t->surface = surface;
  else tex->GetSurfaceLevel(0, &t->surface);
  t->flags = PoolFlags(pool) | (ownLevel ? kTexOwnLevel : 0u);
  return t;
}

// The texture may be larger than the image, which sits in its top-left corner. The info record
// reports the rounded texture size, so a 300 x 200 image reports 512 x 256. The 4096 limit keeps
// the rounding from shrinking the image.
GR_D3D_Texture* Texture_CreateFromImage(const uint32_t* pixels, int32_t width, int32_t height, TextureSizeInfo* info) {
  if (!pixels || width <= 0 || height <= 0 || width > 4096 || height > 4096) return nullptr;
  GR_D3D_Texture* t = Texture_Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1, 0, TF_A8R8G8B8);
  if (!t) return nullptr;
  if (info) *info = {static_cast<int32_t>(Texture_Width(t)), static_cast<int32_t>(Texture_Height(t)), 32, 0, 6, -1, 6};
  Texture_SetPixels(t, 0, static_cast<uint32_t>(width), static_cast<uint32_t>(height), pixels);
  return t;
}

// Accepts either a RAW block (16-byte header of tag, width, height and kind, then pixels) or an
// image file. A bad RAW block returns null, whereas an image that cannot be decoded still returns
// a record.
GR_D3D_Texture* Texture_CreateFromFileInMemory(const uint8_t* data, uint32_t size, TextureSizeInfo* info,
                                               uint32_t format, int32_t) {
  if (!data) return nullptr;
  if (size >= 16 && std::memcmp(data, "RAW ", 4) == 0) {
    uint32_t w, h, kind;
    std::memcpy(&w, data + 4, 4);
    std::memcpy(&h, data + 8, 4);
    std::memcpy(&kind, data + 12, 4);
    // The block's sides are checked against the 4096 limit and its pixels against the data, so
    // nothing is read past the block.
    if (w == 0 || h == 0 || w > 4096 || h > 4096 || kind > 1) {
      g_pDebugConsole->Output("RAW texture block rejected (%ux%u kind %u)\n", w, h, kind);
      return nullptr;
    }
    uint64_t bytes = static_cast<uint64_t>(w) * h * (kind == 0 ? 4 : 2);
    // The subtraction cannot wrap, because the header test above already required at least 16
    // bytes.
    if (bytes > size - 16) {
      g_pDebugConsole->Output("RAW texture block shorter than its pixels\n");
      return nullptr;
    }
    // The image is read-only: the channel swap works on a copy.
    auto* copy = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(bytes), false));
    std::memcpy(copy, data + 16, static_cast<size_t>(bytes));
    uint32_t code;
    if (kind == 0) {
      // Exchanges bytes 0 and 2 of each pixel, so red and blue change places while green and alpha
      // stay.
      for (uint64_t i = 0; i < bytes; i += 4) std::swap(copy[i], copy[i + 2]);
      if (info) *info = {static_cast<int32_t>(w), static_cast<int32_t>(h), 32, 0, 6, -1, 6};
      code = TF_A8R8G8B8;
    } else {
      for (uint64_t i = 0; i < bytes; i += 2) {
        uint16_t v;
        std::memcpy(&v, copy + i, 2);
        // Reverses the order of the four 4-bit channels: 0x1234 becomes 0x4321.
        v = static_cast<uint16_t>(((v >> 12) & 0xF) | ((v >> 4) & 0xF0) | ((v << 4) & 0xF00) | ((v << 12) & 0xF000));
        std::memcpy(copy + i, &v, 2);
      }
      if (info) *info = {static_cast<int32_t>(w), static_cast<int32_t>(h), 16, 0, 11, -1, 11};
      code = TF_A4R4G4B4;
    }
    // The size record reports the block's own size, which the texture table takes as the span
    // of coordinates 0..1, so the texture has exactly that size (no power-of-two rounding).
    GR_D3D_Texture* t = CreateExactSize(w, h, code);
    if (t) Texture_SetPixels(t, 0, w, h, copy);
    QX_FREE(copy);
    return t;
  }
  // An image file (PNG, JPEG, GIF, or a DDS file of DXT blocks decoded here): made a texture of
  // the image's own size, so that coordinates 0..1 span exactly the image.
  int32_t w = 0, h = 0;
  uint32_t* pixels = DDS_IsFile(data, size) ? DDS_Decode(data, size, &w, &h) : Image_Decode(data, size, &w, &h);
  // Reports the decoded size, or 0 x 0 when decoding failed; a caller can tell failure from this,
  // since the returned record is not null.
  if (info) *info = {pixels ? w : 0, pixels ? h : 0, 32, 1, static_cast<int32_t>(format), 3, 3};
  GR_D3D_Texture* t = nullptr;
  if (pixels && w <= 8192 && h <= 8192) {
    t = CreateExactSize(static_cast<uint32_t>(w), static_cast<uint32_t>(h), TF_A8R8G8B8);
    if (t) Texture_SetPixels(t, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), pixels);
  }
  if (!t) {
    // A record with no device texture, which binds as no texture.
    t = NewRecord(w > 0 ? static_cast<uint32_t>(w) : 1, h > 0 ? static_cast<uint32_t>(h) : 1, 1, TF_A8R8G8B8);
  }
  QX_FREE(pixels);
  return t;
}

// Copies into the top-left corner of the pixel copy, clipped to the texture, then sends the whole
// texture. The given width is also the source's row length: with a 300-wide image in a 512-wide
// texture of 4 bytes a pixel, row 1 is read at byte 1200 and written at byte 2048. The level is
// ignored.
bool Texture_SetPixels(GR_D3D_Texture* t, uint32_t level, uint32_t width, uint32_t height, const void* pixels) {
  if (!t || !pixels || !t->pixels) return false;
  uint32_t tw = Texture_Width(t), th = Texture_Height(t);
  uint32_t w = width < tw ? width : tw, h = height < th ? height : th;
  if (t->format == TF_A4R4G4B4) {
    // Whole rows of the texture's width when the sides agree; otherwise row by row.
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(t->pixels + static_cast<size_t>(y) * tw * 2, static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * width * 2, w * 2);
  } else {
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(t->pixels + static_cast<size_t>(y) * tw * 4, static_cast<const uint8_t*>(pixels) + static_cast<size_t>(y) * width * 4, w * 4);
  }
  (void)level;
  return SendCopy(t, 0, 0, Texture_Width(t), th, 0);
}

// Sends a part of the pixel copy that the caller has already changed in place. An empty or wholly
// outside rectangle is a success with nothing to do.
bool Texture_UpdateRect(GR_D3D_Texture* t, int32_t x, int32_t y, int32_t w, int32_t h) {
  if (!t || !t->pixels) return false;
  if (!t->texture) return true;
  int32_t tw = static_cast<int32_t>(Texture_Width(t)), th = static_cast<int32_t>(Texture_Height(t));
  // The far edges are computed before the origin is clamped, so a negative origin shortens the
  // rectangle: x = -10 with w = 30 sends columns 0 to 19.
  int32_t x1 = x + w, y1 = y + h;
  if (x < 0) x = 0;
  if (y < 0) y = 0;
  if (x1 > tw) x1 = tw;
  if (y1 > th) y1 = th;
  if (x1 <= x || y1 <= y) return true;
  return SendCopy(t, static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(x1), static_cast<uint32_t>(y1),
                  gpu::LOCK_NO_DIRTY_UPDATE);
}

// Brings what was drawn into a render target's separate surface into level 0 of its texture, where
// sampling reads it. StretchRect also merges the samples of a multisampled surface.
void Texture_Upload(GR_D3D_Texture* t) {
  if (!t || !g_D3D.pDevice || !t->texture) return;
  // Only render targets draw into a surface of their own; an ordinary texture's surface is its
  // level 0 already, and copying it onto itself would read and write the same pixels.
  if (!t->depth || (t->flags & kTexOwnLevel)) {
    t->flags &= ~kTexDirty;
    return;
  }
  gpu::Surface* level = nullptr;
  if (gpu::Succeeded(t->texture->GetSurfaceLevel(0, &level)) && level) {
    if (level != t->surface) {
      gpu::Rect r{0, 0, static_cast<int32_t>(Texture_Width(t)), static_cast<int32_t>(Texture_Height(t))};
      g_D3D.pDevice->StretchRect(t->surface, &r, level, &r, gpu::STRETCH_LINEAR);
    }
    level->Release();
  }
  t->flags &= ~kTexDirty;
}

void Texture_Preload(GR_D3D_Texture* t) {
  if (t && t->texture) t->texture->PreLoad();
}

void Texture_SetPriority(GR_D3D_Texture* t, uint32_t priority) {
  if (t && t->texture) t->texture->SetPriority(priority);
}

void Texture_Free(GR_D3D_Texture* t) {
  if (!t) return;
  // Told first, while the record and its device objects still exist.
  GR_D3D_Batch_TextureFreed(t);
  if (t->depth) t->depth->Release();
  if (t->surface) t->surface->Release();
  if (t->texture) {
    // A later texture could be created at the same address and be mistaken for the one last bound.
    if (g_lastBound == t->texture) g_lastBound = nullptr;
    t->texture->Release();
  }
  QX_FREE(t->pixelBlock);
  // Walks the links themselves rather than the records, so removing the head needs no special
  // case.
  for (GR_D3D_Texture** p = &g_list; *p; p = &(*p)->next) {
    if (*p == t) {
      *p = t->next;
      break;
    }
  }
  QX_FREE(t);
}

void GR_D3D_Set_Texture(uint32_t stage, GR_D3D_Texture* t) {
  if (stage >= 9 || !g_D3D.pDevice) return;
  if (t) {
    // Must come before the bind, or the draw would sample the texture as it was before the last
    // drawing into it.
    if (t->flags & kTexDirty) Texture_Upload(t);
    if (g_TextureSwitch) {
      g_D3D.pDevice->SetTexture(stage, t->texture);
      // Affects the swap count alone; the device is given the texture every time. The one
      // remembered texture serves all stages, and binding null does not clear it, so A, null, A
      // counts A once.
      if (t->texture != g_lastBound) {
        ++g_TextureSwaps;
        g_lastBound = t->texture;
      }
    }
  } else if (g_TextureSwitch) {
    g_D3D.pDevice->SetTexture(stage, nullptr);
  }
}

// Saves the current targets without changing them. The device returns each surface with an added
// reference, which the matching pop gives back. Slots that are empty or fail to answer are saved
// as null.
bool GR_D3D_Get_Render_Targets() {
  if (!g_D3D.pDevice) return false;
  // A full stack refuses the push instead of writing past it.
  if (g_depth >= 8) {
    g_pDebugConsole->Output("Render target stack full\n");
    return false;
  }
  TargetEntry& e = g_stack[g_depth];
  for (uint32_t i = 0; i < 4; ++i) {
    e.targets[i] = nullptr;
    if (i < g_D3D.simultaneousRTs && !gpu::Succeeded(g_D3D.pDevice->GetRenderTarget(i, &e.targets[i])))
      e.targets[i] = nullptr;
  }
  e.depth = nullptr;
  if (!gpu::Succeeded(g_D3D.pDevice->GetDepthStencilSurface(&e.depth))) e.depth = nullptr;
  ++g_depth;
  return true;
}

bool Surface_PopTarget() {
  if (!g_D3D.pDevice || g_depth <= 0) return false;
  // The queued vertices belong to the target being left, so they are drawn before it changes.
  GR_D3D_Flush_Batch();
  --g_depth;
  TargetEntry& e = g_stack[g_depth];
  bool ok = true;
  for (uint32_t i = 0; i < 4; ++i) {
    if (i < g_D3D.simultaneousRTs && ok) {
      // Slot 0 never goes empty on the device; other slots are set back, empty included.
      if (i == 0 && !e.targets[i]) ok = false;
      else if (!gpu::Succeeded(g_D3D.pDevice->SetRenderTarget(i, e.targets[i])) && i == 0) ok = false;
    }
    // Released even when restoring failed, so that an entry never leaves references behind;
    // leftover references to default-pool surfaces would block a device reset.
    if (e.targets[i]) e.targets[i]->Release();
    e.targets[i] = nullptr;
  }
  g_D3D.pDevice->SetDepthStencilSurface(e.depth);
  if (e.depth) e.depth->Release();
  e.depth = nullptr;
  return ok;
}

void Surface_PopAllTargets() {
  // A failed pop has still lowered the depth, so the loop goes on to the entries below. Without a
  // device the pop returns before lowering it, and the loop would never end without the break. The
  // bottom entry is restored last, which in a frame brings back the targets saved when it was
  // opened.
  while (g_depth > 0)
    if (!Surface_PopTarget() && !g_D3D.pDevice) break;
}

int32_t Surface_TargetDepth() { return g_depth; }

// Does not save the old target; a caller that wants it back pushes first with
// GR_D3D_Get_Render_Targets.
bool Surface_SetTarget(int32_t slot, GR_D3D_Texture* t) {
  if (!g_D3D.pDevice) return false;
  GR_D3D_Flush_Batch();
  if (slot < 0 || static_cast<uint32_t>(slot) >= g_D3D.simultaneousRTs || !t || !t->surface) return false;
  bool ok = gpu::Succeeded(g_D3D.pDevice->SetRenderTarget(static_cast<uint32_t>(slot), t->surface));
  // Slot 0 brings its own depth surface, since the previous one may differ in size or sample
  // count. A texture without one leaves the device with no depth buffer.
  if (slot == 0) ok = gpu::Succeeded(g_D3D.pDevice->SetDepthStencilSurface(t->depth)) && ok;
  // Makes the next GR_D3D_Set_Texture of this texture resolve the drawing first.
  t->flags |= kTexDirty;
  return ok;
}

// When textured, the first stage multiplies texture by vertex colour, for colour and alpha alike,
// so a white opaque vertex (0xFFFFFFFF) shows the texture unchanged, as GR_D3D_Blit_Screen relies
// on.
void GR_D3D_Set_Alpha_Stages(bool textured) {
  if (!g_D3D.pDevice) return;
  if (textured) {
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_MODULATE);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_COLORARG1, gpu::TA_TEXTURE);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_COLORARG2, gpu::TA_DIFFUSE);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_MODULATE);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_ALPHAARG1, gpu::TA_TEXTURE);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_ALPHAARG2, gpu::TA_DIFFUSE);
  } else {
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_COLOROP, gpu::TOP_SELECTARG1);
    g_D3D.pDevice->SetTextureStageState(0, gpu::TSS_ALPHAOP, gpu::TOP_SELECTARG1);
  }
}

// Unlocks a buffer that is still locked before giving it up, and clears the pointer so that a
// second call does nothing. The record itself stays with the caller.
void VertexBuffer_Release(VertexBufferRec* r) {
  if (!r || !r->buffer) return;
  if (r->flags & kVBLocked) r->buffer->Unlock();
  r->flags &= ~kVBLocked;
  r->buffer->Release();
  r->buffer = nullptr;
}
