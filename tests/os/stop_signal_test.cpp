// SIGINT and SIGTERM: the first ends the game at the next pump (the frame loop's pump clears the
// running flag; a pump inside running code shuts the game down and ends the process with 0); a
// second ends it at once. A watchdog ends the process with 0 when the main thread is stuck
// without taking the first one: it spins (2 s of its own processor time) or stands still
// (10 s neither running nor waiting for a core). A main thread that is only slow is never cut
// short.
// Each case runs in a child process, which the test signals and waits for. The waits bound only
// a child that never ends: how fast a stop ends is not judged here.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "base/game_config.h"
#include "os/window/message_pump.h"
#include "script/error.h"
#include "script/vm/vm_links.h"

namespace {

// How long a child may take to end before the test gives up on it: far beyond what any of these
// ends takes on a loaded machine (the slowest, a blocked main thread, ends about 10 s after the
// signal; a spinning one after 2 s of its own running, 20 s of wall time at a tenth of a core).
constexpr int kHangMs = 120'000;

// The pipe on which a child reports what its slow shutdown reached (the parent keeps the read
// end).
int g_report = -1;

void Report(char c) { (void)!write(g_report, &c, 1); }

// Waits in short naps until the first signal has arrived (the test's own driver: no pump runs).
void AwaitSignal() {
  while (!Window_StopRequested()) usleep(1000);
}

// Runs (spins) until the calling thread has used `ns` of processor time.
void RunningFor(int64_t ns) {
  timespec start{}, now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
  do {
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  } while ((now.tv_sec - start.tv_sec) * 1'000'000'000LL + (now.tv_nsec - start.tv_nsec) < ns);
}

// The frame loop's pump after a slow path: 7 when it took the stop.
[[noreturn]] void PumpThenExit() {
  ProcessMessages();
  _exit(g_RunningFlag == 0 ? 7 : 8);
}

using ChildBody = void (*)();

// Starts a child that installs the handlers, reports ready through a pipe and then runs `body`
// (which never returns).
pid_t StartChild(ChildBody body) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    Window_InstallStopSignals();
    g_RunningFlag = 1;
    (void)!write(ready[1], "r", 1);
    body();
    _exit(99);
  }
  close(ready[1]);
  char c;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}

using Deadline = std::chrono::steady_clock::time_point;

Deadline In(int ms) { return std::chrono::steady_clock::now() + std::chrono::milliseconds(ms); }

