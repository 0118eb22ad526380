// The engine texture table and the texture pages of the game data file.
#include "graphics/texture_table.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <unordered_map>
#include <vector>

#include "graphics/batcher.h"
#include "graphics/bitmap32.h"
#include "graphics/d3d_device.h"
#include "graphics/d3d_texture.h"
#include "base/console.h"
#include "base/game_file.h"
#include "base/memory_manager.h"

namespace {

// Hands out integer ids for device textures and turns the data file's page images and page entries
// into something those ids can address. Creation calls obtain a device texture, take a slot and
// record its size there; lookups by id go through one check, so a bad or freed id yields a neutral
// result. The two chunk loaders share the page list and the entry table, and whichever finishes
// second rewrites page indices into texture ids. Script values then resolve either to an entry
// handle or to a plain id.
TextureRecord** g_table = nullptr;
int32_t g_count = 0;
int32_t g_allocated = 0;
SurfaceFlushHook g_surfaceFlush = nullptr;

// Texture-page entries: a deque keeps every entry at a stable address as the table grows.
std::deque<TexturePageEntry> g_entries;
std::vector<std::pair<uint32_t, int32_t>> g_entryOffsets;  // (file offset, index), sorted
std::unordered_map<const TexturePageEntry*, int32_t> g_entryIndex;  // entry -> its index
std::vector<int32_t> g_pageTextures;                        // page index -> texture id
// Together with g_entriesPatched this lets TXTR and TPAG load in either order: patching waits
// until the pages exist, and each loader tries it when done.
bool g_pagesLoaded = false;
bool g_entriesPatched = false;

// Gives null for a negative id, an id past the table and a slot that has been freed, so callers
// need only one test. A non-null record may still hold a null texture.
TextureRecord* Slot(int32_t id) {
  if (id < 0 || id >= g_count || !g_table[id] || !g_table[id]->inUse) return nullptr;
  return g_table[id];
}

void Fill(int32_t id, GR_D3D_Texture* t, int32_t w, int32_t h, float tw, float th) {
  TextureRecord* r = g_table[id];
  r->texture = t;
  r->width = static_cast<uint16_t>(w);
  r->height = static_cast<uint16_t>(h);
  r->texelWidth = tw;
  r->texelHeight = th;
  r->inUse = 1;
}

// Replaces each entry's page index by the low 16 bits of its page's texture id.
void PatchEntries() {
  // A patched entry no longer holds a page index, so a second pass would look up a texture id as
  // if it were a page. The flag prevents that.
  if (g_entriesPatched || !g_pagesLoaded) return;
  g_entriesPatched = true;
  for (TexturePageEntry& e : g_entries) {
    // With page textures {5, 6, 9}, an entry naming page 2 ends up with texture 9. An index
    // outside the page list is reported and left as it was.
    if (e.texture >= 0 && static_cast<size_t>(e.texture) < g_pageTextures.size())
      e.texture = static_cast<int16_t>(g_pageTextures[static_cast<size_t>(e.texture)] & 0xFFFF);
    else
      g_pDebugConsole->Output("what!!!!\n");
  }
}

}  // namespace

// Reuses the lowest free slot before growing the table, so a freed id can later name another
// texture. The slot is not marked in use here: callers must Fill it before the next call, or that
// call may return the same id.
int32_t GR_Texture_Create() {
  for (int32_t i = 0; i < g_count; ++i)
    if (!g_table[i]->inUse) return i;
  // Only the pointer array is resized; the records are separate allocations, so pointers to them
  // survive growth.
  g_table = static_cast<TextureRecord**>(QX_REALLOC(g_table, static_cast<uint32_t>(sizeof(TextureRecord*) * (g_count + 1))));
  g_table[g_count] = static_cast<TextureRecord*>(QX_ALLOC(sizeof(TextureRecord), true));
  g_allocated = ++g_count;
  return g_count - 1;
}

// Counts slots, freed ones included, so it is an upper bound for ids and not the number of live
// textures.
int32_t GR_Texture_Count() { return g_count; }

int32_t GR_Texture_CreateEmpty(int32_t w, int32_t h, bool renderTarget) {
  if (w <= 0 || h <= 0) return -1;
  GR_D3D_Texture* t = Texture_Create(static_cast<uint32_t>(w), static_cast<uint32_t>(h), 1, renderTarget ? 3 : 0, TF_A8R8G8B8);
  if (!t) return -1;
  int32_t id = GR_Texture_Create();
  // Texel sizes come from the device texture's real size, not the requested one. If 100 pixels
  // were placed in a texture 128 wide, GR_Texture_GetWidth would give 100 / 128 = 0.78125.
  Fill(id, t, w, h, 1.0f / static_cast<float>(Texture_Width(t)), 1.0f / static_cast<float>(Texture_Height(t)));
  return id;
}

