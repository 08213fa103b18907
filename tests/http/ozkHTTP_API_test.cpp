#include "http/ozkHTTP_API.h"

#include <gtest/gtest.h>
#include <openssl/ssl.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "support/ozkTestHTTPWire.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestTLS.h"

using namespace ozkhttptest;
using ozktest::TTestPeerConnection;
using ozktest::TTestScriptedServer;

namespace {

const std::string Accept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
const std::string UserAgent = "User-Agent: Mozilla/5.0 (Brindlecast 2024.10.0)\r\n";
const std::string UTF8JSON = "{\"text\":\"Gr\xC3\xBC\xC3\x9F"
                             "e \xE2\x82\xAC\"}";

TStringList RestHeaders() {
  return TStringList{u"Authorization: Bearer sk-test", u"OpenAI-Beta: assistants=v2",
                     u"Content-Type: application/json"};
}

std::string ReadFile(const std::string& AName) {
  std::ifstream in(AName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

} // namespace

TEST(HTTPAPI, GetAndPostPutTheExecutorsHeadsOnTheWire) {
  TTestScriptedServer server(
      AnswerOnce(Response("200 OK", {"Content-Type: application/json"}, "{}")));
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  TStringList headers = RestHeaders();
  EXPECT_EQ(api.Get(URL(server, u"/v1/assistants/asst_1"), &headers), u"{}");
  EXPECT_EQ(api.Post(URL(server, u"/v1/threads"), u"{\"x\":\"\u00FC\"}", &headers), u"{}");
  EXPECT_EQ(api.Post(URL(server, u"/v1/threads"), u"{}", &headers, nullptr, true), u"{}");
  EXPECT_EQ(api.Delete(URL(server, u"/v1/files/f1"), nullptr), u"{}");
  ASSERT_TRUE(server.WaitForFinished(4));
  EXPECT_EQ(server.Received(0), "GET /v1/assistants/asst_1 HTTP/1.1\r\n"
                                "Authorization: Bearer sk-test\r\n"
                                "OpenAI-Beta: assistants=v2\r\n"
                                "Content-Type: application/json\r\n" +
                                    HostLine(server) + Accept + UserAgent + "\r\n");
  // UTF-8 body without a byte-order mark; "Content-Type" once, as a custom header.
  EXPECT_EQ(server.Received(1), "POST /v1/threads HTTP/1.0\r\n"
                                "Connection: keep-alive\r\n"
                                "Content-Length: 10\r\n"
                                "Authorization: Bearer sk-test\r\n"
                                "OpenAI-Beta: assistants=v2\r\n"
                                "Content-Type: application/json\r\n" +
                                    HostLine(server) + Accept + UserAgent +
                                    "\r\n{\"x\":\"\xC3\xBC\"}");
  EXPECT_EQ(server.Received(2).substr(0, 27), "POST /v1/threads HTTP/1.1\r\n");
  EXPECT_EQ(server.Received(2).find("Connection:"), std::string::npos);
  // No header list: no custom lines at all.
  EXPECT_EQ(server.Received(3),
            "DELETE /v1/files/f1 HTTP/1.1\r\n" + HostLine(server) + Accept + UserAgent + "\r\n");
}

TEST(HTTPAPI, ResponseTextEncodings) {
  // The server claims ISO-8859-1 for a UTF-8 body: GET and POST still read UTF-8; DELETE, PUT
  // and PATCH follow the charset (each byte one character).
  TTestScriptedServer server(
      AnswerOnce(Response("200 OK", {"Content-Type: text/plain; charset=ISO-8859-1"}, UTF8JSON)));
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  const std::u16string decoded = u"{\"text\":\"Gr\u00FC\u00DFe \u20AC\"}";
  EXPECT_EQ(api.Get(URL(server, u"/a")), decoded);
  EXPECT_EQ(api.Post(URL(server, u"/a"), u"{}"), decoded);
  const std::u16string latin1 = UTF8ToUTF16("{\"text\":\"Gr\xC3\x83\xC2\xBC\xC3\x83\xC2\x9F"
                                            "e \xC3\xA2\xC2\x82\xC2\xAC\"}");
  EXPECT_EQ(api.Delete(URL(server, u"/a"), nullptr), latin1);
  // PUT and PATCH bodies go out in the ANSI code page (Windows-1252: the euro sign is 0x80).
  EXPECT_EQ(api.Put(URL(server, u"/a"), u"\u20AC"), latin1);
  EXPECT_EQ(api.Patch(URL(server, u"/a"), u"\u00FC"), latin1);
  ASSERT_TRUE(server.WaitForFinished(5));
  EXPECT_EQ(server.Received(3).substr(server.Received(3).size() - 1), "\x80");
  EXPECT_EQ(server.Received(4).substr(server.Received(4).size() - 1), "\xFC");
  EXPECT_EQ(server.Received(4).substr(0, 22), "PATCH /a HTTP/1.1\r\nCon");
}

TEST(HTTPAPI, ErrorStatusIsShapedAndCanBeSwallowed) {
  const std::string body = "{\"error\":{\"message\":\"Incorrect API key provided\"}}";
  TTestScriptedServer server(AnswerOnce(
      Response("401 Unauthorized", {"Content-Type: application/json; charset=utf-8"}, body)));
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  try {
    api.Get(URL(server, u"/v1/models"));
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 401);
    EXPECT_EQ(U8(e.ErrorMessage()), body);
    EXPECT_EQ(U8(e.Message()), "HTTP/1.1 401 Unauthorized. " + body);
  }
  std::u16string seen;
  int code = 0;
  api.OnHTTPAPIException = [&](TozkHTTPAPI_client*, Exception& E) {
    seen = E.Message();
    if (auto* p = dynamic_cast<EIdHTTPProtocolException*>(&E)) code = p->ErrorCode();
  };
  EXPECT_EQ(api.Post(URL(server, u"/v1/threads"), u"{}"), u"");
  EXPECT_EQ(U8(seen), "HTTP/1.1 401 Unauthorized. " + body);
  EXPECT_EQ(code, 401);

  // Other failures keep their own messages and reach the event as well.
  ozktest::TTestRefusedPort refused;
  EXPECT_EQ(api.Get(u"http://127.0.0.1:" + IntToStr(refused.Port()) + u"/"), u"");
  EXPECT_NE(seen.find(u"Socket Error # 10061"), std::u16string::npos) << U8(seen);
  api.OnHTTPAPIException = nullptr;
  EXPECT_THROW(api.Get(u"http://127.0.0.1:" + IntToStr(refused.Port()) + u"/"), EIdSocketError);
}

TEST(HTTPAPI, RedirectsStopAtTheFifteenthWithEmptyText) {
  auto hops = std::make_shared<std::atomic<int>>(0);
  TTestScriptedServer server([hops](TTestPeerConnection& c) {
    TRequestReader reader(c);
    TWireRequest request;
    while (reader.Next(request)) {
      int n = ++*hops;
      c.Send(Response("302 Found", {"Location: /hop" + std::to_string(n)}, "moved"));
    }
  });
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  EXPECT_EQ(api.Get(URL(server, u"/start")), u"");
  EXPECT_EQ(hops->load(), 15);
}

TEST(HTTPAPI, TrafficLogAppendsEveryRequestWithSecretsMasked) {
  ozktest::TTestTempDir dir;
  const std::string logFile = dir.Path() + "/openai.txt";
  TTestScriptedServer server(AnswerOnce(Response("200 OK", {}, UTF8JSON)));
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  api.SetLog(true);
  api.SetLogFileName(U16(logFile));
  TStringList headers{u"Authorization: Bearer sk-verysecretkey1234"};
  api.Get(URL(server, u"/first"), &headers);
  api.Get(URL(server, u"/second"), &headers);
  const std::string log = ReadFile(logFile);
  size_t first = log.find("GET /first HTTP/1.1\r\n");
  size_t second = log.find("GET /second HTTP/1.1\r\n");
  ASSERT_NE(first, std::string::npos) << log;
  ASSERT_NE(second, std::string::npos);
  EXPECT_LT(first, second);
  EXPECT_EQ(log.find("sk-verysecretkey1234"), std::string::npos);
  EXPECT_NE(log.find("Stat Connected."), std::string::npos);
  EXPECT_NE(log.find("Stat Disconnected."), std::string::npos);
  EXPECT_NE(log.find(UTF8JSON), std::string::npos); // the body's raw UTF-8 bytes
  // A log file that cannot be opened fails the request.
  api.SetLogFileName(U16(dir.Path() + "/missing/dir/log.txt"));
  EXPECT_THROW(api.Get(URL(server, u"/third")), Exception);
}

namespace {

// Reads one HTTP request over TLS and answers it.
ozktest::TTestTLSBehaviour TLSAnswer(std::string AReply) {
  return [AReply = std::move(AReply)](ozktest::TTestTLSConnection& c) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
      int n = c.Read(buffer, sizeof buffer);
      if (n <= 0) return;
      request.append(buffer, static_cast<size_t>(n));
    }
    c.Write(AReply);
    c.SendCloseNotify();
  };
}

} // namespace