// Waits until `until`; the raw wait status, or -1 when the child still runs.
int WaitUntil(pid_t pid, Deadline until) {
  for (;;) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    if (std::chrono::steady_clock::now() >= until) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

void Reap(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// The exit code of a child that ended by `until`; -1 when it had not (it is killed then) or did
// not exit.
int ExitCodeBy(pid_t pid, Deadline until) {
  int status = WaitUntil(pid, until);
  if (status == -1) Reap(pid);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct SignalledChild {
  ChildBody body;
  int sig;
};

// Starts every child at once, sends each its one signal and gives their exit codes (-1 for one
// that did not end within kHangMs): the children's waits overlap.
std::vector<int> ExitCodesAfterOneSignal(const std::vector<SignalledChild>& children) {
  std::vector<pid_t> pids;
  for (const SignalledChild& child : children) pids.push_back(StartChild(child.body));
  for (size_t i = 0; i < pids.size(); ++i)
    if (pids[i] > 0) kill(pids[i], children[i].sig);
  const Deadline until = In(kHangMs);
  std::vector<int> codes;
  for (pid_t pid : pids) codes.push_back(pid > 0 ? ExitCodeBy(pid, until) : -1);
  return codes;
}

int ExitCodeAfterOneSignal(ChildBody body, int sig) { return ExitCodesAfterOneSignal({{body, sig}})[0]; }

TEST(StopSignal, FirstSignalEndsAGameInAnEndlessLoopWithExitCodeZero) {
  for (int sig : {SIGINT, SIGTERM})
    EXPECT_EQ(ExitCodeAfterOneSignal([] { for (;;) ProcessMessages_InCode(); }, sig), 0) << sig;
}

TEST(StopSignal, FrameLoopPumpClearsTheRunningFlag) {
  EXPECT_EQ(ExitCodeAfterOneSignal(
                [] {
                  while (g_RunningFlag == 1) ProcessMessages();
                  _exit(Window_StopRequested() ? 7 : 8);
                },
                SIGINT),
            7);
}

TEST(StopSignal, SecondSignalEndsTheProcessAtOnce) {
  pid_t pid = StartChild([] { for (;;) pause(); });
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitUntil(pid, In(100)), -1);  // no pump: the first one only asks
  kill(pid, SIGTERM);
  int status = WaitUntil(pid, In(kHangMs));
  if (status == -1) Reap(pid);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

// A main thread stuck where no pump runs ignores the first signal; the watchdog ends the process
// with 0 all the same, whether the main thread spins (a driver's compile) or is blocked without
// running (a driver's wait, a blocking connect).
TEST(StopSignal, FirstSignalEndsAProcessWhoseMainThreadIsStuck) {
  const struct {
    const char* name;
    ChildBody body;
  } stuck[] = {
      {"spinning", [] { for (;;) RunningFor(1'000'000'000); }},
      {"asleep in pause", [] { for (;;) pause(); }},
      {"blocked reading a pipe nobody writes",
       [] {
         int never[2];
         if (pipe(never) != 0) _exit(98);
         char c;
         for (;;) (void)!read(never[0], &c, 1);
       }},
  };
  std::vector<SignalledChild> children;
  for (int sig : {SIGINT, SIGTERM})
    for (const auto& s : stuck) children.push_back({s.body, sig});
  const std::vector<int> codes = ExitCodesAfterOneSignal(children);
  for (size_t i = 0; i < codes.size(); ++i)
    EXPECT_EQ(codes[i], 0) << stuck[i % std::size(stuck)].name << ", signal " << children[i].sig;
}

// A main thread that is slow to reach its pump, but makes progress toward it, takes the signal
// itself: the watchdog does not cut it short, however long the way takes in wall time.
TEST(StopSignal, AMainThreadSlowToItsPumpTakesTheSignalItself) {
  const struct {
    const char* name;
    ChildBody body;
  } slow[] = {
      // Short naps for 12 s, longer than the watchdog lets a main thread stand still (a frame
      // waiting on threads that a busy machine runs seldom).
      {"napping",
       [] {
         AwaitSignal();
         for (int i = 0; i < 1200; ++i) usleep(10 * 1000);
         PumpThenExit();
       }},
      // One 5 s sleep, longer than the frame loop's longest nap.
      {"one long sleep",
       [] {
         AwaitSignal();
         sleep(5);
         PumpThenExit();
       }},
      // A heavy frame: 1 s of its own running.
      {"running a heavy frame",
       [] {
         AwaitSignal();
         RunningFor(1'000'000'000);
         PumpThenExit();
       }},
  };
  std::vector<SignalledChild> children;
  for (const auto& s : slow) children.push_back({s.body, SIGTERM});
  const std::vector<int> codes = ExitCodesAfterOneSignal(children);
  for (size_t i = 0; i < codes.size(); ++i) EXPECT_EQ(codes[i], 7) << slow[i].name;
}

// Once the frame loop has taken the signal, the game's end runs to its own end however long it
// takes (its end events, files written): waiting, and running longer than the watchdog lets a
// main thread run before it takes the signal.
TEST(StopSignal, ASignalTheFrameLoopTookLetsTheGameEndItself) {
  EXPECT_EQ(ExitCodeAfterOneSignal(
                [] {
                  while (g_RunningFlag == 1) ProcessMessages();
                  for (int i = 0; i < 30; ++i) usleep(100 * 1000);
                  RunningFor(2'500'000'000);
                  _exit(9);
                },
                SIGTERM),
            9);
}

// The pump inside running code takes the signal before it shuts the game down: a shutdown that
// takes long (a busy machine, files to write) runs to its end before the process ends with 0,
// waiting and running alike.
TEST(StopSignal, ThePumpInRunningCodeShutsTheGameDownToItsEnd) {
  int report[2];
  ASSERT_EQ(pipe(report), 0);
  g_report = report[1];
  const int code = ExitCodeAfterOneSignal(
      [] {
        g_ErrorHooks.shutdownBeforeExit = [] {
          Report('s');
          sleep(3);
          RunningFor(2'500'000'000);
          Report('e');
        };
        const VMLinks links = VM_DefaultLinks();
        for (;;) links.processMessages();  // a script's endless loop
      },
      SIGINT);
  close(report[1]);
  g_report = -1;
  std::string reached;
  char c;
  while (read(report[0], &c, 1) == 1) reached += c;
  close(report[0]);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(reached, "se");
}

}  // namespace
