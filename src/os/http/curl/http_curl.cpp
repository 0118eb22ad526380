// The HTTP back end over libcurl: one easy handle per transfer, made and freed on the worker
// thread that runs it.
#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <bit>
#include <string>

#include "os/http/http.h"

namespace oshttp {
namespace {

constexpr long MAX_REDIRECTS = 20;
// libcurl refuses a header line of CURL_MAX_HTTP_HEADER bytes or more, its line end counted.
static_assert(HTTP_MAX_HEADER_LINE + 1 == CURL_MAX_HTTP_HEADER);
// libcurl's texts for what it refuses of a reply's lines (HTTP_MAX_TRAILER_LINE is its bound of a
// trailer line), told in this player's words.
constexpr char kCurlNoColon[] = "Header without colon";
constexpr char kCurlBadLength[] = "Invalid Content-Length: value";
constexpr char kCurlTrailerTooLong[] = "Out of memory in chunked-encoding";

struct Transfer {
  CURL* handle;
  HttpResponse* response;
  const std::atomic<bool>* abort;
  bool bodyStarted = false;  // the first body bytes of the response were seen
  curl_off_t announced = -1;  // its announced length, -1 when none
  bool tooLarge = false;      // a body with a length passed the maximum
  bool unsizedTooLarge = false;  // a body without a length passed its maximum
  bool headersTooLarge = false;  // the header lines of the responses passed their maximum
  bool badLength = false;        // the final response's Content-Length is no single number
  size_t headerBytes = 0;        // header bytes of all the responses so far
  bool inHeaders = false;        // a response's status line came, and its header lines go on
  bool finalHeaders = false;     // the final response's header lines all came; later ones are its trailer
  long requestBytes = 0;         // bytes of the requests sent before the last redirect was followed
  bool noBody = false;           // a HEAD request: no reply carries a body
};

// Appends to a body without a length (the caller keeps it within the maximum). Its block takes
// the powers of two, the last of them the maximum: each at least twice the one before, which the
// string takes as asked (asked for less than twice its block, it doubles the block itself, and a
// block just short of the maximum would become one of nearly twice it), so that what it holds
// stays within HTTP_MAX_UNSIZED_BODY bytes however the server sends.
static_assert(std::has_single_bit(HTTP_MAX_UNSIZED_BODY));
void AppendUnsized(std::string& body, const char* data, size_t n) {
  size_t need = body.size() + n;
  if (need > body.capacity()) body.reserve(std::bit_ceil(std::max(need, 2 * body.capacity())));
  body.append(data, n);
}

// Returning fewer bytes than given ends the transfer.
size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string& body = t->response->body;
  if (!t->bodyStarted) {
    // The length is known once the headers are (libcurl refused one past the maximum before the
    // body): the body's room is taken at once.
    t->bodyStarted = true;
    curl_easy_getinfo(t->handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &t->announced);
    if (t->announced > 0) body.reserve(static_cast<size_t>(t->announced));
  }
  if (t->announced < 0) {
    if (n > HTTP_MAX_UNSIZED_BODY - body.size()) {
      t->unsizedTooLarge = true;
      return 0;
    }
    AppendUnsized(body, data, n);
    return n;
  }
  if (body.size() + n > HTTP_MAX_CONTENT_LENGTH) {
    t->tooLarge = true;
    return 0;
  }
  body.append(data, n);
  return n;
}

// A response that libcurl follows to another: a 3xx that names where to go.
bool IsRedirect(long status, const std::string& headers) {
  if (status < 300 || status > 399) return false;
  for (const std::string& line : Http_HeaderLines(headers)) {
    if (strncasecmp(line.c_str(), "location:", 9) != 0) continue;
    if (line.find_first_not_of(" \t", 9) != std::string::npos) return true;
  }
  return false;
}

// Whether the Content-Length lines of a response's header lines give one length: none, or every
// value of every line (a line may list several, split at commas) the same decimal number. A
// transfer coding frames the body whatever the lines say.
bool LengthIsSingle(const std::string& headers) {
  std::string length;
  for (const std::string& line : Http_HeaderLines(headers)) {
    if (strncasecmp(line.c_str(), "transfer-encoding:", 18) == 0) return true;
    if (strncasecmp(line.c_str(), "content-length:", 15) != 0) continue;
    size_t at = 15;
    while (true) {
      size_t end = std::min(line.find(',', at), line.size());
      size_t first = line.find_first_not_of(" \t", at);
      size_t last = line.find_last_not_of(" \t", end - 1);
      if (first == std::string::npos || first >= end || last < first) return false;
      std::string value = line.substr(first, last - first + 1);
      if (value.find_first_not_of("0123456789") != std::string::npos) return false;
      value.erase(0, std::min(value.find_first_not_of('0'), value.size() - 1));
      if (!length.empty() && value != length) return false;
      length = value;
      if (end == line.size()) break;
      at = end + 1;
    }
  }
  return true;
}

// Header lines of every response arrive in turn (redirects, "100 Continue"), then those of the
// final response's trailer (a chunked body's): the first line after a response that is not the
// final one starts the lines of a new response, so only the final response's lines are kept.
size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (n > HTTP_MAX_HEADERS - t->headerBytes) {
    t->headersTooLarge = true;
    return 0;
  }
  t->headerBytes += n;
  std::string& headers = t->response->headers;
  if (!t->inHeaders && !t->finalHeaders) {
    headers.clear();
    t->bodyStarted = false;
    t->inHeaders = true;
  }
  headers.append(data, n);
  bool blank = (n == 2 && data[0] == '\r' && data[1] == '\n') || (n == 1 && data[0] == '\n');
  if (t->inHeaders && blank) {
    t->inHeaders = false;
    long status = 0;
    curl_easy_getinfo(t->handle, CURLINFO_RESPONSE_CODE, &status);
    if (IsRedirect(status, headers)) {
      curl_easy_getinfo(t->handle, CURLINFO_REQUEST_SIZE, &t->requestBytes);
    } else if (status < 100 || status > 199) {
      t->finalHeaders = true;
      // A body whose length is told two ways has no framing to read it by (nor has any reply
      // after it on the connection): it is refused before it is read. A reply without a body
      // (to HEAD, 204, 304) is framed by its blank line alone.
      if (!t->noBody && status != 204 && status != 304 && !LengthIsSingle(headers)) {
        t->badLength = true;
        return 0;
      }
    }
  }
  return n;
}

