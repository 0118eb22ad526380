// http_get, http_post_string and http_request: each starts a transfer of the request list
// (net/http_requests.h) and returns its id at once; when the step collects the finished transfer
// its completion here builds the map of the HTTP event (62): "id", "url", "result",
// "http_status", "response_headers" and "status" (-1 for an empty body, else 0).
//
// The body of http_request is a string, sent as it stands, or a buffer index:
// - a buffer whose position (buffer_tell) is above 0 sends its bytes from 0 up to that position,
//   and the response arrives as text, as for a string body;
// - a buffer at position 0 sends no body, and the response bytes are written into the buffer from
//   offset 0 (a grow buffer grows to hold them, a fixed one keeps what fits, a wrap buffer wraps);
//   "result" is then that offset, 0. A buffer deleted before the response arrives receives
//   nothing.
// Any other body, or an index that names no buffer, starts nothing: the result is -1. So does a
// method that is no HTTP token (a blank, a line break or another byte that would forge the request
// line and further lines), with a console line; an empty method is GET.
#include <cstdint>
#include <cstring>
#include <string>

#include "base/console.h"
#include "base/memory_manager.h"
#include "library/file_group.h"
#include "net/http_requests.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"

using namespace builtin_args;
using namespace file_group;

namespace {

constexpr int HTTP_EVENT = 62;

bool IsHttpUrl(const char* url) {
  return std::strncmp(url, "http://", 7) == 0 || std::strncmp(url, "https://", 8) == 0;
}

// The event's map; "result" is a copy of `result` (a shared text gains a reference, so the body
// is not copied).
int EventMap(HTTP_REQ_CONTEXT* request, const RValue* result) {
  int map = DS_Map_Create(5, "id", static_cast<double>(request->id), nullptr,
                          "url", 0.0, request->url != nullptr ? request->url : "",
                          "http_status", static_cast<double>(request->httpStatus), nullptr,
                          "response_headers", static_cast<double>(request->headerMap), nullptr,
                          "status", request->received > 0 ? 0.0 : -1.0, nullptr);
  RValue key = RValue_BorrowText("result");
  DS_Map_Get(map)->Add(&key, result);
  return map;
}

int TextCompletion(HTTP_REQ_CONTEXT* request, void*, int32_t* asyncLoad) {
  // The body as a text (a body holding a zero byte ends there as a text), shared with the record.
  RValue text = Http_BodyText(request);
  *asyncLoad = EventMap(request, &text);
  RValue_Free(&text);
  return HTTP_EVENT;
}

int BufferCompletion(HTTP_REQ_CONTEXT* request, void* argument, int32_t* asyncLoad) {
  int index = static_cast<int>(reinterpret_cast<intptr_t>(argument));
  IBuffer* buffer = Buffer_Get(index);
  if (buffer != nullptr && request->received > 0 && request->buffer != nullptr)
    buffer->CopyIn(request->buffer, request->received, 0);
  RValue offset = RValue_MakeReal(0);
  *asyncLoad = EventMap(request, &offset);
  return HTTP_EVENT;
}

BUILTIN(http_get) {
  SetReal(Result, -1);
  const char* url = ArgText(argc, arg, 0);
  if (!IsHttpUrl(url)) return;
  int32_t id = Http_NextRequestId();
  Http_Get(url, TextCompletion, nullptr, nullptr);
  SetReal(Result, id);
}

BUILTIN(http_post_string) {
  SetReal(Result, -1);
  const char* url = ArgText(argc, arg, 0);
  if (!IsHttpUrl(url)) return;
  const char* body = ArgText(argc, arg, 1);
  int32_t id = Http_NextRequestId();
  Http_Post(url, body, std::strlen(body), TextCompletion, nullptr, nullptr);
  SetReal(Result, id);
}

// A key or value as header text: a string as it stands, another kind in the engine's text form.
std::string HeaderText(const RValue& v) {
  if (RValue_GetKind(&v) == VALUE_STRING) return v.str != nullptr ? v.str : "";
  char* text = RValue_ToText(&v);
  std::string s = text;
  QX_FREE(text);
  return s;
}

// "Name: value\r\n" for each entry of the map in its order. An entry whose name or value holds a
// line break would forge further header lines: it is left out, with a console line.
std::string HeaderLines(int mapIndex) {
  std::string lines;
  CDS_Map* map = DS_Map_Get(mapIndex);
  if (map == nullptr) return lines;
  for (int id = map->FirstId(); id >= 0; id = map->NextId(id)) {
    const DS_MapNode* node = map->Node(id);
    std::string key = HeaderText(node->key), value = HeaderText(node->value);
    if (key.find_first_of("\r\n") != std::string::npos || value.find_first_of("\r\n") != std::string::npos) {
      g_pDebugConsole->Output("http_request: header \"%s\" left out: a line break in its name or value\n",
                              key.substr(0, key.find_first_of("\r\n")).c_str());
      continue;
    }
    lines += key + ": " + value + "\r\n";
  }
  return lines;
}

BUILTIN(http_request) {
  SetReal(Result, -1);
  if (argc < 4) return;
  const char* url = ArgText(argc, arg, 0);
  if (!IsHttpUrl(url)) return;
  const char* method = ArgText(argc, arg, 1);
  if (method[0] != 0 && !Http_IsMethodToken(method)) {
    g_pDebugConsole->Output("http_request: nothing started: the method holds a byte no HTTP method holds\n");
    return;
  }
  std::string headers = HeaderLines(Nearest(argc, arg, 2));
  int32_t id = Http_NextRequestId();
  if (IsString(arg[3])) {
    const char* body = Text(arg[3]);
    // An empty text sends no body (a POST still says its length, 0).
    size_t length = std::strlen(body);
    Http_Request(url, method, headers.c_str(), body, length, length > 0, TextCompletion, nullptr, nullptr);
  } else if (IsReal(arg[3])) {
    int index = Nearest(argc, arg, 3);
    IBuffer* buffer = Buffer_Get(index);
    if (buffer == nullptr) return;
    int sent = buffer->m_Cursor < buffer->m_Size ? buffer->m_Cursor : buffer->m_Size;
    if (sent > 0) {
      Http_Request(url, method, headers.c_str(), buffer->m_pData, static_cast<size_t>(sent), true,
                   TextCompletion, nullptr, nullptr);
    } else {
      Http_Request(url, method, headers.c_str(), nullptr, 0, false, BufferCompletion, nullptr,
                   reinterpret_cast<void*>(static_cast<intptr_t>(index)));
    }
  } else {
    return;
  }
  SetReal(Result, id);
}

const BuiltinSpec kHttpFunctions[] = {
    {"http_get", F_http_get, 1},
    {"http_post_string", F_http_post_string, 2},
    {"http_request", F_http_request, 4},
};

}  // namespace

void Http_RegisterBuiltins() { Function_AddAll(kHttpFunctions); }
