// The request list against a real HTTP server on 127.0.0.1: responses of every shape, the limit
// of 8 transfers at once and the waiting ones, failures without an event, and the shutdown.
#include <gtest/gtest.h>
#include <malloc.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "os/http/http.h"
#include "script/ds/ds.h"
#include "script/ds/ds_map_class.h"
#include "support/capture_console.h"
#include "support/http_test_server.h"
#include "support/peak_memory.h"

namespace {

// What a finished record held when the step collected it.
struct Seen {
  int32_t id = -1;
  int32_t status = 0;
  std::string body;
  std::string url;
  std::string contentType;  // from the header map
  int headerCount = -1;
  std::map<std::string, std::string> headers;  // the header map's entries
  int errorsBefore = 0;  // "HttpError:" lines printed to g_Console before the result came
};

std::vector<Seen> g_Seen;
const std::string* g_Console = nullptr;  // the captured console, when a test watches it

size_t Count(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// What was seen of the request to `url`, or null.
const Seen* SeenFor(const std::string& url) {
  for (const Seen& s : g_Seen)
    if (s.url == url) return &s;
  return nullptr;
}

int RecordResult(HTTP_REQ_CONTEXT* request, void*, int32_t*) {
  Seen s;
  s.id = request->id;
  s.status = request->httpStatus;
  s.body.assign(reinterpret_cast<const char*>(request->buffer), static_cast<size_t>(request->received));
  s.url = request->url;
  if (CDS_Map* headers = DS_Map_Get(request->headerMap)) {
    s.headerCount = headers->Size();
    RValue key{};
    key.kind = VALUE_STRING;
    key.str = const_cast<char*>("Content-Type");
    if (DS_MapNode* node = headers->Find(&key)) s.contentType = node->value.str;
    for (int id = headers->FirstId(); id >= 0; id = headers->NextId(id)) {
      DS_MapNode* node = headers->Node(id);
      s.headers[node->key.str] = node->value.str;
    }
  }
  if (g_Console != nullptr) s.errorsBefore = static_cast<int>(Count(*g_Console, "HttpError:"));
  g_Seen.push_back(s);
  return 62;
}

class HttpRequests : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new httptest::Server(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }
  void SetUp() override {
    ASSERT_TRUE(server_->Running()) << "the test server did not start";
    g_Seen.clear();
  }
  void TearDown() override {
    Http_Shutdown();
    oshttp::Http_SetBackend(nullptr);
    oshttp::Http_SetLimits(oshttp::HttpLimits{});
    DS_DestroyAll();
  }
  int CollectAll(int count) {
    return httptest::CollectUntil(count, [](HTTP_REQ_CONTEXT*, int, int) {});
  }
  static httptest::Server* server_;
};
httptest::Server* HttpRequests::server_ = nullptr;

// Replies of every shape, each with its status, its body and a header line of its map: the final
// response's after a redirect (whose own lines, ended by CR LF or by bare LF, are not in it); a
// line ends at LF, a CR before it dropped; header lines of exactly their bound in all; a chunked
// body's trailer lines (even one beginning as a status line does, and one of 4095 bytes) join the
// map and start no new one; Content-Length lines that all give the same length; a reply without a
// status line has status 0, the whole reply as its body and no header map.
TEST_F(HttpRequests, ResponsesOfEveryShape) {
  static const std::string longTrailer(4088, 't');
  struct Case {
    const char* path;
    int32_t status;
    size_t size;
    const char* body;    // null: checked by size only
    const char* header;  // a header line of the reply and its value; null: no header map
    const char* value;
    const char* absent;  // a header line that is not in the map; null: none checked
  } cases[] = {
      {"/text", 200, 5, "hello", "Content-Type", "text/plain", nullptr},
      {"/empty", 200, 0, "", "Content-Length", "0", nullptr},
      {"/missing", 404, 8, "not here", "Content-Length", "8", nullptr},
      {"/redirect", 200, 5, "hello", "Content-Type", "text/plain", "Location"},
      {"/raw/redirectlf", 200, 5, "hello", "Content-Type", "text/plain", "X-Redirect"},
      {"/slow?ms=300", 200, 4, "slow", "Content-Length", "4", nullptr},
      {"/chunked", 200, 1 << 20, nullptr, "Transfer-Encoding", "chunked", nullptr},  // sent without a length: whole
      {"/raw/barelf", 200, 2, "ok", "X-A", "b", nullptr},
      {"/raw/exactheaders", 200, 3, "big", "Content-Length", "3", nullptr},
      {"/raw/trailer", 200, 2, "ok", "X-A", "b", nullptr},
      {"/raw/trailer4095", 200, 2, "ok", "X-T", longTrailer.c_str(), nullptr},
      {"/raw/samelengths", 200, 5, "hello", "Content-Length", "5", nullptr},
      {"/raw/samelist", 200, 5, "hello", "Content-Length", "5, 5", nullptr},
      {"/raw/nostatus", 0, 15, "garbage\r\n\r\nbody", nullptr, nullptr, nullptr},
  };
  const int count = static_cast<int>(std::size(cases));
  int32_t first = Http_NextRequestId();
  for (const Case& c : cases) Http_Get(server_->Url(c.path).c_str(), RecordResult, nullptr, nullptr);
  ASSERT_EQ(CollectAll(count), count);
  for (const Case& c : cases) {
    const Seen* seen = SeenFor(server_->Url(c.path));
    ASSERT_NE(seen, nullptr) << c.path;
    EXPECT_EQ(seen->status, c.status) << c.path;
    EXPECT_EQ(seen->body.size(), c.size) << c.path;
    if (c.body != nullptr) {
      EXPECT_EQ(seen->body, c.body) << c.path;
    }
    if (c.header != nullptr) {
      EXPECT_EQ(seen->headers.count(c.header) ? seen->headers.at(c.header) : "-", c.value) << c.path;
    } else {
      EXPECT_EQ(seen->headerCount, -1) << c.path;
    }
    if (c.absent != nullptr) {
      EXPECT_EQ(seen->headers.count(c.absent), 0u) << c.path << ": " << c.absent;
    }
    EXPECT_EQ(seen->id, first + static_cast<int32_t>(&c - cases)) << c.path;  // ids in start order
  }
  for (const Seen& s : g_Seen) {
    if (s.url != server_->Url("/chunked")) continue;
    bool same = true;
    for (size_t i = 0; i < s.body.size() && same; ++i) same = static_cast<uint8_t>(s.body[i]) == (i % 65536) % 251;
    EXPECT_TRUE(same);
  }
  EXPECT_EQ(*Http_RequestList(), nullptr);
}

TEST_F(HttpRequests, ResponseHeadersBecomeAMapBuiltOnTheMainThread) {
  Http_Get(server_->Url("/text").c_str(), RecordResult, nullptr, nullptr);
  ASSERT_EQ(CollectAll(1), 1);
  EXPECT_EQ(g_Seen[0].contentType, "text/plain");
  EXPECT_GE(g_Seen[0].headerCount, 3);  // Server, Date, Content-Type, Content-Length
  EXPECT_EQ(DS_Map_Get(0), nullptr);     // destroyed with its record
}

TEST_F(HttpRequests, EightRunAtOnceAndTheOthersWaitKeepingTheirKind) {
  int32_t first = Http_NextRequestId();
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Http_Get(server_->Url("/hold?ms=800").c_str(), RecordResult, nullptr, nullptr));
  EXPECT_FALSE(Http_Get(server_->Url("/hold?ms=800").c_str(), RecordResult, nullptr, nullptr));
  std::string body(300000, 'p');  // whole, far past 131071 bytes
  EXPECT_FALSE(Http_Post(server_->Url("/echo").c_str(), body.data(), body.size(), RecordResult, nullptr, nullptr));
  EXPECT_EQ(Http_RunningCount(), 8);
  HTTP_REQ_CONTEXT* head = *Http_RequestList();
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->state, HTTP_REQ_WAITING_POST);
  EXPECT_EQ(head->next->state, HTTP_REQ_WAITING);
  EXPECT_EQ(head->id, first + 9);
  ASSERT_EQ(CollectAll(10), 10);
  for (const Seen& s : g_Seen) {
    if (s.id == first + 9) {
      EXPECT_EQ(s.body, "POST application/x-www-form-urlencoded " + body);
    } else {
      EXPECT_EQ(s.body, "held");
    }
  }
  Http_Get(server_->Url("/stats").c_str(), RecordResult, nullptr, nullptr);
  ASSERT_EQ(CollectAll(1), 1);
  int most = 0, held = 0;
  ASSERT_EQ(sscanf(g_Seen.back().body.c_str(), "%d %d", &most, &held), 2);
  EXPECT_LE(most, 8);  // never more than 8 at the server
  EXPECT_GE(most, 2);  // and they did run side by side
  EXPECT_EQ(held, 9);
}

