#include "http/ozkHTTP_Client.h"

#include <gtest/gtest.h>

#include <openssl/ssl.h>

#include <string>

#include "base/ozkText.h"
#include "net/ozkIdSSLOpenSSLSessionCache.h"
#include "support/ozkTestTLS.h"

namespace {

// Reads one request head and answers it, closing the connection.
ozktest::TTestTLSBehaviour AnswerHello() {
  return [](ozktest::TTestTLSConnection& c) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = c.Read(buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<size_t>(n));
    }
    c.Write("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    c.SendCloseNotify();
    c.WaitForClientClose();
  };
}

} // namespace

// Every HTTPS request of the executor paid a full TLS 1.2 handshake: a fresh client per request
// kept no session, and Version pinned one protocol.
TEST(TozkIdHTTP, VersionChoiceAndSessionsResumedAcrossClients) {
  ozktest::TTestTempDir dir;
  const std::u16string ca = dir.WriteFile("ca.pem", ozktest::TTestPKI::Get().CA.CertPEM());
  struct TCase {
    const char* Name;
    TwsTLSVersions Version;
    TwsTLSVersions VersionMin;
    int ServerMax;
    const char* Negotiated;
  };
  const TCase cases[] = {
      {"TLS 1.2 alone", tls1_2, tlsUndefined, 0, "TLSv1.2"},
      {"TLS 1.2 and 1.3, 1.3 preferred", tls1_3, tls1_2, 0, "TLSv1.3"},
      {"TLS 1.2 and 1.3 with a TLS 1.2 server", tls1_3, tls1_2, TLS1_2_VERSION, "TLSv1.2"},
  };
  TIdSSLSessionCache::Client().Clear();
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ozktest::TTestTLSServerOptions options;
    options.MaxVersion = c.ServerMax;
    ozktest::TTestTLSServer server(options, AnswerHello());
    const std::u16string url = u"https://localhost:" + IntToStr(server.Port()) + u"/v1/models";
    for (int request = 0; request < 3; ++request) {
      TozkIdHTTP http; // as the executor makes one per request
      http.SetReadTimeout(5000);
      http.TLSOptions().SetVersion(c.Version);
      http.TLSOptions().OpenSSL_Options().SetVersionMin(c.VersionMin);
      http.TLSOptions().SetVerifyCertificate(true);
      http.TLSOptions().SetVerifyDepth(10);
      http.TLSOptions().SetRootCertFile(ca);
      EXPECT_EQ(http.Get(url), u"hello");
      EXPECT_EQ(http.TLSHandler()->SessionReused(), request > 0);
    }
    ASSERT_TRUE(server.WaitForConnections(3));
    const auto seen = server.Connections();
    for (size_t i = 0; i < seen.size(); ++i) {
      EXPECT_EQ(seen[i].Version, c.Negotiated);
      EXPECT_EQ(seen[i].SessionReused, i > 0) << "the server agrees";
    }
  }
  TIdSSLSessionCache::Client().Clear();
}
