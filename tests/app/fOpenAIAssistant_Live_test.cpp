// The controller's actions off the window's thread, over a fake view whose test thread is the
// window's: results reach the view only through the window's side, one action at a time, Stop
// and closing end a request that a server withholds (keeping what arrived), an assistants run is
// stopped on the service so that the next Send goes through, and an empty message is not sent.
#include "app/fOpenAIAssistant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "ai/ozkAITestFeatureGate.h"
#include "ai/ozkAITestService.h"
#include "app/ozkAppTestUtil.h"
#include "app/ozkFakeAssistantView.h"
#include "base/ozkIniFile.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestPeers.h"
#include "support/ozkTestService.h"

namespace {

using ozktest::TTestPeerConnection;
using ozktest::TTestScriptedServer;

// Reads the next request of a connection (its head and a Content-Length body); aAt is where the
// previous one ended. The head, or "" when the peer closed or nothing came in time.
std::string ReadRequest(TTestPeerConnection& aConnection, size_t& aAt) {
  if (!aConnection.ReadUntil("\r\n\r\n", 10000)) return std::string();
  const std::string all = aConnection.Received();
  const size_t end = all.find("\r\n\r\n", aAt) + 4;
  std::string head = all.substr(aAt, end - aAt);
  size_t length = 0;
  for (const char* name : {"Content-Length: ", "content-length: "})
    if (const size_t at = head.find(name); at != std::string::npos)
      length = std::stoul(head.substr(at + std::char_traits<char>::length(name)));
  if (length > 0 && !aConnection.ReadBytes(length, 10000)) return std::string();
  aAt = end + length;
  return head;
}

std::string Answer(int aStatus, const std::string& aBody) {
  return "HTTP/1.1 " + std::to_string(aStatus) + (aStatus == 200 ? " OK" : " Not Found") +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(aBody.size()) +
         "\r\n\r\n" + aBody;
}

std::string TextDelta(int aSequence, const std::string& aDelta) {
  return "event: response.output_text.delta\ndata: {\"type\":\"response.output_text.delta\","
         "\"sequence_number\":" +
         std::to_string(aSequence) +
         ",\"item_id\":\"msg_1\",\"output_index\":0,\"content_index\":0,\"delta\":\"" + aDelta +
         "\"}\n\n";
}

// A server of the Responses API without conversations or vector stores (404, so the window
// chains responses and searches nothing) whose response streams two pieces of its answer and
// then withholds the rest until the client closes the connection.
class TWithholdingServer {
 public:
  TWithholdingServer()
      : FServer([this](TTestPeerConnection& c) {
          size_t at = 0;
          for (;;) {
            const std::string head = ReadRequest(c, at);
            if (head.empty()) return;
            if (head.rfind("POST /v1/responses ", 0) != 0) {
              c.Send(Answer(404, "{\"error\":{\"message\":\"not here\",\"type\":\"not_found\"}}"));
              continue;
            }
            ++FResponses;
            c.Send(
                "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nConnection: close\r\n\r\n" +
                TextDelta(1, "Hello ") + TextDelta(2, "wor"));
            c.ReadUntilClosed(20000);
            FClosed = true;
            return;
          }
        }) {}
  std::string BaseURL() const { return "http://127.0.0.1:" + std::to_string(FServer.Port()); }
  TTestScriptedServer& Server() { return FServer; }
  int Responses() const { return FResponses; }
  bool Closed() const { return FClosed; }

 private:
  std::atomic<int> FResponses{0};
  std::atomic<bool> FClosed{false};
  TTestScriptedServer FServer;
};

class LiveControllerTest : public ::testing::Test {
 protected:
  // The window on Responses at the withholding server, set up (in the background), then left
  // to the test's pumping.
  void Start() {
    FFolder.WriteSettings(FServer.BaseURL(), "", "API=1\n");
    FController = FFolder.Controller(FView);
    FView.Background = TFakeAssistantView::bmManual;
    FController->FormCreate();
    ASSERT_TRUE(FView.Busy);
    ASSERT_TRUE(FView.WaitIdle());
    ASSERT_EQ(FView.Errors, std::vector<std::u16string>{});
    ASSERT_NE(FController->CurrentThread(), nullptr);
    FView.Memos[amMessage].SetText(u"Say hello");
  }

