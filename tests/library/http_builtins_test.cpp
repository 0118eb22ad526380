// http_get, http_post_string and http_request against the scripted server: the URL test, the
// event's map, header lines from a map, and the bodies that name a buffer.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "library_test_util.h"
#include "library/file_group.h"
#include "script/buffer/buffer.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "support/capture_console.h"
#include "support/http_test_server.h"

using namespace libtest;

namespace {

// The event's map as texts ("<real>" for reals), with the event number.
struct Event {
  int number = 0;
  std::map<std::string, std::string> text;
  std::map<std::string, double> real;
  std::map<std::string, std::string> headers;  // the "response_headers" map's entries
};

class HttpBuiltins : public LibraryTest {
 protected:
  static void SetUpTestSuite() {
    LibraryTest::SetUpTestSuite();
    int id;
    if (!Function_Find("http_get", &id)) File_RegisterBuiltins();
    server_ = new httptest::Server();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    LibraryTest::SetUp();
    ASSERT_TRUE(server_->Running());
  }
  void TearDown() override {
    Http_Shutdown();
    Buffer_DeleteAll();
    DS_DestroyAll();
    LibraryTest::TearDown();
  }
  std::vector<Event> Events(int count) {
    std::vector<Event> events;
    int taken = httptest::CollectUntil(count, [&](HTTP_REQ_CONTEXT*, int number, int map) {
      Event e;
      e.number = number;
      if (CDS_Map* m = DS_Map_Get(map)) {
        for (int id = m->FirstId(); id >= 0; id = m->NextId(id)) {
          DS_MapNode* node = m->Node(id);
          if (RValue_GetKind(&node->value) == VALUE_STRING) e.text[node->key.str] = node->value.str;
          else e.real[node->key.str] = node->value.val;
        }
      }
      if (CDS_Map* h = e.real.count("response_headers") ? DS_Map_Get(static_cast<int>(e.real["response_headers"])) : nullptr)
        for (int id = h->FirstId(); id >= 0; id = h->NextId(id)) e.headers[h->Node(id)->key.str] = h->Node(id)->value.str;
      events.push_back(e);
    });
    EXPECT_EQ(taken, count);
    return events;
  }
  std::string Url(const char* path) { return server_->Url(path); }
  static httptest::Server* server_;
};
httptest::Server* HttpBuiltins::server_ = nullptr;

TEST_F(HttpBuiltins, OtherSchemesStartNothing) {
  int32_t next = Http_NextRequestId();
  for (const char* url : {"ftp://127.0.0.1/x", "127.0.0.1/text", "HTTP://127.0.0.1/", "http:/x", ""}) {
    EXPECT_EQ(Num("http_get", {T(url)}), -1) << url;
    EXPECT_EQ(Num("http_post_string", {T(url), T("a=1")}), -1) << url;
    EXPECT_EQ(Num("http_request", {T(url), T("GET"), R(-1), T("")}), -1) << url;
  }
  EXPECT_EQ(Num("http_get", {R(5)}), -1);
  EXPECT_EQ(Http_NextRequestId(), next);
  EXPECT_EQ(*Http_RequestList(), nullptr);
}

// A method goes on the request line as it stands: one that is no HTTP token (a line break that
// would forge a second request and a header, a blank, a control or non-ASCII byte, a separator)
// starts nothing, with a console line. Tokens go out as they are; an empty method is GET.
TEST_F(HttpBuiltins, MethodsThatAreNoHttpTokenStartNothing) {
  const std::string url = Url("/echo");
  const char* refused[] = {
      "GET /evil HTTP/1.1\r\nX-Inj: 2\r\n\r\nGET", "PUT\n", "PUT\r", "PO ST", "PUT\t", "P\x7fUT",
      "P\xc3\x9cT", "PUT:", "(PUT)", "P\"T", "PUT/1", "P@T", "P,T", "P;T",
  };
  for (const char* method : refused) {
    SCOPED_TRACE(method);
    int32_t next = Http_NextRequestId();
    DebugConsoleCapture capture;
    EXPECT_EQ(Num("http_request", {T(url.c_str()), T(method), R(-1), T("body")}), -1);
    EXPECT_EQ(Http_NextRequestId(), next);
    EXPECT_EQ(*Http_RequestList(), nullptr);
    EXPECT_EQ(capture.console.text, "http_request: nothing started: the method holds a byte no HTTP method holds\n");
  }
  for (const char* method : {"PATCH", "M-SEARCH", "X!#$%&'*+-.^_`|~9"}) {
    SCOPED_TRACE(method);
    EXPECT_GE(Num("http_request", {T(url.c_str()), T(method), R(-1), T("body")}), 0);
    std::vector<Event> events = Events(1);
    ASSERT_EQ(events.size(), 1u);
    // The server's echo of an unknown method is its error page; a known one echoes the method.
    if (std::strcmp(method, "PATCH") == 0) EXPECT_EQ(events[0].text.at("result"), "PATCH - body");
    else EXPECT_EQ(events[0].real.at("http_status"), 501);
  }
  EXPECT_GE(Num("http_request", {T(Url("/text").c_str()), T(""), R(-1), T("")}), 0);
  EXPECT_EQ(Events(1)[0].text.at("result"), "hello");
}

TEST_F(HttpBuiltins, EachRequestHasItsIdAndItsEventMap) {
  double first = Num("http_get", {T(Url("/text").c_str())});
  double second = Num("http_get", {T(Url("/empty").c_str())});
  EXPECT_EQ(second, first + 1);
  std::vector<Event> events = Events(2);
  ASSERT_EQ(events.size(), 2u);
  for (const Event& e : events) {
    EXPECT_EQ(e.number, 62);
    EXPECT_EQ(e.text.size() + e.real.size(), 6u);
    bool isFirst = e.real.at("id") == first;
    EXPECT_EQ(e.text.at("url"), Url(isFirst ? "/text" : "/empty"));
    EXPECT_EQ(e.text.at("result"), isFirst ? "hello" : "");
    EXPECT_EQ(e.real.at("status"), isFirst ? 0 : -1);
    EXPECT_EQ(e.real.at("http_status"), 200);
    EXPECT_GE(e.real.at("response_headers"), 0);
  }
  Num("http_get", {T(Url("/missing").c_str())});
  events = Events(1);
  EXPECT_EQ(events[0].real.at("http_status"), 404);
  EXPECT_EQ(events[0].real.at("status"), 0);
  EXPECT_EQ(events[0].text.at("result"), "not here");
}

// A reply whose body is refused (announced past the maximum) raises its event as a reply without
// a body: "status" -1, an empty "result", the status and header lines as received.
TEST_F(HttpBuiltins, ARefusedBodyRaisesTheEventOfAReplyWithoutABody) {
  DebugConsoleCapture capture;
  double id = Num("http_get", {T(Url("/announce?n=2147483647&code=503").c_str())});
  std::vector<Event> events = Events(1);
  ASSERT_EQ(events.size(), 1u);
  const Event& e = events[0];
  EXPECT_EQ(e.number, 62);
  EXPECT_EQ(e.real.at("id"), id);
  EXPECT_EQ(e.real.at("status"), -1);
  EXPECT_EQ(e.text.at("result"), "");
  EXPECT_EQ(e.real.at("http_status"), 503);
  EXPECT_EQ(e.headers.at("Content-Length"), "2147483647");
  EXPECT_EQ(capture.console.text, "HttpError:read: the response body is announced longer than 268435456 bytes\n");
}

// The event's "result" is the body itself, not a copy of it (a reply is held at most twice over):
// its text is the record's buffer, and a game that keeps it past the event, the map and the
// record gone, keeps it whole. A zero byte ends the body as a text, and the text's length says
// so; a buffer named as the target receives every byte, the zero and those after it.
TEST_F(HttpBuiltins, TheResultIsTheBodyItselfAndOutlivesItsEvent) {
  struct Kept {
    std::string url;
    bool sameBlock = false;  // the value's text is the record's buffer
    RValue value{};
  };
  std::vector<Kept> kept;
  int target = Buffer_Create(1, BUFFER_GROW, 1);
  const std::string sized = Url("/drip?n=300000&ms=0&block=65536");
  const std::string unsized = Url("/drip?n=200000&ms=0&block=65536&nolength=1");
  const std::string zero = Url("/raw/zerobyte");
  for (const std::string& url : {sized, unsized, zero}) Num("http_get", {T(url.c_str())});
  Num("http_request", {T(zero.c_str()), T("GET"), R(-1), R(target)});
  int taken = httptest::CollectUntil(4, [&](HTTP_REQ_CONTEXT* request, int, int map) {
    CDS_Map* m = DS_Map_Get(map);
    ASSERT_NE(m, nullptr);
    RValue key = RValue_BorrowText("result");
    DS_MapNode* node = m->Find(&key);
    ASSERT_NE(node, nullptr);
    Kept k;
    k.url = request->url;
    k.sameBlock = RValue_GetKind(&node->value) == VALUE_STRING &&
                  node->value.str == reinterpret_cast<const char*>(request->buffer);
    RValue_Copy(&k.value, &node->value);
    kept.push_back(k);
  });
  ASSERT_EQ(taken, 4);
  EXPECT_EQ(*Http_RequestList(), nullptr);
  for (Kept& k : kept) {
    SCOPED_TRACE(k.url);
    if (RValue_GetKind(&k.value) != VALUE_STRING) {
      EXPECT_EQ(k.url, zero);  // the request into the buffer: "result" is the offset 0
      EXPECT_EQ(k.value.val, 0);
      continue;
    }
    EXPECT_TRUE(k.sameBlock);
    ASSERT_TRUE(RValue_HasSharedText(&k.value));
    std::string text = k.value.str;
    EXPECT_EQ(SharedText_Header(k.value.str)->length, text.size());
    if (k.url == zero) {
      EXPECT_EQ(text, "ab");
    } else {
      EXPECT_EQ(text, std::string(k.url == sized ? 300000 : 200000, 'd'));
    }
    RValue_Free(&k.value);
  }
  IBuffer* b = Buffer_Get(target);
  ASSERT_EQ(b->m_Size, 5);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->m_pData), 5), std::string("ab\0cd", 5));
}

