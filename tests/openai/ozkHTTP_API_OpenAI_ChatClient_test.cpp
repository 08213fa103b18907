// Chat completions of today on the wire, against the recording loopback server: the request
// line, headers and body (valid against the request schema) for both providers, streams read
// chunk by chunk with their callbacks, streams that break off, and the tool loop.
#include "openai/ozkHTTP_API_OpenAI_ChatToolLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkOpenAITestServer.h"
#include "openai/ozkOpenAIWireSetup.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"
#include "support/ozkTestLoopback.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TProviderSetup;
using ozktest::TRecordedRequest;

namespace {

const ozktest::TSchemaChecker& ChatSchemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR "/chat_request_schemas.json");
  return lChecker;
}

// Returns the checker's message for the recorded body against CreateChatCompletionRequest, and the
// tests expect an empty string for a valid body. The body arrives as UTF-8 bytes and is converted
// to UTF-16 before the check.
std::string ValidBody(const TRecordedRequest& aRequest) {
  return ChatSchemas().Check(UTF8ToUTF16(aRequest.Body), u"CreateChatCompletionRequest");
}

// Sets only the body and leaves every other member of the canned response at its default.
TCannedResponse Json(const std::string& aBody) {
  TCannedResponse r;
  r.Body = aBody;
  return r;
}

// Same as Json, but marks the body as a server-sent event stream.
TCannedResponse EventStream(const std::string& aBody) {
  TCannedResponse r;
  r.ContentType = "text/event-stream";
  r.Body = aBody;
  return r;
}

// Builds one complete "data:" event with a single choice of index 0, ended by the blank line that
// closes an event. aDelta and aFinish are pasted in as raw JSON. A finish reason must therefore
// come with its quotes, as in "\"stop\"", while the default gives JSON null.
std::string Chunk(const std::string& aDelta, const std::string& aFinish = "null") {
  return R"(data: {"id":"chatcmpl-9","object":"chat.completion.chunk","created":5,"model":"m",)"
         R"("choices":[{"index":0,"delta":)" +
         aDelta + R"(,"finish_reason":)" + aFinish + "}]}\n\n";
}

// The plain answer has one choice that calls get_weather once. Its arguments are a JSON string
// holding escaped JSON, which the client must hand back unescaped as {"city":"Oslo"}.
const std::string kToolCallAnswer =
    R"({"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m","choices":[)"
    R"({"index":0,"finish_reason":"tool_calls","logprobs":null,"message":{"role":"assistant",)"
    R"("content":null,"refusal":null,"tool_calls":[{"id":"call_1","type":"function",)"
    R"("function":{"name":"get_weather","arguments":"{\"city\":\"Oslo\"}"}}]}}]})";

// Configures the OpenAI provider with an empty organization against the recording server, for the
// tests that do not run once per provider.
void Point(TozkHTTP_API_OpenAI& aClient, const TOpenAIRecordingServer& aServer) {
  ozktest::ConfigureForServer(aClient, TProviderSetup{"OpenAI", oapvOpenAI, u""}, aServer.Origin());
}

// The text goes into the message as JSON string content as it stands. The texts used here contain
// nothing that needs escaping.
std::unique_ptr<TozkOpenAIClass_Request_ChatCompletion> Question(const std::u16string& aText) {
  auto r = std::make_unique<TozkOpenAIClass_Request_ChatCompletion>();
  r->SetModel(u"m");
  r->Messages().push_back(
      std::make_unique<TozkOpenAIClass_Request_ChatCompletion_Message>(u"user", aText));
  return r;
}

// Parameterised on the provider setup; the two instances are listed at the INSTANTIATE line below.
class ChatWire : public ::testing::TestWithParam<TProviderSetup> {};