TEST(HTTPAPI, TLSVerifiesTheServerByDefault) {
  const auto& pki = ozktest::TTestPKI::Get();
  ozktest::TTestTempDir dir;
  const std::u16string ca = dir.WriteFile("ca.pem", pki.CA.CertPEM());
  const std::string reply = Response("200 OK", {"Connection: close"}, "secure hello");
  auto url = [](const ozktest::TTestTLSServer& s) {
    return u"HtTpS://localhost:" + IntToStr(s.Port()) + u"/v1/models";
  };
  TozkHTTPAPI_client api;
  api.SetReadTimeout(5000);
  EXPECT_TRUE(api.TLSOptions().VerifyCertificate());
  EXPECT_EQ(api.TLSOptions().VerifyDepth(), 10);
  api.TLSOptions().SetRootCertFile(ca);

  { // A chain that leads to the trusted root and names the host.
    ozktest::TTestTLSServer good({}, TLSAnswer(reply));
    EXPECT_EQ(api.Get(url(good)), u"secure hello");
    ASSERT_TRUE(good.WaitForConnections(1));
    EXPECT_EQ(good.Connections()[0].Version, "TLSv1.3"); // offered first, taken by the server
    EXPECT_EQ(good.Connections()[0].SNI, "localhost");
  }
  { // Signed by the trusted root, but for another host.
    ozktest::TTestTLSServerOptions options;
    options.Certificate = &pki.OtherHost;
    ozktest::TTestTLSServer wrongHost(options, TLSAnswer(reply));
    EXPECT_THROW(api.Get(url(wrongHost)), EIdOpenSSLError);
  }
  ozktest::TTestTLSServerOptions selfSigned;
  selfSigned.Certificate = &pki.SelfSigned;
  { // Nobody trusted signed it.
    ozktest::TTestTLSServer untrusted(selfSigned, TLSAnswer(reply));
    EXPECT_THROW(api.Get(url(untrusted)), EIdOpenSSLError);
  }
  { // Switched off, the old behaviour: any certificate is accepted.
    api.TLSOptions().SetVerifyCertificate(false);
    ozktest::TTestTLSServer untrusted(selfSigned, TLSAnswer(reply));
    EXPECT_EQ(api.Get(url(untrusted)), u"secure hello");
  }
}

