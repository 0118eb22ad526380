/*
 * Sends dialog requests to a table of back-end functions and prepares the plain data those dialogs
 * show. The front doors turn null texts into empty ones, choose a back end afresh on every call
 * and pass its answer straight back. A forced back end held in one atomic pointer beats the
 * automatic choice, which depends on SDL's video state, or on the environment for the two dialogs
 * that may run before SDL has started. The rest is free of that state: path joining, text
 * wrapping, and file listing with its split into pages.
 */
#include "os/dialog/dialog.h"

#include <SDL.h>

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Null means the automatic choice. Only the pointer is kept, so a forced table must outlive its
// use.
std::atomic<const DialogBackend*> g_forced{nullptr};

bool RealDisplayAvailable() {
  if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return false;
  // SDL's "offscreen" and "dummy" drivers initialise like real ones but show nothing, so a box
  // opened on them could never be answered by a user.
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr) return false;
  return strcmp(driver, "offscreen") != 0 && strcmp(driver, "dummy") != 0;
}

// A display that SDL could open a window on, whether or not SDL's video is running yet.
bool DisplayPresent() {
  if (RealDisplayAvailable()) return true;
  const char* driver = std::getenv("SDL_VIDEODRIVER");
  // Checked before the display variables: a run told to use a driver without a screen stays
  // headless even when DISPLAY is set.
  if (driver != nullptr && (strcmp(driver, "offscreen") == 0 || strcmp(driver, "dummy") == 0))
    return false;
  return std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
}

bool EndsWith(const std::string& s, const char* suffix) {
  size_t n = strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

}  // namespace

void Dialog_SetBackend(const DialogBackend* backend) { g_forced.store(backend); }

const DialogBackend* Dialog_CurrentBackend() {
  if (const DialogBackend* forced = g_forced.load()) return forced;
  return RealDisplayAvailable() ? Dialog_SDL2Backend() : Dialog_DummyBackend();
}

DialogAnswer Dialog_MessageBox(const char* text, const char* title) {
  return Dialog_CurrentBackend()->MessageBox(text ? text : "", title ? title : "");
}

DialogAnswer Dialog_ErrorForm(const char* text, const char* title, bool ignoreAllowed) {
  return Dialog_CurrentBackend()->ErrorForm(text ? text : "", title ? title : "", ignoreAllowed);
}

bool Dialog_OpenFile(const char* title, const char* directory, std::string* path) {
  const DialogBackend* backend = g_forced.load();
  // Asks DisplayPresent rather than RealDisplayAvailable, because SDL's video may not have been
  // started yet when the game file is picked.
  if (backend == nullptr) backend = DisplayPresent() ? Dialog_SDL2Backend() : Dialog_DummyBackend();
  return backend->OpenFile(title ? title : "", directory ? directory : ".", path);
}

void Dialog_StartupMessageBox(const char* text, const char* title) {
  const DialogBackend* backend = g_forced.load();
  if (backend == nullptr && DisplayPresent()) backend = Dialog_SDL2Backend();
  if (backend == nullptr || backend == Dialog_DummyBackend()) return;
  bool started = false;
  // Video is started only for the SDL back end and only when it is not running; `started`
  // remembers that, so a video system someone else set up is left running afterwards.
  if (backend == Dialog_SDL2Backend() && SDL_WasInit(SDL_INIT_VIDEO) == 0) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return;
    started = true;
  }
  backend->MessageBox(text ? text : "", title ? title : "");
  if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// The forms fall back to the headless back end where the one in use has none.
namespace {
template <typename Op>
Op FormOp(Op DialogBackend::*member) {
  // Picks the operation through a pointer to member, so one null check serves all the forms. The
  // headless table's entry is returned unchecked, so that table has to fill in every form that
  // goes through here.
  Op op = Dialog_CurrentBackend()->*member;
  return op != nullptr ? op : Dialog_DummyBackend()->*member;
}
}  // namespace

bool Dialog_Question(const char* text, const char* title) {
  return FormOp(&DialogBackend::Question)(text ? text : "", title ? title : "");
}

bool Dialog_InputText(const char* title, const char* prompt, const char* defaultText, std::string* text) {
  return FormOp(&DialogBackend::InputText)(title ? title : "", prompt ? prompt : "",
                                           defaultText ? defaultText : "", text);
}

bool Dialog_Login(const char* title, std::string* user, std::string* password) {
  return FormOp(&DialogBackend::Login)(title ? title : "", user, password);
}

bool Dialog_FileDialog(const DialogFileRequest& request, std::string* path) {
  return FormOp(&DialogBackend::FileDialog)(request, path);
}

