// The game directory, the save area and the two path resolvers.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "base/game_config.h"
#include "base/console.h"
#include "base/files.h"

namespace {

struct Places {
  bool gameDirDone = false, saveDirDone = false, exeDone = false;
  std::string gameDir, saveDir, exePath, programDir;
  bool saveDirValid = false;
  std::vector<std::string> chosenForReading, chosenForSaving;
};
Places g_Places;

std::string CurrentDirectory() {
  char buf[4096];
  if (getcwd(buf, sizeof buf) == nullptr) return "/";
  return buf;
}

bool StartsWithDir(const std::string& full, const std::string& dir, std::string* rest) {
  // dir ends with "/"; a full path equal to the directory itself has an empty rest.
  if (full.compare(0, dir.size(), dir) == 0) {
    *rest = full.substr(dir.size());
    return true;
  }
  if (full.size() + 1 == dir.size() && dir.compare(0, full.size(), full) == 0) {
    rest->clear();
    return true;
  }
  return false;
}

std::string WithSlash(std::string dir) {
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

bool InList(const std::vector<std::string>& list, const std::string& full) {
  for (const std::string& s : list)
    if (strcasecmp(s.c_str(), full.c_str()) == 0) return true;
  return false;
}

// Where a path really leads once every symbolic link is followed. The longest leading part that
// exists is resolved by the system; the parts behind it do not exist (yet) and are appended as
// they stand. False when a part that cannot be resolved still exists (a dangling link or a loop):
// opening it for writing would create whatever it points at.
bool RealLocation(const std::string& path, std::string* real) {
  std::string prefix = path;
  while (!prefix.empty() && prefix.back() == '/' && prefix.size() > 1) prefix.pop_back();
  std::string rest;
  for (;;) {
    if (char* r = realpath(prefix.c_str(), nullptr)) {
      *real = r;
      free(r);
      if (!rest.empty()) *real = WithSlash(*real) + rest;
      return true;
    }
    struct stat st;
    if (lstat(prefix.c_str(), &st) == 0) return false;
    size_t slash = prefix.find_last_of('/');
    if (slash == std::string::npos || prefix == "/") return false;
    std::string part = prefix.substr(slash + 1);
    rest = rest.empty() ? part : part + "/" + rest;
    prefix = slash == 0 ? "/" : prefix.substr(0, slash);
  }
}

// Whether a path of the save area stays, with its links followed, inside the save area or the
// game directory: a link placed in the save area must not let a game write, create or delete a
// file anywhere else.
bool StaysInPlaces(const std::string& path, const char* save) {
  for (const char* dir : {save, GetGameDirectory()})
    if (dir != nullptr && dir[0] != 0 && File_StaysInside(path, dir)) return true;
  return false;
}

void Put(char* out, int capacity, const std::string& text) {
  if (out == nullptr || capacity <= 0) return;
  // A path that does not fit is refused rather than cut, so a cut name never reaches a file.
  if (text.size() >= static_cast<size_t>(capacity)) {
    out[0] = 0;
    return;
  }
  std::memcpy(out, text.c_str(), text.size() + 1);
}

}  // namespace

bool File_StaysInside(const std::string& path, const std::string& directory) {
  std::string real, place, rest;
  if (!RealLocation(path, &real) || !RealLocation(directory, &place)) return false;
  return StartsWithDir(real, WithSlash(place), &rest);
}

std::string File_FullPath(const char* name) {
  std::string n = name != nullptr ? name : "";
  for (char& c : n)
    if (c == '\\') c = '/';
  if (n.empty() || n[0] != '/') n = WithSlash(CurrentDirectory()) + n;
  // Fold "." and ".." so that no name climbs out of a directory by its text.
  std::vector<std::string> parts;
  size_t i = 0;
  while (i <= n.size()) {
    size_t j = n.find('/', i);
    if (j == std::string::npos) j = n.size();
    std::string part = n.substr(i, j - i);
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    i = j + 1;
  }
  std::string full;
  for (const std::string& p : parts) {
    full += '/';
    full += p;
  }
  if (full.empty()) full.push_back('/');
  // Keep a trailing separator: callers name directories that way.
  if (!n.empty() && n.back() == '/' && full != "/") full += '/';
  return full;
}

std::string File_SanitiseComponent(const std::string& name) {
  std::string s = name;
  for (char& c : s)
    if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 32) c = '_';
  if (s.empty() || s == "." || s == "..") return "";
  return s;
}