TEST_F(HttpRequests, GeneralRequestsSendTheirMethodHeadersAndBody) {
  Http_Request(server_->Url("/headers").c_str(), "GET", "X-First: 1\r\nX-Second: two words\r\n", nullptr, 0,
               false, RecordResult, nullptr, nullptr);
  Http_Request(server_->Url("/put").c_str(), "PUT", "", "a b\r\nc", 6, true, RecordResult, nullptr, nullptr);
  Http_Request(server_->Url("/put").c_str(), "DELETE", "Content-Type: x/y\r\n", "", 0, true, RecordResult,
               nullptr, nullptr);
  ASSERT_EQ(CollectAll(3), 3);
  for (const Seen& s : g_Seen) {
    if (s.url.find("/headers") != std::string::npos) {
      EXPECT_NE(s.body.find("X-First: 1\n"), std::string::npos) << s.body;
      EXPECT_NE(s.body.find("X-Second: two words\n"), std::string::npos) << s.body;
    } else if (s.body.rfind("PUT", 0) == 0) {
      EXPECT_EQ(s.body, "PUT - a b\r\nc");
    } else {
      EXPECT_EQ(s.body, "DELETE x/y ");
    }
  }
}

// A port that nothing listens on: bound, then closed.
int ClosedPort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
  socklen_t n = sizeof a;
  getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n);
  close(fd);
  return ntohs(a.sin_port);
}

