// The request list, the HTTP records and their worker threads.
//
// Only the main thread touches the list, the worker table and a record's fields; a worker thread
// reads its record's request and fills its response, and the main thread looks at them only
// after the thread has ended (seen through its running flag, then joined).
#include "net/http_requests.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/memory_manager.h"
#include "base/thread.h"
#include "os/http/http.h"
#include "script/ds/ds.h"
#include "script/rvalue.h"

namespace {

HTTP_REQ_CONTEXT* g_Head = nullptr;
int32_t g_NextId = 0;

enum class TransferKind { Get, Post, General };

struct HttpTransfer : HTTP_REQ_CONTEXT {
  HttpTransfer(TransferKind k, const char* url, THttpResult result, THttpCleanup cleanup, void* argument)
      : HTTP_REQ_CONTEXT(url, 0, result, cleanup, argument), kind(k) {
    request.url = url != nullptr ? url : "";
  }
  // The buffer, once the transfer completed, is a shared text (see Complete): this record's
  // reference goes, not the block, which the event's "result" may still hold.
  ~HttpTransfer() override {
    if (buffer != nullptr) SharedText_Release(reinterpret_cast<char*>(buffer));
    buffer = nullptr;
  }
  TransferKind kind;
  oshttp::HttpRequest request;
  oshttp::HttpResponse response;
  std::atomic<bool> abort{false};
};

struct Worker {
  Thread* thread;
  HttpTransfer* record;
};
std::vector<Worker> g_Workers;

int32_t RunTransfer(Thread* thread) {
  auto* t = static_cast<HttpTransfer*>(thread->GetArgument());
  oshttp::Http_Perform(t->request, &t->response, &t->abort);
  // A response that came, even refused or in part, is delivered; a transfer that got none is
  // dropped.
  return t->response.answered ? 0 : -1;
}

void Unlink(HTTP_REQ_CONTEXT* record) {
  for (HTTP_REQ_CONTEXT** link = &g_Head; *link != nullptr; link = &(*link)->next) {
    if (*link == record) {
      *link = record->next;
      record->next = nullptr;
      return;
    }
  }
}

// False when 8 workers run. A thread the system cannot make drops its record (no event).
bool StartWorker(HttpTransfer* t) {
  if (g_Workers.size() >= static_cast<size_t>(HTTP_MAX_WORKERS)) return false;
  auto* thread = new Thread();
  if (!thread->Start(RunTransfer, t)) {
    g_pDebugConsole->Output("Create Http Thread: %s\n", strerror(static_cast<int>(thread->LastError())));
    delete thread;
    Unlink(t);
    delete t;
    return true;
  }
  t->state = HTTP_REQ_RUNNING;
  g_Workers.push_back({thread, t});
  return true;
}

bool Start(HttpTransfer* t) {
  if (StartWorker(t)) return true;
  t->state = t->kind == TransferKind::Post ? HTTP_REQ_WAITING_POST : HTTP_REQ_WAITING;
  return false;
}

// Every header line holding ": " gives the text before it as a key and the text after it as a
// string value (the first of a repeated name is kept); the status line and others are skipped.
int HeaderMap(const std::string& text) {
  if (text.empty()) return -1;
  int map = DS_Map_CreateEmpty();
  for (const std::string& line : oshttp::Http_HeaderLines(text)) {
    size_t colon = line.find(": ");
    if (colon != std::string::npos)
      DS_Map_AddString(map, line.substr(0, colon).c_str(), line.c_str() + colon + 2);
  }
  return map;
}

void Complete(Worker worker) {
  HttpTransfer* t = worker.record;
  worker.thread->WaitForExit();
  int32_t code = worker.thread->ExitCode();
  delete worker.thread;
  if (!t->response.error.empty()) g_pDebugConsole->Output("HttpError:%s\n", t->response.error.c_str());
  if (code != 0) {
    Unlink(t);
    delete t;
    return;
  }
  // The body goes into the one block that the event's "result" then shares (Http_BodyText), and
  // the transfer's own is freed before anything else is made: a reply is held twice over only
  // for this copy, and once from here on.
  std::string& body = t->response.body;
  const size_t length = body.size();
  char* text = SharedText_New(body.data(), length);
  std::string().swap(body);
  // A zero byte ends the body as a text; the bytes after it stay in the buffer.
  if (const void* zero = std::memchr(text, 0, length))
    SharedText_Header(text)->length = static_cast<uint32_t>(static_cast<const char*>(zero) - text);
  t->buffer = reinterpret_cast<uint8_t*>(text);
  t->bufferSize = static_cast<int32_t>(length + 1);
  t->received = static_cast<int32_t>(length);
  t->httpStatus = t->response.status;
  t->headerMap = HeaderMap(t->response.headers);
  t->headerMapObject = t->headerMap >= 0 ? DS_Map_Get(t->headerMap) : nullptr;
  t->response = oshttp::HttpResponse();
  t->state = HTTP_REQ_DONE;
}

// The oldest waiting transfer (nearest the end of the list), or null.
HttpTransfer* OldestWaiting() {
  HttpTransfer* oldest = nullptr;
  for (HTTP_REQ_CONTEXT* r = g_Head; r != nullptr; r = r->next) {
    if (!r->finished || (r->state != HTTP_REQ_WAITING && r->state != HTTP_REQ_WAITING_POST)) continue;
    if (auto* t = dynamic_cast<HttpTransfer*>(r)) oldest = t;
  }
  return oldest;
}

bool Begin(HttpTransfer* t) {
  if (!oshttp::Http_GlobalInit()) {
    g_pDebugConsole->Output("HttpError:connect: the HTTP layer could not be started\n");
    Unlink(t);
    delete t;
    return false;
  }
  return Start(t);
}

}  // namespace

