// The file tables of the file built-ins and the path, listing and number rules they share.
#include "library/file_tables.h"

#include <dirent.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "base/memory_manager.h"

// Numbers given to callers start at 1 in both tables. Entry 0 of the text table belongs to the
// older single-file interface, which shares this storage and its closing rules.
BinaryFileSlot g_BinaryFiles[FILE_SLOT_COUNT];
TextFileSlot g_TextFiles[FILE_SLOT_COUNT];

// Assigning a fresh slot drops the closed pointers along with the in-use flag and last operation,
// so the next file under this number inherits nothing.
void File_CloseBinary(BinaryFileSlot& slot) {
  if (slot.memory != nullptr) FileHandle_Close(slot.memory);
  if (slot.stream != nullptr) fclose(slot.stream);
  slot = BinaryFileSlot();
}

// The open functions also call this on an entry that is already free, so TextReader_Close has to
// accept a reader that was never opened.
void File_CloseText(TextFileSlot& slot) {
  TextReader_Close(&slot.reader);
  if (slot.stream != nullptr) fclose(slot.stream);
  slot = TextFileSlot();
}

// Both loops start at entry 0, so the file of the older interface is closed as well.
void File_ClearTables() {
  for (BinaryFileSlot& slot : g_BinaryFiles) File_CloseBinary(slot);
  for (TextFileSlot& slot : g_TextFiles) File_CloseText(slot);
}

void File_CloseAll() {
  File_ClearTables();
  Ini_CloseAtExit();
  Registry_Clear();
  FileFind_Clear();
}

// Finding a number does not reserve it: the slot stays free until the caller sets inUse, so a
// failed open leaves the number available. The lowest free one wins: with 1 and 3 open, the result
// is 2.
int File_FreeBinaryId() {
  for (int id = 1; id < FILE_SLOT_COUNT; ++id)
    if (!g_BinaryFiles[id].inUse) return id;
  return -1;
}

int File_FreeTextId() {
  for (int id = 1; id < FILE_SLOT_COUNT; ++id)
    if (g_TextFiles[id].state == TEXT_FREE) return id;
  return -1;
}

// --- Paths -------------------------------------------------------------------------------------

std::string File_SavePathOf(const char* name) {
  char buffer[FILE_PATH_BUFFER];
  // Terminated beforehand, so a call that writes nothing yields an empty path, which
  // File_WritablePath and File_OpenStream treat as no file.
  buffer[0] = 0;
  LoadSave_SavePath(buffer, sizeof buffer, name != nullptr ? name : "");
  return buffer;
}

std::string File_BundlePathOf(const char* name) {
  char buffer[FILE_PATH_BUFFER];
  buffer[0] = 0;
  LoadSave_BundlePath(buffer, sizeof buffer, name != nullptr ? name : "");
  return buffer;
}

// The save area wins, so a changed copy hides the game's own file. With None, path still receives
// the save-area name; the return value, not an empty path, tells whether a file was found.
FilePlace File_Resolve(const char* name, std::string* path) {
  std::string save = File_SavePathOf(name);
  if (File_Exists(save.c_str())) {
    *path = save;
    return FilePlace::SaveArea;
  }
  std::string bundle = File_BundlePathOf(name);
  if (File_Exists(bundle.c_str())) {
    *path = bundle;
    return FilePlace::GameDirectory;
  }
  *path = save;
  return FilePlace::None;
}

bool File_CopyWhole(const std::string& from, const std::string& to) {
  uint32_t size = 0;
  uint8_t* data = LoadSave_ReadFileWhole(from.c_str(), &size);
  if (data == nullptr) return false;
  bool ok = LoadSave_WriteFile(to.c_str(), data, size);
  QX_FREE(data);
  return ok;
}

std::string File_WritablePath(const char* name, bool keepContents) {
  std::string save = File_SavePathOf(name);
  if (save.empty()) return save;
  File_CreatePathDirectory(save.c_str());
  // Without this copy, appending would start an empty save-area file that hides the game's
  // contents from then on. A failed copy returns an empty path, so the open fails instead.
  if (keepContents && !File_Exists(save.c_str())) {
    std::string bundle = File_BundlePathOf(name);
    if (File_Exists(bundle.c_str()) && !File_CopyWhole(bundle, save)) return std::string();
  }
  return save;
}

FILE* File_OpenStream(const std::string& path, const char* mode) {
  if (path.empty()) return nullptr;
  // A write never goes through a second link to a file elsewhere.
  if (mode[0] != 'r' || std::strchr(mode, '+') != nullptr) return File_OpenForWriting(path.c_str(), mode);
  struct stat st;
  // On Linux fopen can open a directory for reading, and opening a pipe can block; both are
  // refused here. A missing file passes on to fopen, which fails itself.
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return nullptr;
  return fopen(path.c_str(), mode);
}

// --- Listings ----------------------------------------------------------------------------------

int32_t File_AttributesOf(const std::string& path, const char* name) {
  struct stat st;
  if (path.empty() || stat(path.c_str(), &st) != 0) return -1;
  int32_t bits = 0;
  if (S_ISDIR(st.st_mode)) bits |= FILE_ATTR_DIRECTORY;
  if (S_ISREG(st.st_mode)) bits |= FILE_ATTR_ARCHIVE;
  if (access(path.c_str(), W_OK) != 0) bits |= FILE_ATTR_READONLY;
  if (name != nullptr && name[0] == '.') bits |= FILE_ATTR_HIDDEN;
  return bits;
}