TEST_P(ChatWire, ToolRoundTripPlainAndStreamed) {
  // Answers by whether the body asks for a stream. The plain form gets kToolCallAnswer. The
  // streamed form gets four chunks: the call named with empty arguments, the argument pieces
  // "{\"city\":" and "\"Oslo\"}", and a finish-only chunk. Both forms must assemble to the same
  // message.
  TOpenAIRecordingServer lServer([](const TRecordedRequest& aRequest, int) {
    if (aRequest.Body.find("\"stream\":true") == std::string::npos) return Json(kToolCallAnswer);
    return EventStream(
        Chunk(R"({"role":"assistant","tool_calls":[{"index":0,"id":"call_1","type":"function",)"
              R"("function":{"name":"get_weather","arguments":""}}]})") +
        Chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"{\"city\":"}}]})") +
        Chunk(R"({"tool_calls":[{"index":0,"function":{"arguments":"\"Oslo\"}"}}]})") +
        Chunk("{}", "\"tool_calls\"") + "data: [DONE]\n\n");
  });
  TozkHTTP_API_OpenAI lClient;
  ozktest::ConfigureForServer(lClient, GetParam(), lServer.Origin());
  // One request object serves both passes; only its Stream flag changes between them.
  auto r = Question(u"Weather in Oslo?");
  auto lTool = std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>();
  lTool->SetName(u"get_weather");
  lTool->SetParameters(uR"({"type":"object","properties":{"city":{"type":"string"}}})");
  r->Tools().push_back(std::move(lTool));
  // Only this prefix of the target is compared. The Azure api-version value that follows is not
  // checked.
  const std::string lTarget = GetParam().Provider == oapvAzure
                                  ? "/openai/deployments/dep-1/chat/completions?api-version="
                                  : "/v1/chat/completions";
  for (bool lStream : {false, true}) {
    SCOPED_TRACE(lStream ? "streamed" : "plain");
    r->SetStream(lStream);
    // Regression: a streamed answer was read as one JSON object and came back empty.
    auto lAnswer = lClient.CreateChatCompletion(*r);
    const auto* m = lAnswer->FirstMessage();
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(m->ToolCalls().size(), 1u);
    EXPECT_EQ(m->ToolCalls()[0]->Arguments(), u"{\"city\":\"Oslo\"}");
    EXPECT_EQ(lAnswer->Choices()[0]->FinishReason(), u"tool_calls");
    // Each pass sends exactly one request, so the last recorded one belongs to the current pass.
    const TRecordedRequest lSent = lServer.Request(lServer.Count() - 1);
    EXPECT_EQ(lSent.Target.substr(0, lTarget.size()), lTarget);
    EXPECT_EQ(lSent.Header("OpenAI-Beta"), "");
    // The two booleans are compared, so Accept must be text/event-stream on the streamed pass and
    // something else on the plain one.
    EXPECT_EQ(lSent.Header("Accept") == "text/event-stream", lStream);
    EXPECT_EQ(ValidBody(lSent), "");
  }
}

// Each instance is named after its setup, so the test names end in OpenAI or Azure.
INSTANTIATE_TEST_SUITE_P(Providers, ChatWire,
                         ::testing::Values(TProviderSetup{"OpenAI", oapvOpenAI, u"org-7"},
                                           TProviderSetup{"Azure", oapvAzure, u""}),
                         [](const auto& aInfo) { return std::string(aInfo.param.Name); });

// --- Streams -------------------------------------------------------------------------------------

const std::string kStream =
    Chunk(R"({"role":"assistant","content":""})") + Chunk(R"({"content":"Hel"})") +
    ": keep-alive\n\n" + Chunk(R"({"content":"lo \"you\""})") + Chunk(R"({"refusal":null})") +
    Chunk("{}", "\"stop\"") +
    R"(data: {"id":"chatcmpl-9","object":"chat.completion.chunk","created":5,"model":"m",)"
    R"("choices":[],"usage":{"prompt_tokens":2,"completion_tokens":3,"total_tokens":5,)"
    R"("completion_tokens_details":{"reasoning_tokens":1}}})"
    "\n\ndata: [DONE]\n\n";

