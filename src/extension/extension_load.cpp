// The EXTN reader. The chunk is untrusted: every record, list and text is read through the
// bounds-checked reader, and the number of records is held to what the chunk can hold, so a
// chunk whose lists point at shared records cannot make the loader build more objects than
// distinct records would give.
#include <cstdint>

#include "base/game_file.h"
#include "extension/extension.h"
#include "extension/extension_package.h"

namespace {

// Smallest sizes of the records: a chunk holding more records than its bytes allow shares
// records between lists, which only a damaged or hostile file does.
constexpr uint64_t kFileRecordBytes = 20;
constexpr uint64_t kFunctionRecordBytes = 24;

struct LoadState {
  const GameChunk& chunk;
  uint64_t recordBytes = 0;  // what the records read so far take at least
};

bool Text(const GameChunk& chunk, uint32_t at, std::string* out, const char* what) {
  uint32_t offset = 0;
  const char* text = nullptr;
  if (!chunk.payload.ReadU32(at, &offset) || !chunk.image.ReadText(offset, &text))
    return GameFile_Error(chunk, "%s: text outside the file", what);
  *out = text != nullptr ? text : "";
  return true;
}

bool Count(LoadState& s, uint64_t bytes) {
  s.recordBytes += bytes;
  if (s.recordBytes > s.chunk.length)
    return GameFile_Error(s.chunk, "more records than the chunk holds (records shared between lists)");
  return true;
}

bool LoadFunction(LoadState& s, uint32_t rec, CExtensionFunction* f) {
  const GameChunk& chunk = s.chunk;
  int32_t id = 0, convention = 0, returnKind = 0, argc = 0;
  if (!Count(s, kFunctionRecordBytes)) return false;
  if (!Text(chunk, rec, &f->name, "function name")) return false;
  if (!chunk.payload.ReadI32(rec + 4, &id) || !chunk.payload.ReadI32(rec + 8, &convention) ||
      !chunk.payload.ReadI32(rec + 12, &returnKind) || !chunk.payload.ReadI32(rec + 20, &argc))
    return GameFile_Error(chunk, "function record %u outside the chunk", rec);
  f->id = id;
  f->idSet = true;
  f->callConvention = convention;
  f->returnKind = returnKind;
  if (!Text(chunk, rec + 16, &f->externalName, "external name")) return false;
  f->argumentCount = argc;
  if (argc > 0) {
    if (!chunk.payload.Contains(rec + 24, 4ull * static_cast<uint32_t>(argc)))
      return GameFile_Error(chunk, "function %s: %d argument kinds outside the chunk", f->name.c_str(), argc);
    // Kinds after the 16th are not kept.
    for (int32_t a = 0; a < argc && a < EXTENSION_ARG_SLOTS; ++a) {
      int32_t kind = 0;
      chunk.payload.ReadI32(rec + 24 + 4 * static_cast<uint32_t>(a), &kind);
      f->SetArgKind(a, kind);
    }
  }
  return true;
}

bool LoadFile(LoadState& s, uint32_t rec, CExtensionFile* file) {
  const GameChunk& chunk = s.chunk;
  if (!Count(s, kFileRecordBytes)) return false;
  if (!Text(chunk, rec, &file->fileName, "file name") ||
      !Text(chunk, rec + 4, &file->finalFunction, "finalisation function") ||
      !Text(chunk, rec + 8, &file->initFunction, "initialisation function"))
    return false;
  GameFileList list;
  if (!chunk.payload.ReadI32(rec + 12, &file->kind) || !chunk.payload.ReadList(rec + 16, &list))
    return GameFile_Error(chunk, "file record %u outside the chunk", rec);
  if (!Count(s, 4ull * list.count)) return false;
  file->SetFunctionCount(static_cast<int>(list.count));
  for (uint32_t k = 0; k < list.count; ++k) {
    uint32_t entry = 0;
    chunk.payload.ReadListEntry(list, k, &entry);
    // A missing record leaves the function in its construction state, out of every table.
    if (entry != 0 && !LoadFunction(s, entry, file->GetFunction(static_cast<int>(k)))) return false;
  }
  return true;
}

bool LoadPackage(LoadState& s, uint32_t rec, CExtensionPackage* package) {
  const GameChunk& chunk = s.chunk;
  if (!Text(chunk, rec, &package->folderName, "folder name") ||
      !Text(chunk, rec + 4, &package->name, "package name"))
    return false;
  GameFileList list;
  if (!chunk.payload.ReadList(rec + 8, &list))
    return GameFile_Error(chunk, "package record %u outside the chunk", rec);
  if (!Count(s, 4ull * list.count)) return false;
  package->SetFileCount(static_cast<int>(list.count));
  for (uint32_t j = 0; j < list.count; ++j) {
    uint32_t entry = 0;
    chunk.payload.ReadListEntry(list, j, &entry);
    if (entry != 0 && !LoadFile(s, entry, package->GetFile(static_cast<int>(j)))) return false;
  }
  return true;
}

}  // namespace

bool Extension_Load(const GameChunk& chunk) {
  Extension_Reset();
  GameFileList list;
  if (!chunk.payload.ReadList(chunk.payload.Begin(), &list))
    return GameFile_Error(chunk, "package list outside the chunk");
  LoadState state{chunk};
  for (uint32_t i = 0; i < list.count; ++i) {
    uint32_t entry = 0;
    chunk.payload.ReadListEntry(list, i, &entry);
    if (entry == 0) {
      Extension_AddPackage(nullptr);
      continue;
    }
    CExtensionPackage* package = new CExtensionPackage();
    Extension_AddPackage(package);
    if (!LoadPackage(state, entry, package)) return false;
  }
  return true;
}