TEST_F(HttpRequests, AFailedTransferPrintsItsErrorAndRaisesNoEvent) {
  DebugConsoleCapture capture;
  std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  Http_Get(refused.c_str(), RecordResult, nullptr, nullptr);
  for (int i = 0; i < 6000 && Http_RunningCount() > 0; ++i) {
    httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
    usleep(5000);
  }
  EXPECT_EQ(Http_RunningCount(), 0);
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(*Http_RequestList(), nullptr);
  EXPECT_EQ(capture.console.text.rfind("HttpError:connect: ", 0), 0u) << capture.console.text;

  capture.console.text.clear();
  oshttp::Http_SetBackend(oshttp::Http_DummyBackend());
  Http_Get(server_->Url("/text").c_str(), RecordResult, nullptr, nullptr);
  for (int i = 0; i < 6000 && Http_RunningCount() > 0; ++i) {
    httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
    usleep(5000);
  }
  EXPECT_TRUE(g_Seen.empty());
  EXPECT_EQ(capture.console.text, "HttpError:connect: no HTTP back end in this build\n");
}

// The clean-up runs once whichever way a record goes: after its result when dispatched, alone
// when its transfer failed or when the shutdown drops it.
TEST_F(HttpRequests, TheCleanUpRunsOnceForEveryRecord) {
  static std::vector<std::string> log;
  log.clear();
  THttpResult result = [](HTTP_REQ_CONTEXT*, void* argument, int32_t*) {
    log.push_back(std::string("result ") + static_cast<const char*>(argument));
    return 62;
  };
  THttpCleanup cleanup = [](void* argument) { log.push_back(std::string("cleanup ") + static_cast<const char*>(argument)); };
  Http_Get(server_->Url("/text").c_str(), result, cleanup, const_cast<char*>("served"));
  EXPECT_EQ(CollectAll(1), 1);
  std::string refused = "http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x";
  {
    DebugConsoleCapture capture;
    Http_Get(refused.c_str(), result, cleanup, const_cast<char*>("refused"));
    for (int i = 0; i < 6000 && Http_RunningCount() > 0; ++i) {
      httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
      usleep(5000);
    }
  }
  Http_Get(server_->Url("/slow?ms=600000").c_str(), result, cleanup, const_cast<char*>("dropped"));
  Http_Shutdown();
  EXPECT_EQ(log, (std::vector<std::string>{"result served", "cleanup served", "cleanup refused", "cleanup dropped"}));
}

