// The probe of what a built-in gives: the calls run in a child process, so that a built-in that
// ends the program, waits for input or fails on arguments of zero harms only that child; the
// calls after it go on in a new child. The children share a scratch directory (their current
// directory and save area), removed at the end.
#include "result_probe.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/files.h"
#include "base/memory_manager.h"
#include "os/dialog/dialog.h"
#include "os/http/http.h"
#include "os/media/cd_drive.h"
#include "os/media/media.h"
#include "os/pad/pad.h"
#include "os/process/process.h"
#include "os/socket/socket.h"
#include "script/builtin_args.h"
#include "script/function_table.h"
#include "script/variables/constants.h"
#include "support/empty_world.h"

namespace {

// A call that has not answered by then is waiting for something (a key, a dialog): its child is
// ended and the calls after it go on in a new one.
constexpr int kCallMilliseconds = 10000;

std::string g_scratch;

void DropReport(const char*, bool) {}

CdDrive* NoDrive(const char*) { return nullptr; }

// The answer to one call: "0" for the real 0 (what a built-in that sets no result leaves), else
// "=" and the value's text, a string in double quotes; new lines of a text become blanks.
std::string Answer(int id) {
  const BuiltinFunction* record = Function_Record(id);
  const int argc = record->argCount > 0 ? record->argCount : 0;
  std::vector<RValue> args(static_cast<size_t>(argc));
  for (RValue& a : args) {
    a = RValue{};
    a.kind = VALUE_REAL;
    a.val = 0;
  }
  RValue result{};
  result.kind = VALUE_REAL;
  result.val = 0;
  record->function(result, nullptr, nullptr, argc, args.data());
  if (RValue_GetKind(&result) == VALUE_REAL && result.val == 0) return "0";
  char* text = RValue_ToText(&result);
  const bool quoted = RValue_GetKind(&result) == VALUE_STRING;
  std::string answer(1, '=');
  if (quoted) answer.push_back('"');
  answer.append(text);
  if (quoted) answer.push_back('"');
  QX_FREE(text);
  for (char& c : answer)
    if (c == '\n' || c == '\r') c = ' ';
  return answer;
}

// A fault planted for the tool's own tests, from SCRIPT_REFERENCE_PROBE_FAULT: "<name>:crash" ends
// the child (SIGKILL) as a crash would when it comes to the call of <name>, "<name>:wait" makes
// that call wait without end.
void PlantedFault(const char* name) {
  const char* fault = std::getenv("SCRIPT_REFERENCE_PROBE_FAULT");
  if (fault == nullptr) return;
  const char* colon = std::strchr(fault, ':');
  if (colon == nullptr || std::string(fault, colon) != name) return;
  if (std::strcmp(colon + 1, "crash") == 0) raise(SIGKILL);
  if (std::strcmp(colon + 1, "wait") == 0)
    for (;;) pause();
}

// The child: calls ids[from..] in order, one answer line each on `out`.
[[noreturn]] void RunChild(const std::vector<int>& ids, size_t from, int out) {
  const int null = open("/dev/null", O_RDWR);
  if (null >= 0) {
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
  }
  if (chdir(g_scratch.c_str()) != 0) _exit(3);
  setenv("XDG_DATA_HOME", g_scratch.c_str(), 1);
  setenv("HOME", g_scratch.c_str(), 1);
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("ALSOFT_DRIVERS", "null", 1);
  for (size_t i = from; i < ids.size(); ++i) {
    PlantedFault(Function_Record(ids[i])->name);
    const std::string line = Answer(ids[i]) + "\n";
    for (size_t done = 0; done < line.size();) {
      const ssize_t n = write(out, line.data() + done, line.size() - done);
      if (n <= 0) _exit(4);
      done += static_cast<size_t>(n);
    }
  }
  _exit(0);
}

// Starts a child for ids[from..]; the read end of its answers in *in, or -1.
pid_t StartChild(const std::vector<int>& ids, size_t from, int* in) {
  int ends[2];
  *in = -1;
  if (pipe(ends) != 0) return -1;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    close(ends[0]);
    RunChild(ids, from, ends[1]);
  }
  close(ends[1]);
  if (child < 0) {
    close(ends[0]);
    return -1;
  }
  *in = ends[0];
  return child;
}

// Ends a child and reaps it; the reason it ended, for a call it did not answer.
std::string EndChild(pid_t child, int in, bool kill) {
  if (kill) ::kill(child, SIGKILL);
  close(in);
  int status = 0;
  waitpid(child, &status, 0);
  if (kill) return "gave no answer within " + std::to_string(kCallMilliseconds / 1000) + " s";
  if (WIFSIGNALED(status)) return "ended its process by signal " + std::to_string(WTERMSIG(status));
  return "ended its process without an answer";
}

}  // namespace

bool Probe_Prepare() {
  char templ[] = "/tmp/script_reference_probe_XXXXXX";
  if (mkdtemp(templ) == nullptr) return false;
  g_scratch = templ;
  // The world a built-in finds in a game's first step, without objects or rooms; run-time
  // reports are dropped.
  EmptyWorld_Init();
  Builtin_SetErrorSink(DropReport);
  // Nothing a call does may reach beyond the process: no program or web page is opened, no
  // drive tray moves, no dialog, request, socket or pad is real.
  Process_SelectBackend("dummy");
  Media_SetBackend(Media_DummyBackend());
  Media_SetCdDriveOpener(NoDrive);
  Dialog_SetBackend(Dialog_DummyBackend());
  oshttp::Http_SetBackend(oshttp::Http_DummyBackend());
  Socket_SetBackend(Socket_DummyBackend());
  ospad::Pad_UseBackend(&ospad::Pad_DummyBackend());
  return true;
}

void Probe_Finish() {
  Builtin_SetErrorSink(nullptr);
  Code_Constant_Free();
  if (!g_scratch.empty()) Directory_DeleteTree(g_scratch.c_str());
  g_scratch.clear();
}

std::vector<ProbeResult> Probe_Calls(const std::vector<int>& ids) {
  std::vector<ProbeResult> results(ids.size());
  if (g_scratch.empty()) return results;
  size_t next = 0;
  while (next < ids.size()) {
    int in = -1;
    const pid_t child = StartChild(ids, next, &in);
    if (child < 0) {
      results[next++].why = "found no process to run in";
      continue;
    }
    std::string pending;
    bool ended = false;
    while (next < ids.size() && !ended) {
      pollfd p{in, POLLIN, 0};
      const int ready = poll(&p, 1, kCallMilliseconds);
      if (ready < 0 && errno == EINTR) continue;
      char buffer[4096];
      const ssize_t n = ready > 0 ? read(in, buffer, sizeof buffer) : -1;
      if (n <= 0) {
        // The call at `next` ended the child, or is still waiting: it stays unknown.
        results[next++].why = EndChild(child, in, ready <= 0);
        ended = true;
        break;
      }
      pending.append(buffer, static_cast<size_t>(n));
      for (size_t eol; next < ids.size() && (eol = pending.find('\n')) != std::string::npos;) {
        const std::string answer = pending.substr(0, eol);
        pending.erase(0, eol + 1);
        ProbeResult& r = results[next++];
        r.known = true;
        r.gives = answer != "0";
        if (r.gives) r.value = answer.substr(1);
      }
    }
    if (!ended) EndChild(child, in, false);
  }
  return results;
}