int32_t GR_Texture_CreateFromPNG(const uint8_t* data, uint32_t size, int32_t, int32_t) {
  TextureSizeInfo info{};
  GR_D3D_Texture* t = Texture_CreateFromFileInMemory(data, size, &info, TF_A8R8G8B8, 0);
  int32_t id = GR_Texture_Create();
  // Sizes left at zero are replaced by 1 for the divisions only; the record keeps the reported
  // size. The slot is filled even when the texture is null, so the caller still gets an id.
  int32_t w = info.width > 0 ? info.width : 1, h = info.height > 0 ? info.height : 1;
  Fill(id, t, info.width, info.height, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
  return id;
}

int32_t GR_Texture_CreateFromFileInMemory(const uint8_t* data, uint32_t size) {
  return GR_Texture_CreateFromPNG(data, size, 0, 0);
}

int32_t GR_Texture_CreateFromPixels(int32_t w, int32_t h, const void* data, uint32_t size) {
  if (!data) return -1;
  // A byte count of exactly four per pixel marks raw pixels, for example 1024 bytes for 16 x 16.
  // Other sizes are treated as an encoded image, whose own dimensions replace w and h. The product
  // is taken in 64 bits so that it cannot wrap into a false match.
  if (w > 0 && h > 0 && static_cast<uint64_t>(size) == static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4) {
    TextureSizeInfo info{};
    GR_D3D_Texture* t = Texture_CreateFromImage(static_cast<const uint32_t*>(data), w, h, &info);
    if (!t) return -1;
    int32_t id = GR_Texture_Create();
    Fill(id, t, w, h, 1.0f / static_cast<float>(info.width), 1.0f / static_cast<float>(info.height));
    return id;
  }
  return GR_Texture_CreateFromPNG(static_cast<const uint8_t*>(data), size, 0, 0);
}

int32_t GR_Texture_CreateFromBitmap(const CBitmap32* b) {
  if (!b || !b->valid || !b->pixels) return -1;
  return GR_Texture_CreateFromPixels(b->width, b->height, b->pixels,
                                     static_cast<uint32_t>(b->width) * static_cast<uint32_t>(b->height) * 4);
}

int32_t GR_Texture_CreateFromAlpha(int32_t w, int32_t h, const uint8_t* coverage) {
  if (w <= 0 || h <= 0 || !coverage) return -1;
  // Sizes come from font data: a pixel block whose byte count does not fit is refused before
  // anything is allocated or read.
  if (static_cast<uint64_t>(w) * static_cast<uint64_t>(h) * 4 > 0x7FFFFFFFu) return -1;
  auto* px = static_cast<uint32_t*>(QX_ALLOC(static_cast<uint32_t>(w) * static_cast<uint32_t>(h) * 4, false));
  // Coverage becomes the alpha of a white pixel: 128 gives 0x80FFFFFF. Drawing can then tint the
  // result to another colour.
  for (int64_t i = 0; i < static_cast<int64_t>(w) * h; ++i) px[i] = static_cast<uint32_t>(coverage[i]) << 24 | 0xFFFFFFu;
  int32_t id = GR_Texture_CreateEmpty(w, h, false);
  if (id >= 0 && !Texture_SetPixels(g_table[id]->texture, 0, static_cast<uint32_t>(w), static_cast<uint32_t>(h), px)) {
    GR_Texture_Free(id);
    id = -1;
  }
  QX_FREE(px);
  return id;
}

// The table takes over the texture: GR_Texture_Free and GR_Texture_FreeAll will pass it to
// Texture_Free.
int32_t GR_Texture_Wrap(GR_D3D_Texture* t, int32_t w, int32_t h) {
  if (!t || w <= 0 || h <= 0) return -1;
  int32_t id = GR_Texture_Create();
  Fill(id, t, w, h, 1.0f / static_cast<float>(w), 1.0f / static_cast<float>(h));
  return id;
}

// The buffer must hold width x height 32-bit pixels as stored in the record, since no length is
// passed to check it.
bool GR_Texture_SetPixels(int32_t id, const uint32_t* pixels) {
  TextureRecord* r = Slot(id);
  if (!r || !r->texture) return false;
  return Texture_SetPixels(r->texture, 0, r->width, r->height, pixels);
}

bool GR_Texture_Exists(int32_t id) { return Slot(id) != nullptr; }

// The record stays allocated and keeps its place, so other ids do not shift. Freeing the same id
// again does nothing until the slot is reused.
void GR_Texture_Free(int32_t id) {
  TextureRecord* r = Slot(id);
  if (!r) return;
  if (r->texture) Texture_Free(r->texture);
  r->texture = nullptr;
  r->inUse = 0;
}

float GR_Texture_GetWidth(int32_t id) {
  TextureRecord* r = Slot(id);
  return r ? static_cast<float>(r->width) * r->texelWidth : 1.0f;
}

float GR_Texture_GetHeight(int32_t id) {
  TextureRecord* r = Slot(id);
  return r ? static_cast<float>(r->height) * r->texelHeight : 1.0f;
}

void GR_Texture_Preload(int32_t id) {
  if (TextureRecord* r = Slot(id)) Texture_Preload(r->texture);
}

void GR_Texture_SetPriority(int32_t id, uint32_t priority) {
  if (TextureRecord* r = Slot(id)) Texture_SetPriority(r->texture, priority);
}

// An invalid id binds null to stage 0, so the previously bound texture does not stay active.
void GR_Texture_Bind(int32_t id) {
  TextureRecord* r = Slot(id);
  GR_D3D_Set_Texture(0, r ? r->texture : nullptr);
}

GR_D3D_Texture* GR_Texture_GetBackend(int32_t id) {
  TextureRecord* r = Slot(id);
  return r ? r->texture : nullptr;
}

const TextureRecord* GR_Texture_Record(int32_t id) { return Slot(id); }

void GR_Texture_SetSurfaceFlushHook(SurfaceFlushHook hook) { g_surfaceFlush = hook; }

void GR_Texture_Flush() {
  for (GR_D3D_Texture* t = Texture_ListHead(); t; t = t->next) {
  }
  if (g_surfaceFlush) g_surfaceFlush();
}

// Releases the records but not the device textures they point to, which is why GR_Texture_FreeAll
// frees those first.
void GR_Texture_ClearTable() {
  for (int32_t i = 0; i < g_count; ++i) QX_FREE(g_table[i]);
  QX_FREE(g_table);
  g_table = nullptr;
  g_count = g_allocated = 0;
}

void GR_Texture_FreeAll() {
  for (int32_t i = 0; i < g_count; ++i)
    if (g_table[i]->inUse && g_table[i]->texture) Texture_Free(g_table[i]->texture);
  GR_Texture_ClearTable();
}

void GR_Texture_Shutdown() { GR_Texture_FreeAll(); }

// ---- Texture pages --------------------------------------------------------------------------

bool TXTR_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad texture list");
  // Every page's data runs from its image offset to the next page's image (or the chunk's end):
  // a page gets the size of its own data, never that of the whole chunk.
  std::vector<uint32_t> images(list.count, 0);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0, data = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "texture %u: bad entry", i);
    if (rec != 0 && !chunk.image.ReadU32(rec + 4, &data)) return GameFile_Error(chunk, "texture %u: entry outside the file", i);
    images[i] = data;
  }
  std::vector<uint32_t> sorted(images);
  // The chunk's end acts as the stop for the last image. In a chunk covering 1000 to 1500 with
  // images at 1100 and 1300, the pages get 200 bytes each.
  sorted.push_back(chunk.offset + chunk.length);
  std::sort(sorted.begin(), sorted.end());
  g_pageTextures.assign(list.count, -1);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t start = images[i];
    uint32_t end = chunk.offset + chunk.length;
    // Searches for a strictly greater offset, so pages sharing one image each get its full length
    // instead of zero.
    auto it = std::upper_bound(sorted.begin(), sorted.end(), start);
    if (it != sorted.end()) end = *it;
    const uint8_t* data = nullptr;
    uint32_t size = 0;
    if (start != 0 && start >= chunk.offset && start < end && chunk.payload.Contains(start, end - start)) {
      size = end - start;
      data = chunk.payload.Bytes(start, size);
    } else {
      g_pDebugConsole->Output("TXTR: page %u has no image inside the chunk\n", i);
    }
    // A page without usable data still goes through creation and stores an id, which keeps page
    // indices aligned with the list.
    g_pageTextures[i] = GR_Texture_CreateFromPNG(data, data ? size : 0, 0, 0);
  }
  g_pagesLoaded = true;
  // Lets entries loaded before the pages be patched now; they must still hold page indices at this
  // point.
  g_entriesPatched = false;
  PatchEntries();
  return true;
}