int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* t = static_cast<Transfer*>(user);
  return t->abort != nullptr && t->abort->load(std::memory_order_relaxed) ? 1 : 0;
}

// The step of a transfer that a failure belongs to, for the error text.
const char* Operation(CURLcode code) {
  switch (code) {
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
      return "url";
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
      return "connect";
    case CURLE_WRITE_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_PARTIAL_FILE:
      return "read";
    default:
      return "send";
  }
}

// The address as libcurl takes it (see Http_TransferUrl).
CURLU* ParseUrl(const std::string& url, std::string* error) {
  CURLU* u = curl_url();
  if (u == nullptr) {
    *error = "url: out of memory";
    return nullptr;
  }
  CURLUcode rc = curl_url_set(u, CURLUPART_URL, Http_TransferUrl(url).c_str(), 0);
  if (rc != CURLUE_OK) {
    *error = std::string("url: ") + curl_url_strerror(rc);
    curl_url_cleanup(u);
    return nullptr;
  }
  return u;
}

// The request's own header lines, and those that replace what libcurl would add by itself: the
// accepted types (none, or "*/*", unless the request names its own), no form content type for a
// body the game did not describe, and no wait for "100 Continue".
curl_slist* HeaderList(const HttpRequest& request) {
  curl_slist* list = nullptr;
  bool contentType = false;
  bool accept = false;
  size_t start = 0;
  while (start < request.headers.size()) {
    size_t end = request.headers.find("\r\n", start);
    if (end == std::string::npos) end = request.headers.size();
    std::string line = request.headers.substr(start, end - start);
    start = end + 2;
    if (line.empty()) continue;
    if (strncasecmp(line.c_str(), "content-type:", 13) == 0) contentType = true;
    if (strncasecmp(line.c_str(), "accept:", 7) == 0) accept = true;
    list = curl_slist_append(list, line.c_str());
  }
  if (!accept) list = curl_slist_append(list, request.acceptAnyType ? "Accept: */*" : "Accept:");
  if (request.hasBody && !contentType) list = curl_slist_append(list, "Content-Type:");
  list = curl_slist_append(list, "Expect:");
  return list;
}

