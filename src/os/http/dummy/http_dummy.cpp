// The HTTP back end of a build or test without a network: every transfer fails at once.
#include "os/http/http.h"

namespace oshttp {
namespace {

bool GlobalInit() { return true; }

bool Perform(const HttpRequest&, HttpResponse* response, const std::atomic<bool>*) {
  *response = HttpResponse();
  response->error = "connect: no HTTP back end in this build";
  return false;
}

const HttpBackend kDummy = {"dummy", GlobalInit, Perform};

}  // namespace

const HttpBackend* Http_DummyBackend() { return &kDummy; }

}  // namespace oshttp
