// The tool loop against a scripted recording server: the calls of a response answered by the
// bound callables and sent back with their call ids (chained by response id, or as the whole
// transcript when nothing is stored), a forced tool choice only for the first round, and the
// loop's own errors: a function it does not have, the round limit.
#include "openai/ozkHTTP_API_OpenAI_ResponsesToolLoop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/ozkText.h"
#include "openai/ozkOpenAITestServer.h"
#include "ozkHTTP_API_OpenAI_SchemaCheck.h"

using ozktest::TCannedResponse;
using ozktest::TOpenAIRecordingServer;
using ozktest::TRecordedRequest;

namespace {

const ozktest::TSchemaChecker& Schemas() {
  static const ozktest::TSchemaChecker lChecker(OZK_OPENAI_TEST_DIR
                                                "/responses_request_schemas.json");
  return lChecker;
}

std::string Call(const std::string& aId, const std::string& aName, const std::string& aArgs) {
  return R"({"type":"function_call","id":"fc_)" + aId + R"(","call_id":")" + aId + R"(","name":")" +
         aName + R"(","arguments":")" + aArgs + R"(","status":"completed"})";
}

TCannedResponse Answer(int aRound, const std::string& aOutput) {
  TCannedResponse r;
  r.Body = R"({"id":"resp_)" + std::to_string(aRound) +
           R"(","object":"response","status":"completed","output":[)" + aOutput + "]}";
  return r;
}

const std::string kTwoCalls = Call("call_w", "get_weather", R"({\"city\":\"Paris\"})") + "," +
                              Call("call_t", "get_time", R"({\"city\":\"Paris\"})");
const std::string kAnswer = R"({"type":"message","id":"msg_1","role":"assistant","content":[)"
                            R"({"type":"output_text","text":"18 C at 10:00.","annotations":[]}]})";

struct TRun {
  std::unique_ptr<TozkOpenAIClass_Response> Response;
  std::string Error;
  std::vector<TRecordedRequest> Requests;
  std::vector<std::u16string> Arguments;
};

// Runs the loop with get_weather and get_time against the scripted answers (one per round,
// the last repeated).
TRun RunLoop(const std::vector<std::string>& aOutputs,
             const std::function<void(TozkOpenAIClass_Request_Response&)>& aSetup,
             int aMaxRounds = TozkOpenAIResponseToolLoop::DefaultMaxRounds) {
  TOpenAIRecordingServer lServer([&](const TRecordedRequest&, int aIndex) {
    size_t i = std::min(static_cast<size_t>(aIndex), aOutputs.size() - 1);
    return Answer(aIndex + 1, aOutputs[i]);
  });
  TozkHTTP_API_OpenAI lClient;
  lClient.OpenAIOptions().SetApiKey(u"sk-test");
  lClient.OpenAIOptions().SetBaseURL(lServer.Origin());
  lClient.OpenAIOptions().HttpOptions().SetReadTimeout(5000);
  TRun lRun;
  TozkOpenAIResponseToolLoop lLoop(lClient);
  lLoop.SetMaxRounds(aMaxRounds);
  lLoop.AddFunction(u"get_weather", u"The weather in a city.",
                    uR"({"type":"object","properties":{"city":{"type":"string"}},)"
                    uR"("required":["city"],"additionalProperties":false})",
                    [&](const std::u16string& aArgs) {
                      lRun.Arguments.push_back(aArgs);
                      return std::u16string(u"18 \"C\"");
                    });
  lLoop
      .AddFunction(u"get_time", u"The time in a city.",
                   uR"({"type":"object","properties":{"city":{"type":"string"}}})",
                   [&](const std::u16string& aArgs) {
                     lRun.Arguments.push_back(aArgs);
                     return std::u16string(u"10:00");
                   })
      .SetStrict(false);
  TozkOpenAIClass_Request_Response lRequest;
  lRequest.SetModel(u"m");
  lRequest.SetInputText(u"Weather and time in Paris?");
  aSetup(lRequest);
  try {
    lRun.Response = lLoop.Run(lRequest);
    EXPECT_EQ(lLoop.Rounds(), lServer.Count());
  } catch (const Exception& e) {
    lRun.Error = e.what();
  }
  for (int i = 0; i < lServer.Count(); ++i) lRun.Requests.push_back(lServer.Request(i));
  return lRun;
}

