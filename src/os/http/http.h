// HTTP transfers of the player: one blocking request and its whole response, made on a worker
// thread of the request list (net/http_requests.h). One interface with two back ends: libcurl,
// and a dummy that refuses every transfer (builds and tests without a network).
//
// What every back end does: follows up to 20 redirects (a transfer that cannot reach their end
// fails, without a response); uses TLS when the scheme is https or the port is
// 443, checking certificates; takes a proxy from the environment (http_proxy, https_proxy,
// no_proxy); bounds the time a connection may take, the speed below which a transfer is given up
// and the whole time it may take (HttpLimits); bounds the body: one without a length is refused
// once it passes HTTP_MAX_UNSIZED_BODY bytes, one whose announced length passes
// HTTP_MAX_CONTENT_LENGTH (or does not fit a number) is refused before any of it is read, and the
// response is then delivered without a body (its status and header lines kept, the refusal in the
// error text, the transfer failed); so is one whose Content-Length is no single number, and a
// redirect whose body is announced past the bound is not followed (no response); bounds the
// header lines: one longer than HTTP_MAX_HEADER_LINE bytes (a trailer line longer than
// HTTP_MAX_TRAILER_LINE), or more than HTTP_MAX_HEADERS bytes of them in all, refuses them, as
// does a line without a colon or a connection closed before they ended, and the response is then
// delivered with its status (never an interim 1xx one: 0) but without header lines and without a
// body; delivers a reply without a status line (HTTP/0.9) whole as the body, with status 0, and a
// reply whose status line cannot be read without a body, with status 0; percent-encodes spaces,
// control bytes and bytes above 127 of the address before it is used (Http_CanonicalUrl).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace oshttp {

// A body whose length the response does not announce (chunked, or ended by closing) is delivered
// whole up to this many bytes; one that passes it ends the transfer, and its body is refused as
// one announced too long is (an endless body so ends with its memory bounded).
constexpr size_t HTTP_MAX_UNSIZED_BODY = size_t{64} << 20;
// A response that announces a longer body than this has its body refused before it is read. Memory
// follows what the server really sends, never more than the length it announces.
constexpr size_t HTTP_MAX_CONTENT_LENGTH = size_t{256} << 20;
// Bytes of header lines at most, those of the responses before the final one (redirects, interim
// responses) counted with its own; more refuses them.
constexpr size_t HTTP_MAX_HEADERS = size_t{256} << 10;
// Bytes of one header line at most, its line end counted; a longer one refuses the header lines.
constexpr size_t HTTP_MAX_HEADER_LINE = (size_t{100} << 10) - 1;
// Bytes of one trailer line of a chunked body at most, its line end counted (libcurl's bound); a
// longer one refuses the header lines.
constexpr size_t HTTP_MAX_TRAILER_LINE = (size_t{4} << 10) - 1;
// Seconds a connection (resolution and handshakes included) may take.
constexpr long HTTP_CONNECT_TIMEOUT = 30;

// Bounds of a transfer's time: it is given up when fewer than lowSpeedBytes a second arrive for
// lowSpeedSeconds in a row (a server that drips), and when it takes longer than totalSeconds in
// all (connection included).
struct HttpLimits {
  long lowSpeedBytes = 100;
  long lowSpeedSeconds = 30;
  long totalSeconds = 300;
};

struct HttpRequest {
  std::string url;
  std::string method = "GET";  // "GET", "POST" or any other verb
  std::string headers;         // "Name: value" lines, each ended by CR LF
  std::string body;
  bool hasBody = false;        // the body is sent (even when empty)
  // "Accept: */*" is sent unless the headers name their own; false: no Accept header at all.
  bool acceptAnyType = false;
};

struct HttpResponse {
  // The final response's status code; 0 when it has no status line or one that cannot be read,
  // or when no response came (the transfer failed, also while following a redirect: the redirect
  // is no final response). A response whose header lines were refused keeps its status.
  int32_t status = 0;
  std::string headers;  // the final response's header lines (status line first) as they came
  std::string body;
  std::string error;    // "operation: message" when the transfer failed
  bool answered = false;  // a response came, even refused or in part: it is to be delivered
};

struct HttpBackend {
  const char* name;
  // Once, on the main thread, before any transfer.
  bool (*GlobalInit)();
  // Blocking transfer; false (with response->error) when it failed. A response may still have
  // come, refused or in part (response->answered). The transfer ends early once *abort becomes true.
  bool (*Perform)(const HttpRequest& request, HttpResponse* response, const std::atomic<bool>* abort);
};

const HttpBackend* Http_CurlBackend();
const HttpBackend* Http_DummyBackend();

// The back end in use: the one set by Http_SetBackend, else libcurl.
const HttpBackend* Http_CurrentBackend();
void Http_SetBackend(const HttpBackend* backend);  // null: back to libcurl

// The back end's global start, once per process (main thread). False when it failed.
bool Http_GlobalInit();
bool Http_Perform(const HttpRequest& request, HttpResponse* response, const std::atomic<bool>* abort);

// The time bounds of the transfers that start from now on (tests make them short).
void Http_SetLimits(const HttpLimits& limits);
HttpLimits Http_Limits();

// A file of trusted certificate authorities used in place of the system's (tests with their own
// certificate); empty: the system's.
void Http_SetCaFile(const std::string& path);
std::string Http_CaFile();

// The lines of a block of header lines: each ends at LF, a CR before it dropped (the last one may
// lack its LF).
std::vector<std::string> Http_HeaderLines(const std::string& text);

// The address with every byte below 33 and above 126 percent-encoded (upper-case hex digits).
std::string Http_CanonicalUrl(const std::string& url);
// The address a transfer uses: canonicalised, and "https" in place of "http" when the address
// names port 443.
std::string Http_TransferUrl(const std::string& url);

}  // namespace oshttp
