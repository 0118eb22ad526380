// Directories, the per-run temporary directory, file-name parts and the "#" line-break rule.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/files.h"
#include "base/memory_manager.h"

// Looks up, creates and deletes directories, keeps one temporary directory for the run, and cuts
// file names into parts. Text results are copied by NewString into blocks the caller must free,
// even when the text is empty. The temporary-directory functions share g_TempDir:
// File_CreateTempDirectory fills it, and while it is empty the getters return null and the delete
// does nothing. The functions that split names look only at the text, not at the disk.
static char* NewString(const char* text, size_t length) {
  char* s = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(length + 1), false));
  if (s == nullptr) return nullptr;
  std::memcpy(s, text, length);
  s[length] = 0;
  return s;
}
static char* NewString(const std::string& s) { return NewString(s.data(), s.size()); }

// stat follows symbolic links, so a link that leads to a directory counts as one.
bool Directory_Exists(const char* path) {
  struct stat st;
  return path != nullptr && path[0] != 0 && stat(path, &st) == 0 && S_ISDIR(st.st_mode);
}

bool File_Exists(const char* path) {
  struct stat st;
  return path != nullptr && path[0] != 0 && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

char* File_GetCurrentDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return NewString("");
  return NewString(buf);
}

bool Directory_Create(const char* path) {
  if (path == nullptr || path[0] == 0) return false;
  std::string p = path;
  for (char& c : p)
    if (c == '\\') c = '/';
  if (p.size() > 1 && p.back() == '/') p.pop_back();
  // A drive-sized path ("/", "C:") and an existing directory need nothing.
  if (p.size() < 3 || Directory_Exists(p.c_str())) return true;
  // Create the levels one by one; the depth is bounded by the path's length.
  for (size_t i = 1; i < p.size(); ++i) {
    // For "/a/b/c" this makes "/a" and "/a/b"; the last level is left to the final mkdir. Starting
    // at 1 keeps a leading "/" from giving an empty level.
    if (p[i] != '/') continue;
    std::string level = p.substr(0, i);
    // A failure here is not reported at once: without this level the final mkdir fails too.
    if (!Directory_Exists(level.c_str())) mkdir(level.c_str(), 0755);
  }
  // The second test accepts a directory that something else made in the meantime.
  return mkdir(p.c_str(), 0755) == 0 || Directory_Exists(p.c_str());
}

void File_CreatePathDirectory(const char* path) {
  if (path == nullptr) return;
  const char* cut = std::strrchr(path, '\\');
  if (cut == nullptr) cut = std::strrchr(path, '/');
  if (cut == nullptr) return;
  std::string dir(path, static_cast<size_t>(cut - path));
  if (!dir.empty()) Directory_Create(dir.c_str());
}

// Works depth first, because rmdir removes only empty directories. It stops at the first failure,
// and what was deleted by then stays deleted.
static bool DeleteTree(const std::string& path, int depth) {
  if (depth > 256) return false;  // a bound for pathological trees
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return false;
  bool ok = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
    std::string child = path + "/" + e->d_name;
    struct stat st;
    // lstat does not follow links: a symbolic link to a directory is unlinked itself, and the tree
    // it points to is left alone.
    if (lstat(child.c_str(), &st) != 0) {
      ok = false;
      break;
    }
    if (S_ISDIR(st.st_mode)) {
      ok = DeleteTree(child, depth + 1);
    } else {
      ok = unlink(child.c_str()) == 0;
    }
    if (!ok) break;
  }
  closedir(d);
  return ok && rmdir(path.c_str()) == 0;
}

bool Directory_DeleteTree(const char* path) {
  if (path == nullptr || path[0] == 0) return false;
  return DeleteTree(path, 0);
}

// ---------------------------------------------------------------------------------------------

namespace {
std::string g_TempBase;
std::string g_TempDir;
}  // namespace

