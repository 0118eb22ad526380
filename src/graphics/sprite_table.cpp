// The sprite table: every sprite of the game by index, the SPRT chunk reader, the name lookups,
// and the run-time operations behind the sprite built-ins (add, replace, duplicate, assign,
// delete). Slots are never reused; a deleted slot stays empty.
#include <cstdio>
#include <cstring>

#include "graphics/sprite.h"
#include "graphics/background.h"
#include "base/console.h"
#include "base/files.h"
#include "base/resource_table.h"
#include "script/ds/ds_map.h"
#include "script/variables/constants.h"

namespace {

// Held through a pointer that is never freed: the table stays reachable (and its resources
// owned) after static destructors run at exit, when the graphics may already be gone.
ResourceTable<CSprite>& g_sprites = *new ResourceTable<CSprite>();

// Points the sprite of a slot at its index and at the table's copy of its name.
void Label(int index) {
  // The slot must already hold a sprite, as the pointer is used unchecked. Call this after a slot
  // gets a new sprite or a new name, or the sprite keeps a stale index or name.
  CSprite* sprite = g_sprites.Get(index);
  sprite->m_index = index;
  sprite->m_name = g_sprites.Name(index);
}

// A new slot at the end with its run-time name and an empty sprite.
int AddSlot() {
  // The count is read before the slot is added, so it equals the new index: with 5 slots the
  // sprite becomes "__newsprite5" at index 5. The longest int still fits easily in 48 characters.
  char name[48];
  std::snprintf(name, sizeof name, "__newsprite%d", g_sprites.Count());
  int index = g_sprites.Add(new CSprite(), name);
  Label(index);
  return index;
}

// The sprite of a slot in range, made empty when the slot holds none.
CSprite* SlotSprite(int index) {
  if (g_sprites.Get(index) == nullptr) g_sprites.Put(index, new CSprite());
  return g_sprites.Get(index);
}

// Packs the load options into a request that can outlive the call; Sprite_HttpResult later takes
// the frames, origin and flag bits back out of it.
ImageRequest UrlRequest(int index, int frames, bool precise, bool transparent, bool smooth, bool preload,
                        int xorigin, int yorigin) {
  ImageRequest r;
  r.kind = ImageRequest::kSprite;
  r.index = index;
  r.frames = frames;
  r.xorigin = xorigin;
  r.yorigin = yorigin;
  r.flags = (precise ? kUrlPrecise : 0) | (transparent ? kUrlTransparent : 0) | (smooth ? kUrlSmooth : 0) |
            (preload ? kUrlPreload : 0);
  return r;
}

// Null until ImageRequest_SetStarter is called; ImageRequest_Start then reports a failure instead
// of calling it.
TImageRequestStart g_imageStarter = nullptr;

}  // namespace

void ImageRequest_SetStarter(TImageRequestStart start) { g_imageStarter = start; }

// The callers in this table pass a temporary request, so a starter that answers later must keep
// its own copy. The answer comes back through ImageRequest_Complete.
void ImageRequest_Start(const char* url, const ImageRequest& request) {
  if (g_imageStarter != nullptr) {
    g_imageStarter(url, request);
    return;
  }
  // No way to make the request: the slot stays as a failed request leaves it.
  g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url);
}

// Sends a reply to the table that asked for it. A kind other than kBackground is treated as a
// sprite, and only sprites need the frame count and origin.
int ImageRequest_Complete(const ImageRequest& request, const char* url, int httpStatus, const uint8_t* data,
                          uint32_t size, int resultMap) {
  if (request.kind == ImageRequest::kBackground)
    return Background_HttpResult(request.index, request.flags, url, httpStatus, data, size, resultMap);
  return Sprite_HttpResult(request.index, request.frames, request.xorigin, request.yorigin, request.flags, url,
                           httpStatus, data, size, resultMap);
}

bool Sprite_IsUrl(const char* file) {
  return std::strncmp(file, "http://", 7) == 0 || std::strncmp(file, "https://", 8) == 0;
}

