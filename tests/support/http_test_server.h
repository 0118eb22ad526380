// The scripted HTTP server of tests/support/http_test_server.py, started on 127.0.0.1 port 0 for a
// test suite, and a pump that does what the step's asynchronous phase does with finished
// requests, so that tests below the game world can collect them.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "net/http_requests.h"
#include "script/ds/ds_map.h"
#include "support/source_dir.h"

namespace httptest {

class Server {
 public:
  // tlsCert and tlsKey: serve https with that certificate (both empty: plain http).
  explicit Server(const std::string& tlsCert = "", const std::string& tlsKey = "") {
    std::string command = std::string("exec python3 -u ") + QX_SOURCE_DIR + "/tests/support/http_test_server.py";
    if (!tlsCert.empty()) command += " --tls " + tlsCert + " " + tlsKey;
    pipe_ = popen(command.c_str(), "r");
    if (pipe_ == nullptr) return;
    int port = 0, pid = 0;
    if (fscanf(pipe_, "PORT %d PID %d", &port, &pid) == 2) {
      port_ = port;
      pid_ = pid;
    }
  }
  ~Server() {
    if (pid_ > 0) kill(static_cast<pid_t>(pid_), SIGTERM);
    if (pipe_ != nullptr) pclose(pipe_);
  }
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  bool Running() const { return port_ > 0; }
  int Port() const { return port_; }
  std::string Url(const std::string& path, const char* scheme = "http") const {
    return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_) + path;
  }

 private:
  FILE* pipe_ = nullptr;
  int port_ = 0;
  int pid_ = 0;
};

// One pass of the asynchronous phase over the request list: polls the workers, then takes each
// complete record out, calls its result function with `onEvent(request, event, map)` seeing the
// event's map before it is destroyed, cleans up and deletes the record. Returns the records taken.
template <typename OnEvent>
int Collect(OnEvent onEvent) {
  Http_Poll();
  return Http_DispatchDone(
      [](HTTP_REQ_CONTEXT* request, int event, int32_t map, void* context) {
        (*static_cast<OnEvent*>(context))(request, event, map);
      },
      &onEvent);
}

// Collects until `count` records were taken or 30 s went by (a bound, not a timing); the number
// taken.
template <typename OnEvent>
int CollectUntil(int count, OnEvent onEvent) {
  int taken = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (taken < count && std::chrono::steady_clock::now() < end) {
    taken += Collect(onEvent);
    if (taken < count) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return taken;
}

}  // namespace httptest
