// The executor against servers that never finish, servers that stop mid-way and callers that
// give up: every request ends with its own error, within its bounds, and kept connections are
// reused and reopened as the framing allows. Memory is checked by the bytes a server managed to
// hand over before the client gave up, never by time.
#include "http/ozkHTTP_API.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <typeinfo>

#include "base/ozkText.h"
#include "support/ozkTestHTTPWire.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestTLS.h"

using ozkhttptest::U8;
using ozktest::TTestPeerConnection;
using ozktest::TTestScriptedServer;

namespace {

std::u16string URL(uint16_t APort, const char16_t* AScheme = u"http") {
  return std::u16string(AScheme) + u"://127.0.0.1:" + IntToStr(APort) + u"/v1/x";
}

// Walks through the requests of one connection: each head and the body its Content-Length
// announces.
struct TRequestReader {
  size_t From = 0;
  bool Next(TTestPeerConnection& AConnection) {
    if (!AConnection.ReadUntil("\r\n\r\n")) return false;
    const std::string all = AConnection.Received();
    const size_t end = all.find("\r\n\r\n", From) + 4;
    const std::string head = all.substr(From, end - From);
    size_t length = 0;
    const size_t at = head.find("Content-Length: ");
    if (at != std::string::npos) length = std::stoul(head.substr(at + 16));
    if (length > 0 && !AConnection.ReadBytes(length)) return false;
    From = end + length;
    return true;
  }
};

const std::string OkReply = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";

// Sends blocks until the client stops taking them (or far more than any limit here).
void SendEndlessly(TTestPeerConnection& AConnection, std::atomic<uint64_t>& ASent,
                   const std::function<std::string()>& ABlock) {
  while (ASent < (uint64_t(1) << 30)) {
    const std::string block = ABlock();
    if (!AConnection.Send(block)) return;
    ASent += block.size();
  }
}

} // namespace

TEST(APIRoad, HostileServersEndWithTheirOwnErrorAndBoundedMemory) {
  constexpr int64_t Limit = 1 << 20;
  // What the kernel's buffers on both sides may still hold beyond what the client kept.
  constexpr uint64_t Slack = uint64_t(48) << 20;
  const std::string block(65536, 'x');
  struct TCase {
    const char* What;
    std::function<void(TTestPeerConnection&, std::atomic<uint64_t>&)> Script;
    int64_t MaxResponseSize;
    std::function<bool(const Exception&)> Expected;
  };
  auto tooLarge = [](const Exception& e) {
    return dynamic_cast<const EIdResponseTooLarge*>(&e) != nullptr;
  };
  auto deadline = [](const Exception& e) {
    return dynamic_cast<const EIdRequestDeadline*>(&e) != nullptr;
  };
  const std::vector<TCase> cases = {
      {"a 1 GB Content-Length is refused at the head",
       [&](TTestPeerConnection& c, std::atomic<uint64_t>& sent) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\n");
         SendEndlessly(c, sent, [&] { return std::string(block); });
       },
       Limit, tooLarge},
      {"a 1 GB Content-Length that never comes, without a size limit",
       [&](TTestPeerConnection& c, std::atomic<uint64_t>&) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000000\r\n\r\nfirst bytes");
         c.ReadUntilClosed(20000);
       },
       0, deadline},
      {"an endless counted body within a huge length", // regression: grew without bound
       [&](TTestPeerConnection& c, std::atomic<uint64_t>& sent) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 1000000\r\n\r\n");
         SendEndlessly(c, sent, [&] { return std::string(block); });
       },
       Limit / 4 * 3, tooLarge},
      {"an endless chunked body", // regression: grew to gigabytes
       [&](TTestPeerConnection& c, std::atomic<uint64_t>& sent) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n");
         SendEndlessly(c, sent, [&] { return "10000\r\n" + block + "\r\n"; });
       },
       Limit, tooLarge},
      {"an endless body until the close", // regression: grew to gigabytes
       [&](TTestPeerConnection& c, std::atomic<uint64_t>& sent) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n");
         SendEndlessly(c, sent, [&] { return std::string(block); });
       },
       Limit, tooLarge},
      {"a drip of one byte at a time", // regression: each byte restarted the read time-out
       [&](TTestPeerConnection& c, std::atomic<uint64_t>&) {
         c.ReadUntil("\r\n\r\n");
         c.Drip("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(1000, 'd'), 1, 150);
       },
       Limit, deadline},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    std::atomic<uint64_t> sent{0};
    TTestScriptedServer server([&](TTestPeerConnection& c) { test.Script(c, sent); });
    TozkHTTPAPI_client api;
    api.SetReadTimeout(20000); // only the request's own bounds may end these
    api.SetRequestTimeout(2000);
    api.SetMaxResponseSize(test.MaxResponseSize);
    try {
      api.Get(URL(server.Port()));
      ADD_FAILURE() << "the request returned";
    } catch (const Exception& e) {
      EXPECT_TRUE(test.Expected(e)) << typeid(e).name() << ": " << e.what();
    }
    server.Stop();
    EXPECT_LT(sent.load(), uint64_t(Limit) + Slack);
  }
}

