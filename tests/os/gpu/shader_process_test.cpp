// The compiler process's life beside the player: it never dumps core, a child stopped by a signal
// or killed while idle is ended, reaped and replaced, and every restart counts in the game's
// budget.
#include <gtest/gtest.h>

#include <dirent.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "os/gpu/shader_compiler.h"
#include "os/gpu/shader_compiler_process.h"

namespace {

using namespace gpu;

const char* kPlain = "float4 main(float4 c : COLOR0) : COLOR0 { return c; }";
// glslang's front end reads through a null pointer on this body.
const char* kFatal = "float4 main() : COLOR0 { float4 c = abs(x ++i); return c; }";

bool CompileText(const char* text, std::string* errors) {
  CompiledShader out;
  return Shader_CompileHLSL(STAGE_PIXEL, text, std::strlen(text), &out, errors);
}

// The state letter of /proc/<pid>/stat, 0 once there is no such process.
char ProcessState(int pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return 0;
  size_t close = line.rfind(')');
  return close != std::string::npos && close + 2 < line.size() ? line[close + 2] : 0;
}

// A compile of the plain text in a running child; the child's id.
int RunningChild() {
  std::string errors;
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
  return ShaderCompilerProcess_Id();
}

// The core limits of a process as /proc/<pid>/limits shows them ("soft hard"), empty when unread.
std::string CoreLimits(int pid) {
  std::ifstream limits("/proc/" + std::to_string(pid) + "/limits");
  for (std::string line; std::getline(limits, line);)
    if (line.rfind("Max core file size", 0) == 0) {
      std::istringstream words(line.substr(std::strlen("Max core file size")));
      std::string soft, hard;
      words >> soft >> hard;
      return soft + " " + hard;
    }
  return "";
}

// The owner of /proc/<pid>/status: the process's user while it is dumpable, root once it is not
// (the kernel hands a non-dumpable process's entries to root). -1 when there is no such process.
int StatusOwner(int pid) {
  struct stat st {};
  if (stat(("/proc/" + std::to_string(pid) + "/status").c_str(), &st) != 0) return -1;
  return static_cast<int>(st.st_uid);
}

// In a process of its own that runs as a user other than root (as nobody when the test runs as
// root), and is dumpable: whether a compiler child it starts is dumpable. Exits 0 when the child is
// not (its entries belong to root), 1 when it is, 2 when the check cannot be made.
[[noreturn]] void CheckTheCompilerIsNotDumpable() {
  if (geteuid() == 0 && (setresgid(65534, 65534, 65534) != 0 || setresuid(65534, 65534, 65534) != 0)) _exit(2);
  // A change of user makes a process non-dumpable, and its children after it: undone, so that
  // only the compiler's own protection is seen.
  prctl(PR_SET_DUMPABLE, 1);
  if (StatusOwner(getpid()) != static_cast<int>(geteuid())) _exit(2);  // the check could not tell
  ShaderCompilerProcess_End();
  std::string errors;
  if (!CompileText(kPlain, &errors) || ShaderCompilerProcess_Id() <= 0) _exit(2);
  const int owner = StatusOwner(ShaderCompilerProcess_Id());
  std::fprintf(stderr, "the compiler's entries belong to user %d\n", owner);
  _exit(owner == 0 ? 0 : owner == static_cast<int>(geteuid()) ? 1 : 2);
}

// With core dumps allowed (`ulimit -c unlimited`), a compiler that dies on a text wrote a core
// file of the player's size into the working directory. Two protections stand against it, each
// checked on its own on a running child: it is not dumpable (which also keeps a core-dump program
// from getting its memory when the core pattern is a pipe, where the core limit does not count),
// and its core limit is 0. Then, with both, a child that dies leaves no file.
TEST(ShaderCompilerProcess, ACompilerThatDiesWritesNoCoreFile) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(CheckTheCompilerIsNotDumpable(), ::testing::ExitedWithCode(0), "belong to user 0\n")
      << "exit code 1: the compiler is dumpable; 2: the check cannot be made";
  std::string dir = testing::TempDir() + "/core_check";
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);
  char back[4096];
  ASSERT_NE(getcwd(back, sizeof back), nullptr);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_CORE, &saved), 0);
  rlimit raised{saved.rlim_max, saved.rlim_max};
  ASSERT_EQ(setrlimit(RLIMIT_CORE, &raised), 0);
  ShaderCompilerProcess_End();  // the next child starts in the new directory, with the raised limit
  ASSERT_EQ(chdir(dir.c_str()), 0);
  std::string errors;
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
  const int child = ShaderCompilerProcess_Id();
  ASSERT_GT(child, 0);
  EXPECT_EQ(CoreLimits(child), "0 0") << "the compiler keeps the core limit it was started with";

  EXPECT_FALSE(CompileText(kFatal, &errors));
  EXPECT_EQ(errors, "the shader compiler stopped on this text\n");
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
  EXPECT_EQ(chdir(back), 0);
  setrlimit(RLIMIT_CORE, &saved);
  DIR* d = opendir(dir.c_str());
  ASSERT_NE(d, nullptr);
  std::string left;
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    left += name + " ";
    unlink((dir + "/" + name).c_str());
  }
  closedir(d);
  EXPECT_EQ(left, "");
}