// What a failed transfer delivers, and the error text naming its step and cause. The step is the
// send until a reply begins (a request that got no answer in time, nothing sent back, a redirect
// that cannot be followed), and the reading once it has.
//
// A body past its bound ends the reading, not the response: the response is delivered without a
// body, with its status and header lines as they came; so is one whose Content-Length is no single
// number. A response whose header lines were refused while they came (past the bound of all of
// them, of one line or of one trailer line, unreadable, or cut off before they ended) is delivered
// with its status but without any of its header lines (only a part came), and one whose status
// line was refused with status 0; an interim status (1xx) is never a final one. A transfer that
// got no response, or only a redirect it could not follow, delivers none.
void Failed(const Transfer& t, CURLcode code, const char* message) {
  HttpResponse* response = t.response;
  std::string text = message[0] != 0 ? message : curl_easy_strerror(code);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const char* operation = Operation(code);
  // A request went out, and the status line of its reply had not come: the first request, or
  // the one after a redirect or after an interim response.
  long sent = 0;
  curl_easy_getinfo(t.handle, CURLINFO_REQUEST_SIZE, &sent);
  bool awaitingStatus = !t.inHeaders && !t.finalHeaders && sent > t.requestBytes;
  if (code == CURLE_OPERATION_TIMEDOUT && awaitingStatus) operation = "send";
  // What libcurl refuses of a reply while its lines come: a line of CURL_MAX_HTTP_HEADER bytes or
  // more (out of memory is the code it gives, its error buffer empty), a status code it cannot
  // read, a zero byte in a line, a line without a colon.
  bool unreadable = (t.inHeaders || awaitingStatus) && (code == CURLE_OUT_OF_MEMORY ||
                                                      code == CURLE_UNSUPPORTED_PROTOCOL ||
                                                      code == CURLE_WEIRD_SERVER_REPLY);
  bool trailerTooLong = t.finalHeaders && code == CURLE_RECV_ERROR && text == kCurlTrailerTooLong;
  bool badLength = t.badLength || (t.inHeaders && code == CURLE_WEIRD_SERVER_REPLY && text == kCurlBadLength);
  bool tooLarge = t.tooLarge || code == CURLE_FILESIZE_EXCEEDED;
  if (tooLarge && response->status >= 300 && response->status <= 399) {
    // A redirect's body is never read, and one announced past the bound is refused as its length
    // line comes, perhaps before its Location line: the redirect is not followed, and it is no
    // answer to deliver.
    text = "a redirect's body is announced longer than " + std::to_string(HTTP_MAX_CONTENT_LENGTH) + " bytes";
    operation = "send";
    response->status = 0;
  } else if (tooLarge || t.unsizedTooLarge || badLength) {
    // The body is refused (past its bound, or with no length to read it by): the response is
    // delivered without it.
    if (tooLarge) {
      text = "the response body is announced longer than " + std::to_string(HTTP_MAX_CONTENT_LENGTH) + " bytes";
    } else if (t.unsizedTooLarge) {
      text = "the response body without a length is longer than " + std::to_string(HTTP_MAX_UNSIZED_BODY) + " bytes";
    } else {
      text = "the response's Content-Length is no single number";
    }
    operation = "read";
    std::string().swap(response->body);
    response->answered = true;
  } else if (t.headersTooLarge || unreadable || trailerTooLong) {
    if (t.headersTooLarge) {
      text = "the response headers are longer than " + std::to_string(HTTP_MAX_HEADERS) + " bytes";
    } else if (code == CURLE_OUT_OF_MEMORY) {
      text = "a response header line is longer than " + std::to_string(HTTP_MAX_HEADER_LINE) + " bytes";
    } else if (trailerTooLong) {
      text = "a trailer line of the response is longer than " + std::to_string(HTTP_MAX_TRAILER_LINE) + " bytes";
    } else if (text == kCurlNoColon) {
      text = "a response header line has no colon";
    }
    operation = "read";
    if (awaitingStatus && !t.headersTooLarge) response->status = 0;
    std::string().swap(response->headers);
    std::string().swap(response->body);
    response->answered = true;
  } else if (IsRedirect(response->status, response->headers)) {
    // Too many redirects, or one whose target could not be had: the send failed, and the
    // redirect is no answer to deliver.
    response->status = 0;
  } else if (response->status != 0 || t.bodyStarted) {
    // The response had begun (too slow, longer than the whole time, cut): what came is delivered,
    // but header lines that never ended (the connection closed, or an interim response's came
    // and no final one) are refused.
    operation = "read";
    if (code == CURLE_BAD_CONTENT_ENCODING) text = "the response's transfer coding is unknown";
    if (!t.finalHeaders && t.headerBytes > 0) {
      if (code == CURLE_OK || code == CURLE_GOT_NOTHING) text = "the response ended inside its header lines";
      std::string().swap(response->headers);
      std::string().swap(response->body);
    }
    response->answered = true;
  }
  if (response->status >= 100 && response->status <= 199) response->status = 0;
  if (code == CURLE_ABORTED_BY_CALLBACK) text = "the transfer was aborted";
  response->error = std::string(operation) + ": " + text;
}

