// The backoff retry policy, typed API errors and the refusal of answers that are not JSON,
// against the bundled service's fault controls and against scripted servers for the headers
// the service does not send. The pauses are recorded through DoRetryWait, never slept.
#include "openai/ozkHTTP_API_OpenAI_Client.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "base/ozkText.h"
#include "http/ozkIdGlobalProtocols.h"
#include "openai/ozkHTTP_API_OpenAI_Errors.h"
#include "support/ozkTestLoopback.h"
#include "support/ozkTestService.h"

using ozktest::TTestPeerConnection;
using ozktest::TTestScriptedServer;

namespace {

// Test double for the client: retries run as usual, but each pause lands in Waits instead of
// blocking, so a test can check the pauses and still finish at once.
class TTestClient : public TozkHTTP_API_OpenAI {
 public:
  // One entry per retry pause, in milliseconds, in the order they were asked for. A test that
  // reuses the client clears it before each scenario.
  std::vector<int> Waits;

 protected:
  // Only records the pause. An empty Waits therefore means no retry was attempted at all.
  void DoRetryWait(int aMilliseconds) override { Waits.push_back(aMilliseconds); }
};

std::string U8(const std::u16string& aText) {
  return UTF16ToUTF8(aText);
}

// Drives the bundled service's fault controls. It uses a separate plain client, so control
// requests never pass through the tested client's retry policy or add to its Waits.
void Control(const ozktest::TTestService& aService, const std::u16string& aPath,
             const std::u16string& aBody) {
  TozkHTTPAPI_client lPlain;
  lPlain.SetReadTimeout(5000);
  TStringList lHeaders{u"Content-Type: application/json"};
  lPlain.Post(UTF8ToUTF16(aService.BaseURL()) + u"/_control/" + aPath, aBody, &lHeaders);
}

// Builds a raw HTTP/1.1 response whose Content-Length is the body's byte count. Each line in
// aHeaders must end in \r\n, because aHeaders is placed just before the blank line. For example,
// Reply(200, "", "{}") ends with "Connection: close\r\n\r\n{}".
std::string Reply(int aStatus, const std::string& aHeaders, const std::string& aBody,
                  const std::string& aType = "application/json") {
  return "HTTP/1.1 " + std::to_string(aStatus) + " Status\r\nContent-Type: " + aType +
         "\r\nContent-Length: " + std::to_string(aBody.size()) + "\r\nConnection: close\r\n" +
         aHeaders + "\r\n" + aBody;
}

// Answers connection n (the bare executor opens one per call) with reply n; past the list
// with the last one.
std::unique_ptr<TTestScriptedServer> Scripted(std::vector<std::string> aReplies) {
  return std::make_unique<TTestScriptedServer>(
      [aReplies = std::move(aReplies)](TTestPeerConnection& c) {
        // Reads only up to the end of the request headers before answering. Any request body is
        // left unread.
        c.ReadUntil("\r\n\r\n");
        // With two replies, connection 0 gets reply 0, and connections 1, 2 and later get reply 1.
        const size_t lIndex = std::min(static_cast<size_t>(c.Index()), aReplies.size() - 1);
        c.Send(aReplies[lIndex]);
        c.Close();
      });
}

// Points the client at a local origin with a test key, a 10 s read timeout and the backoff retry
// policy. Every retry test relies on that policy.
void PointAt(TozkHTTP_API_OpenAI& aClient, const std::u16string& aOrigin) {
  aClient.OpenAIOptions().SetApiKey(u"sk-test");
  aClient.OpenAIOptions().SetBaseURL(aOrigin);
  aClient.OpenAIOptions().HttpOptions().SetReadTimeout(10000);
  aClient.OpenAIOptions().RetryOptions().UseBackoffPolicy();
}

std::u16string Origin(const TTestScriptedServer& aServer) {
  return u"http://127.0.0.1:" + IntToStr(aServer.Port());
}

// A list with exactly one model. The scripted cases treat a Data size of 1 as success.
const std::string Models = R"({"object":"list","data":[{"id":"m1","object":"model"}]})";
// An error body in the service's error shape. The typed error exception reads its parts from this
// shape.
const std::string ServerError =
    R"({"error":{"message":"Boom.","type":"server_error","param":null,"code":null}})";

} // namespace