bool TPAG_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad texture-page list");
  // Clearing destroys the old entries, so pointers to them taken before this load must not be used
  // afterwards.
  g_entries.clear();
  g_entryOffsets.clear();
  g_entryIndex.clear();
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "entry %u: bad offset", i);
    // Empty list slots are skipped, so an entry's index can be lower than its list position:
    // offsets {100, 0, 200} give entries 0 and 1.
    if (rec == 0) continue;
    TexturePageEntry e{};
    // Reads the eleven fields as one run of 16-bit values in declaration order. This relies on the
    // 22-byte size asserted in the header; reordering the fields would change what is loaded.
    int16_t* f = &e.sourceX;
    for (int k = 0; k < 11; ++k)
      if (!chunk.image.ReadI16(rec + 2u * static_cast<uint32_t>(k), &f[k]))
        return GameFile_Error(chunk, "entry %u: record outside the file", i);
    g_entries.push_back(e);
    g_entryIndex[&g_entries.back()] = static_cast<int32_t>(g_entries.size() - 1);
    g_entryOffsets.emplace_back(rec, static_cast<int32_t>(g_entries.size() - 1));
  }
  // GR_TPE_FromFileOffset does a binary search, so the pairs must be sorted before it is called.
  std::sort(g_entryOffsets.begin(), g_entryOffsets.end());
  g_entriesPatched = false;
  PatchEntries();
  return true;
}

