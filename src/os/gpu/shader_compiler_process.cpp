// The compiler process (see shader_compiler_process.h). The player and the child talk over a
// socket pair: a request is the stage, the text's length and the text; an answer is the
// result, the lengths of the messages, the words and the kept text, then those.
#include "os/gpu/shader_compiler_process.h"

#include "os/gpu/shader_source.h"
#include "os/window/message_pump.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
// The child's processor time already counted in g_spent; the rest is counted once it is reaped.
double g_childCounted = 0;

// The reaper: a thread per child that waits for it to end and reaps it at once, so that a child
// killed while idle leaves no zombie behind. g_reapLock is held while the child is signalled and
// while it is reaped, so that a signal never reaches another process given its id since.
std::mutex g_reapLock;
pthread_t g_reaper;
bool g_reaped = false;
double g_reapedSeconds = 0;  // the reaped child's whole processor time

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

// A clock's seconds; -1 once the child is gone (its clock with it).
double Seconds(clockid_t clock) {
  timespec t{};
  if (clock_gettime(clock, &t) != 0) return -1;
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

// The reaper's thread: waits until the child has ended without reaping it, then reaps it under
// the lock, keeping its processor time.
void* Reap(void* argument) {
  pid_t child = static_cast<pid_t>(reinterpret_cast<intptr_t>(argument));
  siginfo_t info{};
  while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  std::lock_guard<std::mutex> hold(g_reapLock);
  rusage use{};
  int status = 0;
  while (wait4(child, &status, 0, &use) < 0 && errno == EINTR) {
  }
  g_reapedSeconds = Seconds(use.ru_utime) + Seconds(use.ru_stime);
  g_reaped = true;
  return nullptr;
}

bool ChildReaped() {
  std::lock_guard<std::mutex> hold(g_reapLock);
  return g_reaped;
}

// Ends the child (a no-op for one already ended) and counts the processor time it took that the
// compiles did not count.
void EndChild() {
  if (g_child > 0) {
    {
      std::lock_guard<std::mutex> hold(g_reapLock);
      if (!g_reaped) kill(g_child, SIGKILL);
    }
    pthread_join(g_reaper, nullptr);
    g_spent += std::max(0.0, g_reapedSeconds - g_childCounted);
  }
  if (g_socket >= 0) close(g_socket);
  g_child = 0;
  g_socket = -1;
}

// Starts the child when none runs (a new one when the last died while idle); false when none can
// be made. Starting one counts in the compiles' budget, so that texts which kill it one after
// another cannot restart it without end.
bool StartChild() {
  if (g_child > 0 && !ChildReaped()) return true;
  EndChild();
  // The built-in tables are built here once, so a child started after another died has them too.
  ShaderFrontEnd_Prepare();
  double began = Seconds(CLOCK_MONOTONIC);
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
  g_childCounted = 0;
  g_reaped = false;
  g_reapedSeconds = 0;
  if (clock_getcpuclockid(child, &g_childClock) != 0) g_childClock = CLOCK_MONOTONIC;
  // The reaper takes no signal: the player's handlers run on its other threads.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  int made = pthread_create(&g_reaper, nullptr, Reap, reinterpret_cast<void*>(static_cast<intptr_t>(child)));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  if (made != 0) {
    kill(child, SIGKILL);
    while (waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    close(g_socket);
    g_child = 0;
    g_socket = -1;
    return false;
  }
  g_spent += std::max(0.0, Seconds(CLOCK_MONOTONIC) - began);
  return true;
}

std::string BudgetSpent() {
  char seconds[32];
  std::snprintf(seconds, sizeof seconds, "%g", g_budget);
  return std::string("the game's shaders took more than ") + seconds + " s to compile; this one is not compiled\n";
}

enum class Outcome { kAnswered, kDied, kTooLong, kBudgetSpent, kStopped, kStalled };

// Sends the request and takes the whole answer while watching the child: its processor time
// against the bounds, the wall-clock time it stands without running (stopped), and stop requests
// (a signal interrupts the wait at once). *used is the processor time the child took.
Outcome Exchange(const std::string& request, std::string* answer, double* used) {
  double start = Seconds(g_childClock), ran = start;
  if (start < 0) return Outcome::kDied;
  // Only the player's own waiting counts as standing still: a whole player stopped (Ctrl-Z)
  // and continued finds its child continued too.
  double wall = Seconds(CLOCK_MONOTONIC), still = 0;
  size_t sent = 0, want = sizeof(uint64_t) * 4;
  bool headRead = false;
  char buffer[1 << 16];
  for (;;) {
    double now = Seconds(g_childClock), clock = Seconds(CLOCK_MONOTONIC);
    if (now > ran) {
      ran = now;
      still = 0;
    } else {
      still += std::min(clock - wall, 0.1);
    }
    wall = clock;
    *used = ran - start;
    if (Window_StopRequested()) return Outcome::kStopped;
    if (*used > kShaderCompileSeconds) return Outcome::kTooLong;
    if (g_budget > 0 && g_spent + *used > g_budget) return Outcome::kBudgetSpent;
    if (still > kShaderCompileStallSeconds) return Outcome::kStalled;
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
        *used = std::max(ran, Seconds(g_childClock)) - start;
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
  g_spent += used;
  g_childCounted += used;
  // The time it stood still counts too, so that a child stopped text after text cannot hold the
  // load without end.
  if (outcome == Outcome::kStalled) g_spent += kShaderCompileStallSeconds;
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
    case Outcome::kStalled:
      out->errors = "the shader compiler did not run for " +
                    std::to_string(static_cast<int>(kShaderCompileStallSeconds)) + " s on this text\n";
      break;
  }
  EndChild();
  return false;
}

void ShaderCompilerProcess_SetBudget(double seconds) {
  std::lock_guard<std::mutex> hold(g_lock);
  g_budget = seconds;
  g_spent = 0;
  // What a running child took before counts in no budget.
  if (g_child > 0) g_childCounted = std::max(g_childCounted, Seconds(g_childClock));
}

double ShaderCompilerProcess_Spent() {
  std::lock_guard<std::mutex> hold(g_lock);
  return g_spent;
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