bool File_CreateTempDirectory(const char* base) {
  g_TempBase = base != nullptr ? base : "/tmp";
  std::string templ = g_TempBase + "/qx_ttt_XXXXXX";
  std::string buf = templ;
  // mkdtemp replaces the X's inside buf, so afterwards buf holds the real name.
  if (mkdtemp(buf.data()) == nullptr) {
    g_TempDir.clear();
    return false;
  }
  g_TempDir = buf;
  return true;
}

bool File_InitTempDirectory() {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset; otherwise the directory would be made directly under "/".
  if (base == nullptr || base[0] == 0) base = "/tmp";
  return File_CreateTempDirectory(base);
}

char* File_GetTempDirectory() { return g_TempDir.empty() ? nullptr : NewString(g_TempDir); }

// ext is appended as given, so it must bring its own dot: the first call with ".txt" tries
// "a0.txt". The file is not created here.
char* File_GetTempName(const char* ext) {
  if (g_TempDir.empty()) return nullptr;
  // The directory is ours alone, so a counter is as good as a random number and never repeats.
  static unsigned counter = 0;
  for (int tries = 0; tries < 100000; ++tries) {
    std::string name = g_TempDir + "/a" + std::to_string(counter++ % 100000) + (ext != nullptr ? ext : "");
    struct stat st;
    if (stat(name.c_str(), &st) != 0) return NewString(name);
  }
  return nullptr;
}

void File_DeleteTempDirectory() {
  if (!g_TempDir.empty()) Directory_DeleteTree(g_TempDir.c_str());
  // The name is forgotten even if the deletion failed, so a second call does nothing.
  g_TempDir.clear();
}

// ---------------------------------------------------------------------------------------------

static const char* LastSeparator(const char* name) {
  const char* cut = std::strrchr(name, '\\');
  return cut != nullptr ? cut : std::strrchr(name, '/');
}

char* File_ExtractPath(const char* name) {
  if (name == nullptr) return NewString("");
  const char* cut = LastSeparator(name);
  if (cut == nullptr) return NewString("");
  return NewString(name, static_cast<size_t>(cut - name));
}

char* File_ExtractName(const char* name) {
  if (name == nullptr) return NewString("");
  const char* cut = LastSeparator(name);
  return NewString(cut != nullptr ? cut + 1 : name);
}

char* File_ExtractDrive(const char* name) {
  // A drive is "X:" at the start; paths here have none.
  if (name != nullptr && name[0] != 0 && name[1] == ':') return NewString(name, 2);
  return NewString("");
}

// The dot is searched only after the last separator: "a.b/c" gives "", and "x.tar.gz" gives ".gz",
// dot included.
char* File_ExtractExt(const char* name) {
  if (name == nullptr) return NewString("");
  const char* cut = LastSeparator(name);
  const char* base = cut != nullptr ? cut + 1 : name;
  const char* dot = std::strrchr(base, '.');
  return NewString(dot != nullptr ? dot : "");
}

// Shortens the caller's buffer in place by at most one character; a trailing "/" stays.
void Path_RemoveTrailingBackslash(char* path) {
  if (path == nullptr) return;
  size_t n = std::strlen(path);
  if (n > 0 && path[n - 1] == '\\') path[n - 1] = 0;
}

// Rewriting in place works because each step reads at least as many bytes as it writes. The text
// "a\#b#c" becomes "a#b", a carriage return and "c", and the result is 5.
int String_HashToNewline(char* text) {
  if (text == nullptr) return 0;
  char* out = text;
  int count = 0;
  for (const char* in = text; *in != 0;) {
    unsigned char c = static_cast<unsigned char>(*in);
    if (c == '\\' && in[1] == '#') {
      *out++ = '#';
      in += 2;
    } else if (c == '#') {
      *out++ = 13;
      ++in;
    } else {
      *out++ = *in++;
    }
    // Count code points: every byte that does not continue a UTF-8 sequence starts one.
    if ((c & 0xC0) != 0x80) ++count;
  }
  *out = 0;
  return count;
}