TexturePageEntry* GR_TPE_FromFileOffset(uint32_t offset) {
  // INT32_MIN sorts before any real index, so the search lands on the first pair with this offset.
  // If several entries share a record, the lowest index wins.
  auto it = std::lower_bound(g_entryOffsets.begin(), g_entryOffsets.end(), std::make_pair(offset, INT32_MIN));
  if (it == g_entryOffsets.end() || it->first != offset) return nullptr;
  return &g_entries[static_cast<size_t>(it->second)];
}

int32_t GR_TPE_Count() { return static_cast<int32_t>(g_entries.size()); }

TexturePageEntry* GR_TPE_Get(int32_t index) {
  if (index < 0 || static_cast<size_t>(index) >= g_entries.size()) return nullptr;
  return &g_entries[static_cast<size_t>(index)];
}

void GR_TPE_Clear() {
  g_entries.clear();
  g_entryOffsets.clear();
  g_entryIndex.clear();
  g_pageTextures.clear();
  g_pagesLoaded = false;
  g_entriesPatched = false;
}

// Records no file offset, so GR_TPE_FromFileOffset cannot find an entry added this way, though its
// handle works.
TexturePageEntry* GR_TPE_Add(const TexturePageEntry& e) {
  g_entries.push_back(e);
  g_entryIndex[&g_entries.back()] = static_cast<int32_t>(g_entries.size() - 1);
  return &g_entries.back();
}

// Looks the entry up by address, so a copy with equal fields gives -1. The entry at index 3 gives
// 0x20000003.
int32_t GR_Texture_ValueOfEntry(const TexturePageEntry* entry) {
  auto it = entry ? g_entryIndex.find(entry) : g_entryIndex.end();
  return it == g_entryIndex.end() ? -1 : kEntryHandleBase + it->second;
}

GR_D3D_Texture* GR_Texture_BackendOfValue(int64_t value) {
  TexturePageEntry* entry = nullptr;
  int32_t id = -1;
  if (!GR_Texture_ResolveValue(value, &entry, &id)) return nullptr;
  // An entry's texture field is used as a texture id here, which holds only once the entry has
  // been patched.
  return GR_Texture_GetBackend(entry != nullptr ? entry->texture : id);
}

// Both outputs are reset first and at most one is set: success with a null entry means a plain id.
bool GR_Texture_ResolveValue(int64_t value, TexturePageEntry** entry, int32_t* id) {
  *entry = nullptr;
  *id = -1;
  if (value >= kEntryHandleBase && value < kEntryHandleBase + static_cast<int64_t>(g_entries.size())) {
    *entry = &g_entries[static_cast<size_t>(value - kEntryHandleBase)];
    return true;
  }
  // The range is checked in 64 bits before the cast, so a large value cannot be cut down to a
  // valid id.
  if (value >= 0 && value < g_count && GR_Texture_Exists(static_cast<int32_t>(value))) {
    *id = static_cast<int32_t>(value);
    return true;
  }
  return false;
}