bool Dialog_Highscore(const DialogHighscoreForm& form, std::string* typed) {
  return FormOp(&DialogBackend::Highscore)(form, typed);
}

std::string Dialog_JoinPath(const std::string& directory, const std::string& name) {
  // An empty name does not count as absolute: "saves" and "" give "saves/".
  if (directory.empty() || (!name.empty() && name[0] == '/')) return name;
  return directory.back() == '/' ? directory + name : directory + '/' + name;
}

namespace {
// Counts characters by skipping continuation bytes (binary 10xxxxxx), so "é", two bytes long,
// counts as one.
size_t Utf8Count(const std::string& s) {
  size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}
}  // namespace

std::string Dialog_WrapForBox(const std::string& text, size_t columns, size_t maxLines) {
  if (columns == 0) columns = 1;
  std::vector<std::string> lines;
  size_t at = 0;
  for (;;) {
    size_t end = text.find_first_of("\r\n", at);
    std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    // Pieces of at most `columns` characters, cut at the last blank inside when there is one.
    while (Utf8Count(line) > columns) {
      // The line is longer than `columns` here, so the loop finds the byte where character number
      // `columns` (from 0) starts. With `columns` at least 1 that byte is never the first, so each
      // round shortens the line.
      size_t cut = 0;
      for (size_t i = 0, count = 0; i < line.size(); ++i) {
        if ((static_cast<unsigned char>(line[i]) & 0xC0) == 0x80) continue;
        if (count == columns) {
          cut = i;
          break;
        }
        ++count;
      }
      // The search includes the byte at `cut`, so a word that just fits stays whole: "hello world"
      // in 5 columns gives "hello" and "world", the blank dropped. A blank at position 0 is not
      // used, as it would give an empty piece.
      size_t blank = line.rfind(' ', cut);
      bool atBlank = blank != std::string::npos && blank > 0;
      lines.push_back(line.substr(0, atBlank ? blank : cut));
      line.erase(0, atBlank ? blank + 1 : cut);
    }
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  if (maxLines == 0) maxLines = 1;
  if (lines.size() > maxLines) {
    // The closing note takes one of the allowed lines, so one more line is hidden than the plain
    // excess: 10 lines with `maxLines` 4 keep 3 and end in "(7 more lines)".
    size_t more = lines.size() - (maxLines - 1);
    lines.resize(maxLines - 1);
    std::string last = "(";
    last += std::to_string(more);
    last += " more lines)";
    lines.push_back(std::move(last));
  }
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) out += '\n';
    out += lines[i];
  }
  return out;
}

std::vector<std::string> Dialog_ListFiles(const char* directory, size_t limit) {
  std::vector<std::string> games, others;
  std::string dir = (directory != nullptr && directory[0] != 0) ? directory : ".";
  if (dir.back() != '/') dir += '/';
  // A directory that cannot be opened gives an empty list, not an error.
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      struct stat st;
      // Skips hidden names along with "." and "..". stat follows links, so a link to a regular
      // file is listed too.
      if (name[0] == '.' || stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
      (EndsWith(name, ".win") ? games : others).push_back(name);
    }
    closedir(d);
  }
  std::sort(games.begin(), games.end());
  std::sort(others.begin(), others.end());
  games.insert(games.end(), others.begin(), others.end());
  // Cut only after sorting and joining, so the limit drops other files before any ".win" file.
  if (games.size() > limit) games.resize(limit);
  return games;
}

std::vector<DialogFilePage> Dialog_FilePages(const std::vector<std::string>& files, size_t maxButtons) {
  std::vector<DialogFilePage> pages;
  // Cancel takes one button; one file at least per page even for a tiny box.
  size_t room = maxButtons > 2 ? maxButtons - 1 : 1;
  size_t perPage = room > 1 ? room - 1 : 1;  // on a page with "More...", which takes one more
  // With `maxButtons` 5, `room` is 4 and `perPage` 3, so 8 files make pages of 3, 3 and 2. `i`
  // moves on only when more than `room` files are left, so `files.size() - i` cannot wrap below
  // zero, and an empty list leaves at once with its one page.
  for (size_t i = 0;; i += perPage) {
    auto from = files.begin() + static_cast<std::ptrdiff_t>(i);
    // The last page has no "More...": the files left fill it.
    if (files.size() - i <= room) {
      pages.push_back({std::vector<std::string>(from, files.end()), false});
      return pages;
    }
    pages.push_back({std::vector<std::string>(from, from + static_cast<std::ptrdiff_t>(perPage)), true});
  }
}
