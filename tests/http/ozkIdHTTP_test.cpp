#include "http/ozkIdHTTP.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>

#include "net/ozkIdIntercept.h"
#include "support/ozkTestHTTPWire.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestTLS.h"
#include "support/ozkTestTransport.h"
#include "support/ozkTestUtil.h"

using namespace ozkhttptest;
using ozktest::TTestScriptedServer;

namespace {

const std::string DefaultAccept =
    "Accept: text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8\r\n";
const std::string DefaultUA = "User-Agent: Mozilla/3.0 (compatible; ozkId Library)\r\n";

// Every block the handler sends, as the transport sees it.
struct TSendRecorder {
  TIdConnectionIntercept Intercept;
  std::vector<std::string> Blocks;
  TSendRecorder() {
    Intercept.OnSend = [this](TIdConnectionIntercept*, TIdBytes& b) {
      Blocks.emplace_back(b.begin(), b.end());
    };
  }
};

void UseExecutorHeaders(TIdHTTP& AHTTP) {
  AHTTP.Request().CustomHeaders().SetText(u"Authorization: Bearer sk-test\r\n"
                                          u"OpenAI-Beta: assistants=v2\r\n"
                                          u"Content-Type: application/json");
}

} // namespace

TEST(IdHTTPWire, HeadsOfGetPostDeleteInThePartsOrderAndOneWrite) {
  TTestScriptedServer server(Serve({Response("200 OK", {}, "{\"id\":\"asst_1\"}"),
                                    Response("200 OK", {"Connection: keep-alive"}, "{}"),
                                    Response("200 OK", {"Connection: keep-alive"}, "{}")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  TSendRecorder recorder;
  http.SetIntercept(&recorder.Intercept);
  http.Request().CustomHeaders().SetText(u"Authorization: Bearer sk-test\r\n"
                                         u"OpenAI-Beta: assistants=v2");
  EXPECT_EQ(http.Get(URL(server, u"") + u"/v1/assistants/asst_1?limit=2"), u"{\"id\":\"asst_1\"}");

  UseExecutorHeaders(http);
  TMemoryStream body;
  body.WriteBuffer("{\"a\":1}", 7);
  TMemoryStream answer;
  http.Post(URL(server, u"") + u"/v1/threads", body, &answer);
  EXPECT_EQ(http.ProtocolVersion(), pv1_1); // restored after the POST

  http.Request().CustomHeaders().SetText(u"Authorization: Bearer sk-test\r\n"
                                         u"OpenAI-Beta: assistants=v2");
  http.Request().SetConnection(u""); // the POST left "keep-alive" in the request record
  EXPECT_EQ(http.Delete(URL(server, u"") + u"/v1/files/file-1"), u"{}");
  http.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(2));

  const std::string get = "GET /v1/assistants/asst_1?limit=2 HTTP/1.1\r\n"
                          "Authorization: Bearer sk-test\r\n"
                          "OpenAI-Beta: assistants=v2\r\n" +
                          HostLine(server) + DefaultAccept + DefaultUA + "\r\n";
  const std::string post = "POST /v1/threads HTTP/1.0\r\n"
                           "Connection: keep-alive\r\n"
                           "Content-Length: 7\r\n"
                           "Authorization: Bearer sk-test\r\n"
                           "OpenAI-Beta: assistants=v2\r\n"
                           "Content-Type: application/json\r\n" +
                           HostLine(server) + DefaultAccept + DefaultUA + "\r\n";
  const std::string del = "DELETE /v1/files/file-1 HTTP/1.1\r\n"
                          "Authorization: Bearer sk-test\r\n"
                          "OpenAI-Beta: assistants=v2\r\n" +
                          HostLine(server) + DefaultAccept + DefaultUA + "\r\n";
  // The GET's connection is closed before the POST, which goes out as HTTP/1.0 on a new one;
  // the DELETE reuses the POST's kept-alive connection.
  EXPECT_EQ(server.AcceptedCount(), 2);
  EXPECT_EQ(server.Received(0), get);
  EXPECT_EQ(server.Received(1), post + "{\"a\":1}" + del);
  // One transport write per head; the POST body follows in its own write.
  ASSERT_EQ(recorder.Blocks.size(), 4u);
  EXPECT_EQ(recorder.Blocks[0], get);
  EXPECT_EQ(recorder.Blocks[1], post);
  EXPECT_EQ(recorder.Blocks[2], "{\"a\":1}");
  EXPECT_EQ(recorder.Blocks[3], del);
  http.SetIntercept(nullptr);
}

TEST(IdHTTPWire, MultipartUploadHeadAndBody) {
  ozktest::TTestTempDir dir;
  std::u16string file = dir.WriteFile("notes.txt", std::string("line one\nline two\n"));
  TTestScriptedServer server(
      Serve({Response("200 OK", {"Content-Type: application/json"}, "{\"id\":\"file-1\"}")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.Request().CustomHeaders().SetText(u"Authorization: Bearer sk-test");
  TIdMultiPartFormDataStream form;
  form.AddFile(u"file", file, u"");
  form.AddFormField(u"purpose", u"assistants", u"", u"", u"");
  const int64_t size = form.Size();
  std::string expectedBody(static_cast<size_t>(size), '\0');
  form.SetPosition(0);
  form.ReadBuffer(expectedBody.data(), size);

  EXPECT_EQ(http.Post(URL(server, u"") + u"/v1/files", &form), u"{\"id\":\"file-1\"}");
  http.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(1));
  const std::string head = "POST /v1/files HTTP/1.0\r\n"
                           "Connection: keep-alive\r\n"
                           "Content-Type: " +
                           U8(form.RequestContentType()) +
                           "\r\n"
                           "Content-Length: " +
                           std::to_string(size) +
                           "\r\n"
                           "Authorization: Bearer sk-test\r\n" +
                           HostLine(server) + DefaultAccept + DefaultUA + "\r\n";
  EXPECT_EQ(server.Received(0), head + expectedBody);
  EXPECT_NE(expectedBody.find("line one\nline two\n"), std::string::npos);

  // A multipart post without a stream is refused before anything is sent.
  EXPECT_THROW(
      http.Post(URL(server, u"") + u"/v1/files", static_cast<TIdMultiPartFormDataStream*>(nullptr)),
      EAssertionFailed);
  EXPECT_EQ(server.AcceptedCount(), 1);
}

TEST(IdHTTPWire, RedirectsFollowFourteenAndTheFifteenthReturns) {
  std::vector<std::string> replies;
  for (int i = 1; i <= 20; ++i)
    replies.push_back(Response("302 Found", {"Location: /hop" + std::to_string(i)}, "moved"));
  TTestScriptedServer server(Serve(replies));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.SetHandleRedirects(true);
  TMemoryStream body;
  http.Get(URL(server, u"") + u"/start", &body); // no exception
  EXPECT_EQ(http.ResponseCode(), 302);
  EXPECT_EQ(http.RedirectCount(), 15);
  EXPECT_EQ(body.Size(), 0);
  EXPECT_EQ(http.Response().Location(), u"/hop15");
  http.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(1));
  // One kept-alive connection carried the 15 requests: the start and 14 followed hops.
  EXPECT_EQ(server.AcceptedCount(), 1);
  const std::string all = server.Received(0);
  EXPECT_NE(all.find("GET /hop14 HTTP/1.1"), std::string::npos);
  EXPECT_EQ(all.find("GET /hop15 HTTP/1.1"), std::string::npos);

  // Without HandleRedirects a 302 is an error carrying its code and body.
  TTestScriptedServer refused(
      Serve({Response("302 Found", {"Location: /elsewhere"}, "see there")}));
  TIdHTTP plain;
  plain.SetReadTimeout(3000);
  try {
    plain.Get(URL(refused, u"") + u"/x");
    FAIL() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 302);
    EXPECT_EQ(e.Message(), u"HTTP/1.1 302 Found");
    EXPECT_EQ(e.ErrorMessage(), u"see there");
  }
}

TEST(IdHTTPWire, SeeOtherTurnsPostIntoGetAndTemporaryRedirectRepeatsIt) {
  TTestScriptedServer server(
      Serve({Response("303 See Other", {"Location: /result", "Connection: keep-alive"}, ""),
             Response("200 OK", {"Connection: keep-alive"}, "got it"),
             Response("307 Temporary Redirect", {"Location: /again", "Connection: keep-alive"}),
             Response("200 OK", {"Connection: keep-alive"}, "posted twice")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.SetHandleRedirects(true);
  http.SetHTTPOptions(TIdHTTPOptions{hoForceEncodeParams, hoKeepOrigProtocol});
  TMemoryStream source;
  source.WriteBuffer("payload", 7);
  EXPECT_EQ(http.Post(URL(server, u"") + u"/form", source), u"got it");
  EXPECT_EQ(http.Post(URL(server, u"") + u"/form2", source), u"posted twice");
  http.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(1));
  const std::string all = server.Received(0);
  const std::string getAfter303 =
      "GET /result HTTP/1.1\r\n" + HostLine(server) + DefaultAccept + DefaultUA + "\r\n";
  EXPECT_NE(all.find("POST /form HTTP/1.1\r\nContent-Length: 7\r\n"), std::string::npos);
  EXPECT_NE(all.find(getAfter303), std::string::npos) << all;
  size_t second = all.find("POST /again HTTP/1.1\r\nContent-Length: 7\r\n");
  ASSERT_NE(second, std::string::npos) << all;
  EXPECT_EQ(all.substr(all.size() - 7), "payload");
}

TEST(IdHTTPWire, InterimContinueIsSkippedAndSwitchingProtocolsKeepsTheConnection) {
  TTestScriptedServer server(
      Serve({"HTTP/1.1 100 Continue\r\n\r\n" + Response("200 OK", {}, "after continue"),
             "HTTP/1.1 101 Switching Protocols\r\nUpgrade: test\r\nConnection: Upgrade\r\n\r\n"
             "raw bytes of the new protocol\r\n"}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  EXPECT_EQ(http.Get(URL(server, u"") + u"/a"), u"after continue");
  TMemoryStream body;
  http.Get(URL(server, u"") + u"/upgrade", &body);
  EXPECT_EQ(http.ResponseCode(), 101);
  EXPECT_EQ(body.Size(), 0);
  ASSERT_TRUE(http.Connected());
  EXPECT_EQ(http.IOHandler()->ReadLn(), u"raw bytes of the new protocol");
  http.Disconnect();
}

TEST(IdHTTPWire, ChunkedBodyWithExtensionTrailerAndChunkEvent) {
  const std::string chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                              "4;name=value\r\nWiki\r\n5\r\npedia\r\n0\r\nX-Trailer: yes\r\n\r\n";
  TTestScriptedServer server(Serve({chunked, chunked}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  EXPECT_EQ(http.Get(URL(server, u"") + u"/c"), u"Wikipedia");
  EXPECT_EQ(http.Response().RawHeaders().GetValue(u"X-Trailer"), u"yes");
  std::vector<std::string> seen;
  http.OnChunkReceived = [&](TIdCustomHTTP*, TIdBytes& chunk) {
    seen.emplace_back(chunk.begin(), chunk.end());
    if (seen.size() == 2) chunk = TIdBytes{'!', '!'};
  };
  EXPECT_EQ(http.Get(URL(server, u"") + u"/c"), u"Wiki!!");
  EXPECT_EQ(seen, (std::vector<std::string>{"Wiki", "pedia"}));
  EXPECT_EQ(server.AcceptedCount(), 1); // the chunked framing left the connection reusable
}

TEST(IdHTTPWire, BodyWithoutLengthIsReadUntilClose) {
  TTestScriptedServer server(TTestScriptedServer::SendAndClose(
      "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n{\"text\":\"Gr\xC3\xBC\xC3\x9F"
      "e\"}"));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  TMemoryStream body;
  http.Get(URL(server, u"") + u"/json", &body);
  EXPECT_EQ(StreamText(body), "{\"text\":\"Gr\xC3\xBC\xC3\x9F"
                              "e\"}");
  EXPECT_FALSE(http.Connected());
}

TEST(IdHTTPWire, NoContentAndHeadReadNoBodyAndKeepTheConnection) {
  TTestScriptedServer server(
      Serve({Response("204 No Content", {"Content-Length: 10"}, "", false),
             "HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n", Response("200 OK", {}, "next")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  TMemoryStream body;
  http.Get(URL(server, u"") + u"/nothing", &body);
  EXPECT_EQ(http.ResponseCode(), 204);
  EXPECT_EQ(body.Size(), 0);
  http.Head(URL(server, u"") + u"/big");
  EXPECT_EQ(http.Response().ContentLength(), 1000);
  EXPECT_EQ(http.Get(URL(server, u"") + u"/next"), u"next");
  EXPECT_EQ(server.AcceptedCount(), 1);
}

TEST(IdHTTPWire, PostAsHTTP10ClosesWithoutKeepAliveAnswer) {
  TTestScriptedServer server(
      Serve({Response("200 OK", {}, "first"), Response("200 OK", {}, "posted")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  EXPECT_EQ(http.Get(URL(server, u"") + u"/a"), u"first");
  EXPECT_TRUE(http.Connected()); // HTTP/1.1 keeps the connection
  TMemoryStream source;
  source.WriteBuffer("x=1", 3);
  EXPECT_EQ(http.Post(URL(server, u"") + u"/b", source), u"posted");
  // The answer to an HTTP/1.0 request did not say keep-alive: the engine disconnected.
  EXPECT_FALSE(http.Connected());
  ASSERT_TRUE(server.WaitForFinished(2));
  EXPECT_EQ(server.AcceptedCount(), 2);
  EXPECT_EQ(server.Received(1).substr(0, 46), "POST /b HTTP/1.0\r\nConnection: keep-alive\r\nCont");

  // Methods that need HTTP/1.1 fail before anything is sent.
  http.SetProtocolVersion(pv1_0);
  EXPECT_THROW(
      {
        try {
          http.Delete(URL(server, u"") + u"/c");
        } catch (const EIdException& e) {
          EXPECT_EQ(e.Message(), u"Request method requires HTTP version 1.1");
          throw;
        }
      },
      EIdException);
  EXPECT_EQ(server.AcceptedCount(), 2);
}

TEST(IdHTTPWire, ErrorStatusesCarryStatusLineAndBody) {
  TTestScriptedServer server(Serve(
      {Response("404 Not Found", {"Content-Type: application/json"},
                "{\"error\":{\"message\":\"No such assistant\"}}"),
       // NOLINTNEXTLINE(bugprone-suspicious-missing-comma): one reply written over two lines
       "HTTP/1.1 500 Internal Server Error\r\nTransfer-Encoding: chunked\r\n"
       "Content-Type: text/plain; charset=utf-8\r\n\r\n6\r\nbroken\r\n0\r\n\r\n",
       Response("404 Not Found", {}, "ignored body"), Response("404 Not Found", {}, "wanted body"),
       Response("503 Service Unavailable", {}, "busy")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  try {
    http.Get(URL(server, u"") + u"/v1/assistants/none");
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 404);
    EXPECT_EQ(e.Message(), u"HTTP/1.1 404 Not Found");
    EXPECT_EQ(e.ErrorMessage(), u"{\"error\":{\"message\":\"No such assistant\"}}");
  }
  try {
    http.Get(URL(server, u"") + u"/fail");
    ADD_FAILURE() << "no exception";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 500);
    EXPECT_EQ(e.ErrorMessage(), u"broken");
  }
  // Ignored codes return normally: the body is dropped unless it is wanted.
  TMemoryStream body;
  http.Get(URL(server, u"") + u"/gone", &body, {404});
  EXPECT_EQ(http.ResponseCode(), 404);
  EXPECT_EQ(body.Size(), 0);
  http.SetHTTPOptions(TIdHTTPOptions{hoWantProtocolErrorContent});
  http.Get(URL(server, u"") + u"/gone", &body, {404});
  EXPECT_EQ(StreamText(body), "wanted body");
  http.SetHTTPOptions(TIdHTTPOptions{hoNoProtocolErrorException});
  body.Clear();
  http.Get(URL(server, u"") + u"/busy", &body);
  EXPECT_EQ(http.ResponseCode(), 503);
  EXPECT_EQ(body.Size(), 0);
  EXPECT_EQ(server.AcceptedCount(), 1);
}

TEST(IdHTTPWire, MaxHeaderLinesKeepsTheLimitAndTheBodyIntact) {
  std::vector<std::string> many{"Connection: close"};
  for (int i = 1; i < 300; ++i) many.push_back("X-Header-" + std::to_string(i) + ": v");
  const std::string reply = Response("200 OK", many, "the body");
  TTestScriptedServer server(Serve({reply, reply}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  // Content-Length comes after the limit: dropping the lines beyond it would mis-frame the
  // body, so going over the limit fails the request instead.
  EXPECT_EQ(MessageOf<EIdHTTPMalformedReply>([&] { http.Get(URL(server, u"") + u"/h"); }),
            u"More than 255 header lines in the response");
  EXPECT_FALSE(http.Connected());
  http.SetMaxHeaderLines(0);
  http.Disconnect();
  EXPECT_EQ(http.Get(URL(server, u"") + u"/h"), u"the body");
  EXPECT_EQ(http.Response().RawHeaders().Count(), 301);
}

TEST(IdHTTPWire, ForwardProxyGetsTheFullURLAndHostWithoutDefaultPort) {
  TTestScriptedServer proxy(
      Serve({Response("200 OK", {}, "via proxy"), Response("200 OK", {}, "other port")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.ProxyParams().SetProxyServer(u"127.0.0.1");
  http.ProxyParams().SetProxyPort(proxy.Port());
  http.ProxyParams().SetProxyUsername(u"user");
  http.ProxyParams().SetProxyPassword(u"secret");
  http.ProxyParams().SetBasicAuthentication(true);
  EXPECT_EQ(http.Get(u"http://example.test/page?q=1"), u"via proxy");
  EXPECT_EQ(http.Get(u"http://example.test:8080/page"), u"other port");
  http.Disconnect();
  ASSERT_TRUE(proxy.WaitForFinished(1));
  EXPECT_EQ(proxy.Received(0), "GET http://example.test/page?q=1 HTTP/1.1\r\n"
                               "Host: example.test\r\n" +
                                   DefaultAccept + DefaultUA +
                                   "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n"
                                   "GET http://example.test:8080/page HTTP/1.1\r\n"
                                   "Host: example.test:8080\r\n" +
                                   DefaultAccept + DefaultUA +
                                   "Proxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n\r\n");
}

TEST(IdHTTPWire, BasicChallengeAnsweredInProcessOrReturned) {
  const std::string challenge =
      Response("401 Unauthorized", {"WWW-Authenticate: Basic realm=\"test\""}, "who are you");
  TTestScriptedServer server(
      Serve({challenge, Response("200 OK", {}, "welcome"), challenge, challenge, challenge}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.SetHTTPOptions(TIdHTTPOptions{hoInProcessAuth});
  http.Request().SetUsername(u"Aladdin");
  http.Request().SetPassword(u"open sesame");
  EXPECT_EQ(http.Get(URL(server, u"") + u"/secret"), u"welcome");
  EXPECT_EQ(http.AuthRetries(), 1);

  // Without hoInProcessAuth the call returns the 401 and its body.
  TIdHTTP other;
  other.SetReadTimeout(3000);
  other.Request().SetUsername(u"Aladdin");
  EXPECT_EQ(other.Get(URL(server, u"") + u"/secret"), u"who are you");
  EXPECT_EQ(other.ResponseCode(), 401);
  // Without a user name (and no OnAuthorization) the challenge is declined: an error.
  TIdHTTP anonymous;
  anonymous.SetReadTimeout(3000);
  EXPECT_THROW(anonymous.Get(URL(server, u"") + u"/secret"), EIdHTTPProtocolException);
  anonymous.Disconnect();
  http.Disconnect();
  other.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(3));
  EXPECT_NE(server.Received(0).find("Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n"),
            std::string::npos);
}

TEST(IdHTTPWire, CookiesTravelAcrossRedirectsAtTheEndOfTheHead) {
  TTestScriptedServer server(
      Serve({Response("302 Found", {"Location: /app/next", "Set-Cookie: session=abc; Path=/app",
                                    "Set-Cookie: theme=dark"}),
             Response("200 OK", {}, "done")}));
  TIdHTTP http;
  http.SetReadTimeout(3000);
  http.SetHandleRedirects(true);
  EXPECT_EQ(http.Get(URL(server, u"") + u"/app/login"), u"done");
  http.Disconnect();
  ASSERT_TRUE(server.WaitForFinished(1));
  EXPECT_NE(server.Received(0).find(DefaultUA + "Cookie: session=abc; theme=dark\r\n\r\n"),
            std::string::npos)
      << server.Received(0);
}

TEST(IdHTTPWire, FormFieldsAreEncodedAndJoined) {
  TIdHTTP http;
  TStringList fields{u"name=J\u00F6rg M", u"note=a&b=c*-._", u"flag"};
  EXPECT_EQ(http.SetRequestParams(fields, nullptr), u"name=J%C3%B6rg+M&note=a%26b%3Dc*-._&flag");
  TStringList one{u"q=x y"};
  EXPECT_EQ(http.SetRequestParams(one, nullptr), u"q=x+y");
  // Without encoding the lines are only trimmed and joined.
  http.SetHTTPOptions(TIdHTTPOptions{});
  TStringList raw{u"  q=x y  ", u"r=\u00FC"};
  EXPECT_EQ(http.SetRequestParams(raw, nullptr), u"q=x y  &r=\u00FC");
  http.SetHTTPOptions(TIdHTTPOptions{hoForceEncodeParams});
  // A character the chosen encoding cannot write becomes a numeric reference.
  TStringList euro{u"p=\u20AC"};
  EXPECT_EQ(http.SetRequestParams(euro, TextEncodingOfKind(tekASCII)), u"p=&#8364;");
}

// Every split point of the response bytes: the status line, headers, chunk sizes, extensions
// and trailers are found whatever the transport hands out per read.
TEST(IdHTTPWire, ResponseParsingSurvivesEverySplitPoint) {
  const std::string fixture = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n"
                              "Content-Type: text/plain; charset=utf-8\r\n\r\n"
                              "3;x=y\r\nabc\r\n0a\r\n0123456789\r\n0\r\nT: 1\r\n\r\n";
  for (int chunk = 1; chunk <= static_cast<int>(fixture.size()); ++chunk) {
    TIdHTTP http;
    auto* io = new ozktest::TTestMemoryIOHandler(&http);
    io->SetInput(fixture);
    io->SetChunkSize(chunk);
    io->SetEnd(ozktest::TTestMemoryIOHandler::teStall);
    http.SetIOHandler(io);
    EXPECT_EQ(http.Get(u"http://memory.test/x"), u"abc0123456789") << "chunk size " << chunk;
    EXPECT_EQ(http.Response().RawHeaders().GetValue(u"T"), u"1");
    EXPECT_EQ(io->Written().substr(0, 21), "GET /x HTTP/1.1\r\nHost");
  }
}
