// SIGINT and SIGTERM: the first ends the game at the next pump (the frame loop's pump clears the
// running flag; a pump inside running code ends the process with 0), or ends the process with 0
// when no pump takes it within 2 s; a second ends it at once.
// Each case runs in a child process, which the test signals and waits for.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "base/game_config.h"
#include "os/window/message_pump.h"

namespace {

enum class ChildLoop { PumpInCode, FrameLoop, NoPump, FrameLoopThenSlowEnd };

// Starts a child that installs the handlers, reports ready through a pipe and then loops.
pid_t StartChild(ChildLoop loop) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    Window_InstallStopSignals();
    g_RunningFlag = 1;
    (void)!write(ready[1], "r", 1);
    switch (loop) {
      case ChildLoop::PumpInCode:
        for (;;) ProcessMessages_InCode();  // a script's endless loop
      case ChildLoop::FrameLoop:
        while (g_RunningFlag == 1) ProcessMessages();
        _exit(Window_StopRequested() ? 7 : 8);
      case ChildLoop::NoPump:  // stuck where no pump runs (a driver's compile)
        for (;;) pause();
      case ChildLoop::FrameLoopThenSlowEnd:  // the game's end takes longer than the watchdog waits
        while (g_RunningFlag == 1) ProcessMessages();
        for (int i = 0; i < 30; ++i) usleep(100 * 1000);
        _exit(9);
    }
  }
  close(ready[1]);
  char c;
  (void)!read(ready[0], &c, 1);
  close(ready[0]);
  return pid;
}

// Waits up to `ms` milliseconds; the raw wait status, or -1 when the child still runs.
int WaitFor(pid_t pid, int ms) {
  for (int waited = 0; waited <= ms; waited += 5) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return -1;
}

void Reap(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

// Starts a child of that loop, sends it one signal and gives its exit code once it has ended
// within `ms` milliseconds; -1 when it had not (it is killed then) or did not exit.
int ExitCodeAfterOneSignal(ChildLoop loop, int sig, int ms) {
  pid_t pid = StartChild(loop);
  if (pid <= 0) return -1;
  kill(pid, sig);
  int status = WaitFor(pid, ms);
  if (status == -1) Reap(pid);
  return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StopSignal, FirstSignalEndsAGameInAnEndlessLoopWithExitCodeZero) {
  for (int sig : {SIGINT, SIGTERM}) EXPECT_EQ(ExitCodeAfterOneSignal(ChildLoop::PumpInCode, sig, 1000), 0) << sig;
}

TEST(StopSignal, FrameLoopPumpClearsTheRunningFlag) {
  EXPECT_EQ(ExitCodeAfterOneSignal(ChildLoop::FrameLoop, SIGINT, 1000), 7);
}

TEST(StopSignal, SecondSignalEndsTheProcessAtOnce) {
  pid_t pid = StartChild(ChildLoop::NoPump);
  ASSERT_GT(pid, 0);
  kill(pid, SIGTERM);
  EXPECT_EQ(WaitFor(pid, 100), -1);  // no pump: the first one only asks
  kill(pid, SIGTERM);
  int status = WaitFor(pid, 1000);
  if (status == -1) Reap(pid);
  ASSERT_NE(status, -1);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

// A main thread stuck where no pump runs (a driver compiling a shader for minutes) ignored the
// first signal; it ends the process when the main thread does not take it within 2 s.
TEST(StopSignal, FirstSignalEndsAProcessWhoseMainThreadIsStuck) {
  for (int sig : {SIGINT, SIGTERM}) EXPECT_EQ(ExitCodeAfterOneSignal(ChildLoop::NoPump, sig, 3000), 0) << sig;
}

// Once the frame loop has taken the signal, the game's end runs to its own end however long it
// takes (its end events, files written).
TEST(StopSignal, ASignalTheFrameLoopTookLetsTheGameEndItself) {
  EXPECT_EQ(ExitCodeAfterOneSignal(ChildLoop::FrameLoopThenSlowEnd, SIGTERM, 6000), 9);
}

}  // namespace
