// HTTP stand-in: no request is ever made, so nothing is polled; the list is kept for whoever
// links requests into it.
#include "standin/http.h"

HTTP_REQ_CONTEXT** Http_RequestList() {
  static HTTP_REQ_CONTEXT* head = nullptr;
  return &head;
}

void Http_Poll() {}

// No request is ever made, so the counter stays at its start.
int32_t Http_NextRequestId() { return 0; }
