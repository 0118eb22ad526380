// Whole-file reads and writes for buffer Save and Load, confined to the save area (read and
// write) and the game directory (read only).
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "platform/console.h"
#include "platform/memory_manager.h"
#include "script/buffer/buffer_private.h"

namespace {

std::string g_SaveDir;
std::string g_GameDir;
bool g_DirsSet = false;

void DefaultDirectories() {
  if (g_DirsSet) return;
  g_DirsSet = true;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] != 0) g_SaveDir = std::string(xdg) + "/player/";
  else if (home != nullptr && home[0] != 0) g_SaveDir = std::string(home) + "/.local/share/player/";
  g_GameDir = "./";
}

// A game file name as a relative path inside one of our directories, or "" when it would leave
// it. Backslashes are the game's separators.
std::string SafeRelative(const char* name) {
  if (name == nullptr || name[0] == 0) return "";
  std::string s(name);
  for (char& c : s)
    if (c == '\\') c = '/';
  if (s[0] == '/') return "";
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    std::string part = s.substr(start, end - start);
    if (part == "..") return "";
    start = end + 1;
  }
  if (s.back() == '/') return "";
  return s;
}

uint8_t* ReadWhole(const std::string& path, int32_t* size) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return nullptr;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return nullptr;
  if (st.st_size > BUFFER_MAX_SIZE) {
    std::fclose(f);
    return nullptr;
  }
  uint32_t n = static_cast<uint32_t>(st.st_size);
  uint8_t* data = static_cast<uint8_t*>(QX_ALLOC(n > 0 ? n : 1, true));
  size_t got = n > 0 ? std::fread(data, 1, n, f) : 0;
  std::fclose(f);
  *size = static_cast<int32_t>(got);
  return data;
}

void MakeParents(const std::string& path) {
  for (size_t i = 1; i < path.size(); ++i) {
    if (path[i] == '/') {
      std::string dir = path.substr(0, i);
      mkdir(dir.c_str(), 0755);
    }
  }
}

}  // namespace

void BufferFiles_SetDirectories(const char* saveDir, const char* gameDir) {
  g_DirsSet = true;
  g_SaveDir = saveDir ? saveDir : "";
  g_GameDir = gameDir ? gameDir : "";
  if (!g_SaveDir.empty() && g_SaveDir.back() != '/') g_SaveDir += '/';
  if (!g_GameDir.empty() && g_GameDir.back() != '/') g_GameDir += '/';
}

uint8_t* BufferFiles_Read(const char* name, int32_t* size) {
  DefaultDirectories();
  *size = 0;
  std::string rel = SafeRelative(name);
  if (rel.empty()) return nullptr;
  if (!g_SaveDir.empty()) {
    if (uint8_t* d = ReadWhole(g_SaveDir + rel, size)) return d;
  }
  if (!g_GameDir.empty()) {
    if (uint8_t* d = ReadWhole(g_GameDir + rel, size)) return d;
  }
  return nullptr;
}

bool BufferFiles_Write(const char* name, const uint8_t* data, int32_t size) {
  DefaultDirectories();
  std::string rel = SafeRelative(name);
  if (rel.empty() || g_SaveDir.empty()) {
    g_pDebugConsole->Output("buffer: refusing to write \"%s\" outside the save area\n",
                            name ? name : "");
    return false;
  }
  std::string path = g_SaveDir + rel;
  MakeParents(path);
  FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) return false;
  bool ok = size <= 0 || std::fwrite(data, 1, static_cast<size_t>(size), f) ==
                             static_cast<size_t>(size);
  if (std::fclose(f) != 0) ok = false;
  return ok;
}
