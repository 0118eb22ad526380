// Fuzz target: any byte string as what an HTTP server answers, and the header lines a game hands
// to http_request: the first byte gives the length of the header text, the rest is sent back as
// the reply to every connection of the transfer (redirects included). The transfer runs on a
// worker of the request list and is collected as a step collects it (its header map built).
//
// Every connection goes to a server of this process on 127.0.0.1: it is also the proxy of every
// address, so a redirect that the reply names reaches no other machine.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>

#include "net/http_requests.h"
#include "os/http/http.h"
#include "script/ds/ds.h"

namespace {

int g_Listener = -1;
int g_Port = 0;

bool Listen() {
  g_Listener = socket(AF_INET, SOCK_STREAM, 0);
  int one = 1;
  setsockopt(g_Listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(g_Listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(g_Listener, 64) != 0) return false;
  socklen_t n = sizeof a;
  getsockname(g_Listener, reinterpret_cast<sockaddr*>(&a), &n);
  g_Port = ntohs(a.sin_port);
  std::string proxy = "http://127.0.0.1:" + std::to_string(g_Port);
  for (const char* name : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY", "all_proxy"})
    setenv(name, proxy.c_str(), 1);
  unsetenv("no_proxy");
  unsetenv("NO_PROXY");
  oshttp::HttpLimits limits;
  limits.lowSpeedBytes = 1;
  limits.lowSpeedSeconds = 2;
  limits.totalSeconds = 4;
  oshttp::Http_SetLimits(limits);
  return true;
}

// Answers every connection with the reply until told to stop: reads the request (up to its
// blank line, bounded), sends the bytes, closes.
void Serve(const std::string* reply, const std::atomic<bool>* stop) {
  while (!stop->load()) {
    pollfd p{g_Listener, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) continue;
    int fd = accept(g_Listener, nullptr, nullptr);
    if (fd < 0) continue;
    std::string request;
    char buf[4096];
    while (request.find("\r\n\r\n") == std::string::npos && request.size() < 65536) {
      pollfd q{fd, POLLIN, 0};
      if (poll(&q, 1, 500) <= 0) break;
      ssize_t got = recv(fd, buf, sizeof buf, 0);
      if (got <= 0) break;
      request.append(buf, static_cast<size_t>(got));
    }
    size_t at = 0;
    while (at < reply->size()) {
      ssize_t sent = send(fd, reply->data() + at, reply->size() - at, MSG_NOSIGNAL);
      if (sent <= 0) break;
      at += static_cast<size_t>(sent);
    }
    shutdown(fd, SHUT_WR);
    close(fd);
  }
}

int Result(HTTP_REQ_CONTEXT* request, void*, int32_t*) {
  // What a completion function reads of the record.
  volatile uint8_t sum = 0;
  for (int32_t i = 0; i < request->received; ++i) sum = static_cast<uint8_t>(sum + request->buffer[i]);
  DS_Map_Get(request->headerMap);
  return 62;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = Listen();
  if (!ready || size > (1u << 20)) return 0;
  size_t headerLength = size > 0 ? data[0] : 0;
  if (headerLength > size - (size > 0 ? 1 : 0)) headerLength = size > 0 ? size - 1 : 0;
  std::string headers(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0), headerLength);
  headers.erase(std::remove(headers.begin(), headers.end(), '\0'), headers.end());
  std::string reply(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0) + headerLength,
                    size - (size > 0 ? 1 : 0) - headerLength);
  std::atomic<bool> stop{false};
  std::thread server(Serve, &reply, &stop);
  std::string url = "http://127.0.0.1:" + std::to_string(g_Port) + "/fuzz";
  Http_Request(url.c_str(), "GET", headers.c_str(), nullptr, 0, false, Result, nullptr, nullptr);
  while (*Http_RequestList() != nullptr) {
    Http_Poll();
    Http_DispatchDone(nullptr, nullptr);
    usleep(200);
  }
  stop.store(true);
  server.join();
  DS_DestroyAll();
  return 0;
}