TEST(APIRoad, EndlessEventStreamsEndWithTheirOwnError) {
  struct TCase {
    const char* What;
    std::string Events;
    int Chunk, DelayMs;
    std::function<bool(const Exception&)> Expected;
    const char* Message;
  };
  std::string endless;
  for (int i = 0; i < 400; ++i) endless += "data: {\"n\":" + std::to_string(i) + "}\n\n";
  const std::vector<TCase> cases = {
      {"events that never end meet the caller's deadline", endless, 14, 50,
       [](const Exception& e) { return dynamic_cast<const EIdRequestDeadline*>(&e) != nullptr; },
       "The request did not finish within its deadline of 1500 ms."},
      // Regression: a byte now and then kept an unfinished event alive for as long as it came.
      {"bytes that never make an event meet the idle limit", "data: " + std::string(400, 'a'), 1,
       100, [](const Exception& e) { return dynamic_cast<const EIdReadTimeout*>(&e) != nullptr; },
       "Nothing arrived for 700 ms."},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    TTestScriptedServer server([&](TTestPeerConnection& c) {
      c.ReadUntil("\r\n\r\n");
      c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\n");
      c.Drip(test.Events, static_cast<size_t>(test.Chunk), test.DelayMs);
    });
    TozkHTTPAPI_client api;
    api.SetStreamReadTimeout(700);
    api.SetStreamTimeout(1500);
    int events = 0;
    try {
      api.PostEvents(URL(server.Port()), u"{}", nullptr, [&](const TozkSSEEvent&) {
        ++events;
        return false;
      });
      ADD_FAILURE() << "the stream returned";
    } catch (const Exception& e) {
      EXPECT_TRUE(test.Expected(e)) << typeid(e).name() << ": " << e.what();
      EXPECT_EQ(U8(e.Message()), test.Message);
    }
  }
}

