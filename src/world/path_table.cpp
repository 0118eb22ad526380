// The path table: every path of the game by index with its name, filled from the PATH chunk and
// grown by the path built-ins. Slots are never reused; a deleted path leaves an empty slot.
#include <cstdio>

#include "base/resource_table.h"
#include "script/builtin_args.h"
#include "script/variables/constants.h"
#include "world/path.h"

namespace {

// Held through a pointer that is never freed, as the other resource tables: the paths stay
// reachable after static destructors have run at exit.
ResourceTable<CPath>& g_paths = *new ResourceTable<CPath>();

int AddSlot(CPath* path) {
  char name[48];
  std::snprintf(name, sizeof name, "__newpath%d", g_paths.Count());
  return g_paths.Add(path, name);
}

}  // namespace

void Path_Init() {
  Path_Clear();
  Code_Constant_SetResourceFinder(CONSTANT_RESOURCE_PATH, Path_Find);
}

void Path_Clear() { g_paths.Clear(); }

bool Path_Load(const GameChunk& chunk) {
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.offset, &list)) return GameFile_Error(chunk, "bad path list");
  g_paths.Reset(static_cast<int>(list.count));
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t rec = 0;
    if (!chunk.payload.ReadListEntry(list, i, &rec)) return GameFile_Error(chunk, "bad path list entry %u", i);
    if (rec == 0) continue;
    uint32_t nameOffset = 0;
    const char* name = nullptr;
    if (!chunk.payload.ReadU32(rec, &nameOffset) || !chunk.image.ReadText(nameOffset, &name))
      return GameFile_Error(chunk, "path %u has a bad name", i);
    auto* path = new CPath();
    if (!path->LoadFromChunk(chunk, rec)) {
      delete path;
      return false;
    }
    int index = static_cast<int>(i);
    g_paths.Put(index, path);
    g_paths.SetName(index, name != nullptr ? name : "");
  }
  return true;
}

bool Path_Exists(int index) { return g_paths.Get(index) != nullptr; }

CPath* Path_Data(int index) { return g_paths.Get(index); }

const char* Path_Name(int index) {
  const char* name = g_paths.Name(index);
  return name != nullptr ? name : "<undefined>";
}

int Path_Find(const char* name) { return g_paths.Find(name); }

int Path_Count() { return g_paths.Count(); }

int Path_Add() { return AddSlot(new CPath()); }

int Path_Duplicate(int index) {
  const CPath* source = Path_Data(index);
  if (source == nullptr) return -1;
  auto* copy = new CPath();
  copy->Assign(*source);
  return AddSlot(copy);
}

bool Path_Assign(int destination, int source) {
  const CPath* from = Path_Data(source);
  if (from == nullptr || !g_paths.InRange(destination)) return false;
  if (destination == source) {
    Builtin_ReportRuntime("ERROR: Can not assign a path to itself!", false);
    return false;
  }
  if (g_paths.Get(destination) == nullptr) g_paths.Put(destination, new CPath());
  g_paths.Get(destination)->Assign(*from);
  return true;
}

bool Path_Delete(int index) { return g_paths.Delete(index); }