const std::string kOutputs =
    R"({"type":"function_call_output","call_id":"call_w","output":"18 \"C\""},)"
    R"({"type":"function_call_output","call_id":"call_t","output":"10:00"})";

} // namespace

TEST(ResponsesToolLoop, CallsAreAnsweredUntilTheModelAnswers) {
  struct TCase {
    const char* Name;
    std::function<void(TozkOpenAIClass_Request_Response&)> Setup;
    std::string SecondBody; // the whole second request
  };
  const std::string kTools =
      R"("tools":[{"type":"function","name":"get_weather","description":"The weather in a )"
      R"(city.","parameters":{"type":"object","properties":{"city":{"type":"string"}},)"
      R"("required":["city"],"additionalProperties":false},"strict":true},{"type":"function",)"
      R"("name":"get_time","description":"The time in a city.","parameters":{"type":"object",)"
      R"("properties":{"city":{"type":"string"}}},"strict":false}])";
  const TCase kCases[] = {
      // The service keeps the response: the next round names it and sends only the outputs;
      // the forced choice of the first round gives way to "auto".
      // Regression: the response id was appended after the members of the first round.
      {"stored, chained by id", [](auto& r) { r.SetToolChoice(u"required"); },
       R"({"model":"m","input":[)" + kOutputs + R"(],"previous_response_id":"resp_1",)" + kTools +
           R"(,"tool_choice":"auto"})"},
      // Nothing stored: the whole transcript goes again, the calls as the service wrote them.
      {"not stored, the transcript resent", [](auto& r) { r.SetStore(false); },
       R"({"model":"m","input":[{"type":"message","role":"user","content":)"
       R"("Weather and time in Paris?"},)" +
           kTwoCalls + "," + kOutputs + "]," + kTools + R"(,"store":false})"},
      // A conversation holds the turns: only the outputs, no response id.
      {"in a conversation", [](auto& r) { r.SetConversation(u"conv_1"); },
       R"({"model":"m","input":[)" + kOutputs + R"(],"conversation":"conv_1",)" + kTools + "}"},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRun lRun = RunLoop({kTwoCalls, kAnswer}, c.Setup);
    ASSERT_EQ(lRun.Error, "");
    ASSERT_NE(lRun.Response, nullptr);
    EXPECT_EQ(lRun.Response->OutputText(), u"18 C at 10:00.");
    EXPECT_EQ(lRun.Arguments,
              (std::vector<std::u16string>{u"{\"city\":\"Paris\"}", u"{\"city\":\"Paris\"}"}));
    ASSERT_EQ(lRun.Requests.size(), 2u);
    EXPECT_EQ(lRun.Requests[1].Body, c.SecondBody);
    for (const auto& lRequest : lRun.Requests)
      EXPECT_EQ(Schemas().Check(UTF8ToUTF16(lRequest.Body), u"CreateResponse"), "");
  }
}

TEST(ResponsesToolLoop, LoopErrorsSayWhatStoppedIt) {
  struct TCase {
    const char* Name;
    std::vector<std::string> Outputs;
    int MaxRounds;
    std::string Error;
    size_t Requests;
  };
  const TCase kCases[] = {
      {"round limit",
       {kTwoCalls},
       3,
       "The tool loop stopped after 3 rounds: the model still calls the function "
       "\"get_weather\".",
       3},
      {"unknown function",
       {Call("call_x", "launch", "{}")},
       8,
       "The model called the function \"launch\", which the tool loop does not have.",
       1},
  };
  for (const TCase& c : kCases) {
    SCOPED_TRACE(c.Name);
    TRun lRun = RunLoop(
        c.Outputs, [](auto&) {}, c.MaxRounds);
    EXPECT_EQ(lRun.Response, nullptr);
    EXPECT_EQ(lRun.Error, c.Error);
    EXPECT_EQ(lRun.Requests.size(), c.Requests);
  }
}