// Only ASCII letters fold, so bytes of multi-byte characters compare exactly. Unsigned values make
// those bytes sort after ASCII.
static unsigned char Folded(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') ? static_cast<unsigned char>(u + 32) : u;
}

// Wildcard match with one remembered star: linear in practice, at worst length × length.
static bool Matches(const char* mask, size_t maskLength, const char* name) {
  size_t m = 0, n = 0, starMask = std::string::npos, starName = 0;
  size_t nameLength = std::strlen(name);
  while (n < nameLength) {
    // A star in the mask is kept out of the literal comparison, otherwise a "*" in the name would
    // use it up as an ordinary character.
    if (m < maskLength && (mask[m] == '?' || (mask[m] != '*' && Folded(mask[m]) == Folded(name[n])))) {
      ++m;
      ++n;
    } else if (m < maskLength && mask[m] == '*') {
      starMask = m++;
      starName = n;
    } else if (starMask != std::string::npos) {
      // The remembered star takes one more character and matching resumes behind it. For "a*b" and
      // "aXbYb" the first "b" matches too early; the star then grows to "XbY" and the last "b"
      // fits.
      m = starMask + 1;
      n = ++starName;
    } else {
      return false;
    }
  }
  while (m < maskLength && mask[m] == '*') ++m;
  return m == maskLength;
}

// For "*.*" the second try uses just "*", so names without a dot match too.
bool File_MaskMatches(const char* mask, const char* name) {
  if (mask == nullptr || name == nullptr) return false;
  size_t length = std::strlen(mask);
  if (Matches(mask, length, name)) return true;
  // "name.*" also names the file without an extension, as the platform's listings do.
  return length >= 2 && mask[length - 2] == '.' && mask[length - 1] == '*' &&
         Matches(mask, length - 2, name);
}

static bool CaseFoldedLess(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Folded(a[i]), y = Folded(b[i]);
    if (x != y) return x < y;
  }
  // Names equal but for case fall through to a byte comparison, so their order is fixed.
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

void File_ListDirectory(const std::string& directory, const char* mask, int32_t attributes,
                        std::vector<std::string>* names) {
  DIR* dir = directory.empty() ? nullptr : opendir(directory.c_str());
  if (dir == nullptr) return;
  std::vector<std::string> found;
  while (dirent* entry = readdir(dir)) {
    const char* name = entry->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (!File_MaskMatches(mask, name)) continue;
    int32_t bits = File_AttributesOf(directory + "/" + name, name);
    if (bits < 0) continue;  // a dangling link
    // Directories need their own bit. Files are all taken when no other bit is requested, so 0
    // lists files and 16 lists files and directories, while 2 lists only hidden files.
    bool taken = (bits & FILE_ATTR_DIRECTORY) != 0
                     ? (attributes & FILE_ATTR_DIRECTORY) != 0
                     : ((attributes & ~FILE_ATTR_DIRECTORY) == 0 ||
                        (attributes & bits & FILE_ATTR_ANY) != 0);
    if (taken) found.push_back(name);
  }
  closedir(dir);
  // The directory gives its names in no useful order; a listing gives them sorted.
  std::sort(found.begin(), found.end(), CaseFoldedLess);
  for (std::string& name : found) names->push_back(std::move(name));
}

// --- Numbers -----------------------------------------------------------------------------------

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns the bytes used, by which file_text_read_real advances its position; 0 means no number.
// "12.5e+x" gives 12.5 and 4, leaving "e+x" unread.
size_t Text_ReadDecimal(const char* text, size_t length, double* value) {
  *value = 0.0;
  if (text == nullptr) return 0;
  size_t i = 0;
  if (i < length && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < length && IsDigit(text[i])) ++i, ++digits;
  if (i < length && text[i] == '.') {
    ++i;
    while (i < length && IsDigit(text[i])) ++i, ++digits;
  }
  // Digits on either side of the point suffice: ".5" and "5." count, "-." does not.
  if (digits == 0) return 0;
  // An exponent counts only when digits follow its letter and sign.
  if (i < length && (text[i] == 'e' || text[i] == 'E')) {
    size_t j = i + 1;
    if (j < length && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < length && IsDigit(text[j])) {
      while (j < length && IsDigit(text[j])) ++j;
      i = j;
    }
  }
  // The conversion itself in the "C" locale, whatever locale the process runs in.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // The copy ends the text exactly at the accepted span, so strtod cannot read further: "0x10"
  // gives 0, not 16.
  std::string span(text, i);
  *value = cLocale != nullptr ? strtod_l(span.c_str(), nullptr, cLocale) : strtod(span.c_str(), nullptr);
  return i;
}

// The used length is dropped, so "12abc" gives 12 and "abc" gives 0.
double Text_ToDecimal(const char* text) {
  if (text == nullptr) return 0.0;
  while (*text == ' ' || (*text >= 9 && *text <= 13)) ++text;
  double value = 0.0;
  Text_ReadDecimal(text, std::strlen(text), &value);
  return value;
}