// A cancel from another thread ends the request in every phase at once, with its own error,
// and closes the connection: the server sees the client go.
TEST(APIRoad, CancelEndsTheRequestInEveryPhase) {
  struct TCase {
    const char* What;
    const char16_t* Scheme;
    std::function<void(TTestPeerConnection&)> ToThePhase;
    bool Stream = false;
  };
  const std::vector<TCase> cases = {
      {"TLS handshake", u"https", [](TTestPeerConnection& c) { c.ReadBytes(1); }},
      {"head", u"http", [](TTestPeerConnection& c) { c.ReadUntil("\r\n\r\n"); }},
      {"body", u"http",
       [](TTestPeerConnection& c) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nonly ten b");
       }},
      {"stream", u"http",
       [](TTestPeerConnection& c) {
         c.ReadUntil("\r\n\r\n");
         c.Send("HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\n\r\ndata: 1\n\n");
       },
       true},
  };
  for (const TCase& test : cases) {
    SCOPED_TRACE(test.What);
    std::promise<void> reached;
    std::atomic<bool> sawClose{false};
    TTestScriptedServer server([&](TTestPeerConnection& c) {
      test.ToThePhase(c);
      reached.set_value();
      sawClose = c.ReadUntilClosed(20000);
    });
    TozkHTTPAPI_client api;
    api.SetReadTimeout(20000);
    api.SetStreamReadTimeout(20000);
    std::thread canceller([&] {
      if (reached.get_future().wait_for(std::chrono::seconds(20)) == std::future_status::ready)
        api.Cancel();
    });
    try {
      if (test.Stream)
        api.PostEvents(URL(server.Port(), test.Scheme), u"{}", nullptr,
                       [](const TozkSSEEvent&) { return false; });
      else
        api.Get(URL(server.Port(), test.Scheme));
      ADD_FAILURE() << "the request returned";
    } catch (const EIdRequestCancelled& e) {
      EXPECT_EQ(U8(e.Message()), "The request was cancelled.");
    } catch (const Exception& e) {
      ADD_FAILURE() << typeid(e).name() << ": " << e.what();
    }
    canceller.join();
    EXPECT_TRUE(server.WaitForFinished(1, 20000));
    EXPECT_TRUE(sawClose);
  }
}