TEST(OpenAIRetry, TheBackoffPolicyAgainstTheServicesFaults) {
  ozktest::TTestService lService;
  TTestClient lClient;
  PointAt(lClient, UTF8ToUTF16(lService.BaseURL()));

  // 500, 500, 200: two pauses of 0.5 s and 1 s, each less up to a quarter.
  Control(lService, u"fail", u"{\"status\":500,\"count\":2}");
  // Succeeds only because both 500s are retried. The third attempt gets the 200.
  EXPECT_EQ(lClient.GetModels()->Data().size() > 0, true);
  ASSERT_EQ(lClient.Waits.size(), 2u);
  // The first pause is 500 ms less a random cut of up to 125 ms, so it lies in 375..500. The
  // second pause doubles to 750..1000.
  EXPECT_GE(lClient.Waits[0], 375);
  EXPECT_LE(lClient.Waits[0], 500);
  EXPECT_GE(lClient.Waits[1], 750);
  EXPECT_LE(lClient.Waits[1], 1000);

  // 429 with Retry-After: the pause the answer asks for.
  lClient.Waits.clear();
  // retry_after of 3 seconds becomes exactly 3000 ms, with no jitter, because the server's request
  // replaces the backoff.
  Control(lService, u"fail", u"{\"status\":429,\"count\":1,\"retry_after\":3}");
  lClient.GetModels();
  EXPECT_EQ(lClient.Waits, std::vector<int>{3000});

  // 400 is the caller's fault: never sent again, and it says why in its parts.
  lClient.Waits.clear();
  Control(lService, u"fail", u"{\"status\":400,\"count\":1}");
  try {
    lClient.GetModels();
    ADD_FAILURE() << "returned";
  } catch (const EozkOpenAIAPIError& e) {
    EXPECT_EQ(e.ErrorCode(), 400);
    EXPECT_FALSE(e.ErrorType().empty());
    // The message joins the status line and the JSON body with ". ", so ". {" must appear in it.
    EXPECT_NE(e.Message().find(u". {"), std::u16string::npos) << U8(e.Message());
  }
  EXPECT_TRUE(lClient.Waits.empty());

  // A reset connection is sent again. Regression: a reset was never retried.
  Control(lService, u"reset", u"{\"count\":1}");
  // Waits was not cleared here. It is already empty after the 400, so a size of 1 counts only this
  // reset.
  EXPECT_FALSE(lClient.GetModels()->Data().empty());
  EXPECT_EQ(lClient.Waits.size(), 1u);

  // Three failures in a row use up the two retries.
  lClient.Waits.clear();
  // Three failures against one first try plus two retries: every attempt fails, and the last 503
  // is thrown.
  Control(lService, u"fail", u"{\"status\":503,\"count\":3}");
  EXPECT_THROW(lClient.GetModels(), EozkOpenAIAPIError);
  EXPECT_EQ(lClient.Waits.size(), 2u);
  // A count of zero disarms the fail control, so no leftover fault reaches the next client.
  Control(lService, u"fail", u"{\"status\":500,\"count\":0}");

  // The fixed rule stays a choice: a reset is not its business.
  TTestClient lFixed;
  PointAt(lFixed, UTF8ToUTF16(lService.BaseURL()));
  // Under rpFixed the reset is not retried. The transport exception escapes without any pause.
  lFixed.OpenAIOptions().RetryOptions().SetPolicy(rpFixed);
  Control(lService, u"reset", u"{\"count\":1}");
  EXPECT_THROW(lFixed.GetModels(), EIdException);
  EXPECT_TRUE(lFixed.Waits.empty());
}

