// Choice of the HTTP back end, the settings shared by the back ends, and the address
// canonicalisation.
#include "os/http/http.h"

#include <mutex>

namespace oshttp {
namespace {

// Null stands for libcurl. The settings lock does not cover this pointer, so it must not be
// changed while a worker thread may be starting a transfer.
const HttpBackend* g_Backend = nullptr;
std::mutex g_SettingsLock;  // the CA file and the limits are read by worker threads
std::string g_CaFile;
HttpLimits g_Limits;

}  // namespace

const HttpBackend* Http_CurrentBackend() { return g_Backend != nullptr ? g_Backend : Http_CurlBackend(); }
void Http_SetBackend(const HttpBackend* backend) { g_Backend = backend; }

bool Http_GlobalInit() {
  static bool done = false, ok = false;
  static const HttpBackend* initialised = nullptr;
  const HttpBackend* backend = Http_CurrentBackend();
  // The start runs again when the back end has changed since the last call. A failed start is
  // remembered too: later calls with the same back end return false without retrying.
  if (!done || initialised != backend) {
    done = true;
    initialised = backend;
    ok = backend->GlobalInit();
  }
  return ok;
}

bool Http_Perform(const HttpRequest& request, HttpResponse* response, const std::atomic<bool>* abort) {
  return Http_CurrentBackend()->Perform(request, response, abort);
}

void Http_SetLimits(const HttpLimits& limits) {
  std::lock_guard<std::mutex> hold(g_SettingsLock);
  g_Limits = limits;
}

HttpLimits Http_Limits() {
  std::lock_guard<std::mutex> hold(g_SettingsLock);
  // The copy is made while the lock is held, so a transfer gets three bounds that belong together.
  return g_Limits;
}

void Http_SetCaFile(const std::string& path) {
  std::lock_guard<std::mutex> hold(g_SettingsLock);
  g_CaFile = path;
}

std::string Http_CaFile() {
  std::lock_guard<std::mutex> hold(g_SettingsLock);
  return g_CaFile;
}

std::vector<std::string> Http_HeaderLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    // The test against start keeps an empty line from looking at the byte before it. "A:
    // 1\r\n\r\n" gives "A: 1" and then an empty string for the blank line.
    size_t stop = end > start && text[end - 1] == '\r' ? end - 1 : end;
    lines.push_back(text.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::string Http_CanonicalUrl(const std::string& url) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (char ch : url) {
    // Where char is signed, a byte above 127 would be negative and so would its index into kHex.
    // Byte 0xE9 becomes "%E9"; a "%" already there stays as it is, so existing escapes are not
    // encoded twice.
    unsigned char c = static_cast<unsigned char>(ch);
    if (c < 33 || c > 126) {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string Http_TransferUrl(const std::string& url) {
  std::string canonical = Http_CanonicalUrl(url);
  const std::string http = "http://";
  if (canonical.compare(0, http.size(), http) != 0) return canonical;
  // The authority: up to the path, query or fragment; the port after its last ":" unless that
  // stands inside a bracketed address or the user part.
  size_t start = http.size();
  size_t end = canonical.find_first_of("/?#", start);
  if (end == std::string::npos) end = canonical.size();
  std::string authority = canonical.substr(start, end - start);
  size_t at = authority.rfind('@');
  if (at != std::string::npos) authority = authority.substr(at + 1);
  size_t colon = authority.rfind(':');
  // In "[::1]" the last colon has the bracket after it, so there is no port; in "[::1]:443" it
  // follows the bracket.
  if (colon == std::string::npos || authority.find(']', colon) != std::string::npos) return canonical;
  if (authority.substr(colon + 1) != "443") return canonical;
  std::string secure = "https";
  secure.append(canonical, 4, std::string::npos);
  return secure;
}

}  // namespace oshttp