bool GlobalInit() { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }

bool Perform(const HttpRequest& request, HttpResponse* response, const std::atomic<bool>* abort) {
  *response = HttpResponse();
  CURLU* url = ParseUrl(request.url, &response->error);
  if (url == nullptr) return false;
  CURL* h = curl_easy_init();
  if (h == nullptr) {
    curl_url_cleanup(url);
    response->error = "send: out of memory";
    return false;
  }
  Transfer transfer{h, response, abort};
  transfer.noBody = request.method == "HEAD";
  const HttpLimits limits = Http_Limits();
  char message[CURL_ERROR_SIZE] = "";
  curl_slist* headers = HeaderList(request);
  std::string caFile = Http_CaFile();

  curl_easy_setopt(h, CURLOPT_CURLU, url);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, MAX_REDIRECTS);
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, HTTP_CONNECT_TIMEOUT);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, limits.lowSpeedBytes);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, limits.lowSpeedSeconds);
  curl_easy_setopt(h, CURLOPT_TIMEOUT, limits.totalSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!caFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, caFile.c_str());
  curl_easy_setopt(h, CURLOPT_USERAGENT, "Quorvex HTTP");
  // A reply without a status line is a body of its own (its status 0).
  curl_easy_setopt(h, CURLOPT_HTTP09_ALLOWED, 1L);
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, message);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, OnProgress);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, &transfer);
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
  if (request.method == "HEAD") {
    curl_easy_setopt(h, CURLOPT_NOBODY, 1L);  // no body comes, whatever length is announced
  } else {
    // A body announced longer than the maximum, or with a length too long to be a number, is
    // refused before any of it is read.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(HTTP_MAX_CONTENT_LENGTH));
    if (request.method != "GET" || request.hasBody) {
      if (request.method != "POST") curl_easy_setopt(h, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      if (request.hasBody || request.method == "POST") {
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, request.body.data());
      }
    }
  }

  CURLcode code = curl_easy_perform(h);
  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  response->status = static_cast<int32_t>(status);
  // libcurl takes a reply whose connection closed before its header lines ended as complete.
  bool ok = code == CURLE_OK && (transfer.finalHeaders || transfer.headerBytes == 0);
  response->answered = ok;
  if (!ok) Failed(transfer, code, message);
  // A response that did not come is not kept while the record waits for the main thread.
  if (!response->answered) {
    std::string().swap(response->body);
    std::string().swap(response->headers);
  }
  curl_slist_free_all(headers);
  curl_easy_cleanup(h);
  curl_url_cleanup(url);
  return ok;
}

const HttpBackend kCurl = {"curl", GlobalInit, Perform};

}  // namespace

const HttpBackend* Http_CurlBackend() { return &kCurl; }

}  // namespace oshttp