TEST(OpenAIRetry, WhatAnAnswerAsksForDecides) {
  struct TCase {
    const char* What;
    std::vector<std::string> Replies;
    std::vector<int> Waits; // -1: a backoff pause, its value random
    bool Succeeds;
  };
  const std::string lOk = Reply(200, "", Models);
  const std::vector<TCase> lCases = {
      {"retry-after-ms", {Reply(429, "retry-after-ms: 1250\r\n", ServerError), lOk}, {1250}, true},
      {"Retry-After as a date in the past",
       {Reply(503, "Retry-After: Sun, 06 Nov 1994 08:49:37 GMT\r\n", ServerError), lOk},
       {0},
       true},
      {"Retry-After beyond the cap falls back to the backoff",
       {Reply(429, "Retry-After: 3600\r\n", ServerError), lOk},
       {-1},
       true},
      {"408 and 409 are retried",
       {Reply(408, "", ServerError), Reply(409, "", ServerError), lOk},
       {-1, -1},
       true},
      {"404 is not", {Reply(404, "", ServerError), lOk}, {}, false},
      {"x-should-retry: false wins over a 500",
       {Reply(500, "x-should-retry: false\r\n", ServerError), lOk},
       {},
       false},
      {"x-should-retry: true wins over a 400",
       {Reply(400, "x-should-retry: true\r\n", ServerError), lOk},
       {-1},
       true},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.What);
    auto lServer = Scripted(lCase.Replies);
    TTestClient lClient;
    PointAt(lClient, Origin(*lServer));
    bool lSucceeded = false;
    try {
      // Counts as success only if the single model of Models came back. API errors are caught
      // below, and any other exception fails the test.
      lSucceeded = lClient.GetModels()->Data().size() == 1;
    } catch (const EozkOpenAIAPIError&) {
    }
    EXPECT_EQ(lSucceeded, lCase.Succeeds);
    // ASSERT rather than EXPECT, because the loop below indexes Waits by the expected count.
    ASSERT_EQ(lClient.Waits.size(), lCase.Waits.size());
    for (size_t i = 0; i < lCase.Waits.size(); ++i) {
      if (lCase.Waits[i] >= 0) {
        EXPECT_EQ(lClient.Waits[i], lCase.Waits[i]);
      } else {
        // A backoff pause at attempt i is checked against 375<<i..500<<i. That gives 375..500 for
        // the first pause and 750..1000 for the second.
        EXPECT_GE(lClient.Waits[i], 375 << i);
        EXPECT_LE(lClient.Waits[i], 500 << i);
      }
    }
  }
}

TEST(OpenAIRetry, APauseThatWouldPassTheDeadlineIsNotMade) {
  // A single reply, so every connection gets the same 429.
  auto lServer = Scripted({Reply(429, "Retry-After: 30\r\n", ServerError)});
  TTestClient lClient;
  PointAt(lClient, Origin(*lServer));
  // With a 5 s request deadline, the 30 s pause the server asks for would pass it. The 429 is
  // thrown at once and nothing is recorded.
  lClient.OpenAIOptions().HttpOptions().SetRequestTimeout(5000);
  EXPECT_THROW(lClient.GetModels(), EozkOpenAIAPIError);
  EXPECT_TRUE(lClient.Waits.empty());
}

TEST(OpenAIErrors, AnErrorAnswerIsTypedAndKeepsItsMessage) {
  const std::string lBody =
      R"({"error":{"message":"Invalid \"model\".","type":"invalid_request_error","param":"model","code":"model_not_found"}})";
  // Carries a request id and an extra header, to show both survive an error answer.
  auto lServer =
      Scripted({Reply(404, "x-request-id: req_123\r\nopenai-poll-after-ms: 50\r\n", lBody)});
  TozkHTTP_API_OpenAI lClient;
  PointAt(lClient, Origin(*lServer));
  try {
    lClient.GetModel(u"nope");
    ADD_FAILURE() << "returned";
  } catch (const EIdHTTPProtocolException& e) {
    EXPECT_EQ(e.ErrorCode(), 404);
    // Message is the status line, ". ", then the raw body. ErrorMessage is the body alone.
    EXPECT_EQ(U8(e.Message()), "HTTP/1.1 404 Status. " + lBody);
    EXPECT_EQ(U8(e.ErrorMessage()), lBody);
    // The typed error derives from the protocol exception, so callers that catch the base class
    // still get the parsed parts.
    const auto* lTyped = dynamic_cast<const EozkOpenAIAPIError*>(&e);
    ASSERT_NE(lTyped, nullptr);
    EXPECT_EQ(U8(lTyped->ErrorType()), "invalid_request_error");
    EXPECT_EQ(U8(lTyped->Code()), "model_not_found");
    EXPECT_EQ(U8(lTyped->Param()), "model");
    EXPECT_EQ(U8(lTyped->APIMessage()), "Invalid \"model\".");
    EXPECT_EQ(U8(lTyped->RequestId()), "req_123");
  }
  // The headers of the failed answer stay readable from the client after the throw.
  EXPECT_EQ(U8(HeaderLineValue(lClient.LastResponseHeaders(), u"openai-poll-after-ms")), "50");
}