  TWithholdingServer FServer;
  ozktest::TAppTestFolder FFolder;
  TFakeAssistantView FView;
  std::unique_ptr<TFRMOpenAIAssistant> FController;
};

TEST_F(LiveControllerTest, StopKeepsWhatArrivedAndClosesTheConnection) {
  Start();
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  // The user's line is there at once, with the busy state and a status line.
  EXPECT_EQ(FView.Log.back(), u"[user]: Say hello");
  EXPECT_TRUE(FView.Busy);
  EXPECT_EQ(FView.Statuses.back(), u"Sending\u2026");

  // The pieces wait for the window's thread (after the status line "Waiting for the answer"):
  // the log shows nothing of them before that thread runs them.
  ASSERT_TRUE(FView.WaitQueued(3));
  EXPECT_FALSE(FView.LogHas(u"[assistant]"));
  FView.Pump();
  EXPECT_TRUE(FView.LogHas(u"[assistant]: Hello wor"));
  EXPECT_EQ(FView.Statuses.back(), u"Receiving the answer\u2026");
  EXPECT_TRUE(FView.LogEntryOpen);

  // A second Send while the answer is pending is refused: no line, no request.
  FView.Memos[amMessage].SetText(u"Another one");
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  EXPECT_FALSE(FView.LogHas(u"Another one"));
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{});
  // So is a new conversation (Ctrl+N), and the status line says why.
  const std::u16string lConversation = FController->ConversationId();
  FController->RunEvent(&TFRMOpenAIAssistant::NewConversation);
  EXPECT_EQ(FController->ConversationId(), lConversation);
  EXPECT_EQ(FView.Statuses.back(), u"Busy: wait until the running action ends, or stop it (Esc).");

  FController->RunEvent(&TFRMOpenAIAssistant::btnStopClick);
  ASSERT_TRUE(FView.WaitIdle());
  EXPECT_FALSE(FView.Busy);
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{}); // a stop is no error
  const size_t n = FView.Log.size();
  ASSERT_GE(n, 2u);
  EXPECT_EQ(FView.Log[n - 2], u"[assistant]: Hello wor");
  EXPECT_EQ(FView.Log[n - 1], u"#stopped: the answer was stopped");
  EXPECT_FALSE(FView.LogEntryOpen);
  EXPECT_EQ(FView.Statuses.back(), u"Stopped.");
  EXPECT_EQ(FView.Memos[amMessage].Text(), u"Another one\r\n"); // the field is the user's
  // The road's cancel closed the connection: the server saw it end (the bound only limits the
  // wait of a failing test).
  ASSERT_TRUE(FServer.Server().WaitForFinished(1, 10000));
  EXPECT_TRUE(FServer.Closed());
  EXPECT_EQ(FServer.Responses(), 1);

  // The next Send starts again (and is stopped in its turn).
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  EXPECT_EQ(FView.Log.back(), u"[user]: Another one");
  ASSERT_TRUE(FView.PumpUntil([&] { return FServer.Responses() == 2; }));
  FController->RunEvent(&TFRMOpenAIAssistant::btnStopClick);
  ASSERT_TRUE(FView.WaitIdle());
  EXPECT_EQ(FView.Log.back(), u"#stopped: the answer was stopped");
}