// Every call paid a full TLS 1.2 handshake: the executor pinned TLS 1.2 even where the server
// speaks 1.3.
TEST(HTTPAPI, TLSNegotiatesOneThreeWhereTheServerHasItAndOneTwoWhereNot) {
  const auto& pki = ozktest::TTestPKI::Get();
  ozktest::TTestTempDir dir;
  const std::u16string ca = dir.WriteFile("ca.pem", pki.CA.CertPEM());
  const std::string reply = Response("200 OK", {"Connection: close"}, "hello");
  const struct {
    const char* Name;
    int ServerMin, ServerMax;
    TwsOpenSSLAPI APILevel;
    const char* Negotiated;
  } cases[] = {
      {"server with 1.2 and 1.3", 0, 0, oslAPI_1_0, "TLSv1.3"},
      {"server with 1.2 only", 0, TLS1_2_VERSION, oslAPI_1_0, "TLSv1.2"},
      {"server with 1.3 only", TLS1_3_VERSION, 0, oslAPI_1_0, "TLSv1.3"},
      // The handler's rule at the API levels 1.1 and 3.0: a choice of versions becomes TLS 1.2
      // alone, whatever the server has.
      {"API level 3.0", 0, 0, oslAPI_3_0, "TLSv1.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ozktest::TTestTLSServerOptions options;
    options.MinVersion = c.ServerMin;
    options.MaxVersion = c.ServerMax;
    ozktest::TTestTLSServer server(options, TLSAnswer(reply));
    TozkHTTPAPI_client api;
    api.SetReadTimeout(5000);
    api.TLSOptions().SetRootCertFile(ca);
    api.TLSOptions().OpenSSL_Options().SetAPIVersion(c.APILevel);
    const std::u16string url = u"https://localhost:" + IntToStr(server.Port()) + u"/v1/models";
    EXPECT_EQ(api.Get(url), u"hello");
    ASSERT_TRUE(server.WaitForConnections(1));
    EXPECT_EQ(server.Connections()[0].Version, c.Negotiated);
  }
}

// A server that echoed the key in its error body put it in clear into the exception's message,
// and from there into the window's error box.
TEST(HTTPAPI, ErrorMessagesMaskTheCredentialsThatTheServerEchoes) {
  const struct {
    const char* Name;
    const char16_t* Header;
    std::string Secret;
    std::string Mask;
  } cases[] = {
      {"bearer key", u"Authorization: Bearer sk-proj-echoed0123456789", "sk-proj-echoed0123456789",
       "****6789"},
      {"Azure api-key", u"api-key: 0123456789abcdefAZURE", "0123456789abcdefAZURE", "****ZURE"},
      {"short token", u"X-Auth-Token: tok123", "tok123", "****"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string body = "{\"error\":{\"message\":\"Incorrect API key provided: " + c.Secret +
                             ".\",\"type\":\"invalid_request_error\"}}";
    TTestScriptedServer server(
        AnswerOnce(Response("401 Unauthorized", {"Content-Type: application/json"}, body)));
    TozkHTTPAPI_client api;
    api.SetReadTimeout(3000);
    TStringList headers{c.Header};
    try {
      api.Get(URL(server, u"/v1/models"), &headers);
      ADD_FAILURE() << "no exception";
    } catch (const EIdHTTPProtocolException& e) {
      EXPECT_EQ(e.ErrorCode(), 401);
      EXPECT_EQ(U8(e.Message()).find(c.Secret), std::string::npos) << U8(e.Message());
      EXPECT_EQ(U8(e.ErrorMessage()).find(c.Secret), std::string::npos) << U8(e.ErrorMessage());
      EXPECT_NE(U8(e.Message()).find("Incorrect API key provided: " + c.Mask + "."),
                std::string::npos)
          << U8(e.Message());
      EXPECT_EQ(U8(e.Message()).rfind("HTTP/1.1 401 Unauthorized. {", 0), 0u);
    }
    ASSERT_TRUE(server.WaitForFinished(1));
    EXPECT_NE(server.Received(0).find(c.Secret), std::string::npos) << "the request carries it";
  }
}

// Each call's client made a log writer of its own, so no rotation counted more than one call's
// records and the log grew without bound.
TEST(HTTPAPI, TrafficLogRotatesAcrossCalls) {
  ozktest::TTestTempDir dir;
  const std::string log = dir.Path() + "/openai.txt";
  for (const bool keepAlive : {false, true}) {
    SCOPED_TRACE(keepAlive ? "kept connection" : "a connection per call");
    std::filesystem::remove(log);
    std::filesystem::remove(dir.Path() + "/openai.1.txt");
    std::filesystem::remove(dir.Path() + "/openai.2.txt");
    const std::string reply = Response("200 OK", {}, std::string(300, 'x'));
    TTestScriptedServer server([&](TTestPeerConnection& c) {
      while (c.ReadUntil("\r\n\r\n", 3000) && c.Send(reply)) {
      }
    });
    TozkHTTPAPI_client api;
    api.SetReadTimeout(3000);
    api.SetKeepAlive(keepAlive);
    api.SetLog(true);
    api.SetLogFileName(U16(log));
    api.SetLogMaxFileSize(1500);
    api.SetLogMaxFiles(2);
    for (int i = 0; i < 12; ++i)
      EXPECT_EQ(api.Get(URL(server, u"/v1/models")), U16(std::string(300, 'x')));
    EXPECT_TRUE(std::filesystem::exists(dir.Path() + "/openai.1.txt"));
    EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/openai.2.txt"));
    for (const char* name : {"/openai.txt", "/openai.1.txt"})
      EXPECT_LE(std::filesystem::file_size(dir.Path() + name), 1500u) << name;
    EXPECT_NE(ReadFile(log).find("GET /v1/models"), std::string::npos);
  }
}

// The executor held its log file open (and locked) between calls: a second window writing the
// same log failed every request with "Cannot open file".
TEST(HTTPAPI, TwoExecutorsTakeTurnsOnOneTrafficLog) {
  ozktest::TTestTempDir dir;
  const std::string log = dir.Path() + "/openai.txt";
  TTestScriptedServer server([](TTestPeerConnection& c) {
    while (c.ReadUntil("\r\n\r\n", 3000) && c.Send(Response("200 OK", {}, "ok"))) {
    }
  });
  TozkHTTPAPI_client first;
  TozkHTTPAPI_client second;
  for (TozkHTTPAPI_client* api : {&first, &second}) {
    api->SetReadTimeout(3000);
    api->SetKeepAlive(true);
    api->SetLog(true);
    api->SetLogFileName(U16(log));
  }
  EXPECT_EQ(first.Get(URL(server, u"/one")), u"ok");
  EXPECT_EQ(second.Get(URL(server, u"/two")), u"ok");
  EXPECT_EQ(first.Get(URL(server, u"/three")), u"ok");
  first.SetKeepAlive(false); // its kept connection's close is logged too
  const std::string text = ReadFile(log);
  for (const char* path : {"GET /one ", "GET /two ", "GET /three "})
    EXPECT_NE(text.find(path), std::string::npos) << path;
  EXPECT_NE(text.find("Stat Disconnected."), std::string::npos);
}

namespace {

class TFakeTokenSource : public TozkHTTPTokenSource {
 public:
  enum TMode { tmToken, tmError, tmSilent } Mode = tmToken;
  int Starts = 0;
  void Start() override {
    ++Starts;
    if (Mode == tmToken) {
      std::thread([this] { OnAuthToken(u"Bearer", u"tok-" + IntToStr(Starts)); }).join();
    } else if (Mode == tmError) {
      OnAuthTokenError(u"invalid_client", u"bad secret");
    }
  }
};

} // namespace

TEST(HTTPAPI, BearerTokenSourceReplacesAuthorizationLines) {
  TTestScriptedServer server(AnswerOnce(Response("200 OK", {}, "ok")));
  TFakeTokenSource source;
  TozkIdHTTP http;
  http.SetReadTimeout(3000);
  http.Authentication().Token().SetOAuth(&source);
  http.Request().CustomHeaders().SetText(u"authorization: Bearer old\r\nX-Other: 1");
  EXPECT_EQ(http.Get(URL(server, u"/t")), u"ok");
  EXPECT_EQ(http.Get(URL(server, u"/t")), u"ok"); // the held token is reused
  EXPECT_EQ(source.Starts, 1);
  ASSERT_TRUE(server.WaitForFinished(2));
  EXPECT_NE(server.Received(1).find("X-Other: 1\r\nAuthorization: Bearer tok-1\r\n"),
            std::string::npos)
      << server.Received(1);
  EXPECT_EQ(server.Received(1).find("Bearer old"), std::string::npos);

  TozkIdHTTP failing;
  TFakeTokenSource broken;
  broken.Mode = TFakeTokenSource::tmError;
  failing.Authentication().Token().SetOAuth(&broken);
  try {
    failing.Get(URL(server, u"/t"));
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), u"Error invalid_client. bad secret");
  }

  // A source that stays silent leaves the request without a token once the wait is over.
  TozkIdHTTP waiting;
  waiting.SetReadTimeout(3000);
  TFakeTokenSource silent;
  silent.Mode = TFakeTokenSource::tmSilent;
  waiting.Authentication().Token().SetOAuth(&silent);
  waiting.Authentication().Token().SetReadTimeout(50);
  EXPECT_EQ(waiting.Get(URL(server, u"/t")), u"ok");
  EXPECT_TRUE(waiting.AuthToken().empty());
}

