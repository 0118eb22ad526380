// The sprite table: every sprite of the game by index, the SPRT chunk reader, the name lookups,
// and the run-time operations behind the sprite built-ins (add, replace, duplicate, assign,
// delete). Slots are never reused; a deleted slot stays empty.
#include <cstdio>
#include <cstring>
#include <string>

#include "graphics/sprite.h"
#include "base/console.h"
#include "base/files.h"
#include "script/ds/ds_map.h"
#include "script/variables/constants.h"
#include "world/resource_query.h"

namespace {

struct SpriteSlot {
  CSprite* sprite = nullptr;
  char* name = nullptr;
};

// Held through a pointer that is never freed: the table stays reachable (and its resources
// owned) after static destructors run at exit, when the graphics may already be gone.
std::vector<SpriteSlot>& g_sprites = *new std::vector<SpriteSlot>();

void FreeSlot(SpriteSlot& slot) {
  delete slot.sprite;
  delete[] slot.name;
  slot.sprite = nullptr;
  slot.name = nullptr;
}

// A new slot at the end with its run-time name and an empty sprite.
int AddSlot() {
  int index = static_cast<int>(g_sprites.size());
  char name[48];
  std::snprintf(name, sizeof name, "__newsprite%d", index);
  SpriteSlot slot;
  slot.name = Sprite_CopySlotName(name);
  slot.sprite = new CSprite();
  slot.sprite->m_index = index;
  slot.sprite->m_name = slot.name;
  g_sprites.push_back(slot);
  return index;
}

void DropLastSlot() {
  if (g_sprites.empty()) return;
  FreeSlot(g_sprites.back());
  g_sprites.pop_back();
}


// What the instance code needs to know of a sprite.
bool QuerySprite(int index, SpriteGeometry* out) {
  CSprite* s = Sprite_Data(index);
  if (s == nullptr) return false;
  out->width = s->m_width;
  out->height = s->m_height;
  out->xorigin = s->m_xorigin;
  out->yorigin = s->m_yorigin;
  out->bboxLeft = s->m_bboxLeft;
  out->bboxTop = s->m_bboxTop;
  out->bboxRight = s->m_bboxRight;
  out->bboxBottom = s->m_bboxBottom;
  out->imageCount = s->m_frameCount;
  out->precise = s->m_masksBuilt != 0;
  return true;
}

}  // namespace

bool Sprite_IsUrl(const char* file) {
  return std::strncmp(file, "http://", 7) == 0 || std::strncmp(file, "https://", 8) == 0;
}

char* Sprite_CopySlotName(const char* text) {
  size_t n = std::strlen(text);
  char* copy = new char[n + 1];
  std::memcpy(copy, text, n + 1);
  return copy;
}

bool Sprite_FindFile(const char* file, char* out, size_t outSize) {
  if (file == nullptr || *file == 0 || outSize == 0) return false;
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

void Sprite_Init() {
  Sprite_DeleteAll();
  World_SetSpriteQuery(QuerySprite);
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_SPRITE, Sprite_Find);
}

bool Sprite_Load(const GameChunk& chunk) {
  Sprite_DeleteAll();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad sprite list");
  g_sprites.resize(list.count);
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad sprite list entry %u", i);
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.image.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "sprite %u has a bad name", i);
    CSprite* sprite = new CSprite();
    SpriteSlot& slot = g_sprites[i];
    slot.sprite = sprite;
    slot.name = Sprite_CopySlotName(name != nullptr ? name : "");
    if (!sprite->LoadFromChunk(chunk, rec)) return false;
    sprite->m_index = static_cast<int32_t>(i);
    sprite->m_name = slot.name;
  }
  World_SetSpriteQuery(QuerySprite);
  return true;
}

void Sprite_InitTextures() {
  for (SpriteSlot& slot : g_sprites) {
    if (slot.sprite == nullptr) continue;
    slot.sprite->ResolveEntries();
    if (!slot.sprite->UsesFileEntries()) {
      slot.sprite->InitTexture();
      slot.sprite->InitLocalTPE();
    }
  }
}

int Sprite_Count() { return static_cast<int>(g_sprites.size()); }

bool Sprite_Exists(int index) { return Sprite_Data(index) != nullptr; }

CSprite* Sprite_Data(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_sprites.size()) return nullptr;
  return g_sprites[static_cast<size_t>(index)].sprite;
}

const char* Sprite_Name(int index) {
  if (index < 0 || static_cast<size_t>(index) >= g_sprites.size() || g_sprites[static_cast<size_t>(index)].name == nullptr)
    return "<undefined>";
  return g_sprites[static_cast<size_t>(index)].name;
}

int Sprite_Find(const char* name) {
  if (name == nullptr) return -1;
  for (size_t i = 0; i < g_sprites.size(); ++i)
    if (g_sprites[i].sprite != nullptr && g_sprites[i].name != nullptr && std::strcmp(g_sprites[i].name, name) == 0)
      return static_cast<int>(i);
  return -1;
}

int Sprite_Add(const char* file, int frames, bool precise, bool transparent, bool smooth, bool preload, int xorigin,
               int yorigin) {
  if (file == nullptr) return -1;
  int index = AddSlot();
  if (Sprite_IsUrl(file)) {
    // No HTTP layer in this build: the sprite stays empty, as a failed request leaves it.
    g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", file);
    return index;
  }
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path)) {
    DropLastSlot();
    return -1;
  }
  if (!g_sprites[static_cast<size_t>(index)].sprite->LoadFromFile(path, frames, precise, transparent, smooth, preload,
                                                                  xorigin, yorigin, !transparent)) {
    DropLastSlot();
    return -1;
  }
  return index;
}