// A child stopped by SIGSTOP took no processor time, so the processor-time bounds never ended the
// compile and loading waited without end. Standing still is bounded by the wall clock.
TEST(ShaderCompilerProcess, AStoppedCompilerIsEndedAndTheTextRefused) {
  int stopped = RunningChild();
  ASSERT_GT(stopped, 0);
  ASSERT_EQ(kill(stopped, SIGSTOP), 0);
  auto began = std::chrono::steady_clock::now();
  std::string errors;
  EXPECT_FALSE(CompileText(kPlain, &errors));
  EXPECT_LT(std::chrono::steady_clock::now() - began, std::chrono::seconds(15));
  EXPECT_EQ(errors, "the shader compiler did not run for 5 s on this text\n");
  EXPECT_EQ(ShaderCompilerProcess_Id(), 0);
  EXPECT_NE(ProcessState(stopped), 'T');
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
}

// A child killed while idle stayed a zombie until the player ended, and the next text, a valid
// one, was refused as if it had killed the compiler. It is reaped at once and the next text
// goes to a new child.
TEST(ShaderCompilerProcess, AChildKilledWhileIdleIsReapedAndReplaced) {
  int first = RunningChild();
  ASSERT_GT(first, 0);
  ASSERT_EQ(kill(first, SIGKILL), 0);
  char state = 'R';
  for (int waited = 0; waited < 2000; waited += 10) {
    state = ProcessState(first);
    if (state == 0) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_EQ(state, 0) << "the killed child is still there (state " << state << ")";
  std::string errors;
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
  EXPECT_GT(ShaderCompilerProcess_Id(), 0);
  EXPECT_NE(ShaderCompilerProcess_Id(), first);
}

double ChildrenSeconds() {
  rusage use{};
  getrusage(RUSAGE_CHILDREN, &use);
  return static_cast<double>(use.ru_utime.tv_sec + use.ru_stime.tv_sec) +
         static_cast<double>(use.ru_utime.tv_usec + use.ru_stime.tv_usec) * 1e-6;
}

// Each text that kills the compiler costs a new child; the budget missed the processor time of a
// child between its last look and its death, and the start of the next. Both count now, so that
// such texts one after another cannot restart it without end.
TEST(ShaderCompilerProcess, RestartsAndTheWholeChildCountInTheBudget) {
  ShaderCompilerProcess_End();
  ShaderCompilerProcess_SetBudget(1000);
  double before = ChildrenSeconds();
  std::string errors;
  for (int i = 0; i < 10; ++i) {
    EXPECT_FALSE(CompileText(kFatal, &errors));
    EXPECT_EQ(errors, "the shader compiler stopped on this text\n");
  }
  double children = ChildrenSeconds() - before, spent = ShaderCompilerProcess_Spent();
  ShaderCompilerProcess_SetBudget(0);
  EXPECT_GE(spent, children);
  EXPECT_GT(spent - children, 10 * 1e-6) << "the starts are not counted";
  // Once spent, no text is compiled.
  ShaderCompilerProcess_SetBudget(spent / 2);
  for (int i = 0; i < 10; ++i) CompileText(kFatal, &errors);
  EXPECT_EQ(errors.find("the game's shaders took more than"), 0u) << errors;
  ShaderCompilerProcess_SetBudget(0);
  EXPECT_TRUE(CompileText(kPlain, &errors)) << errors;
}

}  // namespace