const char* GetGameDirectory() {
  if (!g_Places.gameDirDone) {
    g_Places.gameDirDone = true;
    std::string name = g_GameFileName;
    for (char& c : name)
      if (c == '\\') c = '/';
    size_t slash = name.find_last_of('/');
    g_Places.gameDir = slash == std::string::npos ? "" : name.substr(0, slash);
    g_Places.gameDir += '/';
  }
  return g_Places.gameDir.c_str();
}

const char* GetSaveDirectory() {
  if (!g_Places.saveDirDone) {
    g_Places.saveDirDone = true;
    std::string base;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    if (xdg != nullptr && xdg[0] == '/') {
      base = xdg;
    } else if (home != nullptr && home[0] == '/') {
      base = std::string(home) + "/.local/share";
    }
    // A name that cannot be one directory level ("", ".", "..") gives way to the file's name.
    std::string game = File_SanitiseComponent(GeneralHeader_GameName());
    if (game.empty()) game = File_SanitiseComponent(GeneralHeader_FileBaseName());
    if (game.empty()) game = "game";
    if (!base.empty()) {
      g_Places.saveDir = WithSlash(base) + game + "/";
      g_Places.saveDirValid = true;
    }
  }
  return g_Places.saveDirValid ? g_Places.saveDir.c_str() : nullptr;
}

const char* GetExePath() {
  if (!g_Places.exeDone) {
    g_Places.exeDone = true;
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    g_Places.exePath = n > 0 ? std::string(buf, static_cast<size_t>(n)) : "";
  }
  return g_Places.exePath.c_str();
}

const char* GetProgramDirectory() { return g_Places.programDir.c_str(); }
void SetProgramDirectory(const char* dir) {
  g_Places.programDir = dir != nullptr && dir[0] != 0 ? WithSlash(File_FullPath(dir)) : "";
}

void Files_ResetDirectories() {
  g_Places.gameDirDone = g_Places.saveDirDone = false;
  g_Places.saveDirValid = false;
  g_Places.gameDir.clear();
  g_Places.saveDir.clear();
}

void File_AddChosenForReading(const char* path) {
  if (path != nullptr) g_Places.chosenForReading.insert(g_Places.chosenForReading.begin(), path);
}
void File_AddChosenForSaving(const char* path) {
  if (path != nullptr) g_Places.chosenForSaving.insert(g_Places.chosenForSaving.begin(), path);
}

void LoadSave_BundlePath(char* out, int capacity, const char* name) {
  if (name == nullptr) return Put(out, capacity, "");
  std::string full = File_FullPath(name), rest;
  // A file the person chose in an open dialog is that file, even in the current directory, which
  // would otherwise stand for the game's directory.
  if (InList(g_Places.chosenForReading, full)) return Put(out, capacity, full);
  if (StartsWithDir(full, WithSlash(CurrentDirectory()), &rest) ||
      (!g_Places.programDir.empty() && StartsWithDir(full, g_Places.programDir, &rest)))
    return Put(out, capacity, std::string(GetGameDirectory()) + rest);
  Put(out, capacity, "");
}

void LoadSave_SavePath(char* out, int capacity, const char* name) {
  if (name == nullptr) return Put(out, capacity, "");
  const char* save = GetSaveDirectory();
  std::string full = File_FullPath(name), rest;
  // Likewise a file chosen in a save dialog is written where the person chose.
  if (InList(g_Places.chosenForSaving, full)) return Put(out, capacity, full);
  if (save != nullptr) {
    const char* redirected = nullptr;
    bool inside = true;
    if (StartsWithDir(full, WithSlash(CurrentDirectory()), &rest)) redirected = "currdir";
    else if (!g_Places.programDir.empty() && StartsWithDir(full, g_Places.programDir, &rest)) redirected = "workdir";
    else inside = StartsWithDir(full, save, &rest);
    if (inside) {
      std::string to = std::string(save) + rest;
      if (!StaysInPlaces(to, save)) {
        g_pDebugConsole->Output("Save location '%s' leads outside the save area through a link: refused\n", to.c_str());
        return Put(out, capacity, "");
      }
      Put(out, capacity, to);
      if (redirected != nullptr)
        g_pDebugConsole->Output("Invalid Save location(%s) - redirected to: '%s'\n", redirected, to.c_str());
      return;
    }
  }
  Put(out, capacity, "");
}
