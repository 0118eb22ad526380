// Stand-in for the asynchronous HTTP requests: the process-wide request list that the step's
// asynchronous phase empties, and its per-frame poll. Built into qx_net; the real HTTP layer
// replaces this header and http.cpp.
#pragma once

#include <cstdint>

// One asynchronous request of the list (HTTP requests and the asynchronous dialogs). The step's
// asynchronous phase takes each finished one out of the list, calls its result function (which
// may make a map and store its index in async_load, and returns the event number to raise),
// then its clean-up, and deletes it.
struct HTTP_REQ_CONTEXT;
typedef int (*THttpResult)(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncLoad);
typedef void (*THttpCleanup)(void* argument);
constexpr int32_t HTTP_REQ_DONE = 7;
struct HTTP_REQ_CONTEXT {
  HTTP_REQ_CONTEXT* next = nullptr;
  bool finished = false;
  int32_t state = 0;
  int32_t httpStatus = 0;
  void* argument = nullptr;
  THttpResult result = nullptr;
  THttpCleanup cleanup = nullptr;
  virtual ~HTTP_REQ_CONTEXT() = default;
};

// The head of the request list (the stand-in's list stays empty unless a test fills it).
HTTP_REQ_CONTEXT** Http_RequestList();
// The id the next request will take (the cloud built-ins return it as their request's id).
int32_t Http_NextRequestId();
void Http_Poll();