TEST_F(HttpBuiltins, PostBodiesGoWhole) {
  std::string body(200000, 'z');
  body += "&end=1";
  Num("http_post_string", {T(Url("/echo").c_str()), T(body.c_str())});
  std::vector<Event> events = Events(1);
  EXPECT_EQ(events[0].text.at("result"), "POST application/x-www-form-urlencoded " + body);
}

TEST_F(HttpBuiltins, HeaderLinesFromAMap) {
  int headers = DS_Map_CreateEmpty();
  DS_Map_AddString(headers, "Accept", "text/plain");
  DS_Map_AddReal(headers, "X-Count", 3);
  DS_Map_AddReal(headers, "X-Ratio", 2.5);
  DS_Map_AddString(headers, "X-Forged", "a\r\nInjected: yes");
  DS_Map_AddString(headers, "X-Bad\nName", "v");
  DebugConsoleCapture capture;
  Num("http_request", {T(Url("/headers").c_str()), T("GET"), R(headers), T("")});
  std::vector<Event> events = Events(1);
  const std::string& seen = events[0].text.at("result");
  EXPECT_NE(seen.find("Accept: text/plain\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("X-Count: 3\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("X-Ratio: 2.50\n"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("Injected"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("X-Forged"), std::string::npos) << seen;
  EXPECT_EQ(seen.find("X-Bad"), std::string::npos) << seen;
  EXPECT_NE(capture.console.text.find("\"X-Forged\" left out"), std::string::npos) << capture.console.text;
  EXPECT_NE(capture.console.text.find("\"X-Bad\" left out"), std::string::npos) << capture.console.text;

  // A map index that names no map: no headers of the game's.
  Num("http_request", {T(Url("/headers").c_str()), T("GET"), R(9999), T("")});
  events = Events(1);
  EXPECT_EQ(events[0].text.at("result").find("text/plain"), std::string::npos);
}

TEST_F(HttpBuiltins, BodiesThatNameABuffer) {
  // A buffer written up to position 4 sends those four bytes.
  int sent = Buffer_Create(16, BUFFER_GROW, 1);
  std::memcpy(Buffer_Get(sent)->m_pData, "abcdXXXX", 8);
  Buffer_Get(sent)->m_Cursor = 4;
  double id = Num("http_request", {T(Url("/echo").c_str()), T("PUT"), R(-1), R(sent)});
  EXPECT_GE(id, 0);
  std::vector<Event> events = Events(1);
  EXPECT_EQ(events[0].text.at("result"), "PUT - abcd");

  // A buffer at position 0 receives the response, from offset 0.
  int target = Buffer_Create(1, BUFFER_GROW, 1);
  Num("http_request", {T(Url("/chunked").c_str()), T("GET"), R(-1), R(target)});
  events = Events(1);
  EXPECT_EQ(events[0].real.at("result"), 0);
  EXPECT_EQ(events[0].real.at("status"), 0);
  IBuffer* b = Buffer_Get(target);
  ASSERT_EQ(b->m_Size, 1 << 20);  // sent without a length: whole
  EXPECT_EQ(b->m_pData[300], 300 % 251);

  // Nothing starts for a missing buffer or a body of another kind.
  int32_t next = Http_NextRequestId();
  EXPECT_EQ(Num("http_request", {T(Url("/text").c_str()), T("GET"), R(-1), R(77)}), -1);
  RValue array{};
  array.kind = VALUE_ARRAY;
  EXPECT_EQ(Num("http_request", {T(Url("/text").c_str()), T("GET"), R(-1), array}), -1);
  EXPECT_EQ(Http_NextRequestId(), next);
  EXPECT_EQ(*Http_RequestList(), nullptr);
}

}  // namespace
