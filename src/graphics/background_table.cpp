// The background table: every background by index, the BGND chunk reader, the name lookups and
// the run-time operations behind the background built-ins. Slots are never reused.
#include <cstdio>

#include "graphics/background.h"
#include "graphics/sprite.h"
#include "base/console.h"
#include "base/resource_table.h"
#include "script/variables/constants.h"

namespace {

// Held through a pointer that is never freed: the table stays reachable (and its resources
// owned) after static destructors run at exit, when the graphics may already be gone.
ResourceTable<CBackground>& g_backgrounds = *new ResourceTable<CBackground>();

// The name uses the count before the slot is added: with 12 slots in the table the new one is
// called __newbackground12. The table takes over the new object.
int AddSlot() {
  char name[48];
  std::snprintf(name, sizeof name, "__newbackground%d", g_backgrounds.Count());
  return g_backgrounds.Add(new CBackground(), name);
}

// The background of a slot in range, made empty when the slot holds none.
CBackground* SlotBackground(int index) {
  // The index must already be in range, which the callers check with InRange. Only a null slot
  // gets a new object, so an existing background keeps its address.
  if (g_backgrounds.Get(index) == nullptr) g_backgrounds.Put(index, new CBackground());
  return g_backgrounds.Get(index);
}

// Packs the three options into bits that travel with the request. Background_HttpResult unpacks
// the same bits when the reply arrives, so both ends must agree on the constants.
ImageRequest UrlRequest(int index, bool transparent, bool smooth, bool preload) {
  ImageRequest r;
  r.kind = ImageRequest::kBackground;
  r.index = index;
  r.flags = (transparent ? kUrlTransparent : 0) | (smooth ? kUrlSmooth : 0) | (preload ? kUrlPreload : 0);
  return r;
}

}  // namespace

// Starts from an empty table and registers the name lookup through which background names resolve
// to indices.
void Background_Init() {
  Background_FreeTextures();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_BACKGROUND, Background_Find);
}

// The old table is cleared before anything is read, so a failed load never leaves the previous
// game's backgrounds behind. Texture-page entries are not resolved here; Background_InitTextures
// does that in a later pass.
bool Background_Load(const GameChunk& chunk) {
  Background_FreeTextures();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad background list");
  g_backgrounds.Reset(static_cast<int>(list.count));
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad background list entry %u", i);
    // A zero offset marks an unused index. The slot stays null but keeps its place: with the
    // second of three entries zero, indices 0 and 2 exist and 1 does not.
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    // The record's first word is the file offset of the name, not the name itself.
    if (!chunk.image.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "background %u has a bad name", i);
    int index = static_cast<int>(i);
    g_backgrounds.Put(index, new CBackground());
    g_backgrounds.SetName(index, name != nullptr ? name : "");
    if (!g_backgrounds.Get(index)->LoadFromChunk(chunk, rec)) return false;
  }
  return true;
}

// Must run after both Background_Load and the reading of the TPAG chunk, since the entries are
// looked up among the texture pages.
void Background_InitTextures() {
  g_backgrounds.ForEach([](int, CBackground* background) { background->ResolveEntry(); });
}

// Clears the table itself, not just the textures, so background pointers obtained earlier must not
// be used afterwards.
void Background_FreeTextures() { g_backgrounds.Clear(); }

void Background_FreeAll() { Background_FreeTextures(); }

int Background_Count() { return g_backgrounds.Count(); }

// An index inside the table whose slot is empty counts as not existing.
bool Background_Exists(int index) { return Background_Data(index) != nullptr; }

CBackground* Background_Data(int index) { return g_backgrounds.Get(index); }

const char* Background_Name(int index) {
  const char* name = g_backgrounds.Name(index);
  return name != nullptr ? name : "<undefined>";
}

int Background_Find(const char* name) { return g_backgrounds.Find(name); }

int Background_Add(const char* file, bool transparent, bool smooth, bool preload) {
  if (file == nullptr) return -1;
  if (Sprite_IsUrl(file)) {
    // The background stays empty until the reply fills it.
    int index = AddSlot();
    ImageRequest_Start(file, UrlRequest(index, transparent, smooth, preload));
    return index;
  }
  char path[4096];
  // The search comes before AddSlot, so a file that is not found uses up no index.
  if (!Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  return g_backgrounds.Get(index)->LoadFromFile(path, transparent, smooth, preload, false) ? index : -1;
}

bool Background_Replace(int index, const char* file, bool transparent, bool smooth, bool preload) {
  if (file == nullptr || !g_backgrounds.InRange(index)) return false;
  if (Sprite_IsUrl(file)) {
    // As for sprites: the background keeps its image until the reply replaces it; false at once.
    ImageRequest_Start(file, UrlRequest(index, transparent, smooth, preload));
    return false;
  }
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  // SlotBackground lets an in-range slot that was emptied be filled again under its old index.
  return SlotBackground(index)->LoadFromFile(path, transparent, smooth, preload, false);
}

// Fixes transparent to true and smooth to false, and keeps the alpha stored in the file. There is
// no URL branch, so only files that Sprite_FindFile finds can be loaded.
int Background_AddAlpha(const char* file, bool preload) {
  char path[4096];
  if (file == nullptr || !Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  return g_backgrounds.Get(index)->LoadFromFile(path, true, false, preload, true) ? index : -1;
}

bool Background_ReplaceAlpha(int index, const char* file, bool preload) {
  char path[4096];
  if (file == nullptr || !g_backgrounds.InRange(index)) return false;
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  return SlotBackground(index)->LoadFromFile(path, true, false, preload, true);
}

bool Background_Delete(int index) { return g_backgrounds.Delete(index); }

int Background_Duplicate(int index) {
  if (!Background_Exists(index)) return -1;
  int copy = AddSlot();
  CBackground* b = g_backgrounds.Get(copy);
  b->Assign(*Background_Data(index));
  // A source that draws from a texture page may have no bitmap to copy. The duplicate then gets
  // its pixels from the texture.
  if (b->Bitmap() == nullptr) b->MakeBitmapFromTexture();
  return copy;
}

// The target needs only a slot in range, which is filled if empty; the source must hold a
// background.
bool Background_Assign(int target, int source) {
  if (!g_backgrounds.InRange(target) || !Background_Exists(source)) return false;
  SlotBackground(target)->Assign(*Background_Data(source));
  return true;
}

int Background_AddEmpty() { return AddSlot(); }

int Background_HttpResult(int index, uint32_t flags, const char* url, int httpStatus, const uint8_t* data,
                          uint32_t size, int resultMap) {
  bool gotData = data != nullptr && size > 0;
  // The result map is filled before decoding and whatever the status, so the script's event can
  // see failed requests too.
  Sprite_FillUrlResult(resultMap, url, index, httpStatus, gotData);
  CBackground* background = Background_Data(index);
  // The slot is looked up again on arrival because the background may have been deleted while the
  // request ran. A null slot, another status or an empty body skips the decoding.
  bool loaded = httpStatus == 200 && gotData && background != nullptr &&
                background->LoadFromImageData(data, size, (flags & kUrlTransparent) != 0, (flags & kUrlSmooth) != 0,
                                              (flags & kUrlPreload) != 0, false);
  if (!loaded) g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
  return kAsyncImageEvent;
}