TEST_F(HttpRequests, ShutdownAbortsRunningTransfersAndFreesTheList) {
  // Without the abort this would wait ten minutes for the server.
  for (int i = 0; i < 3; ++i) Http_Get(server_->Url("/slow?ms=600000").c_str(), RecordResult, nullptr, nullptr);
  for (int i = 0; i < 9; ++i) Http_Get(server_->Url("/slow?ms=600000").c_str(), RecordResult, nullptr, nullptr);
  usleep(100000);
  Http_Shutdown();
  EXPECT_EQ(Http_RunningCount(), 0);
  EXPECT_EQ(*Http_RequestList(), nullptr);
  EXPECT_TRUE(g_Seen.empty());
}

// Collects for at most `seconds` until `done` holds; whether it did.
template <typename Done>
bool CollectWhile(int seconds, Done done) {
  for (int i = 0; i < seconds * 200 && !done(); ++i) {
    httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
    usleep(5000);
  }
  return done();
}

// Eight replies that drip, four below the low speed and four quick enough but longer than the
// whole time allowed, hold the eight workers only until those bounds end them (each delivered
// with what arrived, its error printed); the request waiting behind them is then served.
TEST_F(HttpRequests, DrippingRepliesAreGivenUpAndFreeTheirWorkers) {
  oshttp::HttpLimits limits;
  limits.lowSpeedBytes = 50;
  limits.lowSpeedSeconds = 1;
  limits.totalSeconds = 3;
  oshttp::Http_SetLimits(limits);
  DebugConsoleCapture capture;
  for (int i = 0; i < 4; ++i) Http_Get(server_->Url("/drip?n=1000&ms=1000").c_str(), RecordResult, nullptr, nullptr);
  for (int i = 0; i < 4; ++i) Http_Get(server_->Url("/drip?n=100000&ms=5").c_str(), RecordResult, nullptr, nullptr);
  EXPECT_FALSE(Http_Get(server_->Url("/text").c_str(), RecordResult, nullptr, nullptr));
  ASSERT_TRUE(CollectWhile(20, [] { return g_Seen.size() == 9; })) << capture.console.text;
  for (const Seen& s : g_Seen) {
    if (s.url == server_->Url("/text")) {
      EXPECT_EQ(s.body, "hello");
    } else {
      EXPECT_LT(s.body.size(), 1000u) << s.url;
    }
  }
  EXPECT_EQ(Count(capture.console.text, "HttpError:read: "), 8u) << capture.console.text;
}

// A body without a length is delivered whole up to its maximum, however it is sent: in chunks
// (200,000 bytes, and exactly the maximum) or ended by closing.
TEST_F(HttpRequests, ABodyWithoutALengthIsDeliveredWholeUpToItsMaximum) {
  DebugConsoleCapture capture;
  const std::string full = "/chunked?n=" + std::to_string(oshttp::HTTP_MAX_UNSIZED_BODY);
  const std::string paths[] = {"/chunked?n=200000", full, "/drip?n=1000000&ms=1&block=4096&nolength=1"};
  const size_t sizes[] = {200000, oshttp::HTTP_MAX_UNSIZED_BODY, 1000000};
  for (const std::string& path : paths) Http_Get(server_->Url(path).c_str(), RecordResult, nullptr, nullptr);
  ASSERT_TRUE(CollectWhile(60, [] { return g_Seen.size() == 3; })) << capture.console.text << g_Seen.size();
  for (const Seen& s : g_Seen) {
    size_t c = 0;
    while (s.url != server_->Url(paths[c])) ++c;
    EXPECT_EQ(s.status, 200) << s.url;
    ASSERT_EQ(s.body.size(), sizes[c]) << s.url;
    size_t wrong = 0;
    for (size_t i = 0; i < s.body.size(); ++i) {
      size_t want = c == 2 ? size_t{'d'} : (i % 65536) % 251;
      wrong += size_t{static_cast<uint8_t>(s.body[i])} != want;
    }
    EXPECT_EQ(wrong, 0u) << s.url;
  }
  EXPECT_EQ(capture.console.text, "");
}