HTTP_REQ_CONTEXT::HTTP_REQ_CONTEXT(const char* address, int32_t size, THttpResult resultFunction,
                                   THttpCleanup cleanupFunction, void* userArgument)
    : finished(true),
      state(HTTP_REQ_CREATED),
      httpStatus(200),
      argument(userArgument),
      result(resultFunction),
      cleanup(cleanupFunction) {
  if (address != nullptr) {
    size_t n = std::strlen(address);
    url = static_cast<char*>(QX_ALLOC(static_cast<uint32_t>(n + 1), false));
    std::memcpy(url, address, n + 1);
  }
  id = g_NextId++;
  if (size > 0) {
    buffer = static_cast<uint8_t*>(QX_ALLOC(static_cast<uint32_t>(size), false));
    std::memset(buffer, 0xFF, static_cast<size_t>(size));
    bufferSize = size;
  }
  next = g_Head;
  g_Head = this;
}

HTTP_REQ_CONTEXT::~HTTP_REQ_CONTEXT() {
  // Every way out of the list ends here (dispatched, failed, dropped at shutdown), so that what
  // the argument holds is released once whichever way the record goes.
  if (cleanup != nullptr) cleanup(argument);
  QX_FREE(buffer);
  QX_FREE(url);
  if (headerMap >= 0 && (headerMapObject == nullptr || DS_Map_Get(headerMap) == headerMapObject))
    DS_Map_Destroy(headerMap);
}

RValue Http_BodyText(HTTP_REQ_CONTEXT* request) {
  if (request->buffer == nullptr || request->received <= 0) return RValue_MakeTextN("", 0);
  auto* text = reinterpret_cast<char*>(request->buffer);
  if (dynamic_cast<HttpTransfer*>(request) != nullptr) {
    ++SharedText_Header(text)->refCount;
    return RValue_FromSharedText(text);
  }
  return RValue_MakeTextN(text, strnlen(text, static_cast<size_t>(request->received)));
}

