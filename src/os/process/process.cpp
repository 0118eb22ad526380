// The program and shell services over the process back end, and the command-line splitting.
#include "os/process/process.h"

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "os/window/message_pump.h"

namespace {

const ProcessBackend* g_Forced = nullptr;
void (*g_Pump)() = nullptr;

constexpr auto kWaitPoll = std::chrono::milliseconds(50);

// A regular file the user may run: it is started itself instead of being handed to the opener.
bool IsExecutableFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

// A relative name as the child that starts in `directory` sees it.
std::string InDirectory(const char* name, const char* directory) {
  std::string path = name;
  if (path[0] != '/' && directory != nullptr && directory[0] != 0) {
    path = directory;
    if (path.back() != '/') path += '/';
    path += name;
  }
  return path;
}

}  // namespace

const ProcessBackend& Process_Backend() { return g_Forced != nullptr ? *g_Forced : Process_PosixBackend(); }

void Process_SelectBackend(const char* name) {
  g_Forced = nullptr;
  if (name != nullptr && std::strcmp(name, "dummy") == 0) g_Forced = &Process_DummyBackend();
}

void Process_SetMessagePump(void (*pump)()) { g_Pump = pump; }

std::vector<std::string> Process_SplitCommandLine(const char* text) {
  std::vector<std::string> words;
  if (text == nullptr) return words;
  const char* p = text;
  for (;;) {
    while (*p == ' ' || *p == '\t') ++p;
    if (*p == 0) break;
    std::string word;
    bool quoted = false;
    while (*p != 0 && (quoted || (*p != ' ' && *p != '\t'))) {
      if (*p == '\\') {
        size_t count = 0;
        while (*p == '\\') {
          ++count;
          ++p;
        }
        if (*p == '"') {
          word.append(count / 2, '\\');
          if (count % 2 == 1) {
            word += '"';
            ++p;
          }
        } else {
          word.append(count, '\\');
        }
      } else if (*p == '"') {
        if (quoted && p[1] == '"') {
          word += '"';
          p += 2;
        } else {
          quoted = !quoted;
          ++p;
        }
      } else {
        word += *p++;
      }
    }
    words.push_back(std::move(word));
  }
  return words;
}

bool Execute_Open(const char* target, const char* directory) {
  if (target == nullptr || target[0] == 0) return false;
  const ProcessBackend& backend = Process_Backend();
  int64_t pid = backend.Spawn({"xdg-open", target}, directory);
  if (pid < 0) return false;
  backend.Detach(pid);
  return true;
}

bool Execute_Shell(const char* file, const char* parameters, const char* directory) {
  if (file == nullptr || file[0] == 0) return false;
  const ProcessBackend& backend = Process_Backend();
  // Anything but a program goes to the opener whole.
  if (!IsExecutableFile(InDirectory(file, directory))) return Execute_Open(file, directory);
  // The program is named as given, for the child that starts in `directory`; a bare name is a
  // file there, not a program to look for on PATH.
  std::vector<std::string> argv{std::strchr(file, '/') != nullptr ? std::string(file) : "./" + std::string(file)};
  for (std::string& word : Process_SplitCommandLine(parameters)) argv.push_back(std::move(word));
  int64_t pid = backend.Spawn(argv, directory);
  if (pid < 0) return false;
  backend.Detach(pid);
  return true;
}

bool Execute_Program(const char* program, const char* arguments, const char* directory, bool wait) {
  if (program == nullptr || program[0] == 0) return false;
  const ProcessBackend& backend = Process_Backend();
  // A bare name is first a program in the working directory, as on the desktop system games
  // were written for; else it is looked for on PATH.
  std::vector<std::string> argv{program};
  if (std::strchr(program, '/') == nullptr && IsExecutableFile(InDirectory(program, directory)))
    argv[0] = "./" + argv[0];
  for (std::string& word : Process_SplitCommandLine(arguments)) argv.push_back(std::move(word));
  int64_t pid = backend.Spawn(argv, directory);
  if (pid < 0) return false;
  if (!wait) {
    backend.Detach(pid);
    return true;
  }
  void (*pump)() = g_Pump != nullptr ? g_Pump : ProcessMessages;
  while (!backend.HasEnded(pid)) {
    pump();
    std::this_thread::sleep_for(kWaitPoll);
  }
  return true;
}