// kStream holds six data events: a role chunk with empty content, "Hel", "lo \"you\"", a refusal
// of null, a stop, and a usage chunk with no choices. Between them is a ": keep-alive" comment
// line, which is not an event, and the stream ends with [DONE].
TEST(ChatStream, ChunksReachTheCallbacksAndTheCompletionIsAssembled) {
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int) { return EventStream(kStream); });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer);
  auto r = Question(u"Hi");
  // Makes the body carry stream_options with include_usage, as the exact body below shows.
  r->SetStreamIncludeUsage(true);
  std::vector<std::u16string> lPieces;
  int lChunks = 0;
  auto lAnswer = lClient.CreateChatCompletionStream(
      *r,
      [&](const TozkOpenAIClass_ChatCompletion_Chunk& c) {
        EXPECT_EQ(c._Object(), u"chat.completion.chunk");
        ++lChunks;
        return ocsaContinue;
      },
      [&](const std::u16string& d, int32_t aChoice) {
        EXPECT_EQ(aChoice, 0);
        lPieces.push_back(d);
        return ocsaContinue;
      });
  // Six is the number of data events; neither the keep-alive comment nor [DONE] counts.
  EXPECT_EQ(lChunks, 6);
  // Only non-empty content reaches the content callback, so the empty first content and the null
  // refusal give no piece.
  EXPECT_EQ(lPieces, (std::vector<std::u16string>{u"Hel", u"lo \"you\""}));
  EXPECT_EQ(lAnswer->Id(), u"chatcmpl-9");
  // The assembled content is the concatenation of the two pieces, with the escaped quotes read
  // back as plain quotes.
  EXPECT_EQ(lAnswer->FirstMessage()->Content(), u"Hello \"you\"");
  EXPECT_EQ(lAnswer->FirstMessage()->Refusal(), u"");
  EXPECT_EQ(lAnswer->Choices()[0]->FinishReason(), u"stop");
  // The usage comes from the final chunk, which has no choices: 5 tokens in total and 1 for
  // reasoning.
  EXPECT_EQ(lAnswer->Usage()->TotalTokens(), 5);
  EXPECT_EQ(lAnswer->Usage()->ReasoningTokens(), 1);
  const TRecordedRequest lSent = lServer.Request(0);
  // "stream":true and stream_options are in the sent body even though r never had SetStream
  // called. n, temperature and top_p are written with their defaults.
  EXPECT_EQ(lSent.Body, R"({"model":"m","messages":[{"role":"user","content":"Hi"}],"n":1,)"
                        R"("temperature":1,"top_p":1,"stream":true,"stream_options":)"
                        R"({"include_usage":true}})");
  EXPECT_EQ(ValidBody(lSent), "");
  // The request object is left as its caller set it.
  EXPECT_FALSE(r->Stream());
  // Searching for "stream" rules out both the stream and the stream_options members.
  EXPECT_EQ(r->AsString().find(u"stream"), std::u16string::npos);
}

// Streams that end without "[DONE]", or that a callback stops: never an empty object, never a
// silent success; what arrived is there in every case.
TEST(ChatStream, BreaksAndStopsKeepWhatArrived) {
  // The two pieces "Hal" and "f" assemble to "Half".
  const std::string lTwo =
      Chunk(R"({"role":"assistant","content":"Hal"})") + Chunk(R"({"content":"f"})");
  struct TCase {
    const char* Name;
    std::string Body;
    bool Handler;       // the executor's error handler is set
    bool StopByContent; // the content callback stops after its first piece
    const char* Error;  // part of the error's message; empty: no error
    const char* Content;
  };
  // Cases: a stream cut before [DONE]; a third event left without its closing blank line, so only
  // two chunks count; a closed event whose data is not JSON, which is quoted in the message; an
  // error object sent inside the stream; a cut with the error handler set; and a content callback
  // that stops after "Hal", so "f" and " more" never arrive.
  const TCase kCases[] = {
      {"cut before [DONE]", lTwo, false, false,
       "The chat completion stream broke off after 2 chunks: The event stream ended before its "
       "final event.",
       "Half"},
      {"cut inside a chunk", lTwo + "data: {\"id\":", false, false, "after 2 chunks", "Half"},
      {"chunk that is not JSON", lTwo + "data: {\"id\":\n\n", false, false,
       "after 2 chunks: chunk 3 is not JSON: {\"id\":", "Half"},
      {"error chunk", lTwo + "data: {\"error\":{\"message\":\"Busy\"}}\n\n", false, false,
       "the service reported: Busy", "Half"},
      {"cut, with the error handler", lTwo, true, false, "The event stream ended", "Half"},
      {"stopped by the content callback", lTwo + Chunk(R"({"content":" more"})"), false, true, "",
       "Hal"},
  };
  // Every case gets its own server and client, so the count at the end is per case.
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TOpenAIRecordingServer lServer(
        [&](const TRecordedRequest&, int) { return EventStream(c.Body); });
    TozkHTTP_API_OpenAI lClient;
    Point(lClient, lServer);
    std::string lHandled;
    if (c.Handler) lClient.OnHTTPAPIException = [&](auto*, Exception& e) { lHandled = e.what(); };
    auto r = Question(u"Hi");
    std::u16string lPieces;
    std::string lError;
    std::u16string lContent;
    // The answer path and the EozkOpenAIChatStreamError path both fill lContent, so the checks
    // below hold whichever one runs.
    try {
      auto lAnswer =
          lClient.CreateChatCompletionStream(*r, nullptr, [&](const std::u16string& d, int32_t) {
            lPieces += d;
            return c.StopByContent ? ocsaStop : ocsaContinue;
          });
      lContent = lAnswer->FirstMessage()->Content();
    } catch (const EozkOpenAIChatStreamError& e) {
      lError = e.what();
      lContent = e.Partial().FirstMessage()->Content();
    }
    // With the handler set, the message it received is the one checked.
    if (c.Handler) lError = lHandled;
    // Finding an empty string always succeeds, so the next check is the one that proves the stop
    // case had no error.
    EXPECT_NE(lError.find(c.Error), std::string::npos) << lError;
    EXPECT_EQ(lError.empty(), std::string(c.Error).empty()) << lError;
    EXPECT_EQ(lContent, UTF8ToUTF16(c.Content));
    // The delivered pieces equal the assembled content: nothing is assembled that was not
    // delivered, and nothing delivered is missing.
    EXPECT_EQ(lPieces, lContent);
    // One request only: the stream is not sent again after chunks have arrived.
    EXPECT_EQ(lServer.Count(), 1);
  }
}