// A reply whose body passes its bound (a body without a length past its maximum, an endless
// one, a length announced past the maximum or too long to be a number) completes as a reply
// without a body: its error is printed, then its event comes, with the status and header lines
// as received; so does one whose Content-Length lines give no single length. So does a reply
// whose header lines are refused (one line past its bound, a trailer line past its own, the lines
// of the reply and the redirects before it past theirs, a line without a colon, lines cut off
// before they ended), with its status but no header map (an interim status is no final one: 0),
// and a reply whose status cannot be read (its code out of range, its line past the bound), with
// status 0 and no header map. A body held back by the server is not waited for, and the memory
// stays bounded.
TEST_F(HttpRequests, ARefusedBodyCompletesAsAReplyWithoutABody) {
  const std::string unsized = "HttpError:read: the response body without a length is longer than 67108864 bytes\n";
  const std::string announced = "HttpError:read: the response body is announced longer than 268435456 bytes\n";
  const std::string headers = "HttpError:read: the response headers are longer than 262144 bytes\n";
  const std::string line = "HttpError:read: a response header line is longer than 102399 bytes\n";
  const std::string code = "HttpError:read: Unsupported response code in HTTP response\n";
  const std::string cut = "HttpError:read: the response ended inside its header lines\n";
  const std::string colon = "HttpError:read: a response header line has no colon\n";
  const std::string length = "HttpError:read: the response's Content-Length is no single number\n";
  const std::string trailer = "HttpError:read: a trailer line of the response is longer than 4095 bytes\n";
  struct Case {
    std::string path;
    int32_t status;
    const char* header;  // a header line of the reply, as received
    const char* value;   // "-": not in the map; null: no header map at all
    const std::string& error;  // the line printed
  } cases[] = {
      {"/chunked?n=" + std::to_string(oshttp::HTTP_MAX_UNSIZED_BODY + 1), 200, "Transfer-Encoding", "chunked", unsized},
      {"/endless", 200, "Transfer-Encoding", "chunked", unsized},
      {"/announce", 200, "Content-Length", "1099511627776", announced},
      {"/announce?n=2147483647&code=404", 404, "Content-Length", "2147483647", announced},
      {"/announce?n=1073741824&code=503", 503, "Content-Length", "1073741824", announced},
      {"/raw/hugelength", 200, "X-A", "b", announced},
      // Header lines refused: the first ones came, yet none is given.
      {"/bigheaders", 200, "X-Line-0", nullptr, headers},
      {"/redirect?n=200&to=/bigheaders%3Fn%3D200", 200, "X-Line-0", nullptr, headers},
      {"/raw/longline", 200, "X-A", nullptr, line},
      {"/raw/longstatus", 0, "Content-Length", nullptr, line},
      {"/raw/hugecode", 0, "Content-Length", nullptr, code},
      {"/raw/negativecode", 0, "Content-Length", nullptr, code},
      {"/redirect?to=/raw/hugecode", 0, "Location", nullptr, code},
      {"/raw/nocolon", 200, "X-A", nullptr, colon},
      {"/raw/longtrailer", 200, "Transfer-Encoding", nullptr, trailer},
      {"/raw/cutheaders", 200, "X-A", nullptr, cut},
      {"/raw/continuecut", 200, "X-A", nullptr, cut},
      {"/raw/continueonly", 0, "X-C", nullptr, cut},
      {"/raw/continuepart", 0, "X-C", nullptr, cut},
      {"/redirect?to=/raw/cutheaders", 200, "Location", nullptr, cut},
      // Lengths that are no single number: the body is not read.
      {"/raw/twolengths", 200, "X-A", "b", length},
      {"/raw/listlength", 200, "X-A", "b", length},
      {"/raw/wordlength", 200, "X-A", "b", length},
  };
  const size_t count = std::size(cases);
  DebugConsoleCapture capture;
  g_Console = &capture.console.text;
  bool collected = false;
  // What the refused replies themselves cost: the growth of the peak of resident memory while
  // they run, whatever the tests before them left in the process. Blocks of 4 MiB and more get a
  // mapping of their own, handed back when freed (the bound the player's device sets): glibc
  // otherwise raises that bound after each big block freed, so that the tests before would decide
  // how many of the blocks a body grew through stay resident.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  long addedKiB = peakmem::GrowthKiB([&] {
    for (const Case& c : cases) Http_Get(server_->Url(c.path).c_str(), RecordResult, nullptr, nullptr);
    collected = CollectWhile(60, [&] { return g_Seen.size() == count; });
  });
  ASSERT_TRUE(collected) << capture.console.text << g_Seen.size();
  g_Console = nullptr;
  for (const Case& c : cases) {
    const Seen* seen = SeenFor(server_->Url(c.path));
    ASSERT_NE(seen, nullptr) << c.path;
    EXPECT_EQ(seen->status, c.status) << c.path;
    EXPECT_EQ(seen->body, "") << c.path;
    if (c.value != nullptr) {
      EXPECT_EQ(seen->headers.count(c.header) ? seen->headers.at(c.header) : "-", c.value) << c.path;
    } else {
      EXPECT_EQ(seen->headers.count(c.header), 0u) << c.path;
      EXPECT_EQ(seen->headerCount, -1) << c.path;
    }
    EXPECT_GE(seen->errorsBefore, static_cast<int>(seen - g_Seen.data()) + 1) << c.path << ": the event came before its line";
    size_t rows = 0;
    for (const Case& other : cases) rows += &other.error == &c.error;
    EXPECT_EQ(Count(capture.console.text, c.error), rows) << c.path << "\n" << capture.console.text;
  }
  EXPECT_EQ(*Http_RequestList(), nullptr);
  EXPECT_EQ(Count(capture.console.text, "\n"), count) << capture.console.text;
  // The two bodies without a length (past the maximum, endless) may grow at once, each in a block
  // of at most the maximum (measured: 100 to 140 MiB in all); the others are refused before their
  // bodies are read. A third maximum is left for the transfers' own memory.
  ASSERT_GE(addedKiB, 0) << "the kernel's peak of resident memory could not be reset";
  EXPECT_LT(addedKiB, static_cast<long>(3 * oshttp::HTTP_MAX_UNSIZED_BODY / 1024) + peakmem::kFreedHeldKiB)
      << "peak resident KiB added";
}

