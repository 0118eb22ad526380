// The real process back end: posix_spawnp with the working directory set in the child, the
// game's environment, and standard input from /dev/null (a started program must not read the
// player's input). A process nobody waits for is reaped by a small thread when it ends.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "os/process/process.h"

extern char** environ;

namespace {

int64_t Spawn(const std::vector<std::string>& argv, const char* directory) {
  if (argv.empty() || argv[0].empty()) return -1;
  std::vector<char*> words;
  words.reserve(argv.size() + 1);
  for (const std::string& word : argv) words.push_back(const_cast<char*>(word.c_str()));
  words.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return -1;
  bool ok = posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0;
  if (ok && directory != nullptr && directory[0] != 0)
    ok = posix_spawn_file_actions_addchdir_np(&actions, directory) == 0;
  pid_t pid = -1;
  if (ok && posix_spawnp(&pid, words[0], &actions, nullptr, words.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return ok ? pid : -1;
}

bool HasEnded(int64_t pid) {
  int status = 0;
  pid_t done;
  do {
    done = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  // An id that is not (or no longer) our child has ended as far as we can tell.
  return done != 0;
}

void Detach(int64_t pid) {
  std::thread([pid] {
    int status = 0;
    while (waitpid(static_cast<pid_t>(pid), &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
}

const ProcessBackend kPosix = {"posix", Spawn, HasEnded, Detach};

}  // namespace

const ProcessBackend& Process_PosixBackend() { return kPosix; }