namespace {

// Answers from a detached thread once the client has given up waiting, with a token or a
// failure. Finished() says when the late answer was delivered.
class TLateTokenSource : public TozkHTTPTokenSource {
 public:
  bool Fail = false;
  void Start() override {
    auto done = FDone;
    auto release = FRelease;
    std::thread([this, done, release] {
      release->get_future().wait(); // after the client and its frame are gone
      if (Fail)
        OnAuthTokenError(u"slow", u"too late");
      else
        OnAuthToken(u"Bearer", u"tok-late");
      done->set_value();
    }).detach();
  }
  void Release() { FRelease->set_value(); }
  bool Finished() {
    return FDone->get_future().wait_for(std::chrono::seconds(5)) == std::future_status::ready;
  }

 private:
  std::shared_ptr<std::promise<void>> FDone = std::make_shared<std::promise<void>>();
  std::shared_ptr<std::promise<void>> FRelease = std::make_shared<std::promise<void>>();
};

} // namespace

// The wait polled every millisecond and the callbacks captured the client and stack locals by
// reference: a source answering after the time-out, from another thread, wrote into a dead
// frame (ASan: stack-use-after-scope) or a freed client. The late answer must now land safely.
TEST(HTTPAPI, TokenAnswerAfterTheTimeOutLandsSafely) {
  TTestScriptedServer server(AnswerOnce(Response("200 OK", {}, "ok")));
  for (const bool fail : {false, true}) {
    TLateTokenSource source;
    source.Fail = fail;
    {
      auto http = std::make_unique<TozkIdHTTP>();
      http->SetReadTimeout(3000);
      http->Authentication().Token().SetOAuth(&source);
      http->Authentication().Token().SetReadTimeout(20);
      EXPECT_EQ(http->Get(URL(server, u"/t")), u"ok");
      EXPECT_TRUE(http->AuthToken().empty());
    }
    source.Release();
    EXPECT_TRUE(source.Finished());
  }
}