// A server that sends one chunk and falls silent: past the read limit the stream is a break
// that keeps the chunk; a Cancel from the callback is the caller's own and stays a cancel.
TEST(ChatStream, SilenceBreaksTheStreamAndACancelStaysACancel) {
  const std::string lEvent = Chunk(R"({"role":"assistant","content":"Hal"})");
  // The event's length in hex, followed by CRLF, is the size line of the single HTTP chunk. No
  // terminating zero-size chunk follows, so the body never ends.
  char lSize[16];
  std::snprintf(lSize, sizeof lSize, "%zx\r\n", lEvent.size());
  // Sends the response head and one chunk, then keeps the connection open without sending more.
  ozktest::TTestScriptedServer lServer(ozktest::TTestScriptedServer::SendAndStall(
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream\r\nTransfer-Encoding: chunked\r\n\r\n" +
          std::string(lSize) + lEvent + "\r\n",
      5000));
  for (bool lCancel : {false, true}) {
    SCOPED_TRACE(lCancel ? "cancel" : "silence");
    TozkHTTP_API_OpenAI lClient;
    // Configured by hand because the scripted server is not a recording server, so Point cannot be
    // used.
    lClient.OpenAIOptions().SetApiKey(u"sk-test");
    lClient.OpenAIOptions().SetBaseURL(u"http://127.0.0.1:" + IntToStr(lServer.Port()));
    // Sets the read limit that the silence after the first chunk must outlast.
    lClient.OpenAIOptions().HttpOptions().SetReadTimeout(300);
    auto r = Question(u"Hi");
    std::u16string lPieces;
    try {
      lClient.CreateChatCompletionStream(*r, nullptr, [&](const std::u16string& d, int32_t) {
        lPieces += d;
        // Cancel is called from inside the callback, on the first and only piece.
        if (lCancel) lClient.Cancel();
        return ocsaContinue;
      });
      // Both passes must end in an exception: the silence gives a stream error, and the cancel
      // gives EIdRequestCancelled, not wrapped.
      ADD_FAILURE() << "no error";
    } catch (const EozkOpenAIChatStreamError& e) {
      EXPECT_FALSE(lCancel) << e.what();
      // The break keeps the chunk that arrived before the silence.
      EXPECT_EQ(e.Partial().FirstMessage()->Content(), u"Hal");
    } catch (const EIdRequestCancelled&) {
      EXPECT_TRUE(lCancel);
    }
    EXPECT_EQ(lPieces, u"Hal");
  }
}

