// The zip unpacker over libzip.
#include "base/unzip.h"

#include <zip.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/files.h"

namespace {

// Whether an entry name would leave the destination folder.
bool Escapes(const char* name) {
  if (name[0] == '/' || name[0] == '\\') return true;
  if (std::isalpha(static_cast<unsigned char>(name[0])) && name[1] == ':') return true;
  // Two dots in a row anywhere are enough, so a plain name such as "notes..txt" is refused too.
  return std::strstr(name, "..") != nullptr;
}

// Copies the open entry into the file at path, piece by piece; the bytes read, or -1 when the
// file could not be written.
int64_t CopyEntry(zip_file_t* entry, const char* path) {
  // fopen creates the file but not its folders, so these have to exist first.
  File_CreatePathDirectory(path);
  FILE* out = std::fopen(path, "wb");
  if (out == nullptr) return -1;
  char piece[65536];
  int64_t total = 0;
  bool ok = true;
  for (;;) {
    zip_int64_t n = zip_fread(entry, piece, sizeof piece);
    // End of data (0) and a read error (negative) both stop here; Command_Unzip notices a
    // shortfall by comparing the total with the declared size.
    if (n <= 0) break;
    if (std::fwrite(piece, 1, static_cast<size_t>(n), out) != static_cast<size_t>(n)) {
      ok = false;
      break;
    }
    total += n;
  }
  // Closing flushes the buffered bytes, so a full disk may show up just here.
  if (std::fclose(out) != 0) ok = false;
  return ok ? total : -1;
}

}  // namespace

int32_t Command_Unzip(const char* zipFile, const char* destination, int32_t maxNames, int32_t nameStride,
                      char* names) {
  int error = 0;
  zip_t* archive = zipFile != nullptr ? zip_open(zipFile, ZIP_RDONLY, &error) : nullptr;
  if (archive == nullptr) {
    g_pDebugConsole->Output("Unable to open %s for decompression\n", zipFile != nullptr ? zipFile : "");
    return 0;
  }
  const char* dest = destination != nullptr ? destination : "";
  zip_int64_t count = zip_get_num_entries(archive, 0);
  if (count < 0 || count > INT32_MAX) count = 0;
  for (zip_int64_t i = 0; i < count; ++i) {
    const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0);
    if (name == nullptr) continue;
    std::string target = std::string(dest) + "/" + name;
    // The slot follows the entry's index in the archive, not the number of files written: with a
    // stride of 64, entry 3 goes to offset 192. It is filled before the checks below, so skipped
    // entries are listed as well, while an entry without a name leaves its slot untouched.
    if (names != nullptr && i < maxNames && nameStride > 0)
      std::snprintf(names + i * static_cast<int64_t>(nameStride), static_cast<size_t>(nameStride), "%s",
                    target.c_str());
    if (Escapes(name)) {
      g_pDebugConsole->Output("UNZIP: skipped the entry %s, which leaves the destination folder\n", name);
      continue;
    }
    zip_stat_t stat;
    zip_stat_init(&stat);
    // Entries of size 0, which include folder entries, produce no file; folders come into being
    // through the files inside them.
    if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &stat) != 0 || stat.size == 0) continue;
    zip_file_t* entry = zip_fopen_index(archive, static_cast<zip_uint64_t>(i), 0);
    if (entry == nullptr) continue;
    char path[FILE_PATH_CAPACITY] = "";
    LoadSave_SavePath(path, sizeof path, target.c_str());
    // The path starts out as "", so one that is still empty after LoadSave_SavePath counts as a
    // failed write and no file is opened.
    int64_t written = path[0] != '\0' ? CopyEntry(entry, path) : -1;
    zip_fclose(entry);
    if (written < 0)
      g_pDebugConsole->Output("UNZIP: Failed to write compressed file entry :o\n");
    else if (static_cast<zip_uint64_t>(written) < stat.size)
      std::printf("read underflow detected\n");
  }
  zip_close(archive);
  // Counts the archive's entries, including the skipped and failed ones.
  return static_cast<int32_t>(count);
}