TEST(APIRoad, CancelEndsAConnectThatNobodyAnswers) {
  ozktest::TTestSilentListener listener;
  if (!listener.Ready()) GTEST_SKIP() << "the accept queue could not be filled here";
  TozkHTTPAPI_client api;
  std::atomic<bool> done{false};
  // The connect cannot get past the full queue, so any cancel lands in it; a cancel before the
  // request began is forgotten, hence the repetition.
  std::thread canceller([&] {
    for (int i = 0; i < 1000 && !done; ++i) {
      api.Cancel();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  });
  EXPECT_THROW(api.Get(URL(listener.Port())), EIdRequestCancelled);
  done = true;
  canceller.join();
}

TEST(APIRoad, ADeadlineEndsAConnectThatNobodyAnswers) {
  ozktest::TTestSilentListener listener;
  if (!listener.Ready()) GTEST_SKIP() << "the accept queue could not be filled here";
  TozkHTTPAPI_client api;
  api.SetRequestTimeout(300);
  EXPECT_THROW(api.Get(URL(listener.Port())), EIdRequestDeadline);
  api.SetRequestTimeout(0);
  api.SetConnectTimeout(300);
  EXPECT_THROW(api.Get(URL(listener.Port())), EIdConnectTimeout);
}

TEST(APIRoad, AKeptConnectionServesARunOfCalls) {
  TTestScriptedServer server([](TTestPeerConnection& c) {
    TRequestReader requests;
    while (requests.Next(c)) c.Send(OkReply);
  });
  TozkHTTPAPI_client api;
  api.SetKeepAlive(true);
  EXPECT_EQ(api.Get(URL(server.Port())), u"ok");
  EXPECT_EQ(api.Post(URL(server.Port()), u"{\"a\":1}"), u"ok");
  EXPECT_EQ(api.Delete(URL(server.Port())), u"ok");
  EXPECT_EQ(api.Post(URL(server.Port()), u"{\"b\":2}"), u"ok");
  EXPECT_EQ(api.Get(URL(server.Port())), u"ok");
  EXPECT_EQ(server.AcceptedCount(), 1);
  EXPECT_EQ(api.LastResponseCode(), 200);
  EXPECT_EQ(api.LastResponseHeaders().Text(), u"Content-Length: 2\r\n");
  api.SetKeepAlive(false); // closes the kept connection
  ASSERT_TRUE(server.WaitForFinished(1));
  const std::string wire = server.Received(0);
  EXPECT_NE(wire.find("POST /v1/x HTTP/1.1\r\n"), std::string::npos) << wire;
  EXPECT_NE(wire.find("{\"b\":2}"), std::string::npos);

  // The bare executor keeps its fresh connection per call.
  TTestScriptedServer fresh([](TTestPeerConnection& c) {
    TRequestReader requests;
    while (requests.Next(c)) c.Send(OkReply);
  });
  TozkHTTPAPI_client bare;
  for (int i = 0; i < 3; ++i) EXPECT_EQ(bare.Get(URL(fresh.Port())), u"ok");
  EXPECT_TRUE(fresh.WaitForAccepted(3));
}

TEST(APIRoad, AKeptConnectionThatTheServerClosedIsOpenedAgain) {
  // Connection 0 answers one request, then takes the second and closes without an answer (the
  // race of a server that times out an idle connection); connection 1 answers, then closes
  // after its second answer.
  TTestScriptedServer server([](TTestPeerConnection& c) {
    TRequestReader requests;
    if (c.Index() == 0) {
      if (requests.Next(c)) c.Send(OkReply);
      requests.Next(c);
      c.Close();
      return;
    }
    for (int i = 0; i < 2 && requests.Next(c); ++i) c.Send(OkReply);
    c.Close();
  });
  TozkHTTPAPI_client api;
  api.SetKeepAlive(true);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(api.Get(URL(server.Port())), u"ok") << "call " << i;
  EXPECT_EQ(server.AcceptedCount(), 3);
}

TEST(APIRoad, AKeptConnectionServesARunOfCallsOverTLS) {
  ozktest::TTestTempDir dir;
  const std::u16string ca = dir.WriteFile("ca.pem", ozktest::TTestPKI::Get().CA.CertPEM());
  ozktest::TTestTLSServer server({}, [](ozktest::TTestTLSConnection& c) {
    std::string got;
    char buffer[4096];
    for (size_t served = 0;;) {
      const size_t end = got.find("\r\n\r\n");
      if (end != std::string::npos) {
        got.erase(0, end + 4);
        if (!c.Write(OkReply)) return;
        ++served;
        continue;
      }
      const int n = c.Read(buffer, sizeof(buffer));
      if (n <= 0) return;
      got.append(buffer, static_cast<size_t>(n));
    }
  });
  TozkHTTPAPI_client api;
  api.TLSOptions().SetRootCertFile(ca);
  api.SetKeepAlive(true);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(api.Get(URL(server.Port(), u"https")), u"ok");
  api.SetKeepAlive(false);
  ASSERT_TRUE(server.WaitForConnections(1));
  const auto connections = server.Connections();
  ASSERT_EQ(connections.size(), 1u);
  size_t heads = 0;
  for (size_t at = 0; (at = connections[0].Received.find("GET /v1/x", at)) != std::string::npos;
       ++at)
    ++heads;
  EXPECT_EQ(heads, 3u);
}

// A refused connection says which address nobody answers at; a URL without a scheme shows the
// URL and the form expected.
TEST(APIRoad, ErrorsSayWhereAndWhat) {
  ozktest::TTestRefusedPort refused;
  TozkHTTPAPI_client api;
  try {
    api.Get(URL(refused.Port()));
    ADD_FAILURE() << "returned";
  } catch (const EIdSocketError& e) {
    EXPECT_EQ(e.LastError(), 10061);
    EXPECT_EQ(U8(e.Message()), "Socket Error # 10061\r\nConnection refused.\r\nNothing answers at "
                               "127.0.0.1:" +
                                   std::to_string(refused.Port()) +
                                   ": no server accepts connections there.");
  }
  try {
    api.Get(u"api.example.test/v1/models");
    ADD_FAILURE() << "returned";
  } catch (const EIdUnknownProtocol& e) {
    EXPECT_EQ(U8(e.Message()),
              "Unknown Protocol: \"api.example.test/v1/models\" is no URL this client can call; "
              "expected http://host[:port]/path or https://host[:port]/path");
  }
}