// Regression: a 200 whose body was a page, cut-off JSON or compressed bytes came back as an
// object of initial values.
TEST(OpenAIErrors, ASuccessThatIsNotJSONIsAnError) {
  struct TCase {
    const char* What;
    std::string Reply;
    const char* Message;
  };
  // The counts are in characters. "<!DOCTYPE html><html>Gateway</html>" is 15+6+7+7 = 35.
  const std::vector<TCase> lCases = {
      {"HTML", Reply(200, "", "<!DOCTYPE html><html>Gateway</html>", "text/html"),
       "The service answered with text/html (35 characters), not the JSON expected: "
       "\"<!DOCTYPE html><html>Gateway</html>\""},
      {"truncated JSON", Reply(200, "", R"({"object":"list","data":[{"id":"m1")"),
       "The service answered with application/json (35 characters), not the JSON expected: "
       "\"{\"object\":\"list\",\"data\":[{\"id\":\"m1\"\""},
      {"gzip bytes", Reply(200, "Content-Encoding: gzip\r\n", std::string("\x1f\x8b\x08\0\0\0", 6)),
       nullptr},
      {"an empty body", Reply(200, "", ""),
       "The service answered with application/json (an empty body), not the JSON expected: \"\""},
  };
  for (const TCase& lCase : lCases) {
    SCOPED_TRACE(lCase.What);
    auto lServer = Scripted({lCase.Reply});
    TozkHTTP_API_OpenAI lClient;
    PointAt(lClient, Origin(*lServer));
    try {
      lClient.GetModels();
      ADD_FAILURE() << "returned";
    } catch (const EozkOpenAIUnexpectedAnswer& e) {
      if (lCase.Message) {
        EXPECT_EQ(U8(e.Message()), lCase.Message);
      }
    }
  }
  // Absent members are still read tolerantly.
  auto lServer = Scripted({Reply(200, "", " {} \r\n")});
  TozkHTTP_API_OpenAI lClient;
  PointAt(lClient, Origin(*lServer));
  EXPECT_TRUE(lClient.GetModels()->Data().empty());
}

TEST(OpenAIErrors, CompleteJSONAndRetryAfter) {
  // Accepted: a "}" and an escaped quote inside a string, and whitespace before or after the
  // value.
  for (const char16_t* lText : {u"{}", u" [1,{\"a\":\"}\\\"\"}] ", u"{\"a\":[]}\n"})
    EXPECT_TRUE(IsCompleteJSON(lText)) << U8(lText);
  // Rejected: empty text, a bare null, unbalanced or mismatched brackets, a "}" hidden in an
  // unclosed string, and trailing text after the value.
  for (const char16_t* lText : {u"", u"null", u"{", u"{\"a\":\"}", u"{}}", u"{} x", u"[}", u"<p>"})
    EXPECT_FALSE(IsCompleteJSON(lText)) << U8(lText);

  // A fixed "now", so date headers give exact pauses. For example, 08:50:07 minus 08:49:37 is 30
  // s, which is 30000 ms.
  TDateTime lNow;
  ASSERT_TRUE(TryStrInternetToDateTime(u"Sun, 06 Nov 1994 08:49:37 GMT", lNow));
  struct {
    std::u16string Headers;
    int Expected;
  } lCases[] = {
      {u"Retry-After: 2", 2000},
      {u"retry-after: 0.5", 500},
      {u"retry-after-ms: 10\r\nRetry-After: 7", 10},
      {u"Retry-After: Sun, 06 Nov 1994 08:50:07 GMT", 30000},
      {u"Retry-After: soon", -1},
      {u"Retry-After: -3", -1},
      {u"", -1},
  };
  for (const auto& lCase : lCases) {
    TStringList lHeaders;
    // SetText splits the header block into one line per header. This is how the two-header case is
    // built.
    lHeaders.SetText(lCase.Headers);
    EXPECT_EQ(RetryAfterMilliseconds(lHeaders, lNow), lCase.Expected) << U8(lCase.Headers);
  }
}
