// The compiler process (see shader_compiler_process.h). The player and the child talk over a
// socket pair: a request is the stage, the text's length and the text; an answer is the
// result, the lengths of the messages, the words and the kept text, then those.
#include "os/gpu/shader_compiler_process.h"

#include "os/gpu/shader_source.h"
#include "os/window/message_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

namespace gpu {
namespace {

constexpr uint64_t kMaxMessageBytes = 64u << 20;
constexpr uint64_t kMaxWords = 64u << 20;
constexpr uint64_t kMaxKeptBytes = 64u << 20;
constexpr int kChildSocket = 3;  // where the child finds its end of the pair

std::mutex g_lock;
pid_t g_child = 0;
int g_socket = -1;
clockid_t g_childClock = CLOCK_MONOTONIC;  // the child's processor-time clock
double g_budget = 0, g_spent = 0;
bool g_inPlayer = false;

// Moves all n bytes through read or write, again after an interruption; false at the end of
// the stream or on an error.
template <typename Byte, typename Call>
bool AllBytes(int fd, Byte* p, size_t n, Call call) {
  while (n > 0) {
    ssize_t done = call(fd, p, n);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) return false;
    p += done;
    n -= static_cast<size_t>(done);
  }
  return true;
}

bool WriteAll(int fd, const void* data, size_t n) { return AllBytes(fd, static_cast<const char*>(data), n, ::write); }
bool ReadAll(int fd, void* data, size_t n) { return AllBytes(fd, static_cast<char*>(data), n, ::read); }

// A text that makes glslang take memory without end must fail like a crash, not take the
// machine's memory: the child's address space is bounded at 1 GiB beyond the player's.
void LimitAddressSpace() {
#if !defined(__SANITIZE_ADDRESS__)
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  long page = sysconf(_SC_PAGESIZE);
  if (pages > 0 && page > 0) {
    rlim_t bytes = static_cast<rlim_t>(pages) * static_cast<rlim_t>(page) + (rlim_t{1} << 30);
    rlimit as{bytes, bytes};
    setrlimit(RLIMIT_AS, &as);
  }
#endif
}

// The child's life: requests in, answers out, until the player closes its end or dies.
[[noreturn]] void Serve(pid_t player) {
  // Its crash is expected and handled: it never writes a core file (of the player's size) into
  // the working directory, nor hands one to a core-dump program.
  rlimit noCore{0, 0};
  setrlimit(RLIMIT_CORE, &noCore);
  prctl(PR_SET_DUMPABLE, 0);
  // It ends with the player (the kernel kills it), and the terminal's Ctrl-C is the player's to
  // handle; the child holds none of the player's files.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  if (getppid() != player) _exit(0);
  signal(SIGINT, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  signal(SIGPIPE, SIG_IGN);
  int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
  }
  close_range(kChildSocket + 1, ~0u, 0);
  LimitAddressSpace();
  for (;;) {
    uint64_t head[2] = {0, 0};
    if (!ReadAll(kChildSocket, head, sizeof head) || head[1] > kShaderMaxTextBytes) _exit(0);
    std::string text(head[1], '\0');
    if (!ReadAll(kChildSocket, text.data(), text.size())) _exit(0);
    ShaderFrontEndResult r;
    bool ok = ShaderFrontEnd_Compile(head[0] == STAGE_VERTEX ? STAGE_VERTEX : STAGE_PIXEL, text.data(), text.size(), &r);
    uint64_t answer[4] = {ok ? 1u : 0u, r.errors.size(), r.spirv.size(), r.kept.size()};
    if (!WriteAll(kChildSocket, answer, sizeof answer) || !WriteAll(kChildSocket, r.errors.data(), r.errors.size()) ||
        !WriteAll(kChildSocket, r.spirv.data(), r.spirv.size() * sizeof(uint32_t)) ||
        !WriteAll(kChildSocket, r.kept.data(), r.kept.size()))
      _exit(1);
  }
}

void EndChild() {
  if (g_child > 0) {
    kill(g_child, SIGKILL);
    while (waitpid(g_child, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
  if (g_socket >= 0) close(g_socket);
  g_child = 0;
  g_socket = -1;
}

// Starts the child when none runs; false when none can be made.
bool StartChild() {
  if (g_child > 0) return true;
  // The built-in tables are built here once, so a child started after another died has them too.
  ShaderFrontEnd_Prepare();
  int pair[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return false;
  pid_t player = getpid();
  pid_t child = fork();
  if (child < 0) {
    close(pair[0]);
    close(pair[1]);
    return false;
  }
  if (child == 0) {
    if (dup2(pair[1], kChildSocket) < 0) _exit(1);
    Serve(player);
  }
  close(pair[1]);
  fcntl(pair[0], F_SETFL, fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  g_child = child;
  g_socket = pair[0];
  if (clock_getcpuclockid(child, &g_childClock) != 0) g_childClock = CLOCK_MONOTONIC;
  return true;
}

// A clock's seconds; 0 once the child is gone (its clock with it).
double Seconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return 0;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

std::string BudgetSpent() {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", g_budget);
  return std::string("the game's shaders took more than ") + seconds + " s to compile; this one is not compiled\n";
}

enum class Outcome { kAnswered, kDied, kTooLong, kBudgetSpent, kStopped };

// Sends the request and takes the whole answer while watching the child: its processor time
// against the bounds, and stop requests (a signal interrupts the wait at once).
Outcome Exchange(const std::string& request, std::string* answer, double* used) {
  double start = Seconds(g_childClock);
  size_t sent = 0, want = sizeof(uint64_t) * 4;
  bool headRead = false;
  char buffer[1 << 16];
  for (;;) {
    *used = Seconds(g_childClock) - start;
    if (Window_StopRequested()) return Outcome::kStopped;
    if (*used > kShaderCompileSeconds) return Outcome::kTooLong;
    if (g_budget > 0 && g_spent + *used > g_budget) return Outcome::kBudgetSpent;
    pollfd p{g_socket, static_cast<short>(POLLIN | (sent < request.size() ? POLLOUT : 0)), 0};
    int n = poll(&p, 1, 50);
    if (n < 0 && errno != EINTR) return Outcome::kDied;
    if (n <= 0) continue;
    if ((p.revents & POLLOUT) && sent < request.size()) {
      ssize_t k = send(g_socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
      if (k < 0 && errno != EAGAIN && errno != EINTR) return Outcome::kDied;
      if (k > 0) sent += static_cast<size_t>(k);
    }
    if (p.revents & (POLLIN | POLLHUP | POLLERR)) {
      ssize_t k = recv(g_socket, buffer, sizeof buffer, MSG_DONTWAIT);
      if (k == 0 || (k < 0 && errno != EAGAIN && errno != EINTR)) return Outcome::kDied;
      if (k > 0) answer->append(buffer, static_cast<size_t>(k));
      if (!headRead && answer->size() >= want) {
        uint64_t head[4];
        std::memcpy(head, answer->data(), sizeof head);
        if (head[1] > kMaxMessageBytes || head[2] > kMaxWords || head[3] > kMaxKeptBytes) return Outcome::kDied;
        want += head[1] + head[2] * sizeof(uint32_t) + head[3];
        headRead = true;
      }
      if (headRead && answer->size() > want) return Outcome::kDied;
      if (headRead && answer->size() == want) {
        *used = Seconds(g_childClock) - start;
        return Outcome::kAnswered;
      }
    }
  }
}

}  // namespace

bool ShaderCompilerProcess_Compile(ShaderStage stage, const char* text, size_t length, ShaderFrontEndResult* out) {
  std::lock_guard<std::mutex> hold(g_lock);
  *out = ShaderFrontEndResult{};
  if (g_budget > 0 && g_spent >= g_budget) {
    out->errors = BudgetSpent();
    return false;
  }
  if (g_inPlayer || !StartChild()) return ShaderFrontEnd_Compile(stage, text, length, out);
  std::string request(sizeof(uint64_t) * 2, '\0');
  uint64_t head[2] = {static_cast<uint64_t>(stage), length};
  std::memcpy(request.data(), head, sizeof head);
  request.append(text, length);
  std::string answer;
  double used = 0;
  Outcome outcome = Exchange(request, &answer, &used);
  if (used > 0) g_spent += used;
  switch (outcome) {
    case Outcome::kAnswered: {
      uint64_t result[4];
      std::memcpy(result, answer.data(), sizeof result);
      const char* p = answer.data() + sizeof result;
      out->errors.assign(p, result[1]);
      p += result[1];
      out->spirv.resize(result[2]);
      if (result[2] > 0) std::memcpy(out->spirv.data(), p, result[2] * sizeof(uint32_t));
      p += result[2] * sizeof(uint32_t);
      out->kept.assign(p, result[3]);
      if (result[0] == 1) return true;
      out->spirv.clear();
      if (out->errors.empty()) out->errors = "shader compilation failed\n";
      return false;
    }
    case Outcome::kDied: out->errors = "the shader compiler stopped on this text\n"; break;
    case Outcome::kTooLong:
      out->errors = "the shader compiler took more than " + std::to_string(static_cast<int>(kShaderCompileSeconds)) +
                    " s on this text\n";
      break;
    case Outcome::kBudgetSpent:
      out->errors = BudgetSpent();
      break;
    case Outcome::kStopped: out->errors = kShaderCompileStoppedMessage; break;
  }
  EndChild();
  return false;
}

void ShaderCompilerProcess_SetBudget(double seconds) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_budget = seconds;
  g_spent = 0;
}

void ShaderCompilerProcess_RunInPlayer(bool inPlayer) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_inPlayer = inPlayer;
}

void ShaderCompilerProcess_End() {
  std::lock_guard<std::mutex> hold(g_lock);
  EndChild();
}

int ShaderCompilerProcess_Id() {
  std::lock_guard<std::mutex> hold(g_lock);
  return static_cast<int>(g_child);
}

}  // namespace gpu
