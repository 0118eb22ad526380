// The list of asynchronous requests: HTTP transfers, and the other asynchronous work (dialogs,
// cloud and leaderboard requests) whose records derive from HTTP_REQ_CONTEXT and share its id
// counter and dispatch.
//
// An HTTP request runs on a worker thread of its own, at most 8 at a time; the others wait in the
// list and start, oldest first, as soon as fewer than 8 run. The main thread polls the workers once
// a step (Http_Poll, called by the step's asynchronous phase); a finished transfer becomes a
// complete record (state 7), which that phase takes out of the list, hands to its result function
// (which may build the event's map and names the asynchronous event to raise), cleans up and
// deletes. A transfer that failed prints "HttpError:<text>" and is deleted without an event,
// unless a response had come: a response whose body or header lines were refused (past their
// bounds, or unreadable) or that was cut short prints its error and completes all the same,
// without a body when it was refused, without header lines when they were.
#pragma once

#include <cstddef>
#include <cstdint>

#include "script/rvalue.h"

class CDS_Map;
struct HTTP_REQ_CONTEXT;
// Called on the main thread with the finished record; may store a map index in *asyncLoad (the
// event's async_load, destroyed after the event); returns the event number (60 or more raises it).
typedef int (*THttpResult)(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncLoad);
// Called once when the record is destroyed: after its result function when it was dispatched,
// alone when it failed or was dropped.
typedef void (*THttpCleanup)(void* argument);

// States of a record.
constexpr int32_t HTTP_REQ_CREATED = 1;
constexpr int32_t HTTP_REQ_RUNNING = 5;
constexpr int32_t HTTP_REQ_DONE = 7;          // complete: ready for dispatch
constexpr int32_t HTTP_REQ_WAITING_POST = 8;  // waiting for a worker (a POST)
constexpr int32_t HTTP_REQ_WAITING = 9;       // waiting for a worker (the other kinds)
constexpr int HTTP_MAX_WORKERS = 8;

struct HTTP_REQ_CONTEXT {
  // A bare record outside the list, without an id (records linked by hand).
  HTTP_REQ_CONTEXT() = default;
  // Links the record at the head of the list; id = the counter's next value; state 1; status
  // 200; a response buffer of bufferSize bytes (none for 0) filled with 0xFF.
  HTTP_REQ_CONTEXT(const char* url, int32_t bufferSize, THttpResult result, THttpCleanup cleanup,
                   void* argument);
  // Runs the clean-up function, frees the buffer and the address and destroys the header map,
  // when one was made.
  virtual ~HTTP_REQ_CONTEXT();
  HTTP_REQ_CONTEXT(const HTTP_REQ_CONTEXT&) = delete;
  HTTP_REQ_CONTEXT& operator=(const HTTP_REQ_CONTEXT&) = delete;

  HTTP_REQ_CONTEXT* next = nullptr;  // newer records first
  bool finished = false;             // set when the record is made; only such records are dispatched
  int32_t state = 0;
  int32_t httpStatus = 0;            // 0 when the response carried no readable status
  void* argument = nullptr;          // handed back to the result and clean-up functions
  THttpResult result = nullptr;
  THttpCleanup cleanup = nullptr;
  char* url = nullptr;               // a copy of the address (MemoryManager), or null
  int32_t id = -1;
  int32_t headerMap = -1;            // map of the response headers, -1 when none
  CDS_Map* headerMapObject = nullptr;  // the map made: a slot the game emptied and reused is not ours
  // The response body, a zero byte after it (MemoryManager); an HTTP transfer's is a shared text
  // (Http_BodyText).
  uint8_t* buffer = nullptr;
  int32_t bufferSize = 0;
  int32_t received = 0;              // bytes of the body
};

// The body of a finished record as a string value for the caller to release: a zero byte ends
// the text. A transfer's body is not copied: the value shares the record's block, which outlives
// the record while the value (or a copy of it) lives.
RValue Http_BodyText(HTTP_REQ_CONTEXT* request);

// The head of the list of live records.
HTTP_REQ_CONTEXT** Http_RequestList();
// The id the next record will take (the counter starts at 0 with the process).
int32_t Http_NextRequestId();

// Whether a method is an HTTP token (letters, digits and !#$%&'*+-.^_`|~, at least one): what
// goes on the request line as it stands. A method holding a blank, a line break or another byte
// would forge the request line or further lines, and is to start nothing.
bool Http_IsMethodToken(const char* method);

// Start a transfer: GET, without an Accept header; POST of a form body ("Content-Type:
// application/x-www-form-urlencoded"); any method with the given header lines ("Name: value\r\n"
// each) and, when hasBody, a body. POST and the general request accept "*/*" unless the header
// lines name their own accepted types. The method is to be a token (Http_IsMethodToken); null or
// empty is GET. The record is made at once (its id is the counter's value
// before the call); true when its worker started, false when it waits for one.
bool Http_Get(const char* url, THttpResult result, THttpCleanup cleanup, void* argument);
bool Http_Post(const char* url, const void* body, size_t bodyLength, THttpResult result,
               THttpCleanup cleanup, void* argument);
bool Http_Request(const char* url, const char* method, const char* headers, const void* body,
                  size_t bodyLength, bool hasBody, THttpResult result, THttpCleanup cleanup,
                  void* argument);

// Once a step on the main thread: finished transfers become complete (their header maps are made
// here) or are dropped; waiting transfers start while fewer than 8 run.
void Http_Poll();
// The asynchronous phase's pass over the list (after Http_Poll): each complete record, in list
// order, leaves the list and its result function runs (it may make the event's map); then
// `raise(request, event, map, context)` (event 0 without a result function, map -1 without a
// map), then the map is destroyed and the record deleted (which runs its clean-up). Records
// made meanwhile (a raised event may make requests) wait for the next pass. The number of
// records taken.
typedef void (*THttpRaise)(HTTP_REQ_CONTEXT* request, int event, int32_t asyncLoad, void* context);
int Http_DispatchDone(THttpRaise raise, void* context);
// Transfers running now (tests).
int Http_RunningCount();
// End of the run: running transfers are aborted and joined first, then every record of the list
// is destroyed.
void Http_Shutdown();
