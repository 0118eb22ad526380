// The HTTP layer by itself: the address canonicalisation and the port-443 rule, and TLS against a
// server with a self-signed certificate made by the test, trusted only through the CA-file
// setting.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "base/files.h"
#include "os/http/http.h"
#include "support/http_test_server.h"

namespace {

// Runs address tables through Http_CanonicalUrl and Http_TransferUrl, then makes real requests to
// a local TLS server. The TLS tests share one certificate and one server, made once for the suite
// and held in static members. What differs between them is the CA-file setting: the accepting test
// sets it before Http_Perform, the refusing test leaves it alone, and TearDown resets it so that
// trust does not carry over.
TEST(HttpAddresses, SpacesControlBytesAndBytesAbove127ArePercentEncoded) {
  struct Case {
    const char* url;
    const char* canonical;
  } cases[] = {
      {"http://h/a b?q=1 2", "http://h/a%20b?q=1%202"},
      {"http://h/caf\xC3\xA9", "http://h/caf%C3%A9"},
      {"http://h/\t\x7F", "http://h/%09%7F"},
      {"http://h/already%20done~!", "http://h/already%20done~!"},
  };
  for (const Case& c : cases) EXPECT_EQ(oshttp::Http_CanonicalUrl(c.url), c.canonical) << c.url;
}

// Only a real port counts: 443 inside 4430, in the path or within the brackets of an IPv6 address
// leaves the scheme as it was. The last row shows that the transfer address is percent-encoded as
// well.
TEST(HttpAddresses, Port443IsAlwaysTls) {
  struct Case {
    const char* url;
    const char* used;
  } cases[] = {
      {"http://example.org:443/x", "https://example.org:443/x"},
      {"http://user:pw@example.org:443", "https://user:pw@example.org:443"},
      {"http://example.org:4430/x", "http://example.org:4430/x"},
      {"http://example.org/x:443", "http://example.org/x:443"},
      {"http://[::1]:443/", "https://[::1]:443/"},
      {"http://[::443]/", "http://[::443]/"},
      {"https://example.org:8080/a b", "https://example.org:8080/a%20b"},
  };
  for (const Case& c : cases) EXPECT_EQ(oshttp::Http_TransferUrl(c.url), c.used) << c.url;
}

class HttpTls : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char templ[] = "/tmp/qx_tls_XXXXXX";
    dir_ = mkdtemp(templ);
    cert_ = dir_ + "/cert.pem";
    std::string key = dir_ + "/key.pem";
    // With -nodes the key is written without a passphrase, so nothing stops to ask for one.
    std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                          "-addext subjectAltName=IP:127.0.0.1 -keyout " + key + " -out " + cert_ +
                          " >" + dir_ + "/openssl.log 2>&1";
    made_ = std::system(command.c_str()) == 0;
    // The server needs both files, so it starts only after openssl succeeded; otherwise server_
    // stays null.
    if (made_) server_ = new httptest::Server(cert_, key);
    oshttp::Http_GlobalInit();
  }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
    Directory_DeleteTree(dir_.c_str());
  }
  void SetUp() override {
    // A failed ASSERT in SetUp keeps the test body from running, so no test reaches a null
    // server_.
    ASSERT_TRUE(made_) << "openssl could not make a certificate";
    ASSERT_TRUE(server_->Running());
  }
  void TearDown() override { oshttp::Http_SetCaFile(""); }

  static std::string dir_, cert_;
  static bool made_;
  static httptest::Server* server_;
};
std::string HttpTls::dir_, HttpTls::cert_;
bool HttpTls::made_ = false;
httptest::Server* HttpTls::server_ = nullptr;

TEST_F(HttpTls, ATrustedCertificateIsAcceptedOnAnyPort) {
  oshttp::Http_SetCaFile(cert_);
  oshttp::HttpRequest request;
  request.url = server_->Url("/text", "https");
  oshttp::HttpResponse response;
  EXPECT_TRUE(oshttp::Http_Perform(request, &response, nullptr)) << response.error;
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "hello");
  // rfind with position 0 can match only at the very start, which makes this a prefix test.
  EXPECT_EQ(response.headers.rfind("HTTP/1.1 200", 0), 0u);
}

TEST_F(HttpTls, AnUntrustedCertificateIsRefused) {
  oshttp::HttpRequest request;
  request.url = server_->Url("/text", "https");
  oshttp::HttpResponse response;
  EXPECT_FALSE(oshttp::Http_Perform(request, &response, nullptr));
  // Status 0 means no HTTP answer was read: the failure belongs to the connect step, as the
  // error's prefix says.
  EXPECT_EQ(response.status, 0);
  EXPECT_EQ(response.error.rfind("connect: ", 0), 0u) << response.error;
  // Plain http to a TLS port gets no response either.
  request.url = server_->Url("/text", "http");
  EXPECT_FALSE(oshttp::Http_Perform(request, &response, nullptr));
}

}  // namespace