TEST(HTTPAPI, ServerSentEventsArriveBlockByBlockAndCancelEndsQuietly) {
  TTestScriptedServer server([](TTestPeerConnection& c) {
    TRequestReader reader(c);
    TWireRequest request;
    if (!reader.Next(request)) return;
    c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
    for (int i = 1; i <= 3; ++i) {
      c.Send("data: event " + std::to_string(i) + "\n\n");
      c.Stall(50);
    }
    c.Stall(3000); // the client cancels long before this
  });
  TozkIdHTTP http;
  http.SetReadTimeout(5000);
  std::string received;
  http.OnSSEMessage = [&](TozkIdHTTP*, const std::u16string& aMessage, bool& Cancel) {
    received += U8(aMessage);
    Cancel = received.find("event 3") != std::string::npos;
  };
  http.GetSSE(URL(server, u"/v1/stream"), u"utf-8");
  EXPECT_EQ(received, "data: event 1\n\ndata: event 2\n\ndata: event 3\n\n");
  EXPECT_FALSE(http.Connected());
  // The client's handlers write request bodies in large blocks.
  ASSERT_NE(http.IOHandler(), nullptr);
  EXPECT_EQ(http.IOHandler()->SendBufferSize(), TozkIdHTTP::SendBlockSize);
  server.Stop();
  const std::string head = server.Received(0);
  EXPECT_NE(head.find("Cache-control: no-store\r\n"), std::string::npos) << head;
  EXPECT_NE(head.find("Accept: text/event-stream;charset=UTF-8\r\n"), std::string::npos);
}