// A redirect that cannot be followed to its end fails the send: the response in hand (a 302) is
// not the answer, so the request raises no event and only its error is printed, while a request
// made beside it is answered.
TEST_F(HttpRequests, ARedirectThatCannotBeFollowedFailsWithoutAnEvent) {
  struct Case {
    std::string path;
    const char* error;  // the start of the one line printed
  } cases[] = {
      {"/loop", "HttpError:send: Maximum (20) redirects followed\n"},
      {"/redirect?to=http://127.0.0.1:" + std::to_string(ClosedPort()) + "/x", "HttpError:connect: "},
      // Its body announced past the bound (a number, or too long to be one): it is not read, and
      // the redirect whose body it is is no answer.
      {"/raw/redirectbig", "HttpError:send: a redirect's body is announced longer than 268435456 bytes\n"},
      {"/raw/redirectoverflow", "HttpError:send: a redirect's body is announced longer than 268435456 bytes\n"},
  };
  for (const Case& c : cases) {
    g_Seen.clear();
    DebugConsoleCapture capture;
    Http_Get(server_->Url(c.path).c_str(), RecordResult, nullptr, nullptr);
    Http_Get(server_->Url("/text").c_str(), RecordResult, nullptr, nullptr);
    ASSERT_TRUE(CollectWhile(30, [] { return Http_RunningCount() == 0; })) << c.path;
    for (int pass = 0; pass < 30; ++pass) {  // an event that came late would show here
      httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
      usleep(5000);
    }
    ASSERT_EQ(g_Seen.size(), 1u) << c.path << ": " << g_Seen.back().url << " " << g_Seen.back().status;
    EXPECT_EQ(g_Seen[0].body, "hello") << c.path;
    EXPECT_EQ(*Http_RequestList(), nullptr) << c.path;
    EXPECT_EQ(capture.console.text.rfind(c.error, 0), 0u) << capture.console.text;
    EXPECT_EQ(Count(capture.console.text, "HttpError:"), 1u) << capture.console.text;
  }
}