TEST(ChatStream, AnErrorStatusIsRetriedBeforeAnyChunk) {
  // The first request gets a 503 with a JSON error. Every later one gets a short stream, so a
  // single retry succeeds.
  TOpenAIRecordingServer lServer([](const TRecordedRequest&, int aIndex) {
    if (aIndex > 0) return EventStream(Chunk(R"({"content":"ok"})") + "data: [DONE]\n\n");
    TCannedResponse r = Json(R"({"error":{"message":"busy"}})");
    r.Status = 503;
    r.Reason = "Service Unavailable";
    return r;
  });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer);
  // Turns on retrying with the backoff policy. The retry is allowed because no chunk had arrived
  // from the failed response.
  lClient.OpenAIOptions().RetryOptions().UseBackoffPolicy();
  lClient.OpenAIOptions().RetryOptions().SetBackoffInitial(1);
  auto r = Question(u"Hi");
  // Called without callbacks, it still returns the assembled completion.
  EXPECT_EQ(lClient.CreateChatCompletionStream(*r)->FirstMessage()->Content(), u"ok");
  // Two requests: the 503 and the retry.
  EXPECT_EQ(lServer.Count(), 2);
}

// --- Tool loop -----------------------------------------------------------------------------------

// A model that calls every tool the request lists, all at once, whatever the conversation holds.
TCannedResponse CallingModel(const TRecordedRequest& aRequest) {
  // Reads tools[i].function.name from the request body and returns one call per tool, with ids
  // call_0, call_1 and so on and arguments "{}". The model's answer depends only on the tools
  // listed, never on the messages.
  TozkJSON lBody;
  lBody.Read(UTF8ToUTF16(aRequest.Body));
  std::string lCalls;
  TozkJSON* lTools = lBody.GetNode(u"tools")->NestedJSON();
  for (int i = 0; i < lTools->Count(); ++i) {
    TozkJSON* lFunction = lTools->GetItem(i)->NestedJSON()->GetNode(u"function")->NestedJSON();
    // A comma goes before every entry but the first.
    lCalls += (i ? "," : "") + std::string(R"({"id":"call_)") + std::to_string(i) +
              R"(","type":"function","function":{"name":")" +
              UTF16ToUTF8(lFunction->GetNode(u"name")->StoredValue().AsString()) +
              R"(","arguments":"{}"}})";
  }
  return Json(R"({"id":"c1","object":"chat.completion","created":1,"model":"m","choices":[)"
              R"({"index":0,"finish_reason":"tool_calls","message":{"role":"assistant",)"
              R"("content":null,"tool_calls":[)" +
              lCalls + "]}}]}");
}

TEST(ChatToolLoop, StopsAtItsBoundAndAnswersUnknownCalls) {
  // The model keeps calling whatever it is offered; one tool is not bound.
  TOpenAIRecordingServer lServer(
      [](const TRecordedRequest& aRequest, int) { return CallingModel(aRequest); });
  TozkHTTP_API_OpenAI lClient;
  Point(lClient, lServer);
  TozkOpenAIChatToolLoop lLoop;
  // The loop may send at most three requests; a model that is still calling tools after that makes
  // Run throw.
  lLoop.SetMaxRounds(3);
  // Only ping is bound to the loop. Each round yields two tool messages, which shows that Run adds
  // ping to the request's tools beside the unbound lost.
  lLoop.AddFunction(u"ping", u"", u"", [](const std::u16string&) { return u"pong"; });
  auto r = Question(u"Go");
  auto lLost = std::make_unique<TozkOpenAIClass_ChatCompletion_Tool>();
  lLost->SetName(u"lost");
  r->Tools().push_back(std::move(lLost));
  // The inner catch checks the message and rethrows, so EXPECT_THROW still sees the type.
  EXPECT_THROW(
      {
        try {
          lLoop.Run(lClient, *r);
        } catch (const EozkOpenAIChatToolLoopError& e) {
          EXPECT_STREQ(e.what(), "The model still called tools after 3 rounds of the tool loop.");
          throw;
        }
      },
      EozkOpenAIChatToolLoopError);
  // Three requests and no fourth: the loop stops at its bound without sending again.
  EXPECT_EQ(lServer.Count(), 3);
  EXPECT_EQ(lLoop.Rounds(), 3);
  // 1 question, then per round one assistant turn and two tool messages.
  ASSERT_EQ(r->Messages().size(), 10u);
  // Index 1 is the first assistant turn. Index 2 is the answer to call_0, for lost, which was
  // listed first. Index 3 is ping's output. The content is JSON string content, hence the
  // backslash before each quote.
  EXPECT_EQ(r->Messages()[2]->Content(), u"No function named \\\"lost\\\" is available.");
  EXPECT_EQ(r->Messages()[3]->Content(), u"pong");
}

} // namespace