// The save area is tried before the bundle, so a file the game has written hides a shipped one of
// the same name. The output is filled only when a file is found.
bool Sprite_FindFile(const char* file, char* out, size_t outSize) {
  if (file == nullptr || *file == 0 || outSize == 0) return false;
  // Clamped because the path functions are given an int: a size of 0x80000000 would otherwise turn
  // negative.
  int capacity = static_cast<int>(outSize > 0x7FFFFFFF ? 0x7FFFFFFF : outSize);
  if (LoadSave_SaveFileExists(file)) {
    LoadSave_SavePath(out, capacity, file);
    return true;
  }
  if (LoadSave_BundleFileExists(file)) {
    LoadSave_BundlePath(out, capacity, file);
    return true;
  }
  return false;
}

// Besides emptying the table, this lets sprite names be resolved as script constants through
// Sprite_Find.
void Sprite_Init() {
  Sprite_DeleteAll();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_SPRITE, Sprite_Find);
}

// The old table is cleared first, and an error returns at once without undoing the sprites already
// read, so a false result can leave a partly filled table.
bool Sprite_Load(const GameChunk& chunk) {
  Sprite_DeleteAll();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad sprite list");
  g_sprites.Reset(static_cast<int>(list.count));
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad sprite list entry %u", i);
    // A zero entry keeps its slot empty instead of being squeezed out, so later sprites keep their
    // indexes: in a list of A, 0, B, sprite B is still index 2.
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.image.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "sprite %u has a bad name", i);
    int index = static_cast<int>(i);
    g_sprites.Put(index, new CSprite());
    g_sprites.SetName(index, name != nullptr ? name : "");
    if (!g_sprites.Get(index)->LoadFromChunk(chunk, rec)) return false;
    Label(index);
  }
  return true;
}

// Entries are resolved first because UsesFileEntries is asked afterwards. Only sprites that do not
// use the file's entries get a texture of their own, and the local entry is set up after that
// texture.
void Sprite_InitTextures() {
  g_sprites.ForEach([](int, CSprite* sprite) {
    sprite->ResolveEntries();
    if (!sprite->UsesFileEntries()) {
      sprite->InitTexture();
      sprite->InitLocalTPE();
    }
  });
}

int Sprite_Count() { return g_sprites.Count(); }

bool Sprite_Exists(int index) { return Sprite_Data(index) != nullptr; }

CSprite* Sprite_Data(int index) { return g_sprites.Get(index); }

const char* Sprite_Name(int index) {
  const char* name = g_sprites.Name(index);
  return name != nullptr ? name : "<undefined>";
}

int Sprite_Find(const char* name) { return g_sprites.Find(name); }

// The slot is made before loading, because a URL request needs an index to fill later. A URL
// therefore returns a valid index at once, whatever the reply brings.
int Sprite_Add(const char* file, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorigin,
               int yorigin) {
  if (file == nullptr) return -1;
  int index = AddSlot();
  if (Sprite_IsUrl(file)) {
    // The sprite stays empty until the reply fills it.
    ImageRequest_Start(file, UrlRequest(index, frames, precise, transparent, smooth, preload, xorigin, yorigin));
    return index;
  }
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path) ||
      !g_sprites.Get(index)->LoadFromFile(path, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                                          !transparent)) {
    // The failed slot is still the last one, so it can be taken back before its index is given
    // out. With 5 slots before the call there are 5 again, and the next add gets index 5.
    g_sprites.RemoveLast();
    return -1;
  }
  return index;
}

// For a URL the result is false even though a request was started; true means that a local file
// was loaded during the call. A deleted slot is accepted as long as its index is in range.
bool Sprite_Replace(int index, const char* file, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin) {
  if (file == nullptr || !g_sprites.InRange(index)) return false;
  if (Sprite_IsUrl(file)) {
    // The sprite keeps its frames until the reply replaces them.
    ImageRequest_Start(file, UrlRequest(index, frames, precise, transparent, smooth, preload, xorigin, yorigin));
    return false;
  }
  char path[4096];
  // Looked up before the slot is touched, so a missing file leaves an empty slot empty.
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  if (g_sprites.Get(index) == nullptr) {
    // An emptied slot gets its sprite back under a run-time name.
    char name[48];
    std::snprintf(name, sizeof name, "__newsprite%d", index);
    g_sprites.Put(index, new CSprite());
    g_sprites.SetName(index, name);
  }
  Label(index);
  return g_sprites.Get(index)->LoadFromFile(path, frames, precise, transparent, smooth, preload, xorigin, yorigin,
                                            !transparent);
}