// A failure's line names the step it belongs to: a server that takes the request and never
// answers, or sends nothing back, failed the send, and there is no event; a reply already begun
// (a transfer coding that cannot be read) failed its reading, and its event comes.
TEST_F(HttpRequests, AFailureIsNamedByItsStep) {
  oshttp::HttpLimits limits;
  limits.lowSpeedBytes = 50;
  limits.lowSpeedSeconds = 1;
  oshttp::Http_SetLimits(limits);
  struct Case {
    std::string path;
    const char* error;  // the start of the one line printed
    int32_t status;     // of the event; -1: no event
  } cases[] = {
      {"/slow?ms=600000", "HttpError:send: Operation too slow", -1},
      {"/redirect?to=/slow%3Fms%3D600000", "HttpError:send: Operation too slow", -1},
      {"/raw/nothing", "HttpError:send: Empty reply from server\n", -1},
      {"/raw/badcoding", "HttpError:read: the response's transfer coding is unknown\n", 200},
  };
  for (const Case& c : cases) {
    g_Seen.clear();
    DebugConsoleCapture capture;
    Http_Get(server_->Url(c.path).c_str(), RecordResult, nullptr, nullptr);
    ASSERT_TRUE(CollectWhile(30, [] { return Http_RunningCount() == 0; })) << c.path;
    httptest::Collect([](HTTP_REQ_CONTEXT*, int, int) {});
    EXPECT_EQ(capture.console.text.rfind(c.error, 0), 0u) << c.path << ": " << capture.console.text;
    EXPECT_EQ(Count(capture.console.text, "HttpError:"), 1u) << capture.console.text;
    if (c.status < 0) {
      EXPECT_TRUE(g_Seen.empty()) << c.path;
    } else {
      ASSERT_EQ(g_Seen.size(), 1u) << c.path;
      EXPECT_EQ(g_Seen[0].status, c.status) << c.path;
      EXPECT_EQ(g_Seen[0].body, "") << c.path;
    }
    EXPECT_EQ(*Http_RequestList(), nullptr) << c.path;
  }
}

// A GET names no accepted types, so it carries no Accept header; a POST and a general request
// (whatever its method) accept "*/*", unless the general request's own header lines name theirs.
TEST_F(HttpRequests, OnlyPostsAndGeneralRequestsAcceptAnyType) {
  const std::string url = server_->Url("/headers");
  int32_t first = Http_NextRequestId();
  Http_Get(url.c_str(), RecordResult, nullptr, nullptr);
  Http_Post(url.c_str(), "a=1", 3, RecordResult, nullptr, nullptr);
  Http_Request(url.c_str(), "GET", "", nullptr, 0, false, RecordResult, nullptr, nullptr);
  Http_Request(url.c_str(), "PUT", "", "b", 1, true, RecordResult, nullptr, nullptr);
  Http_Request(url.c_str(), "GET", "accept: text/plain\r\n", nullptr, 0, false, RecordResult, nullptr, nullptr);
  ASSERT_EQ(CollectAll(5), 5);
  std::vector<std::string> accepted(5);
  for (const Seen& s : g_Seen) {
    std::string found;
    for (size_t at = 0; at < s.body.size();) {
      size_t end = s.body.find('\n', at);
      if (end == std::string::npos) end = s.body.size();
      std::string line = s.body.substr(at, end - at);
      at = end + 1;
      if (strncasecmp(line.c_str(), "accept:", 7) == 0) found += (found.empty() ? "" : "|") + line.substr(8);
    }
    accepted[static_cast<size_t>(s.id - first)] = found.empty() ? "-" : found;
  }
  EXPECT_EQ(accepted, (std::vector<std::string>{"-", "*/*", "*/*", "*/*", "text/plain"}));
}

TEST(HttpRecords, TheConstructorLinksAndNumbersRecordsTheDefaultOneDoesNot) {
  int32_t next = Http_NextRequestId();
  auto* a = new HTTP_REQ_CONTEXT("http://a/", 16, nullptr, nullptr, nullptr);
  auto* b = new HTTP_REQ_CONTEXT(nullptr, 0, nullptr, nullptr, nullptr);
  EXPECT_EQ(a->id, next);
  EXPECT_EQ(b->id, next + 1);
  EXPECT_EQ(*Http_RequestList(), b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->state, HTTP_REQ_CREATED);
  EXPECT_EQ(a->httpStatus, 200);
  EXPECT_TRUE(a->finished);
  EXPECT_STREQ(a->url, "http://a/");
  EXPECT_EQ(a->buffer[15], 0xFF);
  HTTP_REQ_CONTEXT bare;
  EXPECT_EQ(bare.id, -1);
  EXPECT_EQ(*Http_RequestList(), b);
  Http_Shutdown();
  EXPECT_EQ(*Http_RequestList(), nullptr);
  EXPECT_EQ(Http_NextRequestId(), next + 2);
}

}  // namespace
