// The answers file of the headless dialogs (see dialog_answers.h).
#include "os/dialog/dummy/dialog_answers.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "base/console.h"

namespace {

// An answers file is a few lines; anything larger is not one and is refused whole.
constexpr long kMaxAnswersFileSize = 1 << 20;

// Everything here is read and changed with `lock` held. `next` counts the lines handed out, so it
// is also the index of the next one and never passes `lines.size()`.
struct Answers {
  std::mutex lock;
  bool loaded = false;
  std::vector<std::string> lines;  // the answer lines, blank and comment lines left out
  size_t next = 0;
};
Answers g_answers;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Splits off the first word of `text` from `at`; `at` moves past the blanks after it.
std::string Word(const std::string& text, size_t* at) {
  size_t start = *at;
  while (start < text.size() && IsBlank(text[start])) ++start;
  size_t end = start;
  while (end < text.size() && !IsBlank(text[end])) ++end;
  // Leaves `at` on the next word, or at the text's end when none follows, so a caller can take the
  // rest with `substr(at)`.
  size_t after = end;
  while (after < text.size() && IsBlank(text[after])) ++after;
  *at = after;
  return text.substr(start, end - start);
}

// Reads the file named by the environment into answer lines; reports what it found.
void Load(Answers* a) {
  // Set before anything can fail, so that a file that is absent or refused is not tried again, and
  // reported again, at each dialog.
  a->loaded = true;
  const char* path = std::getenv(kDialogAnswersVariable);
  if (path == nullptr || path[0] == 0) return;
  FILE* f = std::fopen(path, "rb");
  if (f == nullptr) {
    g_pDebugConsole->Output("Dialog answers: cannot open %s; dialogs take their default answers\n", path);
    return;
  }
  std::string text;
  char chunk[4096];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) {
    text.append(chunk, n);
    // Stops at most one chunk past the limit, however large the file is; exactly 1 << 20 bytes
    // still pass.
    if (text.size() > static_cast<size_t>(kMaxAnswersFileSize)) break;
  }
  std::fclose(f);
  if (text.size() > static_cast<size_t>(kMaxAnswersFileSize)) {
    g_pDebugConsole->Output("Dialog answers: %s is larger than %ld bytes; ignored\n", path,
                            kMaxAnswersFileSize);
    return;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // A last line without a line break ends at the text's end; `start` then lands one past it and
    // the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    // The file is opened in binary mode, so a "\r\n" ending leaves its "\r" here; kept, it would
    // make "cancel" an unknown word and end up in typed text.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = 0;
    while (first < line.size() && IsBlank(line[first])) ++first;
    if (first == line.size() || line[first] == '#') continue;
    // Only leading blanks go; trailing ones stay part of the answer.
    a->lines.push_back(line.substr(first));
  }
  g_pDebugConsole->Output("Dialog answers: %zu from %s\n", a->lines.size(), path);
}

}  // namespace

bool DialogAnswers_Parse(const std::string& line, DialogScriptedAnswer* out) {
  *out = DialogScriptedAnswer{};
  size_t at = 0;
  std::string word = Word(line, &at);
  const char* w = word.c_str();
  if (strcasecmp(w, "ok") == 0) {
    out->reply = DialogReply::Ok;
    out->text = line.substr(at);
  } else if (strcasecmp(w, "cancel") == 0) {
    out->reply = DialogReply::Cancel;
  } else if (strcasecmp(w, "yes") == 0) {
    out->reply = DialogReply::Yes;
  } else if (strcasecmp(w, "no") == 0) {
    out->reply = DialogReply::No;
  } else if (strcasecmp(w, "login") == 0) {
    out->reply = DialogReply::Login;
    out->user = Word(line, &at);
    // For "login bob my pass", `at` goes from 0 to 6 to 10, and the password is "my pass", its
    // inner blank kept.
    out->password = line.substr(at);
  } else {
    return false;
  }
  return true;
}

DialogScriptedAnswer DialogAnswers_Next() {
  std::lock_guard<std::mutex> hold(g_answers.lock);
  if (!g_answers.loaded) Load(&g_answers);
  DialogScriptedAnswer answer;
  if (g_answers.next >= g_answers.lines.size()) return answer;
  // Advanced before parsing, so that an unknown line still uses up its dialog's turn and later
  // answers stay in step. The number counts answer lines, not lines of the file.
  size_t number = ++g_answers.next;
  const std::string& line = g_answers.lines[number - 1];
  if (DialogAnswers_Parse(line, &answer)) {
    g_pDebugConsole->Output("Dialog answer %zu: %s\n", number, line.c_str());
  } else {
    g_pDebugConsole->Output("Dialog answer %zu: unknown answer '%s'; the default is taken\n", number,
                            line.c_str());
  }
  return answer;
}

void DialogAnswers_Reset() {
  std::lock_guard<std::mutex> hold(g_answers.lock);
  g_answers.loaded = false;
  // Load appends, so the old lines must go first.
  g_answers.lines.clear();
  g_answers.next = 0;
}