TEST_F(LiveControllerTest, ClosingDuringAnActionEndsItAndSavesTheSettings) {
  Start();
  FController->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
  ASSERT_TRUE(FView.PumpUntil([&] { return FServer.Responses() == 1; }));
  FController->FormClose();
  // The worker ends (the bound only limits the wait of a failing test); the closing window shows
  // nothing more.
  ASSERT_TRUE(FView.WaitIdle());
  ASSERT_TRUE(FServer.Server().WaitForFinished(1, 10000));
  EXPECT_TRUE(FServer.Closed());
  EXPECT_EQ(FView.Errors, std::vector<std::u16string>{});
  EXPECT_FALSE(FView.LogHas(u"#stopped"));
  FController->FormDestroy();
  EXPECT_EQ(TIniFile(FFolder.IniPath()).ReadInteger(u"OPENAI", u"API", -1), 1);
}

// An empty message was sent (and answered): nothing but white space is refused before any
// request, and says so.
TEST(LiveController, AnEmptyMessageIsNotSent) {
  ozktest::TTestRefusedPort nothing; // every request would fail
  ozktest::TAppTestFolder folder;
  folder.WriteSettings("http://127.0.0.1:" + std::to_string(nothing.Port()), "", "API=2\n");
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate(); // Chat Completions: set up without a request
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  for (const char16_t* text : {u"", u"   ", u" \r\n\t\r\n"}) {
    view.Memos[amMessage].SetText(text);
    const size_t before = view.Log.size();
    const int busy = view.BusyShown;
    controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
    EXPECT_EQ(view.Log.size(), before);
    EXPECT_EQ(view.BusyShown, busy);
    EXPECT_EQ(view.Statuses.back(), u"Nothing to send: the message is empty.");
  }
  EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
}

// Stop during an assistants run left the run going on the service, which refuses a new run on
// the thread while one is active: the run is cancelled there, and the next Send goes through.
// The server does not stream runs here, so the run is polled (and never finishes by itself).
TEST(LiveController, StopCancelsTheAssistantsRunOnTheService) {
  ozktest::TTestServiceOptions options;
  options.RunPolls = 1000000; // the run never finishes by itself
  ozktest::TTestService service(options);
  ozktest::TServiceControl control(service);
  ozktest::TFeatureGate gate(service, {});
  gate.RefuseStreams();
  ozktest::TAppTestFolder folder;
  folder.WriteSettings(gate.BaseURL());
  TFakeAssistantView view;
  auto controller = folder.Controller(view);
  controller->FormCreate();
  ASSERT_EQ(view.Errors, std::vector<std::u16string>{});
  ASSERT_EQ(controller->Assistant().API(), oaapiAssistants); // a file without "API"
  view.Background = TFakeAssistantView::bmManual;

  for (int send = 0; send < 2; ++send) {
    SCOPED_TRACE(send);
    const size_t statuses = view.Statuses.size();
    controller->RunEvent(&TFRMOpenAIAssistant::btnSendMessageClick);
    // The run is being waited for: its status reads come to the status line.
    ASSERT_TRUE(view.PumpUntil([&] {
      for (size_t i = statuses; i < view.Statuses.size(); ++i)
        if (view.Statuses[i].rfind(u"Waiting for the run (", 0) == 0) return true;
      return false;
    }));
    controller->RunEvent(&TFRMOpenAIAssistant::btnStopClick);
    ASSERT_TRUE(view.WaitIdle());
    EXPECT_EQ(view.Errors, std::vector<std::u16string>{});
    EXPECT_EQ(view.Log.back(), u"#stopped: the answer was stopped");
    // Cancelled on the service and read until it had stopped.
    TozkHTTP_API_OpenAI client;
    ozktest::PointAt(client.OpenAIOptions(), service);
    auto runs = client.ListRuns(controller->CurrentThread()->Id(), 1, u"desc");
    ASSERT_EQ(runs->Runs().size(), 1u);
    EXPECT_EQ(runs->Runs()[0]->Status(), u"cancelled");
  }
  EXPECT_EQ(ozktest::CountOf(control.Requests(), u"/cancel\""), 2u);
}

} // namespace