// Takes local files only; there is no URL branch. The file is found before a slot is added, so
// only a failed load has to take one back.
int Sprite_AddAlpha(const char* file, int frames, bool precise, bool preload, int xorigin, int yorigin) {
  char path[4096];
  if (file == nullptr || !Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  // Transparent and the last flag are both true here, a pair Sprite_Add cannot produce, since it
  // passes the last flag as the opposite of transparent.
  if (!g_sprites.Get(index)->LoadFromFile(path, frames, precise, true, false, preload, xorigin, yorigin, true)) {
    g_sprites.RemoveLast();
    return -1;
  }
  return index;
}

bool Sprite_ReplaceAlpha(int index, const char* file, int frames, bool precise, bool preload, int xorigin,
                         int yorigin) {
  char path[4096];
  if (file == nullptr || !g_sprites.InRange(index)) return false;
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  CSprite* sprite = SlotSprite(index);
  Label(index);
  return sprite->LoadFromFile(path, frames, precise, true, false, preload, xorigin, yorigin, true);
}

bool Sprite_Delete(int index) { return g_sprites.Delete(index); }

// Returns the new index, or -1 before any slot is added when the source is missing.
int Sprite_Duplicate(int index) {
  CSprite* source = Sprite_Data(index);
  if (source == nullptr) return -1;
  int copyIndex = AddSlot();
  CSprite* copy = g_sprites.Get(copyIndex);
  copy->Assign(*Sprite_Data(index));
  // Read left to right: only a copy without bitmaps that uses the file's entries is read back, and
  // OwnFrames runs only if that worked. When it did not, the copy's index is still returned.
  if (!copy->HasBitmaps() && copy->UsesFileEntries() && copy->ReadBackFrames()) copy->OwnFrames();
  // Labelled again after Assign, so the copy ends up with its own index and name, not the
  // source's.
  Label(copyIndex);
  return copyIndex;
}

// The source must hold a sprite, but the target may be an empty slot. Both are checked before
// SlotSprite, so a bad source does not put an empty sprite in the target.
bool Sprite_Assign(int target, int source) {
  CSprite* from = g_sprites.Get(source);
  if (!g_sprites.InRange(target) || from == nullptr) return false;
  SlotSprite(target)->Assign(*from);
  Label(target);
  return true;
}

int Sprite_AddEmpty() { return AddSlot(); }

void Sprite_DeleteAll() { g_sprites.Clear(); }

void Sprite_Shutdown() { Sprite_DeleteAll(); }

// A negative map means that no result is wanted. The "status" entry tells only whether bytes
// arrived, not whether they decoded: a 404 reply with a body gives status 0 and http_status 404.
void Sprite_FillUrlResult(int resultMap, const char* url, int index, int httpStatus, bool gotData) {
  if (resultMap < 0) return;
  DS_Map_AddString(resultMap, "filename", url != nullptr ? url : "");
  DS_Map_AddReal(resultMap, "id", index);
  DS_Map_AddReal(resultMap, "http_status", httpStatus);
  DS_Map_AddReal(resultMap, "status", gotData ? 0.0 : -1.0);
}

// Runs when the reply arrives, by which time the sprite may have been deleted. The map is filled
// in any case, and the same event number is returned on success and failure.
int Sprite_HttpResult(int index, int frames, int xorigin, int yorigin, uint32_t flags, const char* url,
                      int httpStatus, const uint8_t* data, uint32_t size, int resultMap) {
  bool gotData = data != nullptr && size > 0;
  Sprite_FillUrlResult(resultMap, url, index, httpStatus, gotData);
  CSprite* sprite = Sprite_Data(index);
  bool loaded = false;
  // The status test keeps the body of an error page from being decoded as an image, and the null
  // test covers a slot emptied while the request was under way.
  if (httpStatus == 200 && gotData && sprite != nullptr) {
    bool transparent = (flags & kUrlTransparent) != 0;
    loaded = sprite->LoadFromImageData(data, size, frames, (flags & kUrlPrecise) != 0, transparent,
                                       (flags & kUrlSmooth) != 0, xorigin, yorigin, !transparent);
  }
  if (!loaded) g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
  return kAsyncImageEvent;
}
