// Peak resident memory of HTTP replies against their bodies. Each case runs in a process of its
// own: a server on 127.0.0.1 in that process (sending every body from one 1 MiB block, so that it
// holds no body of its own), one warm-up reply, then the case: `http_get` of replies of the given
// body size, with a length or without one (ended by closing), one or eight at once; the step's
// asynchronous phase is run until every event came, and each event's "result" is kept as a game
// keeps it (a copy of the map's value in a variable) until the last came. What the case adds to
// the peak of resident memory is measured as support/peak_memory.h says, and given against the
// bodies' size.
//
// Run: build/release/bench/bench_http [<MiB> [sized|unsized] [<replies>]]
// Without arguments: the table of bench/README.md (a reply of 1, 16, 64, 128 and 255 MiB with a
// length; 16 and 63 MiB without; eight of 255 MiB at once), whose largest case peaks at about
// 2.3 GB.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "library/file_group.h"
#include "net/http_requests.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "script/function_table.h"
#include "script/rvalue.h"
#include "support/peak_memory.h"

namespace {

constexpr size_t kMiB = size_t{1} << 20;

// The reply to "GET /<n>" (a body of n bytes with its length) or "GET /<n>u" (without one, ended
// by closing): each byte a letter, so that the body is one text throughout.
void Serve(int fd) {
  std::string request;
  char chunk[4096];
  while (request.find("\r\n\r\n") == std::string::npos) {
    ssize_t got = recv(fd, chunk, sizeof chunk, 0);
    if (got <= 0) break;
    request.append(chunk, static_cast<size_t>(got));
  }
  size_t bytes = std::strtoull(request.c_str() + 5, nullptr, 10);  // after "GET /"
  bool sized = request.find("u HTTP/") == std::string::npos;
  std::string head = "HTTP/1.1 200 OK\r\nConnection: close\r\n";
  if (sized) head += "Content-Length: " + std::to_string(bytes) + "\r\n";
  head += "\r\n";
  static const std::vector<char> block = [] {
    std::vector<char> b(kMiB);
    for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<char>('a' + i % 26);
    return b;
  }();
  bool ok = send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
  for (size_t sent = 0; ok && sent < bytes;) {
    size_t n = std::min(bytes - sent, block.size());
    ssize_t put = send(fd, block.data(), n, MSG_NOSIGNAL);
    ok = put > 0;
    if (ok) sent += static_cast<size_t>(put);
  }
  close(fd);
}

// A listener on a free loopback port whose connections are served each on a thread of its own;
// its port.
int StartServer() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 16) != 0) return -1;
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  std::thread([fd] {
    for (;;) {
      int c = accept(fd, nullptr, nullptr);
      if (c >= 0) std::thread(Serve, c).detach();
    }
  }).detach();
  return ntohs(a.sin_port);
}

// The values a game keeps of its events' "result".
std::vector<RValue> g_Kept;

void KeepResult(HTTP_REQ_CONTEXT*, int, int32_t map, void*) {
  CDS_Map* m = DS_Map_Get(map);
  if (m == nullptr) return;
  RValue key = RValue_BorrowText("result");
  if (DS_MapNode* node = m->Find(&key)) {
    RValue kept{};
    RValue_Copy(&kept, &node->value);
    g_Kept.push_back(kept);
  }
}

// `replies` transfers of `bytes` each started at once with http_get, the asynchronous phase run
// until all came; the bytes of every result that came whole.
size_t Fetch(int port, size_t bytes, bool sized, int replies) {
  int id = -1;
  Function_Find("http_get", &id);
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/" + std::to_string(bytes) + (sized ? "" : "u");
  for (int i = 0; i < replies; ++i) {
    RValue arg = RValue_BorrowText(url.c_str());
    RValue result{};
    Function_Record(id)->function(result, nullptr, nullptr, 1, &arg);
  }
  size_t taken = 0;
  while (taken < static_cast<size_t>(replies)) {
    Http_Poll();
    taken += static_cast<size_t>(Http_DispatchDone(KeepResult, nullptr));
    usleep(1000);
  }
  size_t whole = 0;
  for (RValue& v : g_Kept) {
    if (RValue_GetKind(&v) == VALUE_STRING && v.str != nullptr && std::strlen(v.str) == bytes) whole += bytes;
    RValue_Free(&v);
  }
  g_Kept.clear();
  return whole;
}

// One case in this process: prints its line.
int RunCase(size_t mib, bool sized, int replies) {
  File_RegisterBuiltins();
  int port = StartServer();
  if (port < 0) return 1;
  size_t bytes = mib * kMiB;
  Fetch(port, 4096, true, replies);  // warm-up: the transfer's own memory is no part of the body
  size_t whole = 0;
  long added = peakmem::GrowthKiB([&] { whole = Fetch(port, bytes, sized, replies); });
  long peak = peakmem::StatusKiB("VmHWM:");
  double body = static_cast<double>(bytes) * replies;
  std::printf("%3zu MiB %-7s x %d   peak added %7.1f MiB   %.2f x the bodies   (process peak %7.1f MiB)%s\n", mib,
              sized ? "sized" : "unsized", replies, added / 1024.0, added * 1024.0 / body, peak / 1024.0,
              whole == bytes * replies ? "" : "   BODIES NOT WHOLE");
  std::fflush(stdout);
  Http_Shutdown();
  return whole == bytes * replies ? 0 : 1;
}

// One case in a child process of its own.
int InChild(size_t mib, bool sized, int replies) {
  std::fflush(stdout);
  pid_t pid = fork();
  if (pid == 0) _exit(RunCase(mib, sized, replies));
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1) {
    size_t mib = std::strtoull(argv[1], nullptr, 10);
    bool sized = argc <= 2 || std::strcmp(argv[2], "unsized") != 0;
    int replies = argc > 3 ? std::atoi(argv[3]) : 1;
    return InChild(mib, sized, replies < 1 ? 1 : replies);
  }
  struct {
    size_t mib;
    bool sized;
    int replies;
  } cases[] = {{1, true, 1},    {16, true, 1},    {64, true, 1}, {128, true, 1},
               {255, true, 1},  {16, false, 1},   {63, false, 1}, {255, true, 8}};
  int failed = 0;
  for (const auto& c : cases) failed |= InChild(c.mib, c.sized, c.replies);
  return failed;
}