TEST(HTTPAPI, MultipartUploadThroughTheExecutor) {
  ozktest::TTestTempDir dir;
  std::u16string file = dir.WriteFile("data.pdf", std::string("%PDF-1.4 test"));
  TTestScriptedServer server(
      AnswerOnce(Response("200 OK", {"Content-Type: application/json; charset=utf-8"}, UTF8JSON)));
  TozkHTTPAPI_client api;
  api.SetReadTimeout(3000);
  TIdMultiPartFormDataStream form;
  form.AddFile(u"file", file);
  form.AddFormField(u"purpose", u"assistants");
  TStringList headers{u"Authorization: Bearer sk-test", u"OpenAI-Beta: assistants=v2"};
  EXPECT_EQ(api.Post(URL(server, u"/v1/files"), u"", &headers, &form),
            u"{\"text\":\"Gr\u00FC\u00DFe \u20AC\"}");
  ASSERT_TRUE(server.WaitForFinished(1));
  const std::string wire = server.Received(0);
  const std::string head = "POST /v1/files HTTP/1.0\r\n"
                           "Connection: keep-alive\r\n"
                           "Content-Type: " +
                           U8(form.RequestContentType()) +
                           "\r\n"
                           "Content-Length: " +
                           std::to_string(form.Size()) +
                           "\r\n"
                           "Authorization: Bearer sk-test\r\n"
                           "OpenAI-Beta: assistants=v2\r\n" +
                           HostLine(server) + Accept + UserAgent + "\r\n";
  EXPECT_EQ(wire.substr(0, head.size()), head);
  EXPECT_NE(wire.find("filename=\"data.pdf\"\r\nContent-Type: application/pdf\r\n"),
            std::string::npos);
  EXPECT_EQ(wire.substr(wire.size() - 2 - 2 - form.Boundary().size() - 2),
            "--" + U8(form.Boundary()) + "--\r\n");
}