bool Sprite_Replace(int index, const char* file, int frames, bool precise, bool transparent, bool smooth,
                    bool preload, int xorigin, int yorigin) {
  if (file == nullptr || index < 0 || static_cast<size_t>(index) >= g_sprites.size()) return false;
  if (Sprite_IsUrl(file)) return false;
  char path[4096];
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  SpriteSlot& slot = g_sprites[static_cast<size_t>(index)];
  if (slot.sprite == nullptr) {
    slot.sprite = new CSprite();
    if (slot.name == nullptr) {
      char name[48];
      std::snprintf(name, sizeof name, "__newsprite%d", index);
      slot.name = Sprite_CopySlotName(name);
    }
  }
  slot.sprite->m_index = index;
  slot.sprite->m_name = slot.name;
  return slot.sprite->LoadFromFile(path, frames, precise, transparent, smooth, preload, xorigin, yorigin, !transparent);
}

int Sprite_AddAlpha(const char* file, int frames, bool precise, bool preload, int xorigin, int yorigin) {
  char path[4096];
  if (file == nullptr || !Sprite_FindFile(file, path, sizeof path)) return -1;
  int index = AddSlot();
  if (!g_sprites[static_cast<size_t>(index)].sprite->LoadFromFile(path, frames, precise, true, false, preload,
                                                                  xorigin, yorigin, true)) {
    DropLastSlot();
    return -1;
  }
  return index;
}

bool Sprite_ReplaceAlpha(int index, const char* file, int frames, bool precise, bool preload, int xorigin,
                         int yorigin) {
  char path[4096];
  if (file == nullptr || index < 0 || static_cast<size_t>(index) >= g_sprites.size()) return false;
  if (!Sprite_FindFile(file, path, sizeof path)) return false;
  SpriteSlot& slot = g_sprites[static_cast<size_t>(index)];
  if (slot.sprite == nullptr) slot.sprite = new CSprite();
  slot.sprite->m_index = index;
  slot.sprite->m_name = slot.name;
  return slot.sprite->LoadFromFile(path, frames, precise, true, false, preload, xorigin, yorigin, true);
}

bool Sprite_Delete(int index) {
  if (!Sprite_Exists(index)) return false;
  FreeSlot(g_sprites[static_cast<size_t>(index)]);
  return true;
}

int Sprite_Duplicate(int index) {
  CSprite* source = Sprite_Data(index);
  if (source == nullptr) return -1;
  int copyIndex = AddSlot();
  CSprite* copy = g_sprites[static_cast<size_t>(copyIndex)].sprite;
  copy->Assign(*Sprite_Data(index));
  if (!copy->HasBitmaps() && copy->UsesFileEntries() && copy->ReadBackFrames()) copy->OwnFrames();
  copy->m_index = copyIndex;
  copy->m_name = g_sprites[static_cast<size_t>(copyIndex)].name;
  return copyIndex;
}

bool Sprite_Assign(int target, int source) {
  if (target < 0 || source < 0 || static_cast<size_t>(target) >= g_sprites.size() ||
      static_cast<size_t>(source) >= g_sprites.size())
    return false;
  CSprite* from = g_sprites[static_cast<size_t>(source)].sprite;
  if (from == nullptr) return false;
  SpriteSlot& slot = g_sprites[static_cast<size_t>(target)];
  if (slot.sprite == nullptr) slot.sprite = new CSprite();
  slot.sprite->Assign(*from);
  slot.sprite->m_index = target;
  slot.sprite->m_name = slot.name;
  return true;
}

int Sprite_AddEmpty() { return AddSlot(); }

void Sprite_DeleteAll() {
  for (SpriteSlot& slot : g_sprites) FreeSlot(slot);
  g_sprites.clear();
}

void Sprite_Shutdown() { Sprite_DeleteAll(); }

void Sprite_FillUrlResult(int resultMap, const char* url, int index, int httpStatus, bool gotData) {
  if (resultMap < 0) return;
  DS_Map_AddString(resultMap, "filename", url != nullptr ? url : "");
  DS_Map_AddReal(resultMap, "id", index);
  DS_Map_AddReal(resultMap, "http_status", httpStatus);
  DS_Map_AddReal(resultMap, "status", gotData ? 0.0 : -1.0);
}

int Sprite_HttpResult(int index, int frames, int xorigin, int yorigin, uint32_t flags, const char* url,
                      int httpStatus, const uint8_t* data, uint32_t size, int resultMap) {
  bool gotData = data != nullptr && size > 0;
  Sprite_FillUrlResult(resultMap, url, index, httpStatus, gotData);
  CSprite* sprite = Sprite_Data(index);
  bool loaded = false;
  if (httpStatus == 200 && gotData && sprite != nullptr) {
    bool transparent = (flags & kUrlTransparent) != 0;
    loaded = sprite->LoadFromImageData(data, size, frames, (flags & kUrlPrecise) != 0, transparent,
                                       (flags & kUrlSmooth) != 0, xorigin, yorigin, !transparent);
  }
  if (!loaded) g_pDebugConsole->Output("Failed to decode data in Sprite_Add %s\n", url != nullptr ? url : "");
  return kAsyncImageEvent;
}
