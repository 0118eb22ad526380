// The background table: every background by index, the BGND chunk reader, the name lookups and
// the run-time operations behind the background built-ins. Slots are never reused.
#include <cstdio>
#include <cstring>
#include <vector>

#include "graphics/background.h"
#include "graphics/sprite.h"
#include "base/console.h"
#include "script/variables/constants.h"
#include "world/resource_query.h"

namespace {

struct BackgroundSlot {
  CBackground* background = nullptr;
  char* name = nullptr;
};

// Held through a pointer that is never freed: the table stays reachable (and its resources
// owned) after static destructors run at exit, when the graphics may already be gone.
std::vector<BackgroundSlot>& g_backgrounds = *new std::vector<BackgroundSlot>();

void FreeSlot(BackgroundSlot& slot) {
  delete slot.background;
  delete[] slot.name;
  slot.background = nullptr;
  slot.name = nullptr;
}

int AddSlot() {
  int index = static_cast<int>(g_backgrounds.size());
  char name[48];
  std::snprintf(name, sizeof name, "__newbackground%d", index);
  g_backgrounds.push_back(BackgroundSlot{new CBackground(), Sprite_CopySlotName(name)});
  return index;
}

bool QueryBackground(int index, int32_t* width, int32_t* height) {
  CBackground* b = Background_Data(index);
  if (b == nullptr) return false;
  *width = b->GetWidth();
  *height = b->GetHeight();
  return true;
}

}  // namespace

void Background_Init() {
  Background_FreeTextures();
  World_SetBackgroundQuery(QueryBackground);
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_BACKGROUND, Background_Find);
}

bool Background_Load(const GameChunk& chunk) {
  Background_FreeTextures();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad background list");
  g_backgrounds.resize(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad background list entry %u", i);
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.image.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "background %u has a bad name", i);
    BackgroundSlot& slot = g_backgrounds[i];
    slot.background = new CBackground();
    slot.name = Sprite_CopySlotName(name != nullptr ? name : "");
    if (!slot.background->LoadFromChunk(chunk, rec)) return false;
  }
  World_SetBackgroundQuery(QueryBackground);
  return true;
}

void Background_InitTextures() {
  for (BackgroundSlot& slot : g_backgrounds)
    if (slot.background != nullptr) slot.background->ResolveEntry();
}

void Background_FreeTextures() {
  for (BackgroundSlot& slot : g_backgrounds) FreeSlot(slot);
  g_backgrounds.clear();
}

void Background_FreeAll() { Background_FreeTextures(); }

int Background_Count() { return static_cast<int>(g_backgrounds.size()); }

bool Background_Exists(int index) { return Background_Data(index) != nullptr; }

CBackground* Background_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_backgrounds.size()) return nullptr;
  return g_backgrounds[static_cast<size_t>(index)].background;
}

const char* Background_Name(int index) {
  if (!Background_Exists(index) || g_backgrounds[static_cast<size_t>(index)].name == nullptr) return "<undefined>";
  return g_backgrounds[static_cast<size_t>(index)].name;
}

int Background_Find(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < g_backgrounds.size(); ++i)
    if (g_backgrounds[i].background != nullptr && g_backgrounds[i].name != nullptr &&
        std::strcmp(g_backgrounds[i].name, name) == 0)
      return static_cast<int>(i);
  return -1;
}

int Background_Add(const char* file, bool transparent, bool smooth, bool preload) {
  if (file == nullptr) return -1;
  if (Sprite_IsUrl(file)) {
    // No HTTP layer in this build: the background stays empty, as a failed request leaves it.
    int index = AddSlot();
    g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", file);
    return index;
  }
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  return g_backgrounds[static_cast<size_t>(index)].background->LoadFromFile(path, transparent, smooth, preload, false)
             ? index
             : -1;
}

bool Background_Replace(int index, const char* file, bool transparent, bool smooth, bool preload) {
  if (file == nullptr || index < 0 || static_cast<size_t>(index) >= g_backgrounds.size() || Sprite_IsUrl(file)) return false;
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  BackgroundSlot& slot = g_backgrounds[static_cast<size_t>(index)];
  if (slot.background == nullptr) slot.background = new CBackground();
  return slot.background->LoadFromFile(path, transparent, smooth, preload, false);
}

int Background_AddAlpha(const char* file, bool preload) {
  char path[4096];
  if (file == nullptr || !Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  return g_backgrounds[static_cast<size_t>(index)].background->LoadFromFile(path, true, false, preload, true) ? index
                                                                                                              : -1;
}

bool Background_ReplaceAlpha(int index, const char* file, bool preload) {
  char path[4096];
  if (file == nullptr || index < 0 || static_cast<size_t>(index) >= g_backgrounds.size()) return false;
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  BackgroundSlot& slot = g_backgrounds[static_cast<size_t>(index)];
  if (slot.background == nullptr) slot.background = new CBackground();
  return slot.background->LoadFromFile(path, true, false, preload, true);
}

bool Background_Delete(int index) {
  if (!Background_Exists(index)) return false;
  FreeSlot(g_backgrounds[static_cast<size_t>(index)]);
  return true;
}

int Background_Duplicate(int index) {
  if (!Background_Exists(index)) return -1;
  int copy = AddSlot();
  CBackground* b = g_backgrounds[static_cast<size_t>(copy)].background;
  b->Assign(*Background_Data(index));
  if (b->Bitmap() == nullptr) b->MakeBitmapFromTexture();
  return copy;
}

bool Background_Assign(int target, int source) {
  if (target < 0 || static_cast<size_t>(target) >= g_backgrounds.size() || !Background_Exists(source)) return false;
  BackgroundSlot& slot = g_backgrounds[static_cast<size_t>(target)];
  if (slot.background == nullptr) slot.background = new CBackground();
  slot.background->Assign(*Background_Data(source));
  return true;
}

int Background_AddEmpty() { return AddSlot(); }

int Background_HttpResult(int index, uint32_t flags, const char* url, int httpStatus, const uint8_t* data,
                          uint32_t size, int resultMap) {
  bool gotData = data != nullptr && size > 0;
  Sprite_FillUrlResult(resultMap, url, index, httpStatus, gotData);
  CBackground* background = Background_Data(index);
  bool loaded = httpStatus == 200 && gotData && background != nullptr &&
                background->LoadFromImageData(data, size, (flags & kUrlTransparent) != 0, (flags & kUrlSmooth) != 0,
                                              (flags & kUrlPreload) != 0, false);
  if (!loaded) g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
  return kAsyncImageEvent;
}