HTTP_REQ_CONTEXT** Http_RequestList() { return &g_Head; }
int32_t Http_NextRequestId() { return g_NextId; }

bool Http_IsMethodToken(const char* method) {
  if (method == nullptr || method[0] == 0) return false;
  for (const char* p = method; *p != 0; ++p) {
    char c = *p;
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!alnum && std::strchr("!#$%&'*+-.^_`|~", c) == nullptr) return false;
  }
  return true;
}
int Http_RunningCount() { return static_cast<int>(g_Workers.size()); }

bool Http_Get(const char* url, THttpResult result, THttpCleanup cleanup, void* argument) {
  auto* t = new HttpTransfer(TransferKind::Get, url, result, cleanup, argument);
  return Begin(t);
}

bool Http_Post(const char* url, const void* body, size_t bodyLength, THttpResult result,
               THttpCleanup cleanup, void* argument) {
  auto* t = new HttpTransfer(TransferKind::Post, url, result, cleanup, argument);
  t->request.method = "POST";
  t->request.headers = "Content-Type: application/x-www-form-urlencoded\r\n";
  t->request.acceptAnyType = true;
  if (body != nullptr) t->request.body.assign(static_cast<const char*>(body), bodyLength);
  t->request.hasBody = true;
  return Begin(t);
}

bool Http_Request(const char* url, const char* method, const char* headers, const void* body,
                  size_t bodyLength, bool hasBody, THttpResult result, THttpCleanup cleanup,
                  void* argument) {
  auto* t = new HttpTransfer(TransferKind::General, url, result, cleanup, argument);
  t->request.method = method != nullptr && method[0] != 0 ? method : "GET";
  t->request.headers = headers != nullptr ? headers : "";
  t->request.acceptAnyType = true;
  if (hasBody && body != nullptr) t->request.body.assign(static_cast<const char*>(body), bodyLength);
  t->request.hasBody = hasBody;
  return Begin(t);
}

void Http_Poll() {
  for (size_t i = 0; i < g_Workers.size();) {
    if (g_Workers[i].thread->IsRunning()) {
      ++i;
      continue;
    }
    // The last entry moves into this one, which is looked at again.
    Worker done = g_Workers[i];
    g_Workers[i] = g_Workers.back();
    g_Workers.pop_back();
    Complete(done);
  }
  while (g_Workers.size() < static_cast<size_t>(HTTP_MAX_WORKERS)) {
    HttpTransfer* t = OldestWaiting();
    if (t == nullptr) break;
    t->state = HTTP_REQ_CREATED;
    StartWorker(t);
  }
}

int Http_DispatchDone(THttpRaise raise, void* context) {
  int taken = 0;
  HTTP_REQ_CONTEXT** link = &g_Head;
  while (*link != nullptr) {
    HTTP_REQ_CONTEXT* request = *link;
    if (!request->finished || request->state != HTTP_REQ_DONE) {
      link = &request->next;
      continue;
    }
    // Out of the list before its result runs: records made meanwhile link in at the head, behind
    // this pass.
    *link = request->next;
    request->next = nullptr;
    int32_t map = -1;
    int event = request->result != nullptr ? request->result(request, request->argument, &map) : 0;
    if (raise != nullptr) raise(request, event, map, context);
    if (map >= 0) DS_Map_Destroy(map);
    delete request;  // runs the clean-up
    ++taken;
  }
  return taken;
}

void Http_Shutdown() {
  for (Worker& w : g_Workers) w.record->abort.store(true, std::memory_order_relaxed);
  for (Worker& w : g_Workers) {
    w.thread->WaitForExit();
    delete w.thread;
  }
  g_Workers.clear();
  HTTP_REQ_CONTEXT* r = g_Head;
  g_Head = nullptr;
  while (r != nullptr) {
    HTTP_REQ_CONTEXT* next = r->next;
    delete r;
    r = next;
  }
}
